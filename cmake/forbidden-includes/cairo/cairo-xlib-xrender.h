#error "Only src/platform/ may include <cairo/cairo-xlib-xrender.h>: draw figures through ofFigureCanvas instead."
