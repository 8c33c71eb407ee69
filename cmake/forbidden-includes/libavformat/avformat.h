#error "Only src/platform/ may include <libavformat/avformat.h>: use the platform layer's video types instead."
