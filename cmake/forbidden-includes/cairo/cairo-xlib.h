#error "Only src/platform/ may include <cairo/cairo-xlib.h>: draw figures through ofFigureCanvas instead."
