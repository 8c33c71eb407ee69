#include "review/Selection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

ofPoint toScreen(const ofPoint& p, const ofPoint& origin, float scale) {
  return ofPoint(origin.x + p.x * scale, origin.y + p.y * scale, 0.0f);
}

float distanceToSegment(const ofPoint& p, const ofPoint& a, const ofPoint& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float lengthSquared = dx * dx + dy * dy;
  float t = 0.0f;
  if (lengthSquared > 0.0f) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// 0 inside, else the distance to the nearest edge.
float distanceToRectangle(const ofPoint& p, const ofRectangle& r) {
  const float dx = std::max({r.getMinX() - p.x, 0.0f, p.x - r.getMaxX()});
  const float dy = std::max({r.getMinY() - p.y, 0.0f, p.y - r.getMaxY()});
  return std::hypot(dx, dy);
}

float distanceToShape(const HitShape& shape, const ofPoint& origin, float scale, const ofPoint& click) {
  float best = std::numeric_limits<float>::infinity();
  if (shape.trail.size() == 1) best = distanceToSegment(click, toScreen(shape.trail[0], origin, scale),
                                                        toScreen(shape.trail[0], origin, scale));
  for (std::size_t k = 1; k < shape.trail.size(); ++k)
    best = std::min(best, distanceToSegment(click, toScreen(shape.trail[k - 1], origin, scale),
                                            toScreen(shape.trail[k], origin, scale)));
  if (shape.hasLabel) best = std::min(best, distanceToRectangle(click, shape.label));
  if (shape.hasBox) {
    const ofPoint corner = toScreen(ofPoint(shape.box.x, shape.box.y, 0.0f), origin, scale);
    best = std::min(best, distanceToRectangle(click, ofRectangle(corner.x, corner.y, shape.box.width * scale,
                                                                 shape.box.height * scale)));
  }
  return best;
}

}  // namespace

std::optional<std::size_t> hitTrajectory(const std::vector<HitShape>& shapes, const ofPoint& origin, float scale,
                                         const ofPoint& click) {
  std::optional<std::size_t> hit;
  float nearest = kHitDistance;
  for (const HitShape& shape : shapes) {
    const float d = distanceToShape(shape, origin, scale, click);
    // Strictly nearer than the best so far, or the first one at the limit.
    if (d < nearest || (!hit && d <= nearest)) {
      nearest = d;
      hit = shape.trajectory;
    }
  }
  return hit;
}

bool isLiveAt(const Trajectory& trajectory, std::int32_t category, int frame, bool showNoise) {
  if (category == kNoise && !showNoise) return false;
  return frame >= trajectory.startFrame && frame <= trajectory.endFrame;
}

std::optional<std::size_t> cycleSelection(const std::vector<Trajectory>& trajectories,
                                          const std::vector<std::int32_t>& categories, int frame, bool showNoise,
                                          std::optional<std::size_t> current, int step) {
  const std::size_t n = std::min(trajectories.size(), categories.size());
  if (n == 0) return std::nullopt;
  const bool forward = step >= 0;
  auto live = [&](std::size_t i) { return isLiveAt(trajectories[i], categories[i], frame, showNoise); };
  // Start just before the first (or after the last) when there is no live
  // selection, so the first candidate looked at is the first (last) entry.
  std::size_t at;
  if (current && *current < n && live(*current)) at = *current;
  else at = forward ? n - 1 : 0;
  // n steps come back to the start: a selection that is the only live one stays.
  for (std::size_t tried = 0; tried < n; ++tried) {
    at = forward ? (at + 1) % n : (at + n - 1) % n;
    if (live(at)) return at;
  }
  return std::nullopt;
}
