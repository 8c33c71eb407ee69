#error "Only src/platform/ may include <cairo/cairo-script-interpreter.h>: draw figures through ofFigureCanvas instead."
