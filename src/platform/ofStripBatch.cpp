#include "ofStripBatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The directions from the last point kept in which the next point kept may
// lie, so that every point left out since stays within the tolerance of the
// segment: the intersection of one cone per point left out (the directions
// that pass within the tolerance of it). Bounded by two unit vectors, `low`
// clockwise of `high`, less than half a turn apart. Cross products decide
// what lies between them, so no angle is ever computed.
struct Wedge {
  bool open = true;  // no cone yet: every direction
  float lowX = 0, lowY = 0, highX = 0, highY = 0;

  static float cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

  bool contains(float vx, float vy) const {
    return open || (cross(lowX, lowY, vx, vy) >= 0.0f && cross(vx, vy, highX, highY) >= 0.0f);
  }
  // Narrows to the directions passing within `tolerance` of the point at
  // (vx, vy), distance `d` > tolerance from the start.
  void narrow(float vx, float vy, float d, float tolerance) {
    const float s = tolerance / d;
    const float c = std::sqrt(1.0f - s * s);
    const float ux = vx / d, uy = vy / d;
    const float hx = ux * c - uy * s, hy = ux * s + uy * c;  // turned one way by the cone's half-angle
    const float lx = ux * c + uy * s, ly = uy * c - ux * s;  // and the other
    if (open) {
      lowX = lx, lowY = ly, highX = hx, highY = hy;
      open = false;
      return;
    }
    if (cross(highX, highY, hx, hy) < 0.0f) highX = hx, highY = hy;
    if (cross(lowX, lowY, lx, ly) > 0.0f) lowX = lx, lowY = ly;
  }
};

}  // namespace

void ofStripVertices::fill(const ofStripBatch& batch) {
  xy_.clear();
  colors_.clear();
  firsts_.clear();
  counts_.clear();
  translucent_ = false;
  for (const ofStripBatch::Strip& strip : batch.strips) addStrip(strip, batch.scale, batch.dx, batch.dy);
}

void ofStripVertices::addStrip(const ofStripBatch::Strip& strip, float scale, float dx, float dy) {
  if (strip.points == nullptr || strip.count < 2) return;
  // Counts for the draw call are 32-bit: longer strips are cut (no trail comes near).
  const std::size_t count = std::min<std::size_t>(strip.count, std::numeric_limits<std::int32_t>::max() / 2);
  const std::size_t first = colors_.size();
  auto keep = [&](float x, float y) {
    xy_.push_back(x);
    xy_.push_back(y);
    colors_.push_back(strip.color);
  };
  auto at = [&](std::size_t i, float& x, float& y) {
    x = strip.points[i].x * scale + dx;
    y = strip.points[i].y * scale + dy;
  };

  float startX, startY;  // the last point kept
  at(0, startX, startY);
  keep(startX, startY);
  float lastX = startX, lastY = startY;  // the point looked at before
  Wedge wedge;
  // How far from the last point kept the farthest point left out since lies;
  // only points beyond the tolerance count (the others are near every
  // segment from it).
  float farthest = 0.0f;
  for (std::size_t i = 1; i < count; ++i) {
    float x, y;
    at(i, x, y);
    float vx = x - startX, vy = y - startY;
    float d = std::sqrt(vx * vx + vy * vy);
    // This point may end the segment only when every point left out since the
    // last one kept stays near it; otherwise the point before ends it.
    if (d < farthest || !wedge.contains(vx, vy)) {
      keep(lastX, lastY);
      startX = lastX, startY = lastY;
      wedge = Wedge();
      farthest = 0.0f;
      vx = x - startX, vy = y - startY;
      d = std::sqrt(vx * vx + vy * vy);
    }
    if (d > tolerance_) {
      wedge.narrow(vx, vy, d, tolerance_);
      farthest = std::max(farthest, d);
    }
    lastX = x, lastY = y;
  }
  keep(lastX, lastY);
  const std::size_t kept = colors_.size() - first;
  if (kept == 2 && xy_[xy_.size() - 4] == lastX && xy_[xy_.size() - 3] == lastY) {
    // One place only: nothing to see.
    xy_.resize(xy_.size() - 4);
    colors_.resize(first);
    return;
  }
  if (strip.color.a < 255) translucent_ = true;
  firsts_.push_back(static_cast<std::int32_t>(first));
  counts_.push_back(static_cast<std::int32_t>(colors_.size() - first));
}
