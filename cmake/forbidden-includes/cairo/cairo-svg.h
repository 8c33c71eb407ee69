#error "Only src/platform/ may include <cairo/cairo-svg.h>: draw figures through ofFigureCanvas instead."
