// Counting through the drawing slots: the geometry of lines and zones, the
// rule of one count per track and slot, the anchor, the categories counted,
// the order of the crossings, the counts up to a frame, the on-screen text and
// the report rows.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CountingSupport.h"
#include "analysis/Counting.h"

namespace {

// A trajectory through frame-pixel centres, at frames first, first + 1, ...
// unless `frames` is given.
Trajectory pathThrough(const Points& centers, std::int32_t id = 7, std::int32_t category = kCar,
                       std::vector<std::int32_t> frames = {}, std::int32_t first = 0) {
  Trajectory t;
  t.objectId = id;
  t.category = static_cast<TrajectoryCategory>(category);
  for (std::size_t j = 0; j < centers.size(); ++j) {
    t.centers.emplace_back(static_cast<float>(centers[j].first), static_cast<float>(centers[j].second));
    if (frames.empty()) t.frames.push_back(first + static_cast<std::int32_t>(j));
  }
  if (!frames.empty()) t.frames = std::move(frames);
  t.startFrame = t.frames.empty() ? 0 : t.frames.front();
  t.endFrame = t.frames.empty() ? 0 : t.frames.back();
  return t;
}

using Event = std::pair<std::int32_t, CrossingDirection>;  // frame, direction

std::vector<Event> eventsOf(const std::vector<Crossing>& crossings) {
  std::vector<Event> events;
  for (const Crossing& c : crossings) events.emplace_back(c.frame, c.direction);
  return events;
}

// The comma-separated fields of a line without quotes.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

constexpr CrossingDirection kFwd = CrossingDirection::kForward;
constexpr CrossingDirection kBack = CrossingDirection::kBackward;
constexpr CrossingDirection kIn = CrossingDirection::kIn;
constexpr CrossingDirection kOut = CrossingDirection::kOut;

}  // namespace

void PrintTo(CrossingDirection d, std::ostream* os) { *os << crossingDirectionName(d); }

namespace {

// ---------------------------------------------------------------------------
// Geometry: one slot, one path, the crossings it makes.

struct GeometryCase {
  const char* name;
  Points slot;  // frame pixels
  Points path;  // frame pixels, at frames 0, 1, 2, ... unless `frames` is set
  std::vector<Event> expected;
  std::vector<std::int32_t> frames = {};
};
void PrintTo(const GeometryCase& row, std::ostream* os) { *os << row.name; }

// A horizontal line drawn left to right on screen: its left side is above
// (smaller y), so going down the screen is forward.
const Points kLine = {{0, 0}, {10, 0}};
const Points kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Diamond with a vertex at the top (10, 0), the right (20, 10) and the bottom (10, 20).
const Points kDiamond = {{0, 10}, {10, 0}, {20, 10}, {10, 20}};
// A U open at the bottom of the screen: the notch is x 10..20, y 10..30.
const Points kConcave = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};

const GeometryCase kGeometryCases[] = {
    // Lines
    {"line_forward", kLine, {{5, -5}, {5, 5}}, {{1, kFwd}}},
    {"line_backward", kLine, {{5, 5}, {5, -5}}, {{1, kBack}}},
    {"line_back_and_forth_crosses_each_time", kLine, {{5, -5}, {5, 5}, {6, -5}, {7, 5}},
     {{1, kFwd}, {2, kBack}, {3, kFwd}}},
    {"line_reversed_vertices_swap_directions", {{10, 0}, {0, 0}}, {{5, -5}, {5, 5}}, {{1, kBack}}},
    // A point on the line is on its right side.
    {"line_touch_from_left_and_leave", kLine, {{5, -5}, {5, 0}, {5, -5}}, {{1, kFwd}, {2, kBack}}},
    {"line_touch_from_right_and_leave", kLine, {{5, 5}, {5, 0}, {5, 5}}, {}},
    {"line_stop_on_it_then_go_on", kLine, {{5, -5}, {5, 0}, {5, 0}, {5, 0}, {5, 5}}, {{1, kFwd}}},
    {"line_stop_on_it_from_right_then_go_on", kLine, {{5, 5}, {5, 0}, {5, 0}, {5, -5}}, {{3, kBack}}},
    {"line_along_it", kLine, {{-5, 0}, {5, 0}, {15, 0}, {3, 0}}, {}},
    {"line_beyond_its_end", kLine, {{15, -5}, {15, 5}}, {}},
    {"line_before_its_start", kLine, {{-1, -5}, {-1, 5}}, {}},
    {"line_through_vertex_0", kLine, {{0, -5}, {0, 5}}, {{1, kFwd}}},
    {"line_long_shallow_step", kLine, {{-95, -1}, {105, 1}}, {{1, kFwd}}},
    {"line_diagonal_negative", {{-500, -300}, {-100, 100}}, {{-200, -50}, {-400, -150}, {-100, -300}},
     {{1, kFwd}, {2, kBack}}},
    {"line_huge", {{-3e7, 5e6}, {3e7, 5e6}}, {{0, 4e6}, {0, 6e6}, {1e7, 4e6}}, {{1, kFwd}, {2, kBack}}},
    {"line_duplicate_vertices", {{5, 5}, {5, 5}}, {{0, 0}, {10, 10}, {0, 10}}, {}},
    {"line_across_a_gap", kLine, {{5, -5}, {5, -4}, {5, 5}}, {{40, kFwd}}, {10, 11, 40}},
    // Zones
    {"zone_in", kSquare, {{-5, 5}, {5, 5}}, {{1, kIn}}},
    {"zone_through", kSquare, {{-5, 5}, {5, 5}, {15, 5}}, {{1, kIn}, {2, kOut}}},
    {"zone_start_inside_counts_no_entry", kSquare, {{5, 5}, {6, 6}, {15, 5}}, {{2, kOut}}},
    // On the boundary: inside on the left and top edges, outside on the right and bottom.
    {"zone_stop_on_left_edge", kSquare, {{-5, 5}, {0, 5}, {0, 5}, {5, 5}}, {{1, kIn}}},
    {"zone_stop_on_right_edge", kSquare, {{15, 5}, {10, 5}, {10, 5}, {5, 5}}, {{3, kIn}}},
    {"zone_touch_top_edge_and_leave", kSquare, {{5, -5}, {5, 0}, {5, -5}}, {{1, kIn}, {2, kOut}}},
    {"zone_touch_bottom_edge_and_leave", kSquare, {{5, 15}, {5, 10}, {5, 15}}, {}},
    {"zone_along_bottom_edge", kSquare, {{-5, 10}, {5, 10}, {15, 10}}, {}},
    {"zone_through_top_vertex", kDiamond, {{10, -5}, {10, 0}, {10, 5}, {10, 25}}, {{2, kIn}, {3, kOut}}},
    {"zone_grazing_right_vertex", kDiamond, {{25, 5}, {20, 10}, {25, 15}}, {}},
    {"zone_in_through_right_vertex", kDiamond, {{25, 10}, {20, 10}, {15, 10}}, {{2, kIn}}},
    {"zone_concave_in_and_out_twice", kConcave, {{-5, 20}, {5, 20}, {15, 20}, {25, 20}, {35, 20}},
     {{1, kIn}, {2, kOut}, {3, kIn}, {4, kOut}}},
    {"zone_concave_step_over_notch", kConcave, {{5, 20}, {25, 20}}, {}},
    {"zone_thin_jumped_over", {{0, 0}, {1, 0}, {1, 100}, {0, 100}}, {{-5, 50}, {6, 50}}, {}},
    {"zone_duplicate_vertices", {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}},
     {{-5, 5}, {5, 5}, {15, 5}}, {{1, kIn}, {2, kOut}}},
    {"zone_all_vertices_equal", {{5, 5}, {5, 5}, {5, 5}}, {{0, 0}, {5, 5}, {10, 10}}, {}},
    {"zone_collinear_vertices", {{0, 0}, {5, 5}, {10, 10}}, {{0, 10}, {5, 5}, {10, 0}}, {}},
    {"zone_huge", {{-2e7, -2e7}, {2e7, -2e7}, {2e7, 2e7}, {-2e7, 2e7}}, {{-3e7, 0}, {0, 0}, {0, 3e7}},
     {{1, kIn}, {2, kOut}}},
    {"zone_negative", {{-50, -50}, {-10, -50}, {-30, -10}}, {{-30, -60}, {-30, -30}, {-30, 0}},
     {{1, kIn}, {2, kOut}}},
    {"zone_across_a_gap", kSquare, {{-5, 5}, {-4, 5}, {5, 5}}, {{900, kIn}}, {100, 101, 900}},
    // Slots that count nothing
    {"empty_slot", {}, {{5, -5}, {5, 5}}, {}},
    {"one_vertex_slot", {{5, 0}}, {{5, -5}, {5, 5}}, {}},
};

class CountingGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(CountingGeometry, CountsTheSteps) {
  const GeometryCase& c = GetParam();
  const std::vector<Trajectory> paths = {pathThrough(c.path, 7, kCar, c.frames)};
  const std::vector<Crossing> got = computeCrossings(paths, {slotAt(c.slot)});
  EXPECT_EQ(eventsOf(got), c.expected);
  for (const Crossing& crossing : got) {
    EXPECT_EQ(crossing.slot, 0);
    EXPECT_EQ(crossing.objectId, 7);
    EXPECT_EQ(crossing.category, kCar);
  }

}

INSTANTIATE_TEST_SUITE_P(Table, CountingGeometry, testing::ValuesIn(kGeometryCases),
                         [](const testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

// Whatever a path does on the way, a zone's in minus out is where it ends
// minus where it started.
TEST(CountingGeometry, ZoneNetCountIsInsidenessChange) {
  for (const GeometryCase& c : kGeometryCases) {
    if (c.slot.size() < 3) continue;
    SCOPED_TRACE(c.name);
    std::vector<double> xs, ys;
    for (const auto& [x, y] : c.slot) {
      xs.push_back(x);
      ys.push_back(y);
    }
    int net = 0;
    for (const Crossing& crossing : computeCrossings({pathThrough(c.path)}, {slotAt(c.slot)}))
      net += crossing.direction == kIn ? 1 : -1;
    const auto& first = c.path.front();
    const auto& last = c.path.back();
    EXPECT_EQ(net, int{isInsidePolygon(xs, ys, last.first, last.second)} -
                       int{isInsidePolygon(xs, ys, first.first, first.second)});
  }
}

TEST(CountingGeometry, VerticesAreWindowPixelsOffsetFromTheFrame) {
  // Drawn at window (20, 60)-(220, 60): the frame's horizontal y = 50.
  Drawing line;
  line.addVertex(20, 60);
  line.addVertex(220, 60);
  EXPECT_EQ(eventsOf(computeCrossings({pathThrough({{100, 45}, {100, 55}})}, {line})),
            (std::vector<Event>{{1, kFwd}}));
  // Where the window coordinates would be if taken as frame pixels: nothing.
  EXPECT_TRUE(computeCrossings({pathThrough({{100, 58}, {100, 62}})}, {line}).empty());
  // x: the line ends at frame x 200, not 220.
  EXPECT_TRUE(computeCrossings({pathThrough({{210, 45}, {210, 55}})}, {line}).empty());
}

TEST(CountingGeometry, NonFiniteInputCountsNothingAndDoesNotCrash) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Drawing badLine;
  badLine.addVertex(nan, 10);
  badLine.addVertex(100, 10);
  Trajectory t = pathThrough({{5, -5}, {5, 5}, {5, -5}});
  EXPECT_TRUE(computeCrossings({t}, {badLine}).empty());
  Drawing badZone = slotAt(kSquare);
  badZone.addVertex(inf, 0);
  EXPECT_TRUE(computeCrossings({t}, {badZone}).empty());

  // A centre that is not a number is outside every zone and ends no line crossing.
  Trajectory holed = pathThrough({{-5, 5}, {5, 5}, {0, 0}, {5, 5}, {5, -5}});
  holed.centers[2] = ofPoint(nan, nan);
  EXPECT_EQ(eventsOf(computeCrossings({holed}, {slotAt(kSquare)})),
            (std::vector<Event>{{1, kIn}, {2, kOut}, {3, kIn}, {4, kOut}}));
  EXPECT_EQ(eventsOf(computeCrossings({holed}, {slotAt({{0, 0}, {10, 0}})})), (std::vector<Event>{{4, kBack}}));
}

// ---------------------------------------------------------------------------
// The rule: one count per track and slot. Every crossing stays, marked.

struct Marked {
  std::int32_t frame;
  CrossingDirection direction;
  bool counted;
  bool operator==(const Marked& o) const {
    return frame == o.frame && direction == o.direction && counted == o.counted;
  }
};
void PrintTo(const Marked& m, std::ostream* os) {
  *os << "{" << m.frame << " " << crossingDirectionName(m.direction) << (m.counted ? " counted}" : "}");
}

std::vector<Marked> markedOf(const std::vector<Crossing>& crossings) {
  std::vector<Marked> marked;
  for (const Crossing& c : crossings) marked.push_back({c.frame, c.direction, c.counted});
  return marked;
}

struct RuleCase {
  const char* name;
  Points slot;
  Points path;
  std::vector<Marked> expected;
  std::int32_t net = 0;  // on every crossing of a line
};
void PrintTo(const RuleCase& row, std::ostream* os) { *os << row.name; }

// The line y = 0 from x 0 to 10 (down the screen is forward) and the square
// 0..10 x 0..10 as the zone.
const RuleCase kRuleCases[] = {
    {"line_straight_through", kLine, {{5, -5}, {5, 5}}, {{1, kFwd, true}}, 1},
    {"line_straight_back", kLine, {{5, 5}, {5, -5}}, {{1, kBack, true}}, -1},
    // A box that jitters on a stop line: three crossings, net 1, counted at the last.
    {"line_jitter_net_one_counts_the_last",
     kLine,
     {{5, -5}, {5, 1}, {5, -1}, {5, 1}, {5, 6}},
     {{1, kFwd, false}, {2, kBack, false}, {3, kFwd, true}},
     1},
    {"line_jitter_ending_backward",
     kLine,
     {{5, 5}, {5, -1}, {5, 1}, {5, -1}, {5, 1}, {5, -6}},
     {{1, kBack, false}, {2, kFwd, false}, {3, kBack, false}, {4, kFwd, false}, {5, kBack, true}},
     -1},
    {"line_stop_on_it_and_back_counts_nothing",
     kLine,
     {{5, -5}, {5, 1}, {5, 1}, {5, 1}, {5, -5}},
     {{1, kFwd, false}, {4, kBack, false}},
     0},
    // Through, round the end of the line, and through again: net 2, one count.
    {"line_loop_through_twice",
     kLine,
     {{5, -5}, {5, 5}, {15, 5}, {15, -5}, {5, -5}, {5, 5}, {5, 9}},
     {{1, kFwd, false}, {5, kFwd, true}},
     2},
    {"line_missed", kLine, {{15, -5}, {15, 5}}, {}, 0},
    {"zone_straight_through", kSquare, {{-5, 5}, {5, 5}, {15, 5}}, {{1, kIn, true}, {2, kOut, true}}},
    {"zone_enter_and_stay", kSquare, {{-5, 5}, {5, 5}, {6, 5}}, {{1, kIn, true}}},
    {"zone_start_inside_has_not_entered", kSquare, {{5, 5}, {6, 6}, {15, 5}}, {{2, kOut, true}}},
    {"zone_leave_and_reenter",
     kSquare,
     {{-5, 5}, {5, 5}, {15, 5}, {5, 5}, {-5, 5}},
     {{1, kIn, true}, {2, kOut, false}, {3, kIn, false}, {4, kOut, true}}},
    {"zone_start_inside_leave_and_come_back",
     kSquare,
     {{5, 5}, {15, 5}, {5, 5}},
     {{1, kOut, true}, {2, kIn, true}}},
};

class CountingRule : public testing::TestWithParam<RuleCase> {};

TEST_P(CountingRule, MarksTheCountedCrossing) {
  const RuleCase& c = GetParam();
  const std::vector<Crossing> got = computeCrossings({pathThrough(c.path)}, {slotAt(c.slot)});
  EXPECT_EQ(markedOf(got), c.expected);
  for (const Crossing& crossing : got) EXPECT_EQ(crossing.net, c.net);
  // The index counts exactly the counted crossings.
  const CrossingIndex index(got, {slotAt(c.slot)});
  int indexed = 0, counted = 0;
  for (const CrossingDirection d : {kFwd, kBack, kIn, kOut}) indexed += index.countUpTo(0, kCar, d, 1000);
  for (const Crossing& crossing : got) counted += crossing.counted ? 1 : 0;
  EXPECT_EQ(indexed, counted);
}

INSTANTIATE_TEST_SUITE_P(Table, CountingRule, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Each slot and each track is counted on its own: two tracks through the same
// line, one track through two lines.
TEST(CountingRule, PerTrackAndPerSlot) {
  const std::vector<Drawing> slots = {slotAt(kLine), slotAt({{0, 20}, {10, 20}})};
  const std::vector<Trajectory> paths = {
      pathThrough({{5, -5}, {5, 5}, {5, -5}, {5, 25}}, 1),  // line 0: net 1, counted at 3; line 1 at 3
      pathThrough({{5, -5}, {5, 5}}, 2, kBike, {}, 10),      // line 0 at 11
  };
  std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, bool>> got;  // id, slot, frame, counted
  for (const Crossing& c : computeCrossings(paths, slots)) got.emplace_back(c.objectId, c.slot, c.frame, c.counted);
  const std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, bool>> expected = {
      {1, 0, 1, false}, {1, 0, 2, false}, {1, 0, 3, true}, {1, 1, 3, true}, {2, 0, 11, true}};
  EXPECT_EQ(got, expected);
}

// ---------------------------------------------------------------------------
// The anchor: the box centre or the middle of its lower edge.

// A box of `size` x `size` whose top-left corner is at each point.
Trajectory boxesAt(const Points& corners, float size) {
  Trajectory t = pathThrough(corners);
  for (std::size_t j = 0; j < corners.size(); ++j) {
    t.boxes.emplace_back(static_cast<float>(corners[j].first), static_cast<float>(corners[j].second), size, size);
    t.centers[j] = t.boxes[j].getCenter();
  }
  return t;
}

TEST(CountingAnchor, BoxThatCrossesWithItsLowerEdgeOnly) {
  // The line y = 50; the box's top goes from 20 to 35, so its centre stays
  // above the line (30 -> 45) while its lower edge crosses it (40 -> 55).
  const std::vector<Drawing> line = {slotAt({{0, 50}, {100, 50}})};
  const std::vector<Trajectory> paths = {boxesAt({{40, 20}, {40, 35}}, 20)};
  EXPECT_TRUE(computeCrossings(paths, {}, line, {CountingAnchor::kCentre}).empty());
  EXPECT_EQ(markedOf(computeCrossings(paths, {}, line, {CountingAnchor::kBottomCentre})),
            (std::vector<Marked>{{1, kFwd, true}}));
  // The default is the centre.
  EXPECT_TRUE(computeCrossings(paths, line).empty());
}

TEST(CountingAnchor, PathsOfBothAnchors) {
  Trajectory t = boxesAt({{40, 20}, {0, 0}, {60, 10}}, 20);
  t.boxes[1] = ofRectangle();  // a frame without a real box: the centre repeats
  t.centers[1] = t.centers[0];
  t.boxes[2] = ofRectangle(80, 50, 20, -20);  // drawn upwards: its lower edge is y = 50
  t.centers[2] = t.boxes[2].getCenter();
  EXPECT_EQ(anchorPath(t, CountingAnchor::kCentre), t.centers);
  EXPECT_EQ(anchorPath(t, CountingAnchor::kBottomCentre),
            (std::vector<ofPoint>{ofPoint(50, 40), ofPoint(50, 40), ofPoint(90, 50)}));
  // A first all-zero box has nothing to repeat: its own point, as for the centres.
  Trajectory zeroFirst = boxesAt({{0, 0}, {10, 10}}, 4);
  zeroFirst.boxes[0] = ofRectangle();
  EXPECT_EQ(anchorPath(zeroFirst, CountingAnchor::kBottomCentre)[0], ofPoint(0, 0));
  // Entries without a box are not counted at the bottom centre.
  Trajectory noBoxes = pathThrough({{5, -5}, {5, 5}});
  EXPECT_TRUE(anchorPath(noBoxes, CountingAnchor::kBottomCentre).empty());
  EXPECT_TRUE(computeCrossings({noBoxes}, {}, {slotAt(kLine)}, {CountingAnchor::kBottomCentre}).empty());
}

TEST(CountingAnchor, Names) {
  for (const CountingAnchor anchor : {CountingAnchor::kCentre, CountingAnchor::kBottomCentre})
    EXPECT_EQ(countingAnchorNamed(countingAnchorName(anchor)), anchor);
  EXPECT_STREQ(countingAnchorName(CountingAnchor::kBottomCentre), "bottom-centre");
  for (const char* bad : {"", "center", "bottom", "Centre", "bottom-centre "}) EXPECT_FALSE(countingAnchorNamed(bad)) << bad;
}

// ---------------------------------------------------------------------------
// What is counted, and in which order.

TEST(Crossings, CountCarsAndBikesOnlyWithTheGivenCategories) {
  const Points across = {{5, -5}, {5, 5}};
  const std::vector<Trajectory> paths = {
      pathThrough(across, 1, kCar),          pathThrough(across, 2, kNoise), pathThrough(across, 3, kBike),
      pathThrough(across, 4, kUnclassified), pathThrough(across, 5, 9),
  };
  std::vector<std::int32_t> ids, categories;
  for (const Crossing& c : computeCrossings(paths, {slotAt(kLine)})) {
    ids.push_back(c.objectId);
    categories.push_back(c.category);
  }
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(categories, (std::vector<std::int32_t>{kCar, kBike}));

  // The caller's list wins over the trajectories' own categories (corrections).
  ids.clear();
  categories.clear();
  const std::vector<std::int32_t> corrected = {kNoise, kBike, kCar, kCar, kUnclassified};
  for (const Crossing& c : computeCrossings(paths, corrected, {slotAt(kLine)})) {
    ids.push_back(c.objectId);
    categories.push_back(c.category);
  }
  EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 3, 4}));
  EXPECT_EQ(categories, (std::vector<std::int32_t>{kBike, kCar, kCar}));
}

TEST(Crossings, ShortOrMismatchedPathsCountWhatTheyHave) {
  Trajectory single = pathThrough({{5, -5}});
  Trajectory fewerFrames = pathThrough({{5, -5}, {5, 5}, {5, -5}});
  fewerFrames.frames.pop_back();
  const std::vector<Crossing> got = computeCrossings({single, fewerFrames, Trajectory{}}, {slotAt(kLine)});
  EXPECT_EQ(eventsOf(got), (std::vector<Event>{{1, kFwd}}));
}

TEST(Crossings, SortedByFrameThenTrajectoryThenSlot) {
  // Slot 0 a line, slot 1 empty, slot 2 a zone around the line's middle, slot
  // 3 a second line at y = 5.
  const std::vector<Drawing> slots = {slotAt(kLine), Drawing{}, slotAt({{2, -2}, {8, -2}, {8, 2}, {2, 2}}),
                                      slotAt({{0, 5}, {10, 5}})};
  const std::vector<Trajectory> paths = {
      pathThrough({{5, -5}, {5, 0}, {5, 10}}, 100, kCar, {}, 20),  // frames 20..22
      pathThrough({{5, -5}, {5, 1}, {5, 10}}, 200, kBike, {}, 10),  // frames 10..12
      pathThrough({{5, 10}, {5, -10}}, 300, kCar, {}, 21),          // frames 21..22
  };
  std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> order;  // frame, id, slot
  for (const Crossing& c : computeCrossings(paths, slots)) order.emplace_back(c.frame, c.objectId, c.slot);
  const std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> expected = {
      {11, 200, 0}, {11, 200, 2}, {12, 200, 2}, {12, 200, 3},  // bike
      {21, 100, 0}, {21, 100, 2},                                 // car 100 reaches the line
      {22, 100, 2}, {22, 100, 3},                                 // car 100 goes on
      {22, 300, 0}, {22, 300, 3},                                 // car 300 in one step back up
  };
  EXPECT_EQ(order, expected);
}

// The walk skips runs of entries by their boxes: long paths that wander
// across the slots give the same crossings as a plain test of every step.
TEST(Crossings, LongPathsMatchAStepByStepCount) {
  std::mt19937 random(777);
  std::uniform_int_distribution<int> coordinate(-100, 100), step(-20, 20), count(3, 8);
  std::vector<Drawing> slots;
  std::vector<Points> shapes;
  for (int s = 0; s < 8; ++s) {
    Points vertices;
    for (int v = s % 2 == 0 ? 2 : count(random); v > 0; --v) vertices.emplace_back(coordinate(random), coordinate(random));
    shapes.push_back(vertices);
    slots.push_back(slotAt(vertices));
  }
  for (int t = 0; t < 60; ++t) {
    Points points;
    double x = coordinate(random), y = coordinate(random);
    for (int j = 0; j < 400; ++j) {
      points.emplace_back(x, y);
      // Drift one way for a while, so some runs stay clear of every slot.
      x += step(random) + (t % 3 - 1) * 6;
      y += step(random);
    }
    std::vector<std::tuple<std::int32_t, std::int32_t, CrossingDirection>> plain, got;  // frame, slot, direction
    for (std::size_t j = 1; j < points.size(); ++j)
      for (std::size_t s = 0; s < shapes.size(); ++s) {
        const Points& v = shapes[s];
        const auto [px, py] = points[j - 1];
        const auto [qx, qy] = points[j];
        const auto frame = static_cast<std::int32_t>(j);
        const auto slot = static_cast<std::int32_t>(s);
        if (v.size() == 2) {
          const bool a = isRightOfLine(v[0].first, v[0].second, v[1].first, v[1].second, px, py);
          const bool b = isRightOfLine(v[0].first, v[0].second, v[1].first, v[1].second, qx, qy);
          if (a != b && isRightOfLine(px, py, qx, qy, v[0].first, v[0].second) !=
                            isRightOfLine(px, py, qx, qy, v[1].first, v[1].second))
            plain.emplace_back(frame, slot, b ? kFwd : kBack);
        } else {
          std::vector<double> xs, ys;
          for (const auto& [vx, vy] : v) {
            xs.push_back(vx);
            ys.push_back(vy);
          }
          const bool a = isInsidePolygon(xs, ys, px, py), b = isInsidePolygon(xs, ys, qx, qy);
          if (a != b) plain.emplace_back(frame, slot, b ? kIn : kOut);
        }
      }
    for (const Crossing& c : computeCrossings({pathThrough(points)}, slots)) got.emplace_back(c.frame, c.slot, c.direction);
    ASSERT_EQ(got, plain) << "path " << t;
  }
}

// ---------------------------------------------------------------------------
// Counts up to a frame, against a count over the list, on random paths.

TEST(CrossingIndex, CountsMatchABruteForceCountOnRandomPaths) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> coordinate(-60, 60), step(-8, 8), length(1, 60), gap(1, 3), kind(0, 3);
  std::vector<Drawing> slots;
  for (int s = 0; s < kDrawingSlotCount; ++s) {
    Points vertices;
    const int count = std::vector<int>{2, 1, 3, 4, 6}[s % 5];  // lines, one-vertex slots, zones
    for (int v = 0; v < count; ++v) vertices.emplace_back(coordinate(random), coordinate(random));
    slots.push_back(slotAt(vertices));
  }
  std::vector<Trajectory> paths;
  for (int t = 0; t < 300; ++t) {
    Points points;
    std::vector<std::int32_t> frames;
    int x = coordinate(random), y = coordinate(random), frame = coordinate(random) + 100;
    for (int j = length(random); j > 0; --j) {
      points.emplace_back(x, y);
      frames.push_back(frame);
      x += step(random);
      y += step(random);
      frame += gap(random);
    }
    const std::int32_t categories[] = {kNoise, kCar, kBike, kUnclassified};
    paths.push_back(pathThrough(points, t, categories[kind(random)], frames));
  }
  const std::vector<Crossing> crossings = computeCrossings(paths, slots);
  ASSERT_GT(crossings.size(), 100u);
  ASSERT_GT(std::count_if(crossings.begin(), crossings.end(), [](const Crossing& c) { return !c.counted; }), 10);
  EXPECT_TRUE(std::is_sorted(crossings.begin(), crossings.end(),
                             [](const Crossing& a, const Crossing& b) { return a.frame < b.frame; }));

  const CrossingIndex index(crossings, slots);
  ASSERT_EQ(index.slotCount(), slots.size());
  const CrossingDirection all[] = {kFwd, kBack, kIn, kOut};
  for (int frame = 90; frame <= 400; frame += 7)
    for (int s = 0; s < kDrawingSlotCount; ++s)
      for (const std::int32_t category : {kCar, kBike})
        for (const CrossingDirection direction : all) {
          const int brute = static_cast<int>(std::count_if(crossings.begin(), crossings.end(), [&](const Crossing& c) {
            return c.counted && c.slot == s && c.category == category && c.direction == direction &&
                   c.frame <= frame;
          }));
          ASSERT_EQ(index.countUpTo(s, category, direction, frame), brute)
              << "frame " << frame << " slot " << s << " " << crossingDirectionName(direction);
        }
  EXPECT_EQ(index.countUpTo(-1, kCar, kFwd, 1000), 0);
  EXPECT_EQ(index.countUpTo(kDrawingSlotCount, kCar, kFwd, 1000), 0);
  EXPECT_EQ(index.countUpTo(0, kNoise, kFwd, 1000), 0);
}

// ---------------------------------------------------------------------------
// The text beside a slot.

struct TextCase {
  const char* name;
  int slot;
  std::int64_t frame;
  const char* expected;
};
void PrintTo(const TextCase& row, std::ostream* os) { *os << row.name; }

// Slot 0 (key 1) a line, slot 1 (key 2) empty, slot 2 (key q) a zone.
const TextCase kTextCases[] = {
    {"line_before_any", 0, 9, "1 -> 0 | <- 0"},
    {"line_one_way", 0, 10, "1 -> car 1 | <- 0"},
    {"crossing_not_counted_is_not_shown", 0, 15, "1 -> car 1 bike 1 | <- 0"},
    {"line_both_ways_both_classes", 0, 30, "1 -> car 2 bike 1 | <- car 1"},
    {"line_later_frame_same_counts", 0, 1000000, "1 -> car 2 bike 1 | <- car 1"},
    {"empty_slot", 1, 30, ""},
    {"zone_in_only", 2, 10, "q in bike 1 | out 0"},
    {"zone_in_and_out", 2, 30, "q in bike 1 | out bike 1"},
    {"slot_out_of_range", 11, 30, ""},
};

class SlotText : public testing::TestWithParam<TextCase> {};

TEST_P(SlotText, ShowsTheCountsUpToTheFrame) {
  const TextCase& c = GetParam();
  const std::vector<Drawing> slots = {slotAt(kLine), Drawing{}, slotAt({{100, 0}, {110, 0}, {110, 10}, {100, 10}})};
  const std::vector<Crossing> crossings = {
      {1, kCar, 0, 10, kFwd, true, 1},   {2, kBike, 2, 10, kIn, true},      {3, kBike, 0, 12, kFwd, true, 1},
      {4, kCar, 0, 15, kFwd, false, -1}, {4, kCar, 0, 20, kBack, true, -1}, {5, kCar, 0, 30, kFwd, true, 1},
      {2, kBike, 2, 30, kOut, true},     {2, kBike, 2, 31, kIn, false},
  };
  EXPECT_EQ(slotCountText(CrossingIndex(crossings, slots), c.slot, c.frame), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SlotText, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(SlotText, ANameGoesBetweenTheKeyAndTheCounts) {
  const std::vector<Drawing> slots = {slotAt(kLine)};
  const std::vector<Crossing> crossings = {{1, kCar, 0, 10, kFwd, true, 1}};
  EXPECT_EQ(slotCountText(CrossingIndex(crossings, slots), 0, 10, "west approach"), "1 west approach: -> car 1 | <- 0");
  EXPECT_EQ(slotCountText(CrossingIndex(crossings, slots), 0, 10, ""), "1 -> car 1 | <- 0");
}

// The INSPECTOR's counting line: the anchor, then the track's counted
// crossings only, in their order, the rest summed up.
TEST(TrackCountingText, NamesTheAnchorAndTheCountsOfTheTrack) {
  const std::vector<Crossing> crossings = {
      {7, kCar, 2, 388, kIn, true},       {7, kCar, 0, 400, kFwd, false, 1}, {8, kCar, 0, 405, kFwd, true, 1},
      {7, kCar, 0, 412, kFwd, true, 1},   {7, kCar, 2, 430, kOut, true},
  };
  struct Case {
    const char* name;
    std::vector<Crossing> crossings;
    std::int32_t objectId;
    CountingAnchor anchor;
    const char* expected;
  };
  std::vector<Crossing> many;
  for (int k = 0; k < kTrackCountsShown + 3; ++k) many.push_back({9, kBike, k, 100 + k, kFwd, true, 1});
  const Case cases[] = {
      {"counted_only_in_order", crossings, 7, CountingAnchor::kCentre,
       "counts (anchor centre): q in at 388, 1 -> at 412, q out at 430"},
      {"none", crossings, 5, CountingAnchor::kBottomCentre, "counts (anchor bottom-centre): none"},
      {"the_rest_summed_up", many, 9, CountingAnchor::kCentre,
       "counts (anchor centre): 1 -> at 100, 2 -> at 101, q -> at 102, w -> at 103, e -> at 104, 3 -> at 105, "
       "... 3 more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trackCountingText(c.crossings, c.objectId, c.anchor), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Report rows.

class CountReport : public testing::Test {
 protected:
  // Slot 0 empty, slot 1 one vertex, slot 2 a line, slot 3 a zone.
  const std::vector<Drawing> slots_ = {Drawing{}, slotAt({{1, 1}}), slotAt(kLine), slotAt(kSquare)};
  const std::vector<Crossing> crossings_ = {
      {5, kCar, 2, 100, kFwd, true, 1}, {6, kBike, 3, 109, kIn, true},  {9, kCar, 2, 110, kBack, true, -1},
      {7, kCar, 2, 119, kFwd, true, 1}, {6, kBike, 3, 124, kOut, true},
      {8, kCar, 2, 125, kFwd, true, 1},  // after the range
      // Crossings that do not count: car 7 crossed forward, back, then forward at 119.
      {7, kCar, 2, 112, kFwd, false, 1}, {7, kCar, 2, 115, kBack, false, 1},
  };
  const CrossingIndex index_{crossings_, slots_};

  std::string rows(std::int32_t first, std::int32_t last, std::int64_t bin, const std::string& sequence = "seq") {
    std::ostringstream out;
    writeCountRows(out, sequence, index_, first, last, bin);
    return out.str();
  }
};

TEST_F(CountReport, EveryCountingSlotClassDirectionAndBinWithZeros) {
  std::ostringstream header;
  writeCountsHeader(header);
  EXPECT_EQ(header.str(), "sequence,slot,slot_key,slot_name,kind,category,direction,bin_start,bin_end,count\n");
  // Bins of 10 from 100 up to 124: the last one clipped to 120..124. Slot 2
  // is drawn with key q, slot 3 with w.
  const std::string expected =
      "seq,2,q,,line,car,forward,100,109,1\n"
      "seq,2,q,,line,car,forward,110,119,1\n"
      "seq,2,q,,line,car,forward,120,124,0\n"
      "seq,2,q,,line,car,backward,100,109,0\n"
      "seq,2,q,,line,car,backward,110,119,1\n"
      "seq,2,q,,line,car,backward,120,124,0\n"
      "seq,2,q,,line,bike,forward,100,109,0\n"
      "seq,2,q,,line,bike,forward,110,119,0\n"
      "seq,2,q,,line,bike,forward,120,124,0\n"
      "seq,2,q,,line,bike,backward,100,109,0\n"
      "seq,2,q,,line,bike,backward,110,119,0\n"
      "seq,2,q,,line,bike,backward,120,124,0\n"
      "seq,3,w,,zone,car,in,100,109,0\n"
      "seq,3,w,,zone,car,in,110,119,0\n"
      "seq,3,w,,zone,car,in,120,124,0\n"
      "seq,3,w,,zone,car,out,100,109,0\n"
      "seq,3,w,,zone,car,out,110,119,0\n"
      "seq,3,w,,zone,car,out,120,124,0\n"
      "seq,3,w,,zone,bike,in,100,109,1\n"
      "seq,3,w,,zone,bike,in,110,119,0\n"
      "seq,3,w,,zone,bike,in,120,124,0\n"
      "seq,3,w,,zone,bike,out,100,109,0\n"
      "seq,3,w,,zone,bike,out,110,119,0\n"
      "seq,3,w,,zone,bike,out,120,124,1\n";
  EXPECT_EQ(rows(100, 124, 10), expected);
}

TEST_F(CountReport, SlotNamesAndClockBins) {
  std::ostringstream header;
  writeCountsHeader(header, true);
  EXPECT_EQ(header.str(),
            "sequence,slot,slot_key,slot_name,kind,category,direction,bin_start,bin_end,count,time_start,time_end,"
            "partial\n");
  // 10 frames a minute: one-minute bins 100..109, 110..119, 120..124 (cut short).
  ClockBinning clock;
  clock.start = *parseLocalDateTime("2026-03-14T07:00:00").value;
  clock.binMinutes = 1;
  clock.framesPerSecond = 10.0 / 60.0;
  std::ostringstream out;
  writeCountRows(out, "seq", index_, CountBins::clock(100, 124, clock), {"", "", "stop line, north", "car park"});
  std::istringstream lines(out.str());
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 24u);
  EXPECT_EQ(got[0], "seq,2,q,\"stop line, north\",line,car,forward,100,109,1,2026-03-14T07:00:00,2026-03-14T07:01:00,0");
  EXPECT_EQ(got[2], "seq,2,q,\"stop line, north\",line,car,forward,120,124,0,2026-03-14T07:02:00,2026-03-14T07:03:00,1");
  EXPECT_EQ(got[23], "seq,3,w,car park,zone,bike,out,120,124,1,2026-03-14T07:02:00,2026-03-14T07:03:00,1");
}

struct BinCase {
  const char* name;
  std::int32_t first, last;
  std::int64_t bin;
  std::vector<std::pair<std::int64_t, std::int64_t>> bins;
  int carForwardTotal;
};
void PrintTo(const BinCase& row, std::ostream* os) { *os << row.name; }

const BinCase kBinCases[] = {
    {"default_one_bin", 100, 124, 0, {{100, 124}}, 2},
    {"negative_is_one_bin", 100, 124, -5, {{100, 124}}, 2},
    {"bin_larger_than_range", 100, 124, 1000, {{100, 124}}, 2},
    {"huge_bin_no_overflow", 100, 124, std::numeric_limits<std::int64_t>::max(), {{100, 124}}, 2},
    {"exact_fit", 100, 119, 10, {{100, 109}, {110, 119}}, 2},
    {"single_frame_bins", 118, 120, 1, {{118, 118}, {119, 119}, {120, 120}}, 1},
    {"one_frame_range", 125, 125, 10, {{125, 125}}, 1},
    {"empty_range", 125, 124, 10, {}, 0},
};

class CountBins : public CountReport, public testing::WithParamInterface<BinCase> {};

TEST_P(CountBins, SplitTheRange) {
  const BinCase& c = GetParam();
  std::istringstream in(rows(c.first, c.last, c.bin));
  std::string line;
  std::vector<std::pair<std::int64_t, std::int64_t>> bins;
  int carForward = 0, lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    const std::vector<std::string> f = fieldsOf(line);
    ASSERT_EQ(f.size(), 10u) << line;
    if (f[1] == "2" && f[5] == "car" && f[6] == "forward") {
      bins.emplace_back(std::stoll(f[7]), std::stoll(f[8]));
      carForward += std::stoi(f[9]);
    }
  }
  EXPECT_EQ(bins, c.bins);
  EXPECT_EQ(lines, static_cast<int>(c.bins.size()) * 2 * 2 * 2);  // 2 slots x 2 classes x 2 directions
  EXPECT_EQ(carForward, c.carForwardTotal);
}

INSTANTIATE_TEST_SUITE_P(Table, CountBins, testing::ValuesIn(kBinCases),
                         [](const testing::TestParamInfo<BinCase>& info) { return std::string(info.param.name); });

TEST_F(CountReport, SequenceNamesAreQuotedWhenNeeded) {
  EXPECT_EQ(rows(100, 100, 0, "a,b").substr(0, 7), "\"a,b\",2");
  EXPECT_EQ(csvField("plain dir/name"), "plain dir/name");
  EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csvField("two\nlines"), "\"two\nlines\"");
}

TEST_F(CountReport, CrossingRowsInTheGivenOrder) {
  std::ostringstream out;
  writeCrossingsHeader(out);
  writeCrossingRows(out, "day1", {crossings_[0], crossings_[1], crossings_[6], crossings_[4]}, {"", "", "", "car park"});
  EXPECT_EQ(out.str(),
            "sequence,object_id,category,slot,slot_key,slot_name,frame,direction,counted,net\n"
            "day1,5,car,2,q,,100,forward,1,1\n"
            "day1,6,bike,3,w,car park,109,in,1,\n"
            "day1,7,car,2,q,,112,forward,0,1\n"
            "day1,6,bike,3,w,car park,124,out,1,\n");
}

TEST(SlotNames, KeysAndNamesByIndex) {
  const SlotNames names = {"north", "", "east"};
  EXPECT_EQ(slotName(names, 0), "north");
  EXPECT_EQ(slotName(names, 1), "");
  EXPECT_EQ(slotName(names, 5), "");
  EXPECT_EQ(slotName(names, -1), "");
  const std::string keys[] = {"1", "2", "q", "w", "e", "3", "4", "5", "6", "r", "t"};
  for (int slot = 0; slot < kDrawingSlotCount; ++slot) EXPECT_EQ(slotKeyText(slot), keys[slot]);
  EXPECT_EQ(slotKeyText(11), "");
  EXPECT_EQ(slotKeyText(-1), "");
}

}  // namespace
