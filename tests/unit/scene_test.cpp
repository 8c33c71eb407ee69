// What one frame of the scene draws, checked with the recording renderer.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingRenderer.h"
#include "display/SceneRenderer.h"

namespace {

const ofColor kWhite;
const ofColor kRed = ofColor(255, 0, 0, 255);
const ofColor kTeal = ofColor(10, 120, 130, 255);

ofImage imageOf(int width, int height) {
  ofImage image;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 3), 90);
  image.setFromPixels(pixels.data(), width, height, OF_IMAGE_COLOR);
  return image;
}

// A trajectory seen once per frame from `start`, moving 10 px right per frame.
Trajectory liveTrack(std::int32_t id, TrajectoryCategory category, std::int32_t start, int entries,
                     ofColor color = kTeal) {
  Trajectory t;
  t.objectId = id;
  t.category = category;
  t.startFrame = start;
  t.endFrame = start + entries - 1;
  t.color = color;
  for (int k = 0; k < entries; ++k) {
    t.centers.emplace_back(100.0f + 10.0f * static_cast<float>(k), 200.0f);
    t.boxes.emplace_back(0, 0, 4, 4);
    t.groupFlags.push_back(0);
  }
  return t;
}

struct Scene {
  ofImage frame = imageOf(320, 240);
  ofImage companion = imageOf(160, 120);
  ofTrueTypeFont font;  // not loaded: the recorder still records the strings
  std::vector<Trajectory> trajectories;
  ofRectangle region = ofRectangle(120, 80, 400, 300);
  int currentFrame = 0;
  int currentMarker = 0;
  std::size_t markerCount = 0;
  bool showDrawings = true, showAnnotations = true, showTrails = true;
  RecordingRenderer renderer;

  std::string draw() {
    renderer.reset();
    const SceneView view{frame,         companion,   region,
                         currentFrame,  currentMarker, markerCount,
                         trajectories,  ShowDrawings{showDrawings}, ShowAnnotations{showAnnotations},
                         ShowTrails{showTrails}, font};
    return drawScene(renderer, view);
  }
  std::vector<DrawCommand> of(DrawCommand::Kind kind) const { return renderer.commandsOf(kind); }
  std::vector<DrawCommand> labels() const {
    std::vector<DrawCommand> out;
    for (const DrawCommand& c : of(DrawCommand::String))
      if (c.text.rfind("Current frame: ", 0) != 0 && c.text.rfind("Bike detected: ", 0) != 0) out.push_back(c);
    return out;
  }
};

TEST(Scene, ImagesOutlineAndTextsBeforeProcessing) {
  Scene s;
  s.currentFrame = 57;
  EXPECT_EQ(s.draw(), "Bike detected: 0/0");

  const std::vector<DrawCommand> images = s.of(DrawCommand::Image);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].source, &s.frame);
  EXPECT_EQ(images[0].rect, ofRectangle(20, 10, 320, 240));
  EXPECT_EQ(images[0].style.color, kWhite);
  EXPECT_EQ(images[1].source, &s.companion);
  EXPECT_EQ(images[1].rect, ofRectangle(360, 10, 160, 120));  // 320 + 40

  const std::vector<DrawCommand> rects = s.of(DrawCommand::Rectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].rect, ofRectangle(140, 90, 400, 300));
  EXPECT_EQ(rects[0].style.color, kRed);
  EXPECT_FALSE(rects[0].style.fill);
  EXPECT_EQ(rects[0].style.lineWidth, 2.0f);

  const std::vector<DrawCommand> texts = s.of(DrawCommand::String);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Current frame: 57");
  EXPECT_EQ(texts[0].x, 20.0f);
  EXPECT_EQ(texts[0].y, 450.0f);
  EXPECT_EQ(texts[0].source, &s.font);
  EXPECT_EQ(texts[1].text, "Bike detected: 0/0");
  EXPECT_EQ(texts[1].x, 220.0f);
  EXPECT_EQ(texts[1].y, 450.0f);
  for (const DrawCommand& t : texts) {
    EXPECT_EQ(t.style.color, kWhite);
    EXPECT_TRUE(t.style.fill);
  }
  EXPECT_TRUE(s.of(DrawCommand::Polyline).empty());
  EXPECT_EQ(s.renderer.getStyleDepth(), 0u);
}

TEST(Scene, UnloadedFramePutsTheCompanionAt40) {
  Scene s;
  s.frame = ofImage();
  s.draw();
  const std::vector<DrawCommand> images = s.of(DrawCommand::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].rect.x, 40.0f);
  EXPECT_EQ(images[0].rect.y, 10.0f);
}

TEST(Scene, StatusTextCountsMarkers) {
  Scene s;
  s.currentMarker = 2;
  s.markerCount = 5;
  EXPECT_EQ(s.draw(), "Bike detected: 2/5");
  EXPECT_EQ(s.of(DrawCommand::String)[1].text, "Bike detected: 2/5");
}

// A trajectory with 11 entries, frames 100 to 110.
struct TrailCase {
  int currentFrame;
  std::size_t trailPoints;  // 0: no trail
  bool label;
};

class TrailAtFrame : public testing::TestWithParam<TrailCase> {};

TEST_P(TrailAtFrame, EndsAtTheFrameBeforeTheCurrentOne) {
  const TrailCase& c = GetParam();
  Scene s;
  s.trajectories = {liveTrack(7, kCar, 100, 11)};
  s.currentFrame = c.currentFrame;
  s.draw();
  const std::vector<DrawCommand> trails = s.of(DrawCommand::Polyline);
  EXPECT_TRUE(s.of(DrawCommand::Line).empty());
  if (c.trailPoints == 0) {
    EXPECT_TRUE(trails.empty());
  } else {
    ASSERT_EQ(trails.size(), 1u);
    ASSERT_EQ(trails[0].points.size(), c.trailPoints);
    EXPECT_FALSE(trails[0].closed);
    for (std::size_t k = 0; k < c.trailPoints; ++k)
      EXPECT_EQ(trails[0].points[k], ofPoint(120.0f + 10.0f * static_cast<float>(k), 210.0f)) << k;
  }
  EXPECT_EQ(s.labels().size(), c.label ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Frames, TrailAtFrame,
                         testing::Values(TrailCase{99, 0, false}, TrailCase{100, 0, true}, TrailCase{101, 0, true},
                                         TrailCase{102, 2, true}, TrailCase{103, 3, true}, TrailCase{110, 10, true},
                                         TrailCase{111, 0, false}),
                         [](const testing::TestParamInfo<TrailCase>& info) {
                           return "frame_" + std::to_string(info.param.currentFrame);
                         });

TEST(Scene, Frame103DrawsSegments01And12Only) {
  Scene s;
  s.trajectories = {liveTrack(7, kCar, 100, 11)};
  s.currentFrame = 103;
  s.draw();
  const auto segments = s.renderer.segments();
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0], std::make_pair(ofPoint(120, 210), ofPoint(130, 210)));
  EXPECT_EQ(segments[1], std::make_pair(ofPoint(130, 210), ofPoint(140, 210)));
  const DrawCommand trail = s.of(DrawCommand::Polyline).at(0);
  EXPECT_EQ(trail.style.color, kTeal);
  EXPECT_FALSE(trail.style.fill);
  EXPECT_EQ(trail.style.lineWidth, 3.0f);
}

struct LabelCase {
  const char* name;
  TrajectoryCategory category;
  std::int32_t id;
  const char* text;
};
void PrintTo(const LabelCase& row, std::ostream* os) { *os << row.name; }

class Label : public testing::TestWithParam<LabelCase> {};

TEST_P(Label, WordIdPositionAndColour) {
  const LabelCase& c = GetParam();
  Scene s;
  s.trajectories = {liveTrack(c.id, c.category, 100, 11)};
  s.currentFrame = 104;  // centre (140, 200)
  s.draw();
  const std::vector<DrawCommand> labels = s.labels();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, c.text);
  // 20 left of and 20 above the centre, then onto the frame image.
  EXPECT_EQ(labels[0].x, 140.0f);
  EXPECT_EQ(labels[0].y, 190.0f);
  EXPECT_EQ(labels[0].style.color, kTeal);
  EXPECT_EQ(labels[0].source, &s.font);
}

INSTANTIATE_TEST_SUITE_P(Categories, Label,
                         testing::Values(LabelCase{"car", kCar, 4, "car_4"}, LabelCase{"bike", kBike, 17, "bike_17"},
                                         LabelCase{"negative_id", kCar, -3, "car_-3"}),
                         [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(Scene, NoiseIsNeverDrawn) {
  Scene s;
  s.trajectories = {liveTrack(3, kNoise, 100, 11)};
  for (int frame : {100, 103, 110}) {
    s.currentFrame = frame;
    s.draw();
    EXPECT_TRUE(s.of(DrawCommand::Polyline).empty()) << frame;
    EXPECT_TRUE(s.labels().empty()) << frame;
  }
}

TEST(Scene, NoLabelPastTheEndOfTheCentres) {
  Scene s;
  // Seen in only 5 of the 11 frames of its life.
  Trajectory t = liveTrack(9, kBike, 100, 5);
  t.endFrame = 110;
  s.trajectories = {t};

  s.currentFrame = 104;  // the last entry
  s.draw();
  EXPECT_EQ(s.labels().size(), 1u);

  for (int frame : {105, 108, 110}) {
    s.currentFrame = frame;
    s.draw();
    EXPECT_TRUE(s.labels().empty()) << frame;
    // The trail still shows every entry it has.
    ASSERT_EQ(s.of(DrawCommand::Polyline).size(), 1u) << frame;
    EXPECT_EQ(s.of(DrawCommand::Polyline)[0].points.size(), 5u) << frame;
  }
}

struct SwitchCase {
  bool drawings, annotations, trails;
};

class Switches : public testing::TestWithParam<SwitchCase> {};

TEST_P(Switches, EachHidesOnlyItsOwnPart) {
  const SwitchCase& c = GetParam();
  Scene s;
  s.trajectories = {liveTrack(7, kCar, 100, 11)};
  s.currentFrame = 105;
  s.showDrawings = c.drawings;
  s.showAnnotations = c.annotations;
  s.showTrails = c.trails;
  s.draw();
  EXPECT_EQ(s.of(DrawCommand::Rectangle).size(), c.drawings ? 1u : 0u);
  EXPECT_EQ(s.labels().size(), c.annotations ? 1u : 0u);
  EXPECT_EQ(s.of(DrawCommand::Polyline).size(), c.trails ? 1u : 0u);
  EXPECT_EQ(s.of(DrawCommand::Image).size(), 2u);
  EXPECT_EQ(s.of(DrawCommand::String).size(), 2u + (c.annotations ? 1u : 0u));
  EXPECT_EQ(s.renderer.getStyleDepth(), 0u);
}

INSTANTIATE_TEST_SUITE_P(All, Switches,
                         testing::Values(SwitchCase{true, true, true}, SwitchCase{false, true, true},
                                         SwitchCase{true, false, true}, SwitchCase{true, true, false},
                                         SwitchCase{false, false, false}));

TEST(Scene, LiveTrajectoriesInListOrderEachInItsColourAndStyleRestored) {
  Scene s;
  const ofColor orange(250, 120, 0, 255);
  s.trajectories = {liveTrack(1, kCar, 100, 11, kTeal), liveTrack(2, kNoise, 100, 11),
                    liveTrack(3, kBike, 98, 11, orange), liveTrack(4, kCar, 106, 3)};
  s.currentFrame = 104;
  s.draw();

  const std::vector<DrawCommand>& all = s.renderer.commands();
  std::vector<std::string> order;
  for (const DrawCommand& c : all) {
    if (c.kind == DrawCommand::Polyline) order.push_back("trail " + std::to_string(c.points.size()));
    if (c.kind == DrawCommand::String && c.x != 20.0f && c.x != 220.0f) order.push_back(c.text);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"trail 4", "car_1", "trail 6", "bike_3"}));
  const std::vector<DrawCommand> labels = s.labels();
  EXPECT_EQ(labels[0].style.color, kTeal);
  EXPECT_EQ(labels[1].style.color, orange);

  EXPECT_EQ(s.renderer.getStyleDepth(), 0u);
  EXPECT_EQ(s.renderer.getStyle().color, kWhite);
  EXPECT_TRUE(s.renderer.getStyle().fill);
  EXPECT_EQ(s.renderer.getStyle().lineWidth, 1.0f);
}

}  // namespace
