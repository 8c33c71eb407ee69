// Playback rules: which frame the loop loads, slider values, frame paths.
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "playback/FrameLoader.h"
#include "playback/Playback.h"

namespace {

TEST(Playback, PlaysUpToTheLastFrameThenStops) {
  // From frame 10 with last frame 12: loads 10, 11, 12, then nothing more.
  int current = 10;
  std::vector<int> loaded;
  for (int iteration = 0; iteration < 6; ++iteration) {
    if (auto frame = frameToLoad(true, current, 12)) {
      loaded.push_back(*frame);
      current = stepFrame(current, 1);
    }
  }
  EXPECT_EQ(loaded, (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(current, 13);
  EXPECT_FALSE(frameToLoad(false, 10, 12).has_value());
  EXPECT_FALSE(frameToLoad(true, 100, 99).has_value());
}

TEST(Playback, SliderValueTruncatesTowardZeroBeforeAddingTheFirstFrame) {
  struct Row {
    float value;
    int first;
    int frame;
  } rows[] = {{0.0f, 57, 57}, {442.0f, 57, 499}, {3.99f, 10, 13}, {-0.7f, 10, 10}, {-1.5f, 10, 9},
              {4e9f, 0, INT_MAX}, {-4e9f, 0, INT_MIN}, {10.0f, INT_MAX, INT_MAX}};
  for (const Row& r : rows) EXPECT_EQ(frameAtSliderValue(r.value, r.first), r.frame) << r.value;
}

TEST(Playback, StepsSaturate) {
  EXPECT_EQ(stepFrame(0, -1), -1);
  EXPECT_EQ(stepFrame(INT_MAX, 1), INT_MAX);
  EXPECT_EQ(stepFrame(INT_MIN, -1), INT_MIN);
}

TEST(FrameLoader, PathsUseSevenDigitNumbers) {
  EXPECT_EQ(framePath("data/", "frames", 42, ".jpg"), "data/frames/0000042.jpg");
  EXPECT_EQ(framePath("data/", "frames ", 0, ".jpg"), "data/frames /0000000.jpg");
  EXPECT_EQ(framePath("data/", "masks", -1, ".png"), "data/masks/-000001.png");
  EXPECT_EQ(framePath("data/", "masks", 12345678, ".png"), "data/masks/12345678.png");
}

// Decoded frames reach the image through a vectorised copy: every pixel, in
// whole vectors and in the tail after them, must come out with red and blue
// exchanged and nothing else moved.
TEST(FrameLoader, ImageCopySwapsRedAndBlueOfEveryPixel) {
  for (const int channels : {3, 4}) {
    for (const int count : {1, 15, 16, 17, 31, 33, 64, 65, 1000, 1280 * 3 + 7}) {
      std::vector<unsigned char> bgr(static_cast<std::size_t>(count * channels));
      for (std::size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<unsigned char>(i * 37 + 11);
      ofImage image;
      image.setFromPixels(bgr.data(), count, 1, channels == 4 ? OF_IMAGE_COLOR_ALPHA : OF_IMAGE_COLOR, false);
      const std::vector<unsigned char>& rgb = image.getPixels();
      ASSERT_EQ(rgb.size(), bgr.size());
      for (int p = 0; p < count; ++p) {
        const unsigned char* in = &bgr[static_cast<std::size_t>(p * channels)];
        const unsigned char* out = &rgb[static_cast<std::size_t>(p * channels)];
        ASSERT_EQ(out[0], in[2]) << channels << " channels, " << count << " pixels, pixel " << p;
        ASSERT_EQ(out[1], in[1]) << channels << " channels, " << count << " pixels, pixel " << p;
        ASSERT_EQ(out[2], in[0]) << channels << " channels, " << count << " pixels, pixel " << p;
        if (channels == 4) {
          ASSERT_EQ(out[3], in[3]) << count << " pixels, pixel " << p;
        }
      }
    }
  }
}

}  // namespace
