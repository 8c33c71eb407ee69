#error "Only src/platform/ may include <cairo/cairo-pdf.h>: draw figures through ofFigureCanvas instead."
