#error "Only src/platform/ may include <GL/freeglut_std.h>: use the platform layer's types instead."
