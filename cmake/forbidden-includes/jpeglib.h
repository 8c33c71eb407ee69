#error "Only src/platform/ may include <jpeglib.h>: use the platform layer's types instead."
