#error "Only src/platform/ may include <tinystr.h>: use the platform layer's types instead."
