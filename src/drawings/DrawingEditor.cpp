#include "drawings/DrawingEditor.h"

namespace {

bool validSlot(const std::vector<Drawing>& drawings, int slot) {
  return slot >= 0 && slot < kDrawingSlotCount && static_cast<std::size_t>(slot) < drawings.size();
}

}  // namespace

void toggleDrawingSlot(DrawingSet& drawings, int slot) {
  if (!validSlot(drawings.slots, slot)) return;
  Drawing& drawing = drawings.slots[static_cast<std::size_t>(slot)];
  if (drawings.isDrawing) {
    // The pressed key's slot is closed, not the open one: key 1, clicks, key 2
    // closes slot 1 and leaves slot 0 open with its vertices.
    drawing.setClosed(true);
    drawings.isDrawing = false;
    return;
  }
  // Reopening starts afresh; an empty slot is left alone, so it keeps a
  // closed flag it already had.
  if (drawing.size() > 0) drawing.clear();
  drawings.isDrawing = true;
  drawings.activeDrawing = slot;
}

void addDrawingVertex(DrawingSet& drawings, int x, int y) {
  if (!drawings.isDrawing || !validSlot(drawings.slots, drawings.activeDrawing)) return;
  drawings.slots[static_cast<std::size_t>(drawings.activeDrawing)].addVertex(static_cast<float>(x),
                                                                             static_cast<float>(y), 0.0f);
}

void removeLastDrawingVertex(DrawingSet& drawings) {
  if (!drawings.isDrawing || !validSlot(drawings.slots, drawings.activeDrawing)) return;
  drawings.slots[static_cast<std::size_t>(drawings.activeDrawing)].removeLastVertex();
}

char drawingSlotKey(int slot) {
  if (slot < 0 || slot >= kDrawingSlotCount) return '\0';
  return kDrawingSlotKeys[slot];
}
