#error "Only src/platform/ may include <GL/gl.h>: use the platform layer's types instead."
