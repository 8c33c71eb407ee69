#error "Only src/platform/ may include <cairo/cairo.h>: draw figures through ofFigureCanvas instead."
