#error "Only src/platform/ may include <libavutil/log.h>: use the platform layer's video types instead."
