#pragma once
// Key codes as the window hands them to the application: a character key is its
// character (letters case-sensitive), the special keys are the numbers below
// (GLUT's special key numbers plus 256, so they never meet a character).

constexpr int OF_KEY_BACKSPACE = 8;
constexpr int OF_KEY_ESC = 27;
constexpr int OF_KEY_LEFT = 356;
constexpr int OF_KEY_UP = 357;
constexpr int OF_KEY_RIGHT = 358;
constexpr int OF_KEY_DOWN = 359;
