// Frame sources: file-name patterns (parsed strictly, formatted without
// printf), how a CONFIG.txt line names a source, each kind of source giving
// the right frame (read from the stripe in its pixels), the `auto` frame
// count, and a video source shared by several threads (also run under
// ThreadSanitizer, scripts/tsan.sh).
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "FrameStripe.h"
#include "StripeVideo.h"
#include "TestSupport.h"
#include "playback/FrameSource.h"

namespace fs = std::filesystem;

namespace {

// Gives -1 both for an image without pixels and for a stripe that cannot be read, so a failed
// decode never equals a valid frame number. A test that expects -1 has to check the image's
// problem as well to tell the two apart.
int stripeOf(const DecodedImage& image) {
  if (image.rgb.empty()) return -1;
  const std::optional<int> n = frame_stripe::read(image.rgb.data(), image.width, image.height, 3);
  return n ? *n : -1;
}

// A JPEG or PNG whose stripe holds `number`.
void writeStripeImage(const std::string& path, int number) {
  cv::Mat image(96, 160, CV_8UC3);
  frame_stripe::paintTestFrame(image.data, 160, 96, 3, number);
  // An ASSERT in a helper returns from the helper alone: the test is marked failed, but the
  // calling loop goes on to the next image.
  ASSERT_TRUE(cv::imwrite(path, image)) << path;
}

ofVideoWriterSettings smallVideo(ofVideoPixelFormat input = ofVideoPixelFormat::rgb) {
  ofVideoWriterSettings s;
  s.width = 160;
  s.height = 96;
  // Keyframes fall on frames 0, 12 and 24 of a 30-frame clip. The tests on frames passed on the
  // way to a target count from these, so changing the length changes what they must expect.
  s.gopLength = 12;
  s.maxBFrames = 2;
  s.threads = 1;
  s.input = input;
  return s;
}

// ---------------------------------------------------------------- patterns

struct PatternCase {
  const char* name;
  const char* text;
  const char* prefix;  // nullptr: not a pattern
  const char* suffix;
  // 0 when the field gives no width, as in "%d.jpg".
  int width;
  bool zeroPad;
  const char* error;   // part of the reason when not a pattern
};

// GoogleTest finds this overload through the argument's type and prints the case's name in place
// of the struct's raw bytes.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

// The refusals separate several rules. Widths of up to two digits are read as a field and then
// held to the limit of 16, so "%017d" is too wide, while "%100d" is no field at all. "100%%.jpg"
// holds just an escaped percent sign and so has no field. Characters are counted from 1: in
// "img/%s.jpg" the percent sign is character 5.
const PatternCase kPatterns[] = {
    {"SixDigitsInAFolder", "img1/%06d.jpg", "img1/", ".jpg", 6, true, ""},
    {"NamePrefixAndFiveDigits", "masks/frame_%05d.png", "masks/frame_", ".png", 5, true, ""},
    {"PlainNumber", "%d.jpg", "", ".jpg", 0, false, ""},
    {"SpacePadded", "cam/%4d.png", "cam/", ".png", 4, false, ""},
    {"PercentEscaped", "100%%/f%03d.jpg", "100%/f", ".jpg", 3, true, ""},
    {"TwoFields", "%d_%d.jpg", nullptr, nullptr, 0, false, "more than one number field"},
    {"NoField", "100%%.jpg", nullptr, nullptr, 0, false, "no number field"},
    {"StringField", "img/%s.jpg", nullptr, nullptr, 0, false, "\"%s\" at character 5 is not a number field"},
    {"HexField", "img/%06x.jpg", nullptr, nullptr, 0, false, "is not a number field"},
    {"LongField", "%ld.jpg", nullptr, nullptr, 0, false, "is not a number field"},
    {"LeftAligned", "%-5d.jpg", nullptr, nullptr, 0, false, "is not a number field"},
    {"ThreeDigitWidth", "%100d.jpg", nullptr, nullptr, 0, false, "is not a number field"},
    {"TooWide", "%017d.jpg", nullptr, nullptr, 0, false, "wider than 16 digits"},
    {"ZeroWithoutWidth", "%0d.jpg", nullptr, nullptr, 0, false, "is not a number field"},
    {"TrailingPercent", "img/%", nullptr, nullptr, 0, false, "is not a number field"},
    {"FieldInAFolder", "seq%03d/img.jpg", nullptr, nullptr, 0, false, "in a folder name"},
};

class FileNamePatterns : public testing::TestWithParam<PatternCase> {};

TEST_P(FileNamePatterns, ParsedStrictly) {
  const PatternCase& c = GetParam();
  const FileNamePatternParse parsed = parseFileNamePattern(c.text);
  // A refused text must give no pattern and a reason; just a part of the reason is compared, so
  // the rest of its wording may change.
  if (c.prefix == nullptr) {
    EXPECT_FALSE(parsed.pattern.has_value());
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    return;
  }
  // Must stop the test here when there is no pattern, because the lines below dereference the
  // optional.
  ASSERT_TRUE(parsed.pattern.has_value()) << parsed.error;
  EXPECT_EQ(parsed.pattern->prefix, c.prefix);
  EXPECT_EQ(parsed.pattern->suffix, c.suffix);
  EXPECT_EQ(parsed.pattern->width, c.width);
  EXPECT_EQ(parsed.pattern->zeroPad, c.zeroPad);
}

INSTANTIATE_TEST_SUITE_P(Table, FileNamePatterns, testing::ValuesIn(kPatterns), CaseName());

// The width is a minimum that counts the minus sign: with "%06d", -42 becomes "-00042", six
// characters, and 1234567 keeps all seven digits. The last row writes the lowest int as
// -2147483647 - 1 because the literal 2147483648 does not fit an int.
TEST(FileNamePattern, FormatsAsPrintfWouldAndReadsOnlyThatSpelling) {
  struct Row {
    const char* pattern;
    int number;
    const char* name;
  } rows[] = {
      {"img1/%06d.jpg", 42, "img1/000042.jpg"}, {"img1/%06d.jpg", -42, "img1/-00042.jpg"},
      {"img1/%06d.jpg", 1234567, "img1/1234567.jpg"}, {"%d.png", 0, "0.png"},
      {"f%4d.png", 7, "f   7.png"}, {"f%4d.png", -7, "f  -7.png"},
      {"x%07d", 2147483647, "x2147483647"}, {"x%d", -2147483647 - 1, "x-2147483648"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " " + std::to_string(row.number));
    // Dereferenced without a check, so each pattern in the rows has to be a valid one.
    const FileNamePattern p = *parseFileNamePattern(row.pattern).pattern;
    EXPECT_EQ(p.format(row.number), row.name);
    // Reading back the name just formatted must return the same number, which ties the two
    // directions together at the int limits too.
    EXPECT_EQ(p.numberOf(row.name), row.number);
  }
  // Names that "%06d" would not produce: 42 with too few or too many zeros, a letter among the
  // digits, another suffix or folder, a number too large for an int, and no digits. Accepting
  // "0000042" would let two files claim frame 42.
  const FileNamePattern six = *parseFileNamePattern("img1/%06d.jpg").pattern;
  for (const char* other : {"img1/42.jpg", "img1/0000042.jpg", "img1/00004x.jpg", "img1/000042.png", "img2/000042.jpg",
                            "img1/99999999999.jpg", "img1/.jpg"})
    EXPECT_FALSE(six.numberOf(other).has_value()) << other;
}

// ---------------------------------------------------------------- CONFIG.txt lines

struct LineCase {
  const char* name;
  const char* text;
  // What the path is taken to be on disk. The table states it directly, so these cases need no
  // files.
  PathKind kind;
  bool allowNone;
  // Not compared when `error` is set.
  SourceKind expected;
  const char* error;  // non-empty: not a source
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Together the rows fix an order of precedence. A well-formed pattern wins over whatever is on
// disk, even a regular file of that name. A malformed one gives way to an existing folder or file,
// so "50%" and "50%.mp4" still open; it is an error when nothing is there.
const LineCase kLines[] = {
    {"DashIsNoCompanion", "-", PathKind::missing, true, SourceKind::none, ""},
    {"DashOnTheFramesLine", "-", PathKind::missing, false, SourceKind::none, "only allowed for the companion"},
    {"Pattern", "img1/%06d.jpg", PathKind::missing, false, SourceKind::pattern, ""},
    {"PatternEvenWhereAFileHasThatName", "img1/%06d.jpg", PathKind::regularFile, false, SourceKind::pattern, ""},
    {"Folder", "frames", PathKind::folder, false, SourceKind::folder, ""},
    {"MissingIsAFolderAsDescribed", "frames", PathKind::missing, false, SourceKind::folder, ""},
    {"RegularFileIsAVideo", "clip.mp4", PathKind::regularFile, false, SourceKind::video, ""},
    {"OtherFileIsAVideoToBeRefusedWhenOpened", "pipe", PathKind::other, true, SourceKind::video, ""},
    {"FolderWithAPercentInItsName", "50%", PathKind::folder, false, SourceKind::folder, ""},
    {"VideoWithAPercentInItsName", "50%.mp4", PathKind::regularFile, false, SourceKind::video, ""},
    {"MalformedPattern", "img/%06x.jpg", PathKind::missing, false, SourceKind::pattern, "is not a file-name pattern"},
};

class SourceLines : public testing::TestWithParam<LineCase> {};

TEST_P(SourceLines, ClassifiedByTextAndWhatIsThere) {
  const LineCase& c = GetParam();
  const std::string resolved = std::string("data/") + c.text;
  const SourceClassification got = classifySourceLine(c.text, resolved, c.kind, c.allowNone);
  if (*c.error != '\0') {
    EXPECT_FALSE(got.spec.has_value());
    EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
    return;
  }
  ASSERT_TRUE(got.spec.has_value()) << got.error;
  EXPECT_EQ(got.spec->kind, c.expected) << sourceKindName(got.spec->kind);
  if (c.expected == SourceKind::pattern) {
    ASSERT_TRUE(got.spec->pattern.has_value());
    EXPECT_EQ(got.spec->pattern->prefix.rfind("data/", 0), 0u) << "the data folder is part of the pattern";
  } else if (c.expected != SourceKind::none) {
    // Folders and videos keep the resolved path, not the text of the line.
    EXPECT_EQ(got.spec->path, resolved);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SourceLines, testing::ValuesIn(kLines), CaseName());

// The folder here contains "%d" itself. Parsing the whole resolved path would find two number
// fields, so the line alone is parsed and the folder goes in front unchanged, its percent sign
// neither read as a field nor unescaped.
TEST(SourceLines, ThePatternIsTheLineAndTheDataFolderIsTakenAsItIs) {
  const SourceClassification got =
      classifySourceLine("img1/%06d.jpg", "/data/100%d/img1/%06d.jpg", PathKind::missing, false);
  ASSERT_TRUE(got.spec.has_value()) << got.error;
  EXPECT_EQ(got.spec->pattern->prefix, "/data/100%d/img1/");
  EXPECT_EQ(got.spec->pattern->format(7), "/data/100%d/img1/000007.jpg");
}

TEST(SourceLines, PathKindOfWhatIsOnDisk) {
  ScratchFolder scratch;
  std::ofstream(scratch.folder() + "file") << "x";
  EXPECT_EQ(pathKindOf(scratch.folder() + "file"), PathKind::regularFile);
  EXPECT_EQ(pathKindOf(scratch.path.string()), PathKind::folder);
  EXPECT_EQ(pathKindOf(scratch.folder() + "nothing"), PathKind::missing);
  // A character device: it exists but is neither a regular file nor a folder.
  EXPECT_EQ(pathKindOf("/dev/null"), PathKind::other);
}

// ---------------------------------------------------------------- each source

// One data folder with every kind of source, made once.
class Sources : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchFolder("trackreview-sources");
    const std::string d = scratch_->folder();
    fs::create_directories(d + "frames");
    fs::create_directories(d + "img1");
    // Numbers 0 to 11, so the highest number and the count of files differ by one; img1 below has
    // as many files but ends at 12.
    for (int f = 0; f < 12; ++f) writeStripeImage(d + "frames/" + ofFrameNumberText(f) + ".jpg", f);
    // A benchmark sequence: numbered from 1, six digits.
    for (int f = 1; f <= 12; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "img1/%06d.png", f);
      writeStripeImage(d + name, f);
    }
    // Neither this file nor the next may raise an automatic count: were 000013.jpg taken for a
    // frame of the PNG pattern, its count would be 14 instead of 13.
    std::ofstream(d + "frames/notes.txt") << "not a frame";
    std::ofstream(d + "img1/000013.jpg") << "another extension";
    ASSERT_EQ(writeStripeVideo(d + "clip.mp4", smallVideo(), 30), "");
    ASSERT_EQ(writeStripeVideo(d + "masks.mkv", smallVideo(ofVideoPixelFormat::grey), 30), "");
  }
  // Clearing the pointer matters because a derived fixture shares this static member and sets it
  // again for its own suite.
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  static std::string folder() { return scratch_->folder(); }

  // Follows the steps from a line to an open source: resolve, look at the disk, classify, open.
  // `companion` decides three things at once: whether "-" is accepted, which extension a folder's
  // files have, and the source's own setting. The line must be one that classifies, since the spec
  // is dereferenced after the check.
  static FrameSourceOpening open(const char* line, bool companion, int first = 0) {
    const std::string resolved = folder() + line;
    const SourceClassification c = classifySourceLine(line, resolved, pathKindOf(resolved), companion);
    EXPECT_TRUE(c.spec.has_value()) << c.error;
    FrameSourceSettings settings;
    settings.firstFrameNumber = first;
    settings.companion = companion;
    settings.indexPath = "-";
    return openFrameSource(*c.spec, companion ? ".png" : ".jpg", settings);
  }

  static ScratchFolder* scratch_;
};

ScratchFolder* Sources::scratch_ = nullptr;

struct SourceCase {
  const char* name;
  const char* line;
  bool companion;
  int firstFrameNumber;
  SourceKind kind;
  bool parallel;
  int autoCount;
  std::vector<std::pair<int, int>> frames;  // frame asked -> number in its stripe (-1: missing)
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

// The automatic count is one more than the highest frame number, not the number of frames: 12
// images numbered 1 to 12 give 13, and 30 video frames numbered from 1 give 31. A video frame is
// the number asked minus the first number, so 14 gives stripe 13. Several rows ask for a lower
// frame after a higher one, which makes the source go back.
const SourceCase kSources[] = {
    {"Folder", "frames", false, 0, SourceKind::folder, true, 12, {{0, 0}, {11, 11}, {5, 5}, {12, -1}}},
    {"Pattern", "img1/%06d.png", true, 0, SourceKind::pattern, true, 13, {{1, 1}, {12, 12}, {0, -1}}},
    {"Video", "clip.mp4", false, 0, SourceKind::video, false, 30, {{0, 0}, {29, 29}, {13, 13}, {30, -1}, {-1, -1}}},
    // A tracker-benchmark list numbers from 1: frame 1 is the video's first.
    {"VideoFromOne", "clip.mp4", false, 1, SourceKind::video, false, 31, {{1, 0}, {30, 29}, {0, -1}, {14, 13}}},
    {"VideoCompanionAsGrey", "masks.mkv", true, 0, SourceKind::video, false, 30, {{4, 4}, {22, 22}, {3, 3}}},
};

// GoogleTest treats this as a suite of its own, so the inherited set-up and tear-down run for it
// too and it gets a freshly made folder.
class SourceTable : public Sources, public testing::WithParamInterface<SourceCase> {};

TEST_P(SourceTable, EachFrameByItsStripe) {
  const SourceCase& c = GetParam();
  FrameSourceOpening opened = open(c.line, c.companion, c.firstFrameNumber);
  ASSERT_TRUE(opened.ok()) << opened.error;
  ASSERT_NE(opened.source, nullptr);
  FrameSource& source = *opened.source;
  EXPECT_EQ(source.kind(), c.kind);
  EXPECT_EQ(source.decodesInParallel(), c.parallel);
  EXPECT_EQ(source.autoFrameCount(), c.autoCount);
  for (const auto& [frame, stripe] : c.frames) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    // A width and height of 0 ask for the frame's own size, as the check for 160 below confirms.
    const DecodedImage image = source.decode({frame, 0, 0});
    EXPECT_EQ(stripeOf(image), stripe) << image.message;
    if (stripe < 0) {
      EXPECT_EQ(image.problem, ImageProblem::missing);
      EXPECT_FALSE(image.message.empty());
    } else {
      EXPECT_EQ(image.problem, ImageProblem::none) << image.message;
      EXPECT_EQ(image.width, 160);
      // Rows are packed without padding and there are three channels even for the grey companion:
      // 160 x 96 x 3 = 46080 bytes.
      EXPECT_EQ(image.rgb.size(), 160u * 96 * 3);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SourceTable, testing::ValuesIn(kSources), CaseName());

// An opening can be ok and still hold no source, so success alone does not allow a caller to use
// the pointer.
TEST_F(Sources, NoCompanionOpensNothingAndSaysNothing) {
  FrameSourceOpening opened = open("-", true);
  EXPECT_TRUE(opened.ok());
  EXPECT_EQ(opened.source, nullptr);
  EXPECT_TRUE(opened.notes.empty());
}

TEST_F(Sources, AVideoCompanionIsGreyInThreeEqualChannels) {
  FrameSourceOpening opened = open("masks.mkv", true);
  ASSERT_TRUE(opened.ok()) << opened.error;
  const DecodedImage image = opened.source->decode({8, 0, 0});
  // Without this check an empty image would pass, as the loop would compare nothing.
  ASSERT_FALSE(image.rgb.empty());
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    ASSERT_EQ(image.rgb[i], image.rgb[i + 1]);
    ASSERT_EQ(image.rgb[i], image.rgb[i + 2]);
  }
}

TEST_F(Sources, AVideoDecodesAtTheShownSize) {
  FrameSourceOpening opened = open("clip.mp4", false);
  ASSERT_TRUE(opened.ok());
  const DecodedImage image = opened.source->decode({9, 80, 48});
  EXPECT_EQ(image.width, 80);
  EXPECT_EQ(image.height, 48);
  // The stripe must still be readable at half size, which shows that the right frame was scaled
  // and not just that the size fits.
  EXPECT_EQ(stripeOf(image), 9);
}

// With numbering from 1, frame 18 is video frame 17. Both callbacks must see the source's numbers,
// not the video's, or a caller that stores the images would file each one under its neighbour's
// number.
TEST_F(Sources, FramesOnTheWayCarryTheSourcesNumbers) {
  FrameSourceOpening opened = open("clip.mp4", false, 1);
  ASSERT_TRUE(opened.ok());
  std::vector<std::pair<int, int>> given;  // frame, stripe
  SourceFramesOnTheWay onTheWay;
  onTheWay.wants = [](int) { return true; };
  onTheWay.take = [&](int frame, DecodedImage&& image) { given.emplace_back(frame, stripeOf(image)); };
  // Video frame 17 is in the GOP starting at 12: frames 13..17 are on the way.
  EXPECT_EQ(stripeOf(opened.source->decode({18, 0, 0}, &onTheWay)), 17);
  // Needed before front() and back(), which are undefined on an empty vector.
  ASSERT_FALSE(given.empty());
  for (const auto& [frame, stripe] : given) EXPECT_EQ(stripe, frame - 1) << "frame " << frame;
  // Frame 13 is the keyframe, video frame 12. The last one given is 17, since the requested frame
  // 18 comes back as the result and is not also handed to `take`.
  EXPECT_EQ(given.front().first, 13);
  EXPECT_EQ(given.back().first, 17);
}

// The highest name in the pattern's exact spelling is 000007.jpg, so the count is 8. "0000099.jpg"
// has a digit too many, "7.jpg" too few, and 000008.png another extension. When no name matches,
// or the folder does not exist, there is no count at all rather than 0.
TEST(SourceAutoCount, HighestNumberPresentFromTheNamesAlone) {
  ScratchFolder scratch;
  const std::string d = scratch.folder();
  fs::create_directories(d + "seq");
  // Unreadable content is fine: no file is opened.
  for (const char* name : {"000001.jpg", "000007.jpg", "000003.jpg", "7.jpg", "0000099.jpg", "000008.png", "x.jpg"})
    std::ofstream(d + "seq/" + name) << "not an image";
  const FileNamePattern pattern = *parseFileNamePattern(d + "seq/%06d.jpg").pattern;
  EXPECT_EQ(ImageSequenceSource(SourceKind::pattern, pattern, ofDecodeLimits()).autoFrameCount(), 8);
  const FileNamePattern empty = *parseFileNamePattern(d + "seq/none_%03d.jpg").pattern;
  EXPECT_EQ(ImageSequenceSource(SourceKind::pattern, empty, ofDecodeLimits()).autoFrameCount(), std::nullopt);
  const FileNamePattern nowhere = *parseFileNamePattern(d + "absent/%06d.jpg").pattern;
  EXPECT_EQ(ImageSequenceSource(SourceKind::pattern, nowhere, ofDecodeLimits()).autoFrameCount(), std::nullopt);
}

TEST_F(Sources, AVideoThatCannotBeOpenedSaysWhy) {
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // file is opened as a video.
  std::ofstream(folder() + "broken.mp4") << "not a video at all";
  FrameSourceOpening opened = open("broken.mp4", false);
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.source, nullptr);
  EXPECT_NE(opened.error.find(folder() + "broken.mp4"), std::string::npos) << opened.error;
}

// ---------------------------------------------------------------- threads

TEST_F(Sources, VideoSourceThreads_SerialisesCallersAndEachGetsItsFrame) {
  FrameSourceOpening opened = open("clip.mp4", false);
  ASSERT_TRUE(opened.ok());
  FrameSource& source = *opened.source;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop changes it while the threads run; the rest is
    // shared by reference and outlives them through the join below.
    threads.emplace_back([&, t] {
      // A fixed seed per thread makes the frames asked for the same in every run, though how the
      // threads interleave still varies.
      std::mt19937 random(static_cast<unsigned>(t) + 1);
      for (int k = 0; k < 15; ++k) {
        const int frame = static_cast<int>(random() % 30);
        if (stripeOf(source.decode({frame, 0, 0})) != frame) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Holds one decode open at a known point. Frame 20 lies after the keyframe at 12, so frames are
// passed on the way and `wants` is called; for a frame with none on the way, the wait for `inside`
// would never end.
TEST_F(Sources, VideoSourceThreads_TryDecodeDoesNotWaitForAnotherCaller) {
  FrameSourceOpening opened = open("clip.mp4", false);
  ASSERT_TRUE(opened.ok());
  FrameSource& source = *opened.source;
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false, release = false;
  // The first caller stops inside its decode (in the on-the-way callback).
  SourceFramesOnTheWay hold;
  hold.wants = [&](int) {
    std::unique_lock<std::mutex> lock(mutex);
    inside = true;
    changed.notify_all();
    // Waiting releases the mutex, which lets the test thread see `inside`. Once `release` is set,
    // later calls go straight through.
    changed.wait(lock, [&] { return release; });
    return false;
  };
  hold.take = [](int, DecodedImage&&) {};
  std::thread first([&] { EXPECT_EQ(stripeOf(source.decode({20, 0, 0}, &hold)), 20); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return inside; });
  }
  // EXPECT and not ASSERT: returning here would destroy a thread that is still joinable, which
  // ends the whole program, and the first caller would never be released.
  EXPECT_FALSE(source.tryDecode({3, 0, 0}).has_value()) << "busy: none at once";
  {
    // Set under the mutex so that the change cannot fall between the waiter's check of `release`
    // and its going to sleep, where the notification would be lost.
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  first.join();
  // After the join nobody is decoding, so the same request that was turned away must now succeed.
  const std::optional<DecodedImage> later = source.tryDecode({3, 0, 0});
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(stripeOf(*later), 3);
}

TEST_F(Sources, ImageSourceThreads_DecodeAtOnce) {
  FrameSourceOpening opened = open("frames", false);
  ASSERT_TRUE(opened.ok());
  FrameSource& source = *opened.source;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      // The threads all go through the same 12 files from the start, so the same image is likely
      // to be decoded by several of them at once.
      for (int f = 0; f < 12; ++f)
        if (stripeOf(source.decode({f, 0, 0})) != f) ++wrong;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
