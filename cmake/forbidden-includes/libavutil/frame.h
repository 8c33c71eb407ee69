#error "Only src/platform/ may include <libavutil/frame.h>: use the platform layer's video types instead."
