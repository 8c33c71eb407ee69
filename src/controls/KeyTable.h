#pragma once
// The keyboard commands: one table from key code to action.

enum class KeyAction {
  None,
  TogglePlay,         // space
  PreviousMarker,     // ,
  NextMarker,         // .
  DrawingSlot,        // 1 2 q w e 3 4 5 6 r t
  ToggleFullscreen,   // f
  LoadDrawings,       // l
  ProcessData,        // p
  SaveDrawings,       // s
  ToggleAnnotations,  // x
  ToggleDrawings,     // z
  ToggleMarkers,      // c
  StepBack,           // left arrow
  StepForward,        // right arrow
  // Review workbench
  GoToPrompt,         // g
  ToggleBlend,        // m
  ToggleNoise,        // o
  SelectPrevious,     // j
  SelectNext,         // k
  SelectionFirst,     // Home
  SelectionLast,      // End
  CorrectNoise,       // n
  CorrectCar,         // v
  CorrectBike,        // b
  RemoveCorrection,   // u
  // Messages and help.
  ToggleHelp,         // h
  // The view of any frame size and the drawing editor's undo.
  ResetView,           // 0
  RemoveLastVertex,    // Backspace
  // Playback speed.
  SlowerPlayback,     // [
  FasterPlayback,     // ]
  // Track edits and the undo history.
  ArmMerge,           // a
  SplitTrack,         // d
  DeleteTrack,        // Delete
  Undo,               // Ctrl+Z
  Redo,               // Ctrl+Y, Ctrl+Shift+Z
};

struct KeyBinding {
  int key;
  KeyAction action;
  int slot;  // drawing slot for DrawingSlot, else -1
};

// The binding of `key` pressed with `modifiers` (OF_KEY_MOD_* flags), or
// {key, None, -1} for a key that is not in the table (letters are
// case-sensitive). With Ctrl held only the Ctrl bindings act: Ctrl+Z (which
// comes as control code 26, or as the letter) undoes, Ctrl+Y (25) and
// Ctrl+Shift+Z redo, and any other key does nothing (Ctrl+Z is not z).
KeyBinding lookupKey(int key, int modifiers = 0);
