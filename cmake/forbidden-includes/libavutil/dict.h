#error "Only src/platform/ may include <libavutil/dict.h>: use the platform layer's video types instead."
