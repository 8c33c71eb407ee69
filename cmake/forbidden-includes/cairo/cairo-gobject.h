#error "Only src/platform/ may include <cairo/cairo-gobject.h>: draw figures through ofFigureCanvas instead."
