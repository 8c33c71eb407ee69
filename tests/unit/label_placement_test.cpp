// Where the labels over the frame go: none over another, inside the frame's
// part of the view, the pinned one always, the ones nearest the pointer first.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/LabelPlacement.h"
#include "display/WorkbenchOverlay.h"

namespace {

using Places = std::vector<std::optional<ofRectangle>>;

// A 40x12 label whose box starts at (x, y), naming the point 20 px left and
// 8 px below its box's top-left corner (as a label sits beside its object).
LabelRequest label(float x, float y, bool pinned = false) {
  return LabelRequest{ofRectangle(x, y, 40, 12), ofPoint(x - 20, y + 8), pinned};
}
std::optional<ofRectangle> at(float x, float y) { return ofRectangle(x, y, 40, 12); }

struct PlaceCase {
  const char* name;
  std::vector<LabelRequest> requests;
  std::optional<ofPoint> pointer;
  Places expected;
};
void PrintTo(const PlaceCase& row, std::ostream* os) { *os << row.name; }

const ofRectangle kBounds(0, 0, 300, 200);

const PlaceCase kPlaceCases[] = {
    {"alone_stays", {label(100, 50)}, std::nullopt, {at(100, 50)}},
    {"anchor_outside_left_out", {LabelRequest{ofRectangle(100, 50, 40, 12), ofPoint(-1, 50), false}}, std::nullopt,
     {std::nullopt}},
    {"pinned_anchor_outside_left_out", {LabelRequest{ofRectangle(100, 50, 40, 12), ofPoint(301, 50), true}},
     std::nullopt, {std::nullopt}},
    // Anchor inside, box past the left, right and bottom edges: moved in.
    {"past_the_left_edge_moved_in", {LabelRequest{ofRectangle(-15, 50, 40, 12), ofPoint(2, 60), false}}, std::nullopt,
     {at(0, 50)}},
    {"past_the_bottom_right_moved_in", {LabelRequest{ofRectangle(280, 195, 40, 12), ofPoint(290, 199), false}},
     std::nullopt, {at(260, 188)}},
    {"touching_boxes_both_stay", {label(100, 50), label(140, 50), label(100, 62)}, std::nullopt,
     {at(100, 50), at(140, 50), at(100, 62)}},
    // 4 px of overlap: the second moves 6 px down (nearest shift that clears).
    {"small_overlap_shifted", {label(100, 50), label(100, 58)}, std::nullopt, {at(100, 50), at(100, 64)}},
    // 4 px of overlap in x: up and left at 6 px still overlap, 6 px right clears.
    {"side_overlap_shifted_right", {label(100, 50), label(136, 50)}, std::nullopt, {at(100, 50), at(142, 50)}},
    {"same_place_second_left_out", {label(100, 50), label(100, 50)}, std::nullopt, {at(100, 50), std::nullopt}},
    {"pointer_keeps_the_nearer", {label(100, 50), label(102, 51)}, ofPoint(83, 60), {std::nullopt, at(102, 51)}},
    {"pinned_wins_over_the_pointer", {label(100, 50), label(102, 51, true)}, ofPoint(80, 58),
     {std::nullopt, at(102, 51)}},
    {"two_pinned_both_shown", {label(100, 50, true), label(100, 50, true)}, std::nullopt,
     {at(100, 50), at(100, 50)}},
    // A chain: the middle one is left out, so the third (overlapping only the
    // middle one) stays where it is.
    {"left_out_label_blocks_nothing", {label(100, 50), label(100, 53), label(100, 62)}, std::nullopt,
     {at(100, 50), std::nullopt, at(100, 62)}},
};

class Placement : public testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, PlacesEachLabelOrLeavesItOut) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(placeLabels(c.requests, kBounds, c.pointer), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Placement, testing::ValuesIn(kPlaceCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(Placement, EmptyBoundsPlaceNothing) {
  EXPECT_EQ(placeLabels({label(0, 0, true)}, ofRectangle(0, 0, 0, 100), std::nullopt), Places{std::nullopt});
}

// A thousand labels on a 20-pixel grid (each overlapping its neighbours): no
// two placed boxes overlap, all lie inside the bounds, the pinned one shows
// at its own place, and the one under the pointer is among those shown.
TEST(Placement, CrowdNeverOverlaps) {
  std::vector<LabelRequest> requests;
  for (int k = 0; k < 1000; ++k) requests.push_back(label(static_cast<float>(k % 40) * 7.0f, (k / 40) * 8.0f));
  requests[517].pinned = true;
  const ofPoint pointer = requests[733].anchor;
  const Places places = placeLabels(requests, kBounds, pointer);
  ASSERT_EQ(places.size(), requests.size());
  EXPECT_EQ(places[517], requests[517].box);
  EXPECT_TRUE(places[733].has_value());
  std::vector<ofRectangle> shown;
  for (const auto& p : places)
    if (p) shown.push_back(*p);
  EXPECT_GT(shown.size(), 20u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const ofRectangle& a = shown[i];
    EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= 300 && a.y + a.height <= 200) << i;
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const ofRectangle& b = shown[j];
      EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
          << i << " " << j;
    }
  }
}

struct InsideCase {
  const char* name;
  ofRectangle box;
  ofRectangle expected;
};
const InsideCase kInsideCases[] = {
    {"inside_unchanged", ofRectangle(10, 10, 40, 12), ofRectangle(10, 10, 40, 12)},
    {"left_and_top", ofRectangle(-5, -3, 40, 12), ofRectangle(0, 0, 40, 12)},
    {"right_and_bottom", ofRectangle(290, 195, 40, 12), ofRectangle(260, 188, 40, 12)},
    {"wider_than_bounds_at_left", ofRectangle(50, 10, 400, 12), ofRectangle(0, 10, 400, 12)},
};

TEST(Placement, MoveInside) {
  for (const InsideCase& c : kInsideCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(moveInside(c.box, kBounds), c.expected);
  }
}

// A slot's counts: right of and below its first vertex, whole inside the
// frame's view while the vertex is in it.
TEST(Placement, SlotCountBox) {
  struct Case {
    const char* name;
    ofPoint vertex;
    ofRectangle expected;
  };
  const Case cases[] = {
      {"beside_the_vertex", ofPoint(100, 50), ofRectangle(103, 54, 86, 20)},
      {"at_the_right_edge_moved_in", ofPoint(290, 50), ofRectangle(214, 54, 86, 20)},
      {"at_the_bottom_moved_up", ofPoint(100, 199), ofRectangle(103, 180, 86, 20)},
      {"vertex_outside_where_it_is", ofPoint(310, 50), ofRectangle(313, 54, 86, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(slotCountBox(c.vertex, 80, 14, kBounds), c.expected);
  }
}

}  // namespace
