#error "Only src/platform/ may include <cairo/cairo-version.h>: draw figures through ofFigureCanvas instead."
