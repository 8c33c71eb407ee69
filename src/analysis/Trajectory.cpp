#include "analysis/Trajectory.h"

#include <cmath>

// Both measures stay in single precision, step by step: a double sum can move
// a path that lies right on a threshold (200 or 400 pixels) to the other side,
// and the categories must not depend on how the compiler widened the sum.

float Trajectory::pathLength() const {
  float length = 0.0f;
  for (std::size_t k = 1; k < centers.size(); ++k) {
    const float dx = centers[k].x - centers[k - 1].x;
    const float dy = centers[k].y - centers[k - 1].y;
    const float dz = centers[k].z - centers[k - 1].z;
    length += std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  return length;
}

float Trajectory::meanBoxArea() const {
  if (boxes.empty()) return 0.0f;
  float sum = 0.0f;
  for (const ofRectangle& box : boxes) sum += box.getArea();
  return sum / static_cast<float>(boxes.size());
}

bool isAllZeroBox(const ofRectangle& box) {
  return box.x == 0.0f && box.y == 0.0f && box.width == 0.0f && box.height == 0.0f;
}
