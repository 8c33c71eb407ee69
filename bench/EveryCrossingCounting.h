#pragma once
// The counting as it was before one count per track and slot: every crossing
// event counts. Kept only here, so the benchmark can time the rule against it
// side by side in one run. The walk is the same; what differs is the marking
// of the counted crossings (and, at the bottom centre, the anchor path).

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/Counting.h"

namespace everyCrossing {

inline bool isCounted(std::int32_t category) { return category == kCar || category == kBike; }

struct Box {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  // NaN never widens a box: such a point is outside every zone and ends no
  // line crossing, so leaving it out of the box rejects nothing that counts.
  void add(double x, double y) {
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  // Closed: a point on the edge is in, NaN is out.
  bool contains(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
  // Closed boxes that share no point; a box holding no point touches nothing.
  bool isApartFrom(const Box& o) const {
    return !(maxX >= o.minX && minX <= o.maxX && maxY >= o.minY && minY <= o.maxY);
  }
};

inline Box boxOf(const std::vector<double>& xs, const std::vector<double>& ys) {
  Box box;
  for (std::size_t i = 0; i < xs.size(); ++i) box.add(xs[i], ys[i]);
  return box;
}

// Crossing-number test without the box check. A ray from p towards +x toggles
// at every edge whose ends lie on different sides of the horizontal through p
// (one end at p's height counts as below) and which passes strictly right of
// p. Written with the sign of a cross product instead of the intersection's x,
// so that there is no division and the test is exact on moderate coordinates.
inline bool isInsideRing(const double* xs, const double* ys, std::size_t n, double px, double py) {
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double ax = xs[j], ay = ys[j], bx = xs[i], by = ys[i];
    if ((ay > py) == (by > py)) continue;
    const double s = (ax - px) * (by - ay) - (ay - py) * (bx - ax);
    if (s != 0 && (s > 0) == (by > ay)) inside = !inside;
  }
  return inside;
}

// With y down, a positive cross product is a clockwise turn on screen: right.
inline bool rightOf(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax) >= 0;
}

// A slot made ready for the tests: frame-pixel vertices and their box.
struct PreparedSlot {
  std::int32_t index = 0;
  SlotKind kind = SlotKind::kNone;
  std::vector<double> xs, ys;
  Box box;
};

inline std::vector<PreparedSlot> prepareSlots(const std::vector<Drawing>& slots) {
  std::vector<PreparedSlot> prepared;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const SlotKind kind = slotKind(slots[i]);
    if (kind == SlotKind::kNone) continue;
    PreparedSlot p;
    p.index = static_cast<std::int32_t>(i);
    p.kind = kind;
    bool finite = true;
    for (const ofPoint& v : slots[i].getVertices()) {
      finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
      p.xs.push_back(static_cast<double>(v.x) - kViewOriginX);
      p.ys.push_back(static_cast<double>(v.y) - kViewOriginY);
    }
    // A vertex that is not a number has no place on screen: the slot counts nothing.
    if (!finite) continue;
    p.box = boxOf(p.xs, p.ys);
    prepared.push_back(std::move(p));
  }
  return prepared;
}

inline bool isInsideZone(const PreparedSlot& zone, double px, double py) {
  return zone.box.contains(px, py) && isInsideRing(zone.xs.data(), zone.ys.data(), zone.xs.size(), px, py);
}

// A crossing found while walking one trajectory, before the trajectory's
// crossings are put in step order.
struct StepCrossing {
  std::uint32_t step = 0;
  std::int32_t slot = 0;
  CrossingDirection direction = CrossingDirection::kForward;
};

// A path is walked in runs of kRunLength entries. A run whose box lies on one
// side of a line, or apart from a zone's box, needs four corner tests instead
// of one test per entry; only the runs near a slot are walked entry by entry.
constexpr std::size_t kRunLength = 16;

struct Run {
  Box box;
  bool finite = true;  // no coordinate is NaN or infinite
};

inline void splitIntoRuns(const ofPoint* centers, std::size_t n, std::vector<Run>& runs, Box& pathBox) {
  runs.clear();
  pathBox = Box();
  for (std::size_t begin = 0; begin < n; begin += kRunLength) {
    Run run;
    const std::size_t end = std::min(begin + kRunLength, n);
    for (std::size_t j = begin; j < end; ++j) {
      run.box.add(centers[j].x, centers[j].y);
      run.finite = run.finite && std::isfinite(centers[j].x) && std::isfinite(centers[j].y);
    }
    pathBox.add(run.box.minX, run.box.minY);
    pathBox.add(run.box.maxX, run.box.maxY);
    runs.push_back(run);
  }
}

// 1 when every point of the box is right of the line, 0 when every point is
// left, -1 otherwise. The computed cross product only grows or only shrinks
// with each coordinate, rounding included, so the corners bound it exactly.
inline int sideOfBox(double ax, double ay, double bx, double by, const Box& box) {
  int right = 0;
  right += rightOf(ax, ay, bx, by, box.minX, box.minY);
  right += rightOf(ax, ay, bx, by, box.maxX, box.minY);
  right += rightOf(ax, ay, bx, by, box.minX, box.maxY);
  right += rightOf(ax, ay, bx, by, box.maxX, box.maxY);
  return right == 4 ? 1 : right == 0 ? 0 : -1;
}

// The steps of one path through one zone: only the insideness of the ends counts.
inline void walkZone(const PreparedSlot& zone, const ofPoint* centers, std::size_t n, const std::vector<Run>& runs,
              std::vector<StepCrossing>& out) {
  bool previous = isInsideZone(zone, centers[0].x, centers[0].y);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::size_t first = std::max<std::size_t>(r * kRunLength, 1), end = std::min((r + 1) * kRunLength, n);
    if (runs[r].box.isApartFrom(zone.box)) {
      if (previous && first < end) out.push_back({static_cast<std::uint32_t>(first), zone.index, CrossingDirection::kOut});
      previous = false;
      continue;
    }
    for (std::size_t j = first; j < end; ++j) {
      const bool inside = isInsideZone(zone, centers[j].x, centers[j].y);
      if (inside != previous)
        out.push_back({static_cast<std::uint32_t>(j), zone.index, inside ? CrossingDirection::kIn : CrossingDirection::kOut});
      previous = inside;
    }
  }
}

// The steps of one path across one line: the step tests only where the side changes.
inline void walkLine(const PreparedSlot& line, const ofPoint* centers, std::size_t n, const std::vector<Run>& runs,
              std::vector<StepCrossing>& out) {
  const double ax = line.xs[0], ay = line.ys[0], bx = line.xs[1], by = line.ys[1];
  // The step into entry j changes side: does it meet the segment?
  auto step = [&](std::size_t j, bool right) {
    const double px = centers[j - 1].x, py = centers[j - 1].y, qx = centers[j].x, qy = centers[j].y;
    // A step that stays clear of the segment's box cannot meet the segment.
    Box box;
    box.add(px, py);
    box.add(qx, qy);
    if (box.isApartFrom(line.box)) return;
    if (rightOf(px, py, qx, qy, ax, ay) == rightOf(px, py, qx, qy, bx, by)) return;
    out.push_back({static_cast<std::uint32_t>(j), line.index,
                   right ? CrossingDirection::kForward : CrossingDirection::kBackward});
  };
  bool previous = rightOf(ax, ay, bx, by, centers[0].x, centers[0].y);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::size_t first = std::max<std::size_t>(r * kRunLength, 1), end = std::min((r + 1) * kRunLength, n);
    const int side = runs[r].finite ? sideOfBox(ax, ay, bx, by, runs[r].box) : -1;
    if (side >= 0) {
      if (first < end && (side == 1) != previous) step(first, side == 1);
      previous = side == 1;
      continue;
    }
    for (std::size_t j = first; j < end; ++j) {
      const bool right = rightOf(ax, ay, bx, by, centers[j].x, centers[j].y);
      if (right != previous) step(j, right);
      previous = right;
    }
  }
}

// Every crossing, in frame order; all of them count.
inline std::vector<Crossing> computeCrossings(const std::vector<Trajectory>& trajectories,
                                       const std::vector<std::int32_t>& categories,
                                       const std::vector<Drawing>& slots) {
  const std::vector<PreparedSlot> prepared = prepareSlots(slots);
  std::vector<Crossing> crossings;
  if (prepared.empty()) return crossings;
  // Reused for every trajectory, so the walk allocates nothing per step.
  std::vector<StepCrossing> found;
  std::vector<Run> runs;

  for (std::size_t t = 0; t < trajectories.size(); ++t) {
    const Trajectory& trajectory = trajectories[t];
    const std::int32_t category = t < categories.size() ? categories[t] : trajectory.category;
    if (!isCounted(category)) continue;
    const std::size_t n = std::min(trajectory.centers.size(), trajectory.frames.size());
    if (n < 2) continue;
    const ofPoint* centers = trajectory.centers.data();

    Box pathBox;
    splitIntoRuns(centers, n, runs, pathBox);
    found.clear();
    int slotsFound = 0;
    for (const PreparedSlot& slot : prepared) {
      if (pathBox.isApartFrom(slot.box)) continue;
      const std::size_t before = found.size();
      if (slot.kind == SlotKind::kZone)
        walkZone(slot, centers, n, runs, found);
      else
        walkLine(slot, centers, n, runs, found);
      slotsFound += found.size() > before ? 1 : 0;
    }
    // Slot by slot, each in step order: merge into step then slot order.
    if (slotsFound > 1)
      std::sort(found.begin(), found.end(), [](const StepCrossing& a, const StepCrossing& b) {
        return a.step != b.step ? a.step < b.step : a.slot < b.slot;
      });
    for (const StepCrossing& f : found)
      crossings.push_back({trajectory.objectId, category, f.slot, trajectory.frames[f.step], f.direction, true});
  }
  // Each trajectory's crossings are in step then slot order; sorting by frame
  // alone, stably, keeps that and the trajectory order within a frame.
  std::stable_sort(crossings.begin(), crossings.end(),
                   [](const Crossing& a, const Crossing& b) { return a.frame < b.frame; });
  return crossings;
}

}  // namespace everyCrossing
