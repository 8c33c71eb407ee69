#error "Only src/platform/ may include <GL/freeglut.h>: use the platform layer's types instead."
