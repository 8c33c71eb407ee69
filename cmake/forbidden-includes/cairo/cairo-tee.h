#error "Only src/platform/ may include <cairo/cairo-tee.h>: draw figures through ofFigureCanvas instead."
