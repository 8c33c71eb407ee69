#error "Only src/platform/ may include <fontconfig/fontconfig.h>: use the platform layer's types instead."
