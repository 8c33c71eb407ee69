#error "Only src/platform/ may include <tinyxml.h>: use the platform layer's types instead."
