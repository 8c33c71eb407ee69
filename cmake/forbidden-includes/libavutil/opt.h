#error "Only src/platform/ may include <libavutil/opt.h>: use the platform layer's video types instead."
