// CONFIG.txt's lines 1, 2 and 4 as the program reads them: every form of the
// frames and companion lines (folder, pattern, video, "-") opened through
// openRunSource, line 4 "auto" counted from the source (or the list), the
// first frame number in force, and bad lines named by CONFIG.txt and their line.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "FrameStripe.h"
#include "StripeVideo.h"
#include "TestSupport.h"
#include "config/RunData.h"
#include "ofUtils.h"
#include "playback/RunSources.h"

namespace fs = std::filesystem;

namespace {

// Gives -1 both for an image without pixels and for one in which no number can be read, so a table
// row's -1 covers either. Painted numbers start at 0 and cannot be mistaken for it.
int stripeOf(const DecodedImage& image) {
  if (image.rgb.empty()) return -1;
  const std::optional<int> n = frame_stripe::read(image.rgb.data(), image.width, image.height, 3);
  return n ? *n : -1;
}

// One data folder, made once: frames/ 0..11 (JPEG), img1/ 1..12 (PNG,
// benchmark names), clip.mp4 of 24 frames and its grey companion mask.mp4,
// a file that is no video, and a detection list of five lines from frame 0.
class RunSources : public testing::Test {
 protected:
  // Runs once for each suite built on this class, ConfigLines and BadLines included, so each suite
  // gets a folder of its own.
  static void SetUpTestSuite() {
    scratch_ = new ScratchFolder("trackreview-run-sources");
    const std::string d = scratch_->folder();
    fs::create_directories(d + "frames");
    fs::create_directories(d + "img1");
    cv::Mat image(96, 160, CV_8UC3);
    for (int f = 0; f < 12; ++f) {
      frame_stripe::paintTestFrame(image.data, 160, 96, 3, f);
      cv::imwrite(d + "frames/" + ofFrameNumberText(f) + ".jpg", image);
      char name[32];
      std::snprintf(name, sizeof name, "img1/%06d.png", f + 1);
      // The painted number is the one in the file name, not the position in the folder. Frame 12
      // of the pattern must therefore show 12, and a lookup that is off by one would show 11.
      frame_stripe::paintTestFrame(image.data, 160, 96, 3, f + 1);
      cv::imwrite(d + name, image);
    }
    ofVideoWriterSettings video;
    video.width = 160;
    video.height = 96;
    video.gopLength = 12;
    video.threads = 1;
    ASSERT_EQ(writeStripeVideo(d + "clip.mp4", video, 24), "");
    // Only the input format changes, so the companion has the clip's size and its 24 frames.
    video.input = ofVideoPixelFormat::grey;
    ASSERT_EQ(writeStripeVideo(d + "mask.mp4", video, 24), "");
    std::ofstream(d + "broken.mp4") << "this is not a video at all";
    // The last frame listed is 4, so an "auto" that falls back to the list gives 4 + 1 = 5.
    std::ofstream list(d + "list.txt");
    for (int f = 0; f < 5; ++f) list << f << " : 1 car 10 10 20 20, \n";
  }
  static void TearDownTestSuite() {
    delete scratch_;
    // The pointer is shared by the suites derived from this class; the next one sets it again in
    // its own set-up.
    scratch_ = nullptr;
  }
  static std::string folder() { return scratch_->folder(); }

  static void writeConfig(const std::string& one, const std::string& two, const std::string& four) {
    std::ofstream(folder() + "CONFIG.txt") << one << "\n" << two << "\nlist.txt\n" << four << "\n0, 0, 160, 96\n";
  }
  static RunData load(std::optional<int> firstFrameNumber = std::nullopt) {
    RunDataOptions options;
    options.countSourceFrames = countSourceFrames;
    options.firstFrameNumber = firstFrameNumber;
    return loadRunData(folder(), options);
  }

  static ScratchFolder* scratch_;
};

ScratchFolder* RunSources::scratch_ = nullptr;

struct ConfigCase {
  const char* name;
  const char* one;
  const char* two;
  const char* four;
  std::optional<int> firstFrameNumber;  // review.json's source.firstFrameNumber
  // Highest frame number + 1, so the range is 0..frameCount - 1 even where the source starts at 1.
  int frameCount;
  const char* warning;                  // part of the one warning; "" for none
  int frame;                            // a frame of the range ...
  int frameStripe;                      // ... shows this number (-1: missing)
  bool companion;                       // ... and has a companion
};

// GoogleTest finds this by overload and prints the case's name in place of the struct's raw bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

const ConfigCase kConfigs[] = {
    {"DescribedFolders", "frames", "frames", "12", {}, 12, "", 11, 11, true},
    {"FolderAndNoCompanionAuto", "frames", "-", "auto", {}, 12, "", 3, 3, false},
    {"AutoWithBlanks", "frames", "-", " auto\t", {}, 12, "", 0, 0, false},
    {"PatternAutoIsItsHighestNumberPlusOne", "img1/%06d.png", "-", "auto", {}, 13, "", 12, 12, false},
    {"VideoAndVideoCompanionAuto", "clip.mp4", "mask.mp4", "auto", {}, 24, "", 23, 23, true},
    {"VideoFromOneByTheReviewFile", "clip.mp4", "-", "auto", 1, 25, "", 1, 0, false},
    {"VideoWithANumberKeepsTheNumber", "clip.mp4", "-", "30", {}, 30, "", 29, -1, false},
    {"AutoFromTheListWhenTheSourceCannotTell", "nothere", "-", "auto", {}, 5,
     "CONFIG.txt line 4 \"auto\": \"nothere\" (line 1) gives no frame count; the frame count is the detection "
     "list's last frame + 1, 5",
     0, -1, false},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// beside the one RunSources already has.
class ConfigLines : public RunSources, public testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigLines, CountTheRangeAndOpenBothSides) {
  const ConfigCase& c = GetParam();
  writeConfig(c.one, c.two, c.four);
  const RunData data = load(c.firstFrameNumber);
  ASSERT_EQ(data.configError, "");
  EXPECT_EQ(data.config.frameCount, c.frameCount);
  EXPECT_EQ(data.lastFrame, c.frameCount - 1);
  EXPECT_EQ(data.firstFrameNumber, c.firstFrameNumber.value_or(0));
  if (*c.warning == '\0') {
    // The streamed message is evaluated only when the check fails, and then there is a first
    // warning to print.
    EXPECT_TRUE(data.warnings.empty()) << data.warnings.front();
  } else {
    ASSERT_EQ(data.warnings.size(), 1u);
    EXPECT_EQ(data.warnings[0], c.warning);
  }

  RunSourceSettings settings;
  settings.dataFolder = folder();
  // The source must number its frames as the run data does, or the frame asked for below would be
  // a different picture.
  settings.firstFrameNumber = data.firstFrameNumber;
  settings.decoderThreads = 1;
  const FrameSourceOpening frames = openRunSource(c.one, 1, settings);
  const FrameSourceOpening companion = openRunSource(c.two, 2, settings);
  EXPECT_EQ(companion.error, "");
  EXPECT_EQ(companion.source != nullptr, c.companion);
  // Frames that cannot be opened are accepted only in a row that expects no picture; there is
  // nothing to decode after that.
  if (frames.source == nullptr) {
    EXPECT_EQ(c.frameStripe, -1);
    return;
  }
  SourceFrameRequest request;
  request.frame = c.frame;
  EXPECT_EQ(stripeOf(frames.source->decode(request, nullptr)), c.frameStripe);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigLines, testing::ValuesIn(kConfigs), CaseName());

struct BadLineCase {
  const char* name;
  const char* text;
  int line;
  const char* error;  // the whole message starts with this
};

void PrintTo(const BadLineCase& c, std::ostream* os) { *os << c.name; }

const BadLineCase kBadLines[] = {
    {"NoFramesIsOnlyForTheCompanion", "-", 1, "CONFIG.txt line 1 \"-\": "},
    {"MalformedPattern", "img1/%06x.png", 2, "CONFIG.txt line 2 \"img1/%06x.png\": "},
    {"NotAVideo", "broken.mp4", 1, "CONFIG.txt line 1 \"broken.mp4\": "},
};

class BadLines : public RunSources, public testing::WithParamInterface<BadLineCase> {};

TEST_P(BadLines, NameCONFIGAndTheLine) {
  const BadLineCase& c = GetParam();
  RunSourceSettings settings;
  settings.dataFolder = folder();
  const FrameSourceOpening opened = openRunSource(c.text, c.line, settings);
  EXPECT_EQ(opened.source, nullptr);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(opened.error.rfind(c.error, 0), 0u) << opened.error;
  EXPECT_GT(opened.error.size(), std::string(c.error).size()) << "says why";
}

INSTANTIATE_TEST_SUITE_P(Table, BadLines, testing::ValuesIn(kBadLines), CaseName());

TEST_F(RunSources, AVideosIndexIsCachedBesideItInTheDataFolder) {
  // An earlier open in this folder may have left an index; without the removal the check below
  // could pass on the old one.
  fs::remove(folder() + "clip.mp4.index");
  RunSourceSettings settings;
  settings.dataFolder = folder();
  ASSERT_NE(openRunSource("clip.mp4", 1, settings).source, nullptr);
  EXPECT_TRUE(fs::is_regular_file(folder() + "clip.mp4.index"));
  // The cached index gives the same count.
  EXPECT_EQ(countSourceFrames(folder(), "clip.mp4", 0), std::optional<int>(24));
}

}  // namespace
