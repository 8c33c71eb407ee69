#error "Only src/platform/ may include <libavcodec/packet.h>: use the platform layer's video types instead."
