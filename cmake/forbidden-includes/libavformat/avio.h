#error "Only src/platform/ may include <libavformat/avio.h>: use the platform layer's video types instead."
