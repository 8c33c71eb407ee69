#error "Only src/platform/ may include <libswscale/swscale.h>: use the platform layer's video types instead."
