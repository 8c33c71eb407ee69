// What one frame of the scene draws, checked with the recording renderer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingRenderer.h"
#include "TestSupport.h"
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
    t.frames.push_back(start + k);
  }
  return t;
}

// A trajectory seen at the given frames only, moving 10 px right per frame
// seen, with a 10x20 box around each centre.
Trajectory trackAt(std::int32_t id, const std::vector<std::int32_t>& frames, ofColor color = kTeal) {
  Trajectory t;
  t.objectId = id;
  t.category = kCar;
  t.startFrame = frames.front();
  t.endFrame = frames.back();
  t.color = color;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const float x = 100.0f + 10.0f * static_cast<float>(k);
    t.centers.emplace_back(x, 200.0f);
    t.boxes.emplace_back(x - 5.0f, 190.0f, 10.0f, 20.0f);
    t.groupFlags.push_back(0);
    t.frames.push_back(frames[k]);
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

  SceneView view() const {
    return SceneView{frame,         companion,   region,
                     currentFrame,  currentMarker, markerCount,
                     trajectories,  ShowDrawings{showDrawings}, ShowAnnotations{showAnnotations},
                     ShowTrails{showTrails}, font};
  }
  // The 1300x800 window at scale 1 for these images: the frame at (20, 10),
  // the companion 20 pixels right of it.
  ViewTransform identity() const {
    return ViewTransform(1300, 800, ImageSize{static_cast<float>(frame.getWidth()), static_cast<float>(frame.getHeight())},
                         ImageSize{static_cast<float>(companion.getWidth()), static_cast<float>(companion.getHeight())});
  }
  std::string draw() { return draw(identity()); }
  std::string draw(const ViewTransform& transform) {
    renderer.reset();
    drawn = drawScene(renderer, view(), transform);
    return drawn.statusText;
  }
  DrawnScene drawn;
  // Polyline: every strip drawn, each strip of a batch as a polyline of its own colour.
  std::vector<DrawCommand> of(DrawCommand::Kind kind) const {
    return kind == DrawCommand::Polyline ? renderer.strips() : renderer.commandsOf(kind);
  }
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
                         CaseName());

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
  // The region of interest with the drawings, the detection box with the labels.
  EXPECT_EQ(s.of(DrawCommand::Rectangle).size(), (c.drawings ? 1u : 0u) + (c.annotations ? 1u : 0u));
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

// Every trail in one call, in list order, then the labels: no label lies under a trail.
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
    if (c.kind == DrawCommand::Strips)
      for (const DrawCommand::Strip& strip : c.strips)
        order.push_back("trail " + std::to_string(strip.count) + " " + std::to_string(strip.color.r));
    if (c.kind == DrawCommand::String && c.x != 20.0f && c.x != 220.0f) order.push_back(c.text);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"trail 4 10", "trail 6 250", "car_1", "bike_3"}));
  EXPECT_TRUE(s.renderer.commandsOf(DrawCommand::Polyline).empty());
  const std::vector<DrawCommand> labels = s.labels();
  EXPECT_EQ(labels[0].style.color, kTeal);
  EXPECT_EQ(labels[1].style.color, orange);

  EXPECT_EQ(s.renderer.getStyleDepth(), 0u);
  EXPECT_EQ(s.renderer.getStyle().color, kWhite);
  EXPECT_TRUE(s.renderer.getStyle().fill);
  EXPECT_EQ(s.renderer.getStyle().lineWidth, 1.0f);
}

}  // namespace

namespace {

// Seen at frames 100-103, 120-121 and 150-151: a gap of 16 frames, then one
// of 28, longer than the 25 frames a label is kept.
const std::vector<std::int32_t> kGappyFrames = {100, 101, 102, 103, 120, 121, 150, 151};

struct GapCase {
  int currentFrame;
  std::size_t trailPoints;  // entries drawn by the trail; fewer than 2: none
  int labelEntry;           // -1: no label
  bool marked;              // the label of a frame without a detection
};
void PrintTo(const GapCase& row, std::ostream* os) { *os << "frame " << row.currentFrame; }

class Gap : public testing::TestWithParam<GapCase> {};

TEST_P(Gap, TrailLabelAndBoxFollowTheFrameNumbers) {
  const GapCase& c = GetParam();
  Scene s;
  s.showDrawings = false;
  s.trajectories = {trackAt(7, kGappyFrames)};
  s.currentFrame = c.currentFrame;
  s.draw();

  // The trail: exactly the entries before the current frame, so never a
  // segment toward a place the object reaches later.
  const std::vector<DrawCommand> trails = s.of(DrawCommand::Polyline);
  if (c.trailPoints < 2) {
    EXPECT_TRUE(trails.empty());
  } else {
    ASSERT_EQ(trails.size(), 1u);
    ASSERT_EQ(trails[0].points.size(), c.trailPoints);
    for (std::size_t k = 0; k < c.trailPoints; ++k)
      EXPECT_EQ(trails[0].points[k], ofPoint(120.0f + 10.0f * static_cast<float>(k), 210.0f)) << k;
  }

  const std::vector<DrawCommand> labels = s.labels();
  const std::vector<DrawCommand> boxes = s.of(DrawCommand::Rectangle);
  if (c.labelEntry < 0) {
    EXPECT_TRUE(labels.empty());
    EXPECT_TRUE(boxes.empty());
    return;
  }
  ASSERT_EQ(labels.size(), 1u);
  const float x = 100.0f + 10.0f * static_cast<float>(c.labelEntry);  // the entry's centre
  EXPECT_EQ(labels[0].x, x);                                          // - 20 + 20
  EXPECT_EQ(labels[0].y, 190.0f);
  EXPECT_TRUE(labels[0].outlined);
  EXPECT_EQ(labels[0].outline.r, 0);
  if (c.marked) {
    EXPECT_EQ(labels[0].text, "car_7?");
    EXPECT_EQ(labels[0].style.color.r, kTeal.r);
    EXPECT_LT(labels[0].style.color.a, 255);  // fainter
    EXPECT_TRUE(boxes.empty());               // nothing detected at this frame
  } else {
    EXPECT_EQ(labels[0].text, "car_7");
    EXPECT_EQ(labels[0].style.color, kTeal);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rect, ofRectangle(x + 15.0f, 200.0f, 10.0f, 20.0f));
    EXPECT_EQ(boxes[0].style.color, kTeal);
    EXPECT_FALSE(boxes[0].style.fill);
    EXPECT_EQ(boxes[0].style.lineWidth, 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Gap,
    testing::Values(GapCase{100, 0, 0, false}, GapCase{103, 3, 3, false}, GapCase{104, 4, 3, true},
                    GapCase{119, 4, 3, true}, GapCase{120, 4, 4, false}, GapCase{121, 5, 5, false},
                    GapCase{146, 6, 5, true},  // 25 frames after the last entry
                    GapCase{147, 6, -1, false}, GapCase{149, 6, -1, false}, GapCase{150, 6, 6, false},
                    GapCase{151, 7, 7, false}),
    [](const testing::TestParamInfo<GapCase>& info) { return "frame_" + std::to_string(info.param.currentFrame); });

TEST(Scene, TrailKeepsItsWidthAfterABox) {
  Scene s;
  s.trajectories = {trackAt(1, {10, 11, 12}), trackAt(2, {10, 11, 12})};
  s.currentFrame = 12;
  s.draw();
  for (const DrawCommand& trail : s.of(DrawCommand::Polyline)) EXPECT_EQ(trail.style.lineWidth, 3.0f);
  EXPECT_EQ(s.renderer.getStyleDepth(), 0u);
}

// Everything a command shows, for comparing two draws.
std::string describe(const DrawCommand& c) {
  std::string out = std::to_string(c.kind) + " " + c.text + " " + std::to_string(c.x) + "," + std::to_string(c.y) +
                    " rect " + std::to_string(c.rect.x) + "," + std::to_string(c.rect.y) + "," +
                    std::to_string(c.rect.width) + "," + std::to_string(c.rect.height) + " colour " +
                    std::to_string(c.style.color.r) + "," + std::to_string(c.style.color.a) + " width " +
                    std::to_string(c.style.lineWidth) + (c.outlined ? " outlined" : "");
  for (const ofPoint& p : c.points) out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  return out;
}

std::vector<std::string> describeAll(const RecordingRenderer& r) {
  std::vector<std::string> out;
  for (const DrawCommand& c : r.commands()) out.push_back(describe(c));
  return out;
}

// The largest pair that fits at its own size: the identity, whose calls are
// the plain ones (images at their own size, trails unscaled) at the places of
// the 1300x800 layout; a window one pixel narrower scales everything.
TEST(SceneThroughTransform, LargestPairAtItsOwnSizeIsDrawnUnscaled) {
  Scene s;
  s.frame = imageOf(620, 420);
  s.companion = imageOf(620, 420);
  s.trajectories = {trackAt(7, kGappyFrames), liveTrack(3, kBike, 98, 11)};
  ASSERT_TRUE(s.identity().isIdentity());
  for (int frame : {100, 103, 104, 121, 146}) {
    SCOPED_TRACE(frame);
    s.currentFrame = frame;
    s.draw();
    const std::vector<DrawCommand> images = s.of(DrawCommand::Image);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].rect, ofRectangle(20, 10, 620, 420));
    EXPECT_EQ(images[1].rect, ofRectangle(660, 10, 620, 420));
    for (const DrawCommand& trail : s.of(DrawCommand::Polyline)) {
      // Centres 100 + 10 k at y 200, shifted by the origin only.
      for (const ofPoint& p : trail.points) EXPECT_EQ(p.y, 210.0f);
    }
    const std::vector<std::string> plain = describeAll(s.renderer);
    s.draw(ViewTransform(1299, 800, ImageSize{620, 420}, ImageSize{620, 420}));
    EXPECT_NE(describeAll(s.renderer), plain);
  }
}

// What drawScene returns is what it drew: each live track's trail points,
// label place and box outline, in window pixels, at scale 1 and scaled.
TEST(SceneThroughTransform, ReturnsTheShapesItDrew) {
  for (const float windowWidth : {1300.0f, 500.0f}) {
    SCOPED_TRACE(windowWidth);
    Scene s;
    s.trajectories = {trackAt(7, kGappyFrames), liveTrack(3, kBike, 98, 11), liveTrack(4, kNoise, 98, 11)};
    s.currentFrame = 103;
    const ViewTransform transform(windowWidth, 800, ImageSize{320, 240}, ImageSize{160, 120});
    s.draw(transform);
    ASSERT_EQ(s.drawn.statusText, "Bike detected: 0/0");
    const std::vector<DrawCommand> trails = s.of(DrawCommand::Polyline);
    const std::vector<DrawCommand> labels = s.labels();
    std::vector<DrawCommand> boxes = s.of(DrawCommand::Rectangle);
    boxes.erase(boxes.begin());  // the region of interest
    // The noise track is not drawn, so it is not among the shapes.
    ASSERT_EQ(s.drawn.tracks.size(), 2u);
    ASSERT_EQ(trails.size(), 2u);
    ASSERT_EQ(labels.size(), 2u);
    ASSERT_EQ(boxes.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const DrawnTrack& track = s.drawn.tracks[i];
      EXPECT_EQ(track.trajectory, i);
      ASSERT_EQ(track.trail.size(), trails[i].points.size());
      for (std::size_t k = 0; k < track.trail.size(); ++k) {
        EXPECT_FLOAT_EQ(track.trail[k].x, trails[i].points[k].x) << k;
        EXPECT_FLOAT_EQ(track.trail[k].y, trails[i].points[k].y) << k;
      }
      ASSERT_TRUE(track.label);
      EXPECT_FLOAT_EQ(track.label->x, labels[i].x);
      EXPECT_FLOAT_EQ(track.label->y + s.font.getAscenderHeight(), labels[i].y);
      ASSERT_TRUE(track.box);
      EXPECT_EQ(*track.box, boxes[i].rect);
    }
    // A click on a drawn trail picks its track (the end of the second trail
    // lies past the first one's); far from everything, none.
    const DrawnTrail& trail = s.drawn.tracks[1].trail;
    EXPECT_EQ(hitDrawnTrack(s.drawn, trail[trail.size() - 1]), std::optional<std::size_t>(1));
    EXPECT_EQ(hitDrawnTrack(s.drawn, s.drawn.tracks[0].trail[0]), std::optional<std::size_t>(0));
    EXPECT_EQ(hitDrawnTrack(s.drawn, ofPoint(5, 790)), std::nullopt);
  }
}

TEST(SceneThroughTransform, ScaledPlacesEverythingInFramePixelsButKeepsTextSize) {
  Scene s;
  s.frame = imageOf(1280, 720);
  s.companion = imageOf(1280, 720);
  s.trajectories = {trackAt(7, kGappyFrames)};
  s.currentFrame = 103;
  ViewTransform transform(1300, 800, ImageSize{1280, 720}, ImageSize{1280, 720});
  const float scale = transform.scale();
  ASSERT_LT(scale, 1.0f);
  s.draw(transform);

  const std::vector<DrawCommand> images = s.of(DrawCommand::Image);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].rect, transform.frameRect());
  EXPECT_EQ(images[1].rect, transform.companionRect());

  const DrawCommand roi = s.of(DrawCommand::Rectangle).at(0);
  EXPECT_EQ(roi.rect, ofRectangle(20 + 120 * scale, 10 + 80 * scale, 400 * scale, 300 * scale));

  const DrawCommand trail = s.of(DrawCommand::Polyline).at(0);
  ASSERT_EQ(trail.points.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const ofPoint expected = transform.frameToWindow(ofPoint(100.0f + 10.0f * static_cast<float>(k), 200.0f));
    EXPECT_FLOAT_EQ(trail.points[k].x, expected.x) << k;
    EXPECT_FLOAT_EQ(trail.points[k].y, expected.y) << k;
  }
  // The label keeps its 20-pixel offset on screen whatever the scale.
  const DrawCommand label = s.labels().at(0);
  const ofPoint centre = transform.frameToWindow(ofPoint(130, 200));
  EXPECT_FLOAT_EQ(label.x, centre.x - 20.0f);
  EXPECT_FLOAT_EQ(label.y, centre.y - 20.0f);
  EXPECT_EQ(s.of(DrawCommand::String).at(0).y, 450.0f);

  // A zoom moves and scales the overlays with the images.
  transform.zoomAbout(centre, 2.0f);
  s.draw(transform);
  const ofPoint moved = transform.frameToWindow(ofPoint(130, 200));
  EXPECT_NEAR(moved.x, centre.x, 1e-3);
  EXPECT_FLOAT_EQ(s.labels().at(0).x, moved.x - 20.0f);
  EXPECT_EQ(s.of(DrawCommand::Image).at(0).rect, transform.frameRect());
}

// ---------------------------------------------------------------------------
// Clicks tested against what was drawn.

// A shape as a case gives it: the trail in frame pixels (drawn at origin +
// point * scale), the label in window pixels, the box in frame pixels.
struct HitShape {
  std::size_t trajectory = 0;
  std::vector<ofPoint> trail;
  std::optional<ofRectangle> label;
  std::optional<ofRectangle> box;
};

HitShape trailShape(std::size_t index, std::vector<ofPoint> trail) { return {index, std::move(trail), {}, {}}; }
HitShape labelShape(std::size_t index, ofRectangle label) { return {index, {}, label, {}}; }
HitShape boxShape(std::size_t index, ofRectangle box) { return {index, {}, {}, box}; }

// The scene that drew `shapes` through origin and scale.
DrawnScene drawnScene(const std::vector<HitShape>& shapes, const ofPoint& origin, float scale) {
  DrawnScene scene;
  for (const HitShape& shape : shapes) {
    DrawnTrack track;
    track.trajectory = shape.trajectory;
    track.trail = DrawnTrail{shape.trail.data(), shape.trail.size(), origin, scale};
    track.label = shape.label;
    if (shape.box)
      track.box = ofRectangle(origin.x + shape.box->x * scale, origin.y + shape.box->y * scale,
                              shape.box->width * scale, shape.box->height * scale);
    scene.tracks.push_back(track);
  }
  return scene;
}

struct HitCase {
  const char* name;
  std::vector<HitShape> shapes;
  ofPoint origin;
  float scale;
  ofPoint click;
  std::optional<std::size_t> expected;
};
void PrintTo(const HitCase& row, std::ostream* os) { *os << row.name; }

const ofPoint kOrigin(20, 10, 0);

const HitCase kHitCases[] = {
    {"on_a_trail", {trailShape(4, {{0, 0}, {100, 0}})}, kOrigin, 1, {70, 13}, 4},
    {"nothing_near", {trailShape(4, {{0, 0}, {100, 0}})}, kOrigin, 1, {70, 19}, std::nullopt},
    {"exactly_8_pixels_away", {trailShape(4, {{0, 0}, {100, 0}})}, kOrigin, 1, {70, 18}, 4},
    {"beyond_the_trail_end", {trailShape(4, {{0, 0}, {100, 0}})}, kOrigin, 1, {129, 10}, std::nullopt},
    {"nearest_of_overlapping_trails",
     {trailShape(1, {{0, 0}, {100, 0}}), trailShape(2, {{0, 6}, {100, 6}}), trailShape(3, {{0, 3}, {100, 3}})},
     kOrigin, 1, {60, 15.5f}, 2},
    {"zoomed_in_distance_is_on_screen", {trailShape(4, {{0, 0}, {100, 0}})}, kOrigin, 4, {220, 20}, std::nullopt},
    {"zoomed_in_near", {trailShape(4, {{0, 0}, {100, 0}})}, kOrigin, 4, {220, 17}, 4},
    {"zoomed_out_near", {trailShape(4, {{0, 0}, {100, 0}})}, kOrigin, 0.5f, {40, 17}, 4},
    {"single_point_trail", {trailShape(4, {{50, 50}})}, kOrigin, 1, {75, 62}, 4},
    {"inside_a_label", {labelShape(9, {300, 300, 60, 14})}, kOrigin, 1, {320, 305}, 9},
    // In a gap there is no box, only the label left at the last entry.
    {"inside_a_gap_the_label_at_the_last_entry",
     {trailShape(1, {{0, 100}, {10, 100}}), labelShape(2, {400, 200, 60, 14})}, kOrigin, 1, {465, 210}, 2},
    {"inside_a_box", {boxShape(6, {100, 100, 30, 60})}, kOrigin, 2, {260, 300}, 6},
    {"near_a_box_on_screen", {boxShape(6, {100, 100, 30, 60})}, kOrigin, 2, {286, 300}, 6},
    {"box_beats_a_farther_trail", {trailShape(1, {{0, 0}, {0, 100}}), boxShape(6, {5, 40, 10, 10})}, kOrigin, 1,
     {27, 55}, 6},
    {"no_shapes", {}, kOrigin, 1, {0, 0}, std::nullopt},
};

class HitTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitTest, PicksTheNearestWithinEightPixels) {
  const HitCase& c = GetParam();
  EXPECT_EQ(hitDrawnTrack(drawnScene(c.shapes, c.origin, c.scale), c.click), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HitTest, testing::ValuesIn(kHitCases),
                         [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Labels as a frame draws them, with a real font: none over another, the
// selected one always, each inside the frame and clipped to it.
TEST(SceneLabels, CrowdSelectionAndFrameEdge) {
  Scene s;
  ASSERT_TRUE(s.font.load(TR_TEST_FONT, 12, true));
  // Tracks 1-3 at the same place (centre 100 + 10k, 200 at frame 100 + k);
  // track 4 near the frame's left edge, its label starting left of it; track
  // 5 outside the frame (x 400 of 320).
  Trajectory edge = liveTrack(4, kCar, 100, 1);
  edge.centers[0] = ofPoint(5, 60);
  Trajectory outside = liveTrack(5, kCar, 100, 1);
  outside.centers[0] = ofPoint(400, 60);
  s.trajectories = {liveTrack(1, kCar, 100, 3), liveTrack(2, kCar, 100, 3), liveTrack(3, kCar, 100, 3, kRed), edge,
                    outside};
  s.currentFrame = 100;

  struct Case {
    const char* name;
    std::ptrdiff_t selected;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"none_selected_first_in_list", -1, {"car_1", "car_4"}},
      {"selected_shows_over_the_crowd", 2, {"car_3", "car_4"}},
  };
  const ofRectangle frame = s.identity().frameRect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneView view = s.view();
    view.selected = c.selected;
    s.renderer.reset();
    s.drawn = drawScene(s.renderer, view, s.identity());
    std::vector<std::string> shown;
    for (const DrawCommand& label : s.labels()) {
      shown.push_back(label.text);
      EXPECT_EQ(label.clip, std::optional<ofRectangle>(frame)) << label.text;
      EXPECT_GE(label.x, frame.x) << label.text;
    }
    EXPECT_EQ(shown, c.shown);
    // The shapes handed back for hit tests: a box only for a label drawn.
    std::size_t boxes = 0;
    for (const DrawnTrack& t : s.drawn.tracks) boxes += t.label ? 1 : 0;
    EXPECT_EQ(boxes, c.shown.size());
  }
}

}  // namespace
