#error "Only src/platform/ may include <cairo/cairo-script.h>: draw figures through ofFigureCanvas instead."
