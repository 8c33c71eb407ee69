#error "Only src/platform/ may include <libavutil/imgutils.h>: use the platform layer's video types instead."
