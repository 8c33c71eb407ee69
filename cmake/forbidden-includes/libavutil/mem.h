#error "Only src/platform/ may include <libavutil/mem.h>: use the platform layer's video types instead."
