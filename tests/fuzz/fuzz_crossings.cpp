// The crossings of paths through a line and a zone, from bytes, and the rule
// of one count per track and slot.
//
// Input: a flags byte, then the slots and one or two trajectories read as
// numbers from the bytes that follow (zeros once they run out). Two modes:
// - exact (flags bit 0 clear): coordinates in quarter pixels within +-1024 and
//   a line through the paths' area that reaches far beyond them, so that every
//   side test is exact. There the crossings must equal a plain step-by-step
//   count without any box rejection, marks included (a plain running net per
//   track for the line: the last crossing in the net direction counts; the
//   first entry and the last exit of the zone), and a line's forward -
//   backward must be the change of side between the path's first and last points.
// - free (bit 0 set): any float bit pattern, NaN and infinities included. No
//   crash, the zone checks still hold, and the line's marks follow the rule on
//   the crossings found.
// Flags bit 5 counts at the bottom centre of boxes read with the points (an
// all-zero box now and then) instead of the centres.
// In both: frame order, only cars and bikes, for the zone in - out equals
// inside(last) - inside(first), the counted crossings are the counts of the
// index, and every track with a count has one flow from the slot of its first.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "FuzzSupport.h"
#include "analysis/Counting.h"
#include "analysis/Flows.h"

namespace {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::int16_t i16() { return static_cast<std::int16_t>(u8() | (u8() << 8)); }
  float rawFloat() {
    const std::uint32_t bits = static_cast<std::uint32_t>(u8()) | static_cast<std::uint32_t>(u8()) << 8 |
                               static_cast<std::uint32_t>(u8()) << 16 | static_cast<std::uint32_t>(u8()) << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  bool done() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Quarter pixels within +-1024: with the line's ends within 2^21 every
// product of differences fits a double exactly.
double exactCoordinate(ByteReader& in) { return (in.i16() % 4096) / 4.0; }

// Line ends this many direction steps from its centre: far beyond the paths.
constexpr double kLineReach = 16384.0;

struct Frame {
  double x, y;
};

Frame framePoint(const ofPoint& window) {
  return {static_cast<double>(window.x) - kViewOriginX, static_cast<double>(window.y) - kViewOriginY};
}

// The plain count for one trajectory: every step of `path` against every slot
// in `counted`, in step then slot order, without any box rejection.
void countPlainly(const Trajectory& t, const std::vector<ofPoint>& path, const std::vector<Drawing>& slots,
                  const std::vector<int>& counted, std::vector<Crossing>& out) {
  const std::size_t n = std::min(path.size(), t.frames.size());
  for (std::size_t j = 1; j < n; ++j) {
    const double px = path[j - 1].x, py = path[j - 1].y, qx = path[j].x, qy = path[j].y;
    for (const int s : counted) {
      std::vector<double> xs, ys;
      for (const ofPoint& v : slots[s].getVertices()) {
        xs.push_back(framePoint(v).x);
        ys.push_back(framePoint(v).y);
      }
      if (xs.size() == 2) {
        const bool a = isRightOfLine(xs[0], ys[0], xs[1], ys[1], px, py);
        const bool b = isRightOfLine(xs[0], ys[0], xs[1], ys[1], qx, qy);
        if (a == b) continue;
        if (isRightOfLine(px, py, qx, qy, xs[0], ys[0]) == isRightOfLine(px, py, qx, qy, xs[1], ys[1])) continue;
        out.push_back({t.objectId, t.category, s, t.frames[j],
                       b ? CrossingDirection::kForward : CrossingDirection::kBackward});
      } else {
        const bool a = isInsidePolygon(xs, ys, px, py);
        const bool b = isInsidePolygon(xs, ys, qx, qy);
        if (a != b)
          out.push_back({t.objectId, t.category, s, t.frames[j], b ? CrossingDirection::kIn : CrossingDirection::kOut});
      }
    }
  }
}

// The marks of the rule, step by step, on one track's crossings of one slot
// (`at` indexes them in `crossings`, in step order).
void markPlainly(std::vector<Crossing>& crossings, const std::vector<std::size_t>& at) {
  int net = 0;
  std::size_t lastForward = SIZE_MAX, lastBackward = SIZE_MAX, firstIn = SIZE_MAX, lastOut = SIZE_MAX;
  for (const std::size_t i : at) {
    switch (crossings[i].direction) {
      case CrossingDirection::kForward: ++net; lastForward = i; break;
      case CrossingDirection::kBackward: --net; lastBackward = i; break;
      case CrossingDirection::kIn: if (firstIn == SIZE_MAX) firstIn = i; break;
      case CrossingDirection::kOut: lastOut = i; break;
    }
  }
  const bool line = crossings[at.front()].direction == CrossingDirection::kForward ||
                    crossings[at.front()].direction == CrossingDirection::kBackward;
  for (const std::size_t i : at) {
    crossings[i].net = line ? net : 0;
    crossings[i].counted = line ? (net > 0 && i == lastForward) || (net < 0 && i == lastBackward)
                                : i == firstIn || i == lastOut;
  }
}

// Marks every track-and-slot group of `crossings` (in frame order) by the rule.
void markAllPlainly(std::vector<Crossing>& crossings) {
  std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>>> groups;
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    const std::pair<std::int32_t, std::int32_t> key{crossings[i].objectId, crossings[i].slot};
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
    if (group == groups.end()) group = groups.insert(groups.end(), {key, {}});
    group->second.push_back(i);
  }
  for (const auto& group : groups) markPlainly(crossings, group.second);
}

bool sameCrossing(const Crossing& a, const Crossing& b) {
  return a.objectId == b.objectId && a.category == b.category && a.slot == b.slot && a.frame == b.frame &&
         a.direction == b.direction && a.counted == b.counted && a.net == b.net;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceLogger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  const std::uint8_t flags = in.u8();
  const bool exact = (flags & 1) == 0;
  auto coordinate = [&]() { return exact ? exactCoordinate(in) : static_cast<double>(in.rawFloat()); };

  // Slots: 0 the line, 1 the zone, 2 a single vertex (or 0 and 1 swapped).
  const int lineSlot = (flags & 2) ? 1 : 0;
  const int zoneSlot = 1 - lineSlot;
  std::vector<Drawing> slots(3);
  if (exact) {
    const double cx = exactCoordinate(in), cy = exactCoordinate(in);
    double dx = static_cast<std::int8_t>(in.u8()) % 65, dy = static_cast<std::int8_t>(in.u8()) % 65;
    if (dx == 0 && dy == 0) dx = 1;
    slots[lineSlot].addVertex(static_cast<float>(cx - kLineReach * dx + kViewOriginX),
                              static_cast<float>(cy - kLineReach * dy + kViewOriginY));
    slots[lineSlot].addVertex(static_cast<float>(cx + kLineReach * dx + kViewOriginX),
                              static_cast<float>(cy + kLineReach * dy + kViewOriginY));
  } else {
    for (int v = 0; v < 2; ++v) slots[lineSlot].addVertex(in.rawFloat(), in.rawFloat());
  }
  const int zoneVertices = 3 + in.u8() % 10;
  for (int v = 0; v < zoneVertices; ++v) {
    const double x = coordinate(), y = coordinate();
    slots[zoneSlot].addVertex(static_cast<float>(x + kViewOriginX), static_cast<float>(y + kViewOriginY));
  }
  slots[2].addVertex(static_cast<float>(coordinate()), static_cast<float>(coordinate()));

  // One or two trajectories; the last takes what is left of the input.
  const CountingAnchor anchor = (flags & 32) ? CountingAnchor::kBottomCentre : CountingAnchor::kCentre;
  std::vector<Trajectory> trajectories(1 + in.u8() % 2);
  for (std::size_t t = 0; t < trajectories.size(); ++t) {
    Trajectory& trajectory = trajectories[t];
    trajectory.objectId = static_cast<std::int32_t>(t) + 1;
    trajectory.category = static_cast<TrajectoryCategory>(static_cast<int>(in.u8() % 4) - 1);
    const int length = t + 1 < trajectories.size() ? 1 + in.u8() % 48 : 256;
    std::int32_t frame = in.i16();
    for (int j = 0; j < length && !(j > 0 && in.done()); ++j) {
      const double x = coordinate(), y = coordinate();
      trajectory.centers.emplace_back(static_cast<float>(x), static_cast<float>(y));
      if (anchor == CountingAnchor::kBottomCentre) {
        // Even sizes up to 30 x 30 around the point, or a frame without a box.
        const std::uint8_t size = in.u8();
        if (size == 0xFF && j > 0) {
          trajectory.boxes.emplace_back();
          trajectory.centers.back() = trajectory.centers[trajectory.centers.size() - 2];
        } else {
          const float w = static_cast<float>((size & 15) * 2), h = static_cast<float>((size >> 4) * 2);
          trajectory.boxes.emplace_back(static_cast<float>(x) - w / 2, static_cast<float>(y) - h / 2, w, h);
        }
      }
      trajectory.frames.push_back(frame);
      frame += in.u8() % 3;  // a frame may repeat, or skip one (a gap)
    }
  }

  const std::vector<Crossing> crossings = computeCrossings(trajectories, {}, slots, {anchor});
  FUZZ_CHECK(std::is_sorted(crossings.begin(), crossings.end(),
                            [](const Crossing& a, const Crossing& b) { return a.frame < b.frame; }));

  std::vector<Crossing> plain;
  for (const Trajectory& t : trajectories) {
    int line = 0, zone = 0;
    for (const Crossing& c : crossings) {
      if (c.objectId != t.objectId) continue;
      FUZZ_CHECK(c.category == t.category && (c.category == kCar || c.category == kBike));
      FUZZ_CHECK(c.slot == lineSlot || c.slot == zoneSlot);
      if (c.slot == lineSlot) {
        FUZZ_CHECK(c.direction == CrossingDirection::kForward || c.direction == CrossingDirection::kBackward);
        line += c.direction == CrossingDirection::kForward ? 1 : -1;
      } else {
        FUZZ_CHECK(c.direction == CrossingDirection::kIn || c.direction == CrossingDirection::kOut);
        zone += c.direction == CrossingDirection::kIn ? 1 : -1;
      }
    }
    if (t.category != kCar && t.category != kBike) {
      FUZZ_CHECK(line == 0 && zone == 0);
      continue;
    }
    const std::vector<ofPoint> path = anchorPath(t, anchor);
    const ofPoint first = path.front(), last = path.back();

    std::vector<double> xs, ys;
    bool finiteZone = true;
    for (const ofPoint& v : slots[zoneSlot].getVertices()) {
      xs.push_back(framePoint(v).x);
      ys.push_back(framePoint(v).y);
      finiteZone = finiteZone && std::isfinite(v.x) && std::isfinite(v.y);
    }
    if (finiteZone)
      FUZZ_CHECK(zone == int{isInsidePolygon(xs, ys, last.x, last.y)} - int{isInsidePolygon(xs, ys, first.x, first.y)});
    else
      FUZZ_CHECK(zone == 0);

    if (exact) {
      const Frame v0 = framePoint(slots[lineSlot][0]), v1 = framePoint(slots[lineSlot][1]);
      FUZZ_CHECK(line == int{isRightOfLine(v0.x, v0.y, v1.x, v1.y, last.x, last.y)} -
                             int{isRightOfLine(v0.x, v0.y, v1.x, v1.y, first.x, first.y)});
    }
    std::vector<int> counted;
    for (int s = 0; s < 2; ++s)
      if ((s == lineSlot && exact) || (s == zoneSlot && finiteZone)) counted.push_back(s);
    countPlainly(t, path, slots, counted, plain);
  }

  // The plain count, brought into frame order the same way and marked by the
  // plain rule.
  std::vector<Crossing> compared;
  for (const Crossing& c : crossings)
    if (exact || c.slot == zoneSlot) compared.push_back(c);
  std::stable_sort(plain.begin(), plain.end(), [](const Crossing& a, const Crossing& b) { return a.frame < b.frame; });
  markAllPlainly(plain);
  FUZZ_CHECK(plain.size() == compared.size());
  for (std::size_t i = 0; i < plain.size(); ++i) FUZZ_CHECK(sameCrossing(plain[i], compared[i]));
  // Where the line's side tests are not exact, its marks still follow the rule
  // on the crossings found.
  std::vector<Crossing> remarked = crossings;
  markAllPlainly(remarked);
  for (std::size_t i = 0; i < crossings.size(); ++i) FUZZ_CHECK(sameCrossing(remarked[i], crossings[i]));

  // The index counts every counted crossing once, and the report rows cover it.
  const CrossingIndex index(crossings, slots);
  std::size_t indexed = 0;
  for (int s = 0; s < 3; ++s)
    for (const std::int32_t category : {kCar, kBike})
      for (const CrossingDirection d : {CrossingDirection::kForward, CrossingDirection::kBackward,
                                        CrossingDirection::kIn, CrossingDirection::kOut})
        indexed += static_cast<std::size_t>(index.countUpTo(s, category, d, INT32_MAX));
  FUZZ_CHECK(indexed == static_cast<std::size_t>(std::count_if(crossings.begin(), crossings.end(),
                                                               [](const Crossing& c) { return c.counted; })));

  // One flow per track with a count, from the slot of its first count.
  const std::vector<Flow> flows = computeFlows(crossings);
  for (const Trajectory& t : trajectories) {
    const auto firstCount = std::find_if(crossings.begin(), crossings.end(), [&](const Crossing& c) {
      return c.counted && c.objectId == t.objectId;
    });
    const auto flow = std::find_if(flows.begin(), flows.end(), [&](const Flow& f) { return f.objectId == t.objectId; });
    FUZZ_CHECK((firstCount == crossings.end()) == (flow == flows.end()));
    if (flow == flows.end()) continue;
    FUZZ_CHECK(flow->origin == firstCount->slot && flow->destination != flow->origin);
    FUZZ_CHECK(std::count_if(flows.begin(), flows.end(), [&](const Flow& f) { return f.objectId == t.objectId; }) == 1);
  }
  FUZZ_CHECK(!slotCountText(index, lineSlot, INT32_MAX).empty());
  FUZZ_CHECK(slotCountText(index, 2, INT32_MAX).empty());
  if (!crossings.empty()) {
    // A handful of bins: two counting slots x 2 classes x 2 directions rows each.
    const std::int64_t span = static_cast<std::int64_t>(crossings.back().frame) - crossings.front().frame;
    const std::int64_t bin = 1 + span / (1 + (flags >> 2) % 8);
    std::ostringstream rows;
    writeCountRows(rows, "fuzz", index, crossings.front().frame, crossings.back().frame, bin);
    const std::string text = rows.str();
    FUZZ_CHECK(std::count(text.begin(), text.end(), '\n') == 8 * ((span + bin) / bin));
  }
  return 0;
}
