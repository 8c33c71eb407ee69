#error "Only src/platform/ may include <libavutil/display.h>: use the platform layer's video types instead."
