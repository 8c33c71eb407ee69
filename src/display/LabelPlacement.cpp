/*
 * Decides greedily where each label goes, so that an earlier label is never moved for a later one.
 * Requests are sorted by priority, then each tries a fixed table of small shifts, nearest first,
 * and takes the first candidate that clears the boxes already placed. A grid of cells holds those
 * boxes and limits the comparisons to nearby ones. Results are written back by request index, so
 * the sorting does not show in the output.
 */
#include "display/LabelPlacement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace {

bool overlap(const ofRectangle& a, const ofRectangle& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Edges count as inside, unlike in overlap, so an anchor exactly on the border keeps its label.
bool closedInside(const ofRectangle& r, const ofPoint& p) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// The shifts a label tries, nearest first: steps of kLabelShiftStep up to
// kLabelMaxShift each way, up before down and left before right on equal
// distances (a label sits above its object; moving it further up keeps it off
// the object).
struct Shift {
  float dx, dy;
};
// With a limit of 6 and a step of 3 this is 2 steps each way, so 5 x 5 = 25 shifts including the
// zero shift.
constexpr int kStepsEachWay = static_cast<int>(kLabelMaxShift / kLabelShiftStep);
constexpr int kShiftCount = (2 * kStepsEachWay + 1) * (2 * kStepsEachWay + 1);

const std::array<Shift, kShiftCount>& shifts() {
  static const std::array<Shift, kShiftCount> table = [] {
    std::array<Shift, kShiftCount> t{};
    int n = 0;
    for (int j = -kStepsEachWay; j <= kStepsEachWay; ++j)
      for (int i = -kStepsEachWay; i <= kStepsEachWay; ++i)
        t[static_cast<std::size_t>(n++)] = Shift{i * kLabelShiftStep, j * kLabelShiftStep};
    // The sort must be stable: the loops fill the table from top to bottom and left to right, and
    // ties keep that order. The table starts (0,0), (0,-3), (-3,0), (3,0), (0,3).
    std::stable_sort(t.begin(), t.end(), [](const Shift& a, const Shift& b) {
      return a.dx * a.dx + a.dy * a.dy < b.dx * b.dx + b.dy * b.dy;
    });
    return t;
  }();
  return table;
}

// The boxes placed so far, filed by the cells of a coarse grid over the
// bounds, so a crowd of a thousand labels is checked against its neighbours
// only.
class PlacedBoxes {
 public:
  // The bounds must have a positive width and height, since column() and row() divide by them;
  // placeLabels returns early otherwise.
  explicit PlacedBoxes(const ofRectangle& bounds) : bounds_(bounds) {
    columns_ = std::max(1, static_cast<int>(std::ceil(bounds.width / kCellWidth)));
    rows_ = std::max(1, static_cast<int>(std::ceil(bounds.height / kCellHeight)));
    // A window larger than any screen still gets a grid of bounded size.
    columns_ = std::min(columns_, kMaxCellsEachWay);
    rows_ = std::min(rows_, kMaxCellsEachWay);
    // Cells stretch to fill the bounds: a width of 1260 gives 20 columns of 63 pixels, and once
    // the cap applies they simply grow larger.
    cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
  }

  // Two overlapping boxes always share a cell, so looking only in the cells this box reaches
  // misses none. A box filed in several cells may be compared more than once, which does not
  // change the answer.
  bool overlapsAny(const ofRectangle& box) const {
    bool hit = false;
    forCells(*this, box, [&](const std::vector<std::uint32_t>& cell) {
      for (std::uint32_t k : cell)
        if (!hit && overlap(box, boxes_[k])) hit = true;
    });
    return hit;
  }

  void add(const ofRectangle& box) {
    // The index is taken before the push, so it names the new box. Cells hold indices, not
    // pointers, because boxes_ may reallocate as it grows.
    const auto k = static_cast<std::uint32_t>(boxes_.size());
    boxes_.push_back(box);
    forCells(*this, box, [k](std::vector<std::uint32_t>& cell) { cell.push_back(k); });
  }

 private:
  static constexpr float kCellWidth = 64.0f;
  static constexpr float kCellHeight = 32.0f;
  static constexpr int kMaxCellsEachWay = 256;

  int column(float x) const {
    const float c = std::floor((x - bounds_.x) / bounds_.width * static_cast<float>(columns_));
    // Clamped while still a float, because converting an out-of-range float to int is undefined.
    // Parts of a box beyond the bounds are filed in the edge cells, so they are still found.
    return static_cast<int>(std::clamp(c, 0.0f, static_cast<float>(columns_ - 1)));
  }
  int row(float y) const {
    const float r = std::floor((y - bounds_.y) / bounds_.height * static_cast<float>(rows_));
    return static_cast<int>(std::clamp(r, 0.0f, static_cast<float>(rows_ - 1)));
  }
  // Calls fn with every cell the box reaches; const or not as `self` is.
  template <typename Self, typename Fn>
  static void forCells(Self& self, const ofRectangle& box, Fn fn) {
    for (int r = self.row(box.y); r <= self.row(box.y + box.height); ++r)
      for (int c = self.column(box.x); c <= self.column(box.x + box.width); ++c)
        fn(self.cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(self.columns_) +
                       static_cast<std::size_t>(c)]);
  }

  ofRectangle bounds_;
  int columns_ = 1, rows_ = 1;
  std::vector<std::vector<std::uint32_t>> cells_;
  std::vector<ofRectangle> boxes_;
};

}  // namespace

ofRectangle moveInside(const ofRectangle& box, const ofRectangle& bounds) {
  ofRectangle moved = box;
  auto along = [](float start, float size, float lo, float extent) {
    // Handled first because std::clamp needs its low limit not to exceed its high one.
    if (size >= extent) return lo;
    return std::clamp(start, lo, lo + extent - size);
  };
  moved.x = along(box.x, box.width, bounds.x, bounds.width);
  moved.y = along(box.y, box.height, bounds.y, bounds.height);
  return moved;
}

ofRectangle frameViewRect(const ViewTransform& transform) {
  const ofRectangle view = transform.viewRect();
  const ofRectangle frame = transform.frameRect();
  if (frame.width <= 0.0f || frame.height <= 0.0f) return view;
  const float left = std::max(view.x, frame.x), top = std::max(view.y, frame.y);
  const float right = std::min(view.x + view.width, frame.x + frame.width);
  const float bottom = std::min(view.y + view.height, frame.y + frame.height);
  // A frame panned wholly out of view gives a zero width or height, for which placeLabels places
  // nothing.
  return ofRectangle(left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top));
}

std::vector<std::optional<ofRectangle>> placeLabels(const std::vector<LabelRequest>& requests,
                                                    const ofRectangle& bounds, const std::optional<ofPoint>& pointer) {
  std::vector<std::optional<ofRectangle>> placed(requests.size());
  // Written as a negated comparison so that a NaN size is rejected too.
  if (requests.empty() || !(bounds.width > 0.0f) || !(bounds.height > 0.0f)) return placed;

  // Pinned first, then by distance to the pointer; the request order settles the rest.
  std::vector<std::size_t> order(requests.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Without a pointer all distances stay 0, so the stable sort falls back to request order within
  // each group.
  std::vector<float> distance(requests.size(), 0.0f);
  if (pointer)
    for (std::size_t i = 0; i < requests.size(); ++i)
      distance[i] = std::hypot(requests[i].anchor.x - pointer->x, requests[i].anchor.y - pointer->y);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (requests[a].pinned != requests[b].pinned) return requests[a].pinned;
    return distance[a] < distance[b];
  });

  PlacedBoxes boxes(bounds);
  for (const std::size_t i : order) {
    const LabelRequest& request = requests[i];
    // This applies to pinned labels as well: a selected object outside the bounds gets no label.
    if (!closedInside(bounds, request.anchor)) continue;
    std::optional<ofRectangle> chosen;
    for (const Shift& shift : shifts()) {
      // Shifted first and moved inside afterwards, so a candidate cannot leave the bounds. Near an
      // edge several shifts may give the same box.
      const ofRectangle candidate = moveInside(
          ofRectangle(request.box.x + shift.dx, request.box.y + shift.dy, request.box.width, request.box.height), bounds);
      if (!boxes.overlapsAny(candidate)) {
        chosen = candidate;
        break;
      }
    }
    if (!chosen && request.pinned) chosen = moveInside(request.box, bounds);
    if (!chosen) continue;
    // A pinned label placed over another is filed too, so later labels still avoid it.
    boxes.add(*chosen);
    placed[i] = chosen;
  }
  return placed;
}
