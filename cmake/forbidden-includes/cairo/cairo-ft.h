#error "Only src/platform/ may include <cairo/cairo-ft.h>: draw figures through ofFigureCanvas instead."
