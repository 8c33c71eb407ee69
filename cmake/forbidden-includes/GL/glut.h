#error "Only src/platform/ may include <GL/glut.h>: use the platform layer's types instead."
