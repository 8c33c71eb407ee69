#pragma once
// One user polyline slot: window-pixel vertices and a closed flag.

#include <vector>

#include "ofTypes.h"

using Drawing = ofPolyline;

constexpr int kDrawingSlotCount = 11;

// The view's top-left corner in the 1300x800 window: where frame pixel (0, 0)
// lies at scale 1. A drawing vertex is stored as that window pixel, so the
// frame pixel it marks is (x - kViewOriginX, y - kViewOriginY) at any zoom.
constexpr float kViewOriginX = 20.0f;
constexpr float kViewOriginY = 10.0f;

// The key of each slot, in slot order: the one table the key bindings and the
// slot labels both read.
constexpr char kDrawingSlotKeys[kDrawingSlotCount] = {'1', '2', 'q', 'w', 'e', '3', '4', '5', '6', 'r', 't'};

// The drawing editor's state, as the editor, the overlay and the application
// share it: the slots, and which one is open for clicks.
struct DrawingSet {
  std::vector<Drawing> slots = std::vector<Drawing>(kDrawingSlotCount);
  bool isDrawing = false;  // a slot is open
  int activeDrawing = 0;   // the open slot, while isDrawing
};
