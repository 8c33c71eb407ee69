#pragma once
// Key codes as the window hands them to the application: a character key is its
// character (letters case-sensitive), the special keys are the numbers below
// (GLUT's special key numbers plus 256, so they never meet a character).

constexpr int OF_KEY_ESC = 27;
constexpr int OF_KEY_LEFT = 356;
constexpr int OF_KEY_UP = 357;
constexpr int OF_KEY_RIGHT = 358;
constexpr int OF_KEY_DOWN = 359;
// GLUT_KEY_HOME (106) and GLUT_KEY_END (107), shifted like the arrows.
constexpr int OF_KEY_HOME = 362;
constexpr int OF_KEY_END = 363;
// Character keys with names: GLUT hands these over as their ASCII codes.
constexpr int OF_KEY_BACKSPACE = 8;
constexpr int OF_KEY_RETURN = 13;
constexpr int OF_KEY_DEL = 127;
