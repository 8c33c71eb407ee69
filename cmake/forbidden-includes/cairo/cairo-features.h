#error "Only src/platform/ may include <cairo/cairo-features.h>: draw figures through ofFigureCanvas instead."
