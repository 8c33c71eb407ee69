#error "Only src/platform/ may include <png.h>: use the platform layer's types instead."
