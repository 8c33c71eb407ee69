// Playback rules: which frame the loop loads, slider values, frame paths.
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "TestSupport.h"
#include "ofLog.h"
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

// Damaged image files, made here: libpng and libjpeg print their own lines on
// standard error at every decode of such a file; none of that may get through.
class DamagedImages : public ::testing::Test {
 protected:
  void SetUp() override {
    cv::Mat picture(120, 160, CV_8UC3);
    cv::randu(picture, 0, 255);  // noise: the file is long enough to be cut
    for (const char* ext : {".png", ".jpg"}) {
      const std::string whole = file(std::string("whole") + ext);
      ASSERT_TRUE(cv::imwrite(whole, picture));
      const auto size = std::filesystem::file_size(whole);
      std::filesystem::copy_file(whole, file(std::string("half") + ext));
      std::filesystem::resize_file(file(std::string("half") + ext), size / 2);
      std::ofstream(file(std::string("empty") + ext)).close();
    }
  }
  std::string file(const std::string& name) const { return (scratch_.path / name).string(); }

  ScratchFolder scratch_;
};

TEST_F(DamagedImages, DecoderOutputIsKeptOffStandardErrorAndReturned) {
  struct Case {
    const char* name;
    bool decoded;          // an image comes out (a cut JPEG decodes in part)
    const char* saidPart;  // in the decoder's message; "" for none
  };
  const Case cases[] = {
      {"whole.png", true, ""},       {"whole.jpg", true, ""},
      {"half.png", false, "libpng"}, {"half.jpg", true, "Premature end of JPEG file"},
      {"empty.jpg", false, ""},      {"empty.png", false, ""},
      {"missing.png", false, ""},
  };
  for (const Case& c : cases) {
    ofImage image;
    std::string said = "untouched";
    ::testing::internal::CaptureStderr();
    const bool decoded = image.load(file(c.name), &said, kFrameDecoding);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(decoded, c.decoded) << c.name;
    EXPECT_EQ(image.getWidth(), c.decoded ? 160 : 0) << c.name;
    EXPECT_EQ(err, "") << c.name;
    if (*c.saidPart == '\0') {
      EXPECT_EQ(said, "") << c.name;
    } else {
      EXPECT_NE(said.find(c.saidPart), std::string::npos) << c.name << ": " << said;
      EXPECT_EQ(said.find('\n'), std::string::npos) << c.name << ": one line";
    }
  }
  // Standard error works as before afterwards.
  ::testing::internal::CaptureStderr();
  std::fputs("after\n", stderr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "after\n");
}

TEST_F(DamagedImages, EachProblemFileIsReportedOnceInALineNamingIt) {
  std::vector<std::string> lines;
  ofSetLogSink([&lines](const std::string& line) { lines.push_back(line); });
  ImageProblemLog problems;
  ofImage image;
  for (int visit = 0; visit < 3; ++visit)
    for (const char* name : {"whole.png", "half.png", "half.jpg", "empty.jpg", "missing.jpg"})
      loadImageFile(file(name), image, problems);
  ofSetLogSink(nullptr);

  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("[warning] cannot decode image file " + file("half.png") + " (libpng", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("[warning] image file " + file("half.jpg") + " is damaged (Premature end of JPEG file)", 0), 0u)
      << lines[1];
  EXPECT_EQ(lines[2], "[warning] cannot decode image file " + file("empty.jpg") + "; showing nothing in its place\n");
  EXPECT_EQ(lines[3], "[warning] image file missing: " + file("missing.jpg") + "; showing nothing in its place\n");
}

}  // namespace
