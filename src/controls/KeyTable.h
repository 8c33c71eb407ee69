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
  // Figures.
  Snapshot,           // i
};

struct KeyBinding {
  int key;
  KeyAction action;
  int slot;  // drawing slot for DrawingSlot, else -1
};

// The binding of `key`, or {key, None, -1} for a key that is not in the table
// (letters are case-sensitive).
KeyBinding lookupKey(int key);
