#error "Only src/platform/ may include <GL/freeglut_ext.h>: use the platform layer's types instead."
