#error "Only src/platform/ may include <cairo/cairo-ps.h>: draw figures through ofFigureCanvas instead."
