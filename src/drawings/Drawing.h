#pragma once
// One user polyline slot: window-pixel vertices and a closed flag.

#include "ofTypes.h"

using Drawing = ofPolyline;

constexpr int kDrawingSlotCount = 11;
