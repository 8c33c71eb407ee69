#error "Only src/platform/ may include <tinyxml2.h>: use the platform layer's types instead."
