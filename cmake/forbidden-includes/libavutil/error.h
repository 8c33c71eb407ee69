#error "Only src/platform/ may include <libavutil/error.h>: use the platform layer's video types instead."
