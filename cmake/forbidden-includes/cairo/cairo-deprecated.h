#error "Only src/platform/ may include <cairo/cairo-deprecated.h>: draw figures through ofFigureCanvas instead."
