#error "Only src/platform/ may include <GL/glx.h>: use the platform layer's types instead."
