#include "analysis/Counting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "drawings/DrawingEditor.h"

namespace {

bool isCounted(std::int32_t category) { return category == kCar || category == kBike; }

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

Box boxOf(const std::vector<double>& xs, const std::vector<double>& ys) {
  Box box;
  for (std::size_t i = 0; i < xs.size(); ++i) box.add(xs[i], ys[i]);
  return box;
}

// Crossing-number test without the box check. A ray from p towards +x toggles
// at every edge whose ends lie on different sides of the horizontal through p
// (one end at p's height counts as below) and which passes strictly right of
// p. Written with the sign of a cross product instead of the intersection's x,
// so that there is no division and the test is exact on moderate coordinates.
bool isInsideRing(const double* xs, const double* ys, std::size_t n, double px, double py) {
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

std::vector<PreparedSlot> prepareSlots(const std::vector<Drawing>& slots) {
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

bool isInsideZone(const PreparedSlot& zone, double px, double py) {
  return zone.box.contains(px, py) && isInsideRing(zone.xs.data(), zone.ys.data(), zone.xs.size(), px, py);
}

// A crossing found while walking one trajectory, before the trajectory's
// crossings are put in step order.
struct StepCrossing {
  std::uint32_t step = 0;
  std::int32_t slot = 0;
  CrossingDirection direction = CrossingDirection::kForward;
  bool counted = false;
  std::int32_t net = 0;
};

// The rule of one count per track and slot, on the crossings of one track
// through one slot, in step order.
void markCounted(StepCrossing* begin, StepCrossing* end, SlotKind kind) {
  if (begin == end) return;
  if (kind == SlotKind::kZone) {
    // The first entry and the last exit.
    StepCrossing* firstIn =
        std::find_if(begin, end, [](const StepCrossing& c) { return c.direction == CrossingDirection::kIn; });
    if (firstIn != end) firstIn->counted = true;
    for (StepCrossing* c = end; c != begin;)
      if ((--c)->direction == CrossingDirection::kOut) {
        c->counted = true;
        break;
      }
    return;
  }
  std::int32_t net = 0;
  for (StepCrossing* c = begin; c != end; ++c) net += c->direction == CrossingDirection::kForward ? 1 : -1;
  for (StepCrossing* c = begin; c != end; ++c) c->net = net;
  if (net == 0) return;
  // The last crossing in the net direction.
  const CrossingDirection direction = net > 0 ? CrossingDirection::kForward : CrossingDirection::kBackward;
  for (StepCrossing* c = end; c != begin;)
    if ((--c)->direction == direction) {
      c->counted = true;
      break;
    }
}

// The bottom centres of the first `n` boxes of `t` into `path` (reused from
// one trajectory to the next). The centre's x, in the same single precision.
void fillBottomCentres(const Trajectory& t, std::size_t n, std::vector<ofPoint>& path) {
  path.clear();
  for (std::size_t j = 0; j < n; ++j) {
    const ofRectangle& box = t.boxes[j];
    if (j > 0 && isAllZeroBox(box))
      path.push_back(path.back());
    else
      path.emplace_back(box.x + box.width * 0.5f, box.getMaxY(), 0.0f);
  }
}

// A path is walked in runs of kRunLength entries. A run whose box lies on one
// side of a line, or apart from a zone's box, needs four corner tests instead
// of one test per entry; only the runs near a slot are walked entry by entry.
constexpr std::size_t kRunLength = 16;

struct Run {
  Box box;
  bool finite = true;  // no coordinate is NaN or infinite
};

void splitIntoRuns(const ofPoint* centers, std::size_t n, std::vector<Run>& runs, Box& pathBox) {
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
int sideOfBox(double ax, double ay, double bx, double by, const Box& box) {
  int right = 0;
  right += rightOf(ax, ay, bx, by, box.minX, box.minY);
  right += rightOf(ax, ay, bx, by, box.maxX, box.minY);
  right += rightOf(ax, ay, bx, by, box.minX, box.maxY);
  right += rightOf(ax, ay, bx, by, box.maxX, box.maxY);
  return right == 4 ? 1 : right == 0 ? 0 : -1;
}

// The steps of one path through one zone: only the insideness of the ends counts.
void walkZone(const PreparedSlot& zone, const ofPoint* centers, std::size_t n, const std::vector<Run>& runs,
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
void walkLine(const PreparedSlot& line, const ofPoint* centers, std::size_t n, const std::vector<Run>& runs,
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

}  // namespace

const char* countingAnchorName(CountingAnchor anchor) {
  return anchor == CountingAnchor::kBottomCentre ? "bottom-centre" : "centre";
}

std::optional<CountingAnchor> countingAnchorNamed(std::string_view name) {
  if (name == "centre") return CountingAnchor::kCentre;
  if (name == "bottom-centre") return CountingAnchor::kBottomCentre;
  return std::nullopt;
}

std::vector<ofPoint> anchorPath(const Trajectory& trajectory, CountingAnchor anchor) {
  if (anchor == CountingAnchor::kCentre) return trajectory.centers;
  std::vector<ofPoint> path;
  fillBottomCentres(trajectory, trajectory.boxes.size(), path);
  return path;
}

SlotKind slotKind(const Drawing& slot) {
  if (slot.size() == 2) return SlotKind::kLine;
  if (slot.size() >= 3) return SlotKind::kZone;
  return SlotKind::kNone;
}

bool isRightOfLine(double ax, double ay, double bx, double by, double px, double py) {
  return rightOf(ax, ay, bx, by, px, py);
}

bool isInsidePolygon(const std::vector<double>& xs, const std::vector<double>& ys, double px, double py) {
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n < 3) return false;
  // The same box check as the counting, so both agree on every point.
  Box box;
  for (std::size_t i = 0; i < n; ++i) box.add(xs[i], ys[i]);
  return box.contains(px, py) && isInsideRing(xs.data(), ys.data(), n, px, py);
}

std::vector<Crossing> computeCrossings(const std::vector<Trajectory>& trajectories,
                                       const std::vector<std::int32_t>& categories,
                                       const std::vector<Drawing>& slots, const CountingOptions& options) {
  const std::vector<PreparedSlot> prepared = prepareSlots(slots);
  std::vector<Crossing> crossings;
  if (prepared.empty()) return crossings;
  // Reused for every trajectory, so the walk allocates nothing per step.
  std::vector<StepCrossing> found;
  std::vector<Run> runs;
  std::vector<ofPoint> anchors;

  for (std::size_t t = 0; t < trajectories.size(); ++t) {
    const Trajectory& trajectory = trajectories[t];
    const std::int32_t category = t < categories.size() ? categories[t] : trajectory.category;
    if (!isCounted(category)) continue;
    const bool bottom = options.anchor == CountingAnchor::kBottomCentre;
    const std::size_t n =
        std::min(bottom ? trajectory.boxes.size() : trajectory.centers.size(), trajectory.frames.size());
    if (n < 2) continue;
    if (bottom) fillBottomCentres(trajectory, n, anchors);
    const ofPoint* centers = bottom ? anchors.data() : trajectory.centers.data();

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
      markCounted(found.data() + before, found.data() + found.size(), slot.kind);
      slotsFound += found.size() > before ? 1 : 0;
    }
    // Slot by slot, each in step order: merge into step then slot order.
    if (slotsFound > 1)
      std::sort(found.begin(), found.end(), [](const StepCrossing& a, const StepCrossing& b) {
        return a.step != b.step ? a.step < b.step : a.slot < b.slot;
      });
    for (const StepCrossing& f : found)
      crossings.push_back(
          {trajectory.objectId, category, f.slot, trajectory.frames[f.step], f.direction, f.counted, f.net});
  }
  // Each trajectory's crossings are in step then slot order; sorting by frame
  // alone, stably, keeps that and the trajectory order within a frame.
  std::stable_sort(crossings.begin(), crossings.end(),
                   [](const Crossing& a, const Crossing& b) { return a.frame < b.frame; });
  return crossings;
}

std::vector<Crossing> computeCrossings(const std::vector<Trajectory>& trajectories,
                                       const std::vector<Drawing>& slots) {
  return computeCrossings(trajectories, {}, slots);
}

// ---------------------------------------------------------------------------
// Counts

CrossingIndex::CrossingIndex(const std::vector<Crossing>& crossings, const std::vector<Drawing>& slots) {
  kinds_.reserve(slots.size());
  for (const Drawing& slot : slots) kinds_.push_back(slotKind(slot));
  for (auto& byCategory : frames_)
    for (auto& byDirection : byCategory) byDirection.resize(slots.size());
  for (const Crossing& c : crossings) {
    if (!c.counted || c.slot < 0 || static_cast<std::size_t>(c.slot) >= kinds_.size() || !isCounted(c.category))
      continue;
    const SlotKind kind = kinds_[static_cast<std::size_t>(c.slot)];
    const bool lineDirection =
        c.direction == CrossingDirection::kForward || c.direction == CrossingDirection::kBackward;
    if (kind == SlotKind::kNone || lineDirection != (kind == SlotKind::kLine)) continue;
    frames_[c.category - 1][static_cast<int>(c.direction) & 1][static_cast<std::size_t>(c.slot)].push_back(c.frame);
  }
  // Already ascending when the crossings come in frame order.
  for (auto& byCategory : frames_)
    for (auto& byDirection : byCategory)
      for (std::vector<std::int32_t>& frames : byDirection)
        if (!std::is_sorted(frames.begin(), frames.end())) std::sort(frames.begin(), frames.end());
}

SlotKind CrossingIndex::kind(int slot) const {
  if (slot < 0 || static_cast<std::size_t>(slot) >= kinds_.size()) return SlotKind::kNone;
  return kinds_[static_cast<std::size_t>(slot)];
}

int CrossingIndex::countBetween(int slot, std::int32_t category, CrossingDirection direction, std::int64_t first,
                                std::int64_t last) const {
  const SlotKind k = kind(slot);
  if (k == SlotKind::kNone || !isCounted(category) || last < first) return 0;
  if (direction != firstDirection(k) && direction != secondDirection(k)) return 0;
  const std::vector<std::int32_t>& frames =
      frames_[category - 1][static_cast<int>(direction) & 1][static_cast<std::size_t>(slot)];
  const auto begin = std::lower_bound(frames.begin(), frames.end(), first,
                                      [](std::int32_t f, std::int64_t v) { return f < v; });
  const auto end = std::upper_bound(begin, frames.end(), last, [](std::int64_t v, std::int32_t f) { return v < f; });
  return static_cast<int>(end - begin);
}

int CrossingIndex::countUpTo(int slot, std::int32_t category, CrossingDirection direction, std::int64_t frame) const {
  return countBetween(slot, category, direction, std::numeric_limits<std::int64_t>::min(), frame);
}

CrossingDirection firstDirection(SlotKind kind) {
  return kind == SlotKind::kZone ? CrossingDirection::kIn : CrossingDirection::kForward;
}

CrossingDirection secondDirection(SlotKind kind) {
  return kind == SlotKind::kZone ? CrossingDirection::kOut : CrossingDirection::kBackward;
}

namespace {

// How a direction reads on screen: "->", "<-", "in", "out".
const char* directionMark(CrossingDirection direction) {
  switch (direction) {
    case CrossingDirection::kForward: return "->";
    case CrossingDirection::kBackward: return "<-";
    case CrossingDirection::kIn: return "in";
    case CrossingDirection::kOut: return "out";
  }
  return "";
}

std::string keyOrIndex(int slot) {
  const char key = drawingSlotKey(slot);
  return key != '\0' ? std::string(1, key) : std::to_string(slot);
}

}  // namespace

std::string slotCountText(const CrossingIndex& index, int slot, std::int64_t frame, const std::string& name) {
  const SlotKind kind = index.kind(slot);
  if (kind == SlotKind::kNone) return std::string();
  std::string text = keyOrIndex(slot);
  if (!name.empty()) text += ' ' + name + ':';
  const CrossingDirection directions[2] = {firstDirection(kind), secondDirection(kind)};
  const char* const arrows[2] = {directionMark(directions[0]), directionMark(directions[1])};
  for (int d = 0; d < 2; ++d) {
    text += d == 0 ? " " : " | ";
    text += arrows[d];
    bool any = false;
    for (const std::int32_t category : {kCar, kBike}) {
      const int count = index.countUpTo(slot, category, directions[d], frame);
      if (count == 0) continue;
      text += ' ';
      text += countedCategoryName(category);
      text += ' ';
      text += std::to_string(count);
      any = true;
    }
    if (!any) text += " 0";
  }
  return text;
}

std::string trackCountingText(const std::vector<Crossing>& crossings, std::int32_t objectId, CountingAnchor anchor) {
  std::string text = std::string("counts (anchor ") + countingAnchorName(anchor) + "):";
  int counts = 0;
  for (const Crossing& c : crossings) {
    if (!c.counted || c.objectId != objectId) continue;
    if (++counts > kTrackCountsShown) continue;
    text += counts == 1 ? " " : ", ";
    text += keyOrIndex(c.slot) + ' ' + directionMark(c.direction) + " at " + std::to_string(c.frame);
  }
  if (counts == 0) text += " none";
  if (counts > kTrackCountsShown) text += ", ... " + std::to_string(counts - kTrackCountsShown) + " more";
  return text;
}

// ---------------------------------------------------------------------------
// Reports

const char* slotKindName(SlotKind kind) {
  switch (kind) {
    case SlotKind::kLine: return "line";
    case SlotKind::kZone: return "zone";
    case SlotKind::kNone: break;
  }
  return "none";
}

const char* crossingDirectionName(CrossingDirection d) {
  switch (d) {
    case CrossingDirection::kForward: return "forward";
    case CrossingDirection::kBackward: return "backward";
    case CrossingDirection::kIn: return "in";
    case CrossingDirection::kOut: return "out";
  }
  return "";
}

const char* countedCategoryName(std::int32_t category) {
  if (category == kCar) return "car";
  if (category == kBike) return "bike";
  return "";
}

std::string csvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

const std::string& slotName(const SlotNames& names, int slot) {
  static const std::string kNone;
  if (slot < 0 || static_cast<std::size_t>(slot) >= names.size()) return kNone;
  return names[static_cast<std::size_t>(slot)];
}

std::string slotKeyText(int slot) {
  const char key = drawingSlotKey(slot);
  return key != '\0' ? std::string(1, key) : std::string();
}

void writeCountsHeader(std::ostream& out, bool clockTimes) {
  out << "sequence,slot,slot_key,slot_name,kind,category,direction,bin_start,bin_end,count"
      << (clockTimes ? kClockColumnNames : "") << '\n';
}

void writeCountRows(std::ostream& out, const std::string& sequence, const CrossingIndex& index,
                    const CountBins& bins, const SlotNames& names) {
  const std::string name = csvField(sequence);
  for (std::size_t s = 0; s < index.slotCount(); ++s) {
    const int slot = static_cast<int>(s);
    const SlotKind kind = index.kind(slot);
    if (kind == SlotKind::kNone) continue;
    const std::string slotColumns = std::to_string(slot) + ',' + slotKeyText(slot) + ',' +
                                    csvField(slotName(names, slot)) + ',' + slotKindName(kind);
    for (const std::int32_t category : {kCar, kBike})
      for (const CrossingDirection direction : {firstDirection(kind), secondDirection(kind)})
        for (std::int64_t k = 0; k < bins.size(); ++k) {
          const CountBin bin = bins[k];
          out << name << ',' << slotColumns << ',' << countedCategoryName(category) << ','
              << crossingDirectionName(direction) << ',' << bin.firstFrame << ',' << bin.lastFrame << ','
              << index.countBetween(slot, category, direction, bin.firstFrame, bin.lastFrame);
          if (bins.hasClock()) out << clockColumns(bin);
          out << '\n';
        }
  }
}

void writeCountRows(std::ostream& out, const std::string& sequence, const CrossingIndex& index,
                    std::int32_t firstFrame, std::int32_t lastFrame, std::int64_t binFrames) {
  writeCountRows(out, sequence, index, CountBins::frames(firstFrame, lastFrame, binFrames));
}

void writeCrossingsHeader(std::ostream& out) {
  out << "sequence,object_id,category,slot,slot_key,slot_name,frame,direction,counted,net\n";
}

void writeCrossingRows(std::ostream& out, const std::string& sequence, const std::vector<Crossing>& crossings,
                       const SlotNames& names) {
  const std::string name = csvField(sequence);
  for (const Crossing& c : crossings) {
    out << name << ',' << c.objectId << ',' << countedCategoryName(c.category) << ',' << c.slot << ','
        << slotKeyText(c.slot) << ',' << csvField(slotName(names, c.slot)) << ',' << c.frame << ','
        << crossingDirectionName(c.direction) << ',' << (c.counted ? 1 : 0) << ',';
    if (c.direction == CrossingDirection::kForward || c.direction == CrossingDirection::kBackward) out << c.net;
    out << '\n';
  }
}
