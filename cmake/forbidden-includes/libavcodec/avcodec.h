#error "Only src/platform/ may include <libavcodec/avcodec.h>: use the platform layer's video types instead."
