#error "Only src/platform/ may include <ft2build.h>: use the platform layer's types instead."
