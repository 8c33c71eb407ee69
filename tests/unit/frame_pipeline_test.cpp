// Where the frames on screen come from: images that give no pixels are
// remembered by path, size and modification time and not decoded again; the
// pipeline gives the pixels of a direct decode whether a worker or the caller
// decoded them. Runs under ThreadSanitizer too (scripts/tsan.sh).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "TestSupport.h"
#include "ofImageCodec.h"
#include "ofUtils.h"
#include "playback/FramePipeline.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A valid PNG and a same-sized file of garbage, to swap under one name.
class RememberedRefusalsTest : public testing::Test {
 protected:
  void SetUp() override {
    cv::imwrite(scratch_.folder() + "valid.png", cv::Mat(12, 16, CV_8UC1, cv::Scalar(77)));
    valid_ = readBytes(scratch_.folder() + "valid.png");
    garbage_ = std::string(valid_.size(), 'x');
  }
  std::string file(const char* name) const { return scratch_.folder() + name; }

  ScratchFolder scratch_;
  std::string valid_;
  std::string garbage_;
  RememberedRefusals refusals_;
};

// Each step: what is written (if anything) and how the modification time
// moves, then what decoding gives.
struct RefusalStep {
  const char* what;
  enum Content { keep, garbage, valid } content;
  int mtimeShiftSeconds;  // from the first write; 0 = the first write's time
  ImageProblem expected;
};

TEST_F(RememberedRefusalsTest, SamePathSizeAndTimeIsNotDecodedAgain) {
  const std::string path = file("frame.png");
  const RefusalStep steps[] = {
      {"garbage fails and is remembered", RefusalStep::garbage, 0, ImageProblem::failed},
      {"valid bytes, same size and time: still the remembered failure", RefusalStep::valid, 0, ImageProblem::failed},
      {"a new modification time: decoded again", RefusalStep::keep, 5, ImageProblem::none},
      {"garbage again with that time: the remembered version no longer matches", RefusalStep::garbage, 5,
       ImageProblem::failed},
      {"another size, same time: decoded again", RefusalStep::keep, 5, ImageProblem::none},
  };
  writeBytes(path, garbage_);
  const fs::file_time_type firstTime = fs::last_write_time(path);
  for (const RefusalStep& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.content == RefusalStep::garbage) writeBytes(path, garbage_);
    if (step.content == RefusalStep::valid) writeBytes(path, valid_);
    if (std::string(step.what).find("another size") == 0) writeBytes(path, valid_ + "trailing");
    fs::last_write_time(path, firstTime + std::chrono::seconds(step.mtimeShiftSeconds));
    const DecodedImage image = decodeImage(path, ofDecodeLimits(), refusals_);
    EXPECT_EQ(image.problem, step.expected);
    EXPECT_EQ(image.rgb.empty(), step.expected != ImageProblem::none);
  }
}

TEST_F(RememberedRefusalsTest, RefusedOverTheLimitIsRememberedWithItsMessageAndMissingIsNot) {
  const std::string big = file("big.png");
  writeBytes(big, valid_);
  ofDecodeLimits small;
  small.maxPixels = 100;  // the 16 x 12 image is over it
  const DecodedImage first = decodeImage(big, small, refusals_);
  EXPECT_EQ(first.problem, ImageProblem::refused);
  EXPECT_NE(first.message.find(big), std::string::npos) << first.message;
  // Remembered: even with a generous limit the same file stays refused.
  const DecodedImage again = decodeImage(big, ofDecodeLimits(), refusals_);
  EXPECT_EQ(again.problem, ImageProblem::refused);
  EXPECT_EQ(again.message, first.message);
  EXPECT_TRUE(again.rgb.empty());

  const DecodedImage missing = decodeImage(file("none.png"), ofDecodeLimits(), refusals_);
  EXPECT_EQ(missing.problem, ImageProblem::missing);
  EXPECT_EQ(refusals_.size(), 1u);
}

// Frames 1..12 of 32 x 24 JPEGs with PNG companions; frame 7 has no PNG.
class FramePipelineTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_.path / "f");
    fs::create_directories(scratch_.path / "m");
    for (int frame = 1; frame <= 12; ++frame) {
      cv::imwrite(path("f", frame, ".jpg"), cv::Mat(24, 32, CV_8UC3, cv::Scalar(frame * 9, 100, 200 - frame)));
      if (frame != 7) cv::imwrite(path("m", frame, ".png"), cv::Mat(24, 32, CV_8UC1, cv::Scalar(frame * 3)));
    }
  }
  std::string path(const char* folder, int frame, const char* extension) const {
    return scratch_.folder() + folder + "/" + ofFrameNumberText(frame) + extension;
  }
  FrameSources sources() const { return FrameSources{scratch_.folder(), "f", "m", 0}; }

  ScratchFolder scratch_;
};

TEST_F(FramePipelineTest, WorkersAndTheCallerGiveTheDirectDecodesPixels) {
  PipelineSettings settings;
  settings.workerCount = 2;
  FramePipeline pipeline(sources(), settings);
  for (int round = 0; round < 2; ++round) {
    pipeline.requestAhead(1, 1, 1, 12);
    for (int frame = 1; frame <= 12; ++frame) {
      const auto decoded = pipeline.take(frame);
      ASSERT_NE(decoded, nullptr);
      ofPixelBuffer direct;
      ASSERT_TRUE(ofDecodeImageFile(path("f", frame, ".jpg"), ofDecodeLimits(), direct).hasPixels());
      ASSERT_EQ(decoded->image.width, 32);
      EXPECT_TRUE(std::equal(decoded->image.rgb.begin(), decoded->image.rgb.end(), direct.getData()))
          << "frame " << frame;
      EXPECT_EQ(decoded->companion.problem, frame == 7 ? ImageProblem::missing : ImageProblem::none);
    }
  }
  pipeline.requestAhead(12, -1, 1, 12);
  pipeline.stop();
  // After stop the caller still gets every frame, decoded on its own thread.
  EXPECT_EQ(pipeline.take(3)->image.width, 32);
}

TEST_F(FramePipelineTest, ASmallCacheKeepsItsBoundAndStillServesEveryFrame) {
  PipelineSettings settings;
  settings.cacheBytes = 3 * 32 * 24 * 3 * 2;  // three frames of image and companion
  FramePipeline pipeline(sources(), settings);
  pipeline.requestAhead(1, 1, 1, 12);
  for (int frame = 1; frame <= 12; ++frame) EXPECT_EQ(pipeline.take(frame)->frame, frame);
  EXPECT_LE(pipeline.cache().byteCount(), settings.cacheBytes);
}

}  // namespace
