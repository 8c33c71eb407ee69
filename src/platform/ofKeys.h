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
// GLUT_KEY_DELETE (111), shifted like the arrows: how a window that does not
// give Delete a character hands it over.
constexpr int OF_KEY_DELETE = 367;
// A letter typed with Ctrl held comes as its control character (Ctrl+Y 25,
// Ctrl+Z 26, with Shift too), not as the letter.
constexpr int OF_KEY_CTRL_Y = 25;
constexpr int OF_KEY_CTRL_Z = 26;

// The modifier keys held with a key press (ofGetKeyModifiers), as flags.
constexpr int OF_KEY_MOD_SHIFT = 1;
constexpr int OF_KEY_MOD_CTRL = 2;
constexpr int OF_KEY_MOD_ALT = 4;
