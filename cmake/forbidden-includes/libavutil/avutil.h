#error "Only src/platform/ may include <libavutil/avutil.h>: use the platform layer's video types instead."
