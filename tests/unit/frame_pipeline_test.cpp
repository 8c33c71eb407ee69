// Where the frames on screen come from: images that give no pixels are
// remembered by path, size and modification time and not decoded again; the
// pipeline gives the pixels of a direct decode whether a worker or the caller
// decoded them, for images and videos alike (each frame read by the number in
// its stripe), keeps what a video decodes on the way, makes images at the
// shown size, opens videos in the background and lays out frames that show
// nothing by the size their side declares. Runs under ThreadSanitizer too
// (scripts/tsan.sh).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "FrameStripe.h"
#include "StripeVideo.h"
#include "TestSupport.h"
#include "ofImage.h"
#include "ofImageCodec.h"
#include "ofUtils.h"
#include "playback/FramePipeline.h"
#include "playback/RunSources.h"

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

int stripeOf(const DecodedImage& image) {
  if (image.rgb.empty()) return -1;
  const std::optional<int> n = frame_stripe::read(image.rgb.data(), image.width, image.height, 3);
  return n ? *n : -1;
}

TEST(FramesAhead, FollowTheDirectionWithinTheRange) {
  struct Row {
    int next, direction, first, last, count;
    std::vector<int> frames;
  } rows[] = {
      {10, 1, 0, 100, 4, {10, 11, 12, 13}},
      {10, -1, 0, 100, 4, {10, 9, 8, 7}},
      {99, 1, 0, 100, 4, {99, 100}},
      {1, -1, 0, 100, 4, {1, 0}},
      {101, 1, 0, 100, 4, {}},
      {2147483646, 1, 0, 2147483647, 4, {2147483646, 2147483647}},
      {-2147483647, -1, -2147483647 - 1, 0, 4, {-2147483647, -2147483647 - 1}},
      {10, 1, 0, 100, 0, {}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(framesAhead(row.next, row.direction, row.first, row.last, row.count), row.frames) << row.next;
}

// One data folder, made once: frames 0..23 as 160 x 96 JPEGs with PNG
// companions (frame 7 without one), the same frames as an H.264 video with a
// group of pictures of 12 and B-frames, and its grey companion.
class Pipelines : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchFolder("trackreview-pipeline");
    const std::string d = scratch_->folder();
    fs::create_directories(d + "f");
    fs::create_directories(d + "m");
    for (int frame = 0; frame < kFrames; ++frame) {
      cv::Mat image(96, 160, CV_8UC3);
      frame_stripe::paintTestFrame(image.data, 160, 96, 3, frame);
      cv::imwrite(d + "f/" + ofFrameNumberText(frame) + ".jpg", image);
      if (frame != 7) cv::imwrite(d + "m/" + ofFrameNumberText(frame) + ".png", cv::Mat(96, 160, CV_8UC1, cv::Scalar(frame * 3)));
    }
    ofVideoWriterSettings video;
    video.width = 160;
    video.height = 96;
    video.gopLength = 12;
    video.maxBFrames = 2;
    video.threads = 1;
    ASSERT_EQ(writeStripeVideo(d + "clip.mp4", video, kFrames), "");
    video.input = ofVideoPixelFormat::grey;
    ASSERT_EQ(writeStripeVideo(d + "mask.mp4", video, kFrames), "");
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  static std::string folder() { return scratch_->folder(); }

  // The side CONFIG.txt's line `number` names, as the program opens it; a
  // video's source is kept in `video` to read its counters.
  PipelineSide side(const std::string& text, int number, bool background = false) {
    PipelineSide side;
    side.group = text;
    if (text == "-") return side;
    side.openInBackground = background;
    side.open = [this, text, number](const std::atomic<bool>& cancel, const ofVideoProgressFunction& progress) {
      RunSourceSettings settings;
      settings.dataFolder = folder();
      settings.decoderThreads = 1;
      FrameSourceOpening opened = openRunSource(text, number, settings, progress, &cancel);
      if (auto* v = dynamic_cast<VideoFrameSource*>(opened.source.get()); v != nullptr && number == 1) video = v;
      return opened;
    };
    return side;
  }

  static constexpr int kFrames = 24;
  static ScratchFolder* scratch_;
  VideoFrameSource* video = nullptr;
};

ScratchFolder* Pipelines::scratch_ = nullptr;

// The frame once the pipeline's sides are open (a video opens in the background).
std::shared_ptr<const DecodedFrame> takeWhenOpen(FramePipeline& pipeline, int frame) {
  for (int tries = 0; tries < 5000 && !pipeline.isOpen(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return pipeline.take(frame);
}

TEST_F(Pipelines, WorkersAndTheCallerGiveTheDirectDecodesPixels) {
  PipelineSettings settings;
  settings.workerCount = 2;
  FramePipeline pipeline(side("f", 1), side("m", 2), settings);
  for (int round = 0; round < 2; ++round) {
    pipeline.requestAhead(0, 1, 0, kFrames - 1);
    for (int frame = 0; frame < kFrames; ++frame) {
      const auto decoded = round == 0 ? pipeline.take(frame) : pipeline.ready(frame, 30.0);
      ASSERT_NE(decoded, nullptr);
      ofPixelBuffer direct;
      ASSERT_TRUE(ofDecodeImageFile(folder() + "f/" + ofFrameNumberText(frame) + ".jpg", ofDecodeLimits(), direct)
                      .hasPixels());
      ASSERT_EQ(decoded->image->width, 160);
      EXPECT_TRUE(std::equal(decoded->image->rgb.begin(), decoded->image->rgb.end(), direct.getData()))
          << "frame " << frame;
      EXPECT_EQ(decoded->companion->problem, frame == 7 ? ImageProblem::missing : ImageProblem::none);
      // A frame without its companion keeps the companion's room.
      EXPECT_EQ(decoded->companionExtent, (FrameExtent{160, 96})) << "frame " << frame;
    }
  }
  pipeline.requestAhead(kFrames - 1, -1, 0, kFrames - 1);
  pipeline.stop();
  // After stop the caller still gets every frame, decoded on its own thread.
  EXPECT_EQ(pipeline.take(30)->image->problem, ImageProblem::missing);
  EXPECT_EQ(pipeline.take(3)->image->width, 160);
}

TEST_F(Pipelines, ASmallCacheKeepsItsBoundAndStillServesEveryFrame) {
  PipelineSettings settings;
  settings.cacheBytes = 3 * 160 * 96 * 3 * 2;  // three frames of image and companion
  FramePipeline pipeline(side("f", 1), side("m", 2), settings);
  // As the player asks: from the frame it shows next.
  for (int frame = 0; frame < kFrames; ++frame) {
    pipeline.requestAhead(frame, 1, 0, kFrames - 1);
    EXPECT_EQ(pipeline.ready(frame, 30.0)->frame, frame);
  }
  EXPECT_LE(pipeline.cache().byteCount(), settings.cacheBytes);
}

TEST_F(Pipelines, ACacheThatHoldsNoFrameStillShowsEveryFrame) {
  PipelineSettings settings;
  settings.cacheBytes = 0;
  FramePipeline pipeline(side("f", 1), side("m", 2), settings);
  ASSERT_NE(pipeline.take(0), nullptr);  // now the pipeline knows a frame's size
  for (int frame = 1; frame < 4; ++frame) {
    pipeline.requestAhead(frame, 1, 0, kFrames - 1);
    const auto decoded = pipeline.ready(frame, 0.0);
    ASSERT_NE(decoded, nullptr) << "frame " << frame;
    EXPECT_EQ(stripeOf(*decoded->image), frame);
  }
}

// Images at the shown size: a third of the frame, averaged as the renderer
// would; the view still lays them out by their own size.
TEST_F(Pipelines, ImagesAreMadeAtTheShownSizeAndKeepTheirOwnSizeForTheLayout) {
  for (const char* line : {"f", "clip.mp4"}) {
    SCOPED_TRACE(line);
    FramePipeline pipeline(side(line, 1), side("m", 2), PipelineSettings());
    pipeline.setShownScale(1.0f / 3.0f);
    const auto decoded = takeWhenOpen(pipeline, 5);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->image->width, 54);  // ceil(160 / 3)
    EXPECT_EQ(decoded->image->height, 32);
    EXPECT_EQ(decoded->image->fullWidth, 160);
    EXPECT_EQ(decoded->imageExtent, (FrameExtent{160, 96}));
    EXPECT_EQ(decoded->companion->width, 54);
    EXPECT_EQ(stripeOf(*decoded->image), 5);
    // At its own size again the cache has nothing: a new image.
    pipeline.setShownScale(1.0f);
    EXPECT_EQ(pipeline.ready(5, 0.0), nullptr);
    EXPECT_EQ(pipeline.take(5)->image->width, 160);
  }
}

TEST_F(Pipelines, NoCompanionGivesAnEmptyCompanionThatTakesNoRoom) {
  FramePipeline pipeline(side("f", 1), side("-", 2), PipelineSettings());
  const auto decoded = pipeline.take(3);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(stripeOf(*decoded->image), 3);
  EXPECT_TRUE(decoded->companion->rgb.empty());
  EXPECT_EQ(decoded->companion->problem, ImageProblem::none);
  EXPECT_EQ(decoded->companionExtent, (FrameExtent{0, 0}));
}

// The frames of a video by their stripes, whichever thread decodes them: in
// order, a step back (served from what the group's decode kept on the way), a
// jump far away and back.
TEST_F(Pipelines, AVideoGivesExactFramesAndAStepBackComesFromTheCache) {
  PipelineSettings settings;
  settings.workerCount = 2;
  FramePipeline pipeline(side("clip.mp4", 1, true), side("mask.mp4", 2, true), settings);
  auto decoded = takeWhenOpen(pipeline, 0);
  ASSERT_NE(decoded, nullptr) << "opened";
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(stripeOf(*decoded->image), 0);
  // Playing forward: every frame exact, from the workers.
  for (int frame = 1; frame < 20; ++frame) {
    pipeline.requestAhead(frame, 1, 0, kFrames - 1);
    decoded = pipeline.ready(frame, 30.0);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(stripeOf(*decoded->image), frame);
    EXPECT_EQ(stripeOf(*decoded->companion), frame) << "the grey companion";
  }
  // Far away and back: exact.
  for (int frame : {23, 2, 16}) {
    pipeline.requestAhead(frame, 1, 0, kFrames - 1);
    EXPECT_EQ(stripeOf(*pipeline.take(frame)->image), frame);
  }
  // Step back from 12 (a keyframe) into the group before: one decode of that
  // group keeps the frames behind, so the next steps back need no seek.
  pipeline.requestAhead(12, -1, 0, kFrames - 1);
  EXPECT_EQ(stripeOf(*pipeline.take(12)->image), 12);
  pipeline.requestAhead(11, -1, 0, kFrames - 1);
  EXPECT_EQ(stripeOf(*pipeline.take(11)->image), 11);
  pipeline.pause();
  const auto seeksBefore = video->counters().seeks;
  for (int frame = 10; frame >= 1; --frame) {
    pipeline.requestAhead(frame, -1, 0, kFrames - 1);
    const auto back = pipeline.ready(frame, 30.0);
    ASSERT_NE(back, nullptr) << "frame " << frame;
    EXPECT_EQ(stripeOf(*back->image), frame);
  }
  pipeline.stop();
  EXPECT_EQ(video->counters().seeks, seeksBefore) << "stepping back through the group decoded it once";
}

TEST_F(Pipelines, AVideoOpensInTheBackgroundAndFramesBeyondItsEndAreSaidOnce) {
  FramePipeline pipeline(side("clip.mp4", 1, true), side("-", 2), PipelineSettings());
  std::vector<std::string> warnings;
  for (int tries = 0; tries < 3000 && !pipeline.isOpen(); ++tries) {
    const FrameNews news = pipeline.news();
    if (!news.opening.empty()) {
      EXPECT_EQ(news.opening.rfind("opening clip.mp4 ", 0), 0u) << news.opening;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(pipeline.isOpen());
  pipeline.requestAhead(0, 1, 0, 29);
  pipeline.requestAhead(1, 1, 0, 29);
  for (std::string& line : pipeline.news().warnings) warnings.push_back(line);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "CONFIG.txt: video clip.mp4 holds frames 0 to 23 of the range 0 to 29: 6 frames are missing");
  const auto beyond = pipeline.take(27);
  EXPECT_EQ(beyond->image->problem, ImageProblem::missing);
  EXPECT_TRUE(beyond->image->announced) << "said once, not per frame";
  // Laid out like its neighbours.
  EXPECT_EQ(beyond->imageExtent, (FrameExtent{160, 96}));
}

TEST_F(Pipelines, ASideThatCannotOpenIsSaidOnceWithItsLineAndItsFramesAreMissing) {
  FramePipeline pipeline(side("img/%06x.jpg", 1), side("nothing.mp4", 2, true), PipelineSettings());
  const auto decoded = takeWhenOpen(pipeline, 2);
  const FrameNews news = pipeline.news();
  ASSERT_EQ(news.warnings.size(), 1u);
  EXPECT_EQ(news.warnings[0].rfind("CONFIG.txt line 1 \"img/%06x.jpg\": ", 0), 0u) << news.warnings[0];
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->image->problem, ImageProblem::missing);
  EXPECT_TRUE(decoded->image->announced);
  // "nothing.mp4" is not there: a folder of that name, as the described form reads it.
  EXPECT_EQ(decoded->companion->problem, ImageProblem::missing);
}

}  // namespace
