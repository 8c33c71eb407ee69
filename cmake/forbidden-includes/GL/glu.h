#error "Only src/platform/ may include <GL/glu.h>: use the platform layer's types instead."
