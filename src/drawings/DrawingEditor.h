#pragma once
// The drawing editor: eleven polyline slots chosen with the slot keys and
// filled with mouse clicks. Plain functions on the editor's state, so the
// state table can be tested without a window.

#include <vector>

#include "drawings/Drawing.h"

// The action of a slot key. While a slot is open it closes the pressed key's
// slot (which need not be the open one) and ends drawing; otherwise it empties
// the slot if it holds vertices (an empty slot keeps its closed flag) and opens
// it. A slot outside 0..10, or beyond the list, changes nothing.
void toggleDrawingSlot(DrawingSet& drawings, int slot);

// A mouse press: appends (x, y, 0) to the open slot; nothing while idle or when
// `activeDrawing` names no slot.
void addDrawingVertex(DrawingSet& drawings, int x, int y);

// Backspace: drops the last vertex of the open slot (its closed flag stays);
// nothing while idle, when the open slot is empty or names no slot.
void removeLastDrawingVertex(DrawingSet& drawings);

// The key of each slot, in slot order: 1, 2, q, w, e, 3, 4, 5, 6, r, t.
char drawingSlotKey(int slot);  // '\0' outside 0..10
