#error "Only src/platform/ may include <cairo/cairo-xcb.h>: draw figures through ofFigureCanvas instead."
