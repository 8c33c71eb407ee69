#error "Only src/platform/ may include <libavutil/pixfmt.h>: use the platform layer's video types instead."
