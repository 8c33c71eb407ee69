// Playback rules: the range every move stays in, slider values, frame paths,
// and damaged image files as the player meets them.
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
#include "ofImage.h"
#include "ofImageCodec.h"
#include "playback/FrameLoader.h"
#include "playback/FramePipeline.h"
#include "playback/Playback.h"
#include "playback/PipelineProvider.h"
#include "playback/Player.h"

namespace {

TEST(Playback, FramesAreClampedIntoTheRange) {
  struct Row {
    int frame, first, last, expected;
  } rows[] = {{15, 10, 20, 15}, {9, 10, 20, 10},          {21, 10, 20, 20},          {10, 10, 10, 10},
              {5, 57, 40, 57},  {INT_MIN, 0, 5, 0},       {INT_MAX, 0, 5, 5},        {-3, -10, -1, -3}};
  for (const Row& r : rows)
    EXPECT_EQ(clampToRange(r.frame, r.first, r.last), r.expected) << r.frame << " in " << r.first << ".." << r.last;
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
    RememberedRefusals refusals;
    ::testing::internal::CaptureStderr();
    const DecodedImage image = decodeImage(file(c.name), ofDecodeLimits(), refusals);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string& said = image.decoderMessage;
    EXPECT_EQ(!image.rgb.empty(), c.decoded) << c.name;
    EXPECT_EQ(image.width, c.decoded ? 160 : 0) << c.name;
    EXPECT_EQ(err, "") << c.name;
    if (*c.saidPart == '\0') {
      EXPECT_EQ(said, "") << c.name;
    } else {
      EXPECT_NE(said.find(c.saidPart), std::string::npos) << c.name << ": " << said;
      EXPECT_EQ(said.find('\n'), std::string::npos) << c.name << ": one line";
    }
  }
  // Standard error still works afterwards.
  ::testing::internal::CaptureStderr();
  std::fputs("after\n", stderr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "after\n");
}

// Played through by the player: each damaged or undecodable file is named
// once however often it is shown; a missing one is counted with its folder.
TEST_F(DamagedImages, EachProblemFileIsReportedOnceInALineNamingIt) {
  // Frames 0..4 of a sequence whose JPEGs are these files; no companions.
  const char* frames[] = {"whole.jpg", "half.png", "half.jpg", "empty.jpg", nullptr};
  std::filesystem::create_directories(scratch_.path / "f");
  for (int frame = 0; frame < 4; ++frame)
    std::filesystem::copy_file(file(frames[frame]), file("f/" + ofFrameNumberText(frame) + ".jpg"));
  PipelineProviderSettings settings;
  double now = 0.0;
  Player player(openFramePipeline(FrameSources{scratch_.folder(), "f", "m", 0}, settings), PlayerRange{0, 4}, 25.0,
                [&now] { return now; });
  std::vector<std::string> lines;
  const auto keep = [&lines](const PlayerOutput& out) { lines.insert(lines.end(), out.lines.begin(), out.lines.end()); };
  for (int visit = 0; visit < 3; ++visit) {
    for (int frame = 0; frame <= 4; ++frame) {
      player.seek(frame);
      keep(player.showRequestedNow());
      keep(player.update());
    }
  }
  const auto frameFile = [this](int n) { return file("f/" + ofFrameNumberText(n) + ".jpg"); };
  ASSERT_EQ(lines.size(), 5u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "m: " + file("m/0000000.png") + " is missing (more are counted, not listed)");
  EXPECT_EQ(lines[1].rfind("cannot use " + frameFile(1) + ": ", 0), 0u) << lines[1];  // a PNG under a JPEG's name, cut
  // A JPEG cut short is still shown (the rest grey): named with the decoder's warning, not as unusable.
  EXPECT_EQ(lines[2], frameFile(2) + ": shown; Premature end of JPEG file");
  EXPECT_EQ(lines[3].rfind("cannot use " + frameFile(3), 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "f: " + frameFile(4) + " is missing (more are counted, not listed)");
}

}  // namespace
