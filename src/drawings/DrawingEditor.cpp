#include "drawings/DrawingEditor.h"

namespace {

bool validSlot(const std::vector<Drawing>& drawings, int slot) {
  return slot >= 0 && slot < kDrawingSlotCount && static_cast<std::size_t>(slot) < drawings.size();
}

constexpr char kSlotKeys[kDrawingSlotCount] = {'1', '2', 'q', 'w', 'e', '3', '4', '5', '6', 'r', 't'};

}  // namespace

void toggleDrawingSlot(std::vector<Drawing>& drawings, bool& isDrawing, int& activeDrawing, int slot) {
  if (!validSlot(drawings, slot)) return;
  Drawing& drawing = drawings[static_cast<std::size_t>(slot)];
  if (isDrawing) {
    // The pressed key's slot is closed, not the open one: key 1, clicks, key 2
    // closes slot 1 and leaves slot 0 open with its vertices.
    drawing.setClosed(true);
    isDrawing = false;
    return;
  }
  // Reopening starts afresh; an empty slot is left alone, so it keeps a
  // closed flag it already had.
  if (drawing.size() > 0) drawing.clear();
  isDrawing = true;
  activeDrawing = slot;
}

void addDrawingVertex(std::vector<Drawing>& drawings, bool isDrawing, int activeDrawing, int x, int y) {
  if (!isDrawing || !validSlot(drawings, activeDrawing)) return;
  drawings[static_cast<std::size_t>(activeDrawing)].addVertex(static_cast<float>(x), static_cast<float>(y), 0.0f);
}

char drawingSlotKey(int slot) {
  if (slot < 0 || slot >= kDrawingSlotCount) return '\0';
  return kSlotKeys[slot];
}
