#error "Only src/platform/ may include <libavcodec/codec.h>: use the platform layer's video types instead."
