// The view snapshot: the window's own scene code drawn again into a
// frame-sized picture at scale 1, whatever the window's size, and saved under
// the data folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "TestSupport.h"
#include "display/DrawingsOverlay.h"
#include "display/SceneRenderer.h"
#include "display/Snapshot.h"

namespace {

ofImage cardImage(int width, int height, int seed) {
  std::vector<unsigned char> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      pixels.push_back(static_cast<unsigned char>(x * 7 + seed));
      pixels.push_back(static_cast<unsigned char>(y * 5 + seed));
      pixels.push_back(static_cast<unsigned char>((x + y) * 3));
    }
  ofImage image;
  image.setFromPixels(pixels.data(), width, height, OF_IMAGE_COLOR);
  return image;
}

// A car seen at frames 0..9 moving right along row 30.
Trajectory car() {
  Trajectory t;
  t.objectId = 4;
  t.category = kCar;
  t.color = ofColor::fromBytes(255, 0, 0);
  for (int k = 0; k < 10; ++k) {
    t.centers.emplace_back(10.0f + 8.0f * static_cast<float>(k), 30.0f);
    t.boxes.emplace_back(4.0f + 8.0f * static_cast<float>(k), 24.0f, 12.0f, 12.0f);
    t.groupFlags.push_back(0);
    t.frames.push_back(k);
  }
  t.startFrame = 0;
  t.endFrame = 9;
  return t;
}

struct Scene {
  ofImage frame;
  ofImage companion = cardImage(90, 60, 99);
  ofTrueTypeFont font;
  std::vector<Trajectory> trajectories = {car()};
  DrawingSet drawings;
  float blend = 0.0f;

  explicit Scene(int width, int height) : frame(cardImage(width, height, 0)) {
    font.load(TR_TEST_FONT, 12, true);
    // A line slot from frame (100, 5) to (100, 40): stored at window pixels (+20, +10).
    drawings.slots[0].addVertex(120, 15);
    drawings.slots[0].addVertex(120, 50);
  }

  // What the window draws over its view, through the renderer and layout given.
  void draw(ofRenderer& renderer, const ViewTransform& transform) const {
    const SceneView view{frame,          companion,         ofRectangle(0, 0, 0, 0), 6, 0, 0, trajectories,
                         ShowDrawings{true}, ShowAnnotations{true}, ShowTrails{true}, font,
                         ShowNoise{false},   nullptr,           -1,          blend};
    drawScene(renderer, view, transform);
    drawDrawings(renderer, drawings, font, transform);
  }

  ofFigureCanvas snapshot() const {
    const SnapshotLayout layout =
        snapshotLayout(ImageSize{static_cast<float>(frame.getWidth()), static_cast<float>(frame.getHeight())},
                       ImageSize{static_cast<float>(companion.getWidth()), static_cast<float>(companion.getHeight())});
    return drawSnapshot(layout, [this](ofRenderer& r, const ViewTransform& t) { draw(r, t); });
  }
};

bool samePixel(const ofPixels& p, const ofImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 3;
  return std::equal(&p.data[i], &p.data[i] + 3, &image.getPixels()[i]);
}

// Larger than the 1300x800 window's view, so the window would show it scaled:
// the snapshot keeps the frame's own pixels.
TEST(SnapshotTest, HasTheFramesSizeAndItsPixelsWhereNothingIsDrawnOverThem) {
  const Scene scene(1400, 500);
  const ofFigureCanvas canvas = scene.snapshot();
  ASSERT_TRUE(canvas.ok());
  const ofPixels p = canvas.pixels();
  ASSERT_EQ(p.width, 1400);
  ASSERT_EQ(p.height, 500);

  // Drawn over: the trail along row 30 up to frame 6 (x 10..50), the line at
  // x 100 from y 5 to 40; the label and box near the car at x 58.
  int drawn = 0;
  for (int x = 15; x < 45; ++x) drawn += !samePixel(p, scene.frame, x, 30);
  EXPECT_EQ(drawn, 30);
  EXPECT_FALSE(samePixel(p, scene.frame, 100, 20));
  // Everything away from them is the frame, pixel for pixel: no status row,
  // no companion, no panel.
  int differ = 0;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 1400; ++x) {
      const bool nearDrawing = (y < 60 && x < 140);
      if (!nearDrawing && !samePixel(p, scene.frame, x, y)) ++differ;
    }
  EXPECT_EQ(differ, 0);
}

// The companion laid over the frame ("m") is part of the view, so of the snapshot.
TEST(SnapshotTest, CompanionLaidOverTheFrameIsIncluded) {
  Scene scene(200, 150);
  scene.blend = 128.0f;
  const ofPixels p = scene.snapshot().pixels();
  ASSERT_EQ(p.width, 200);
  int differ = 0;
  for (int y = 100; y < 150; ++y)
    for (int x = 150; x < 200; ++x) differ += !samePixel(p, scene.frame, x, y);
  EXPECT_EQ(differ, 50 * 50);
}

struct PathCase {
  const char* name;
  std::int64_t frame;
  const char* expected;
};
void PrintTo(const PathCase& row, std::ostream* os) { *os << row.name; }

const PathCase kPathCases[] = {
    {"SevenDigits", 1234, "data/snapshots/frame_0001234.png"},
    {"FrameZero", 0, "data/snapshots/frame_0000000.png"},
    {"LongerNumbersKeepAllDigits", 123456789, "data/snapshots/frame_123456789.png"},
};

class SnapshotPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SnapshotPathTest, Path) { EXPECT_EQ(snapshotPath("data/", GetParam().frame), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Table, SnapshotPathTest, ::testing::ValuesIn(kPathCases), CaseName());

TEST(SnapshotTest, SavedUnderTheDataFolderAsAFrameSizedPng) {
  ScratchFolder scratch;
  const Scene scene(160, 90);
  ofFigureCanvas canvas = scene.snapshot();
  const SnapshotSaved saved = saveSnapshot(canvas, scratch.folder(), 1234);
  ASSERT_EQ(saved.error, "");
  EXPECT_EQ(saved.path, scratch.folder() + "snapshots/frame_0001234.png");
  EXPECT_EQ(snapshotNotice(saved), "Snapshot saved: " + saved.path);
  const cv::Mat png = cv::imread(saved.path, cv::IMREAD_COLOR);
  EXPECT_EQ(png.cols, 160);
  EXPECT_EQ(png.rows, 90);

  // A file where the folder should be: the message names the snapshot.
  ScratchFolder blocked;
  { std::ofstream(blocked.path / "snapshots") << "not a folder"; }
  const SnapshotSaved refused = saveSnapshot(canvas, blocked.folder(), 7);
  EXPECT_NE(refused.error.find("cannot save " + blocked.folder() + "snapshots/frame_0000007.png"), std::string::npos)
      << refused.error;
  EXPECT_EQ(snapshotNotice(refused), refused.error);
}

}  // namespace
