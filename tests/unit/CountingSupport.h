// Slots for the counting tests, drawn from frame-pixel vertices.
#pragma once

#include <utility>
#include <vector>

#include "analysis/Counting.h"

using Points = std::vector<std::pair<double, double>>;

// A slot from frame-pixel vertices: stored, as drawn, in window pixels.
inline Drawing slotAt(const Points& framePoints) {
  Drawing d;
  for (const auto& [x, y] : framePoints)
    d.addVertex(static_cast<float>(x + kViewOriginX), static_cast<float>(y + kViewOriginY));
  return d;
}
