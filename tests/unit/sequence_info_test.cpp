// seqinfo.ini: parsing, errors naming the file and line, the run a sequence
// folder stands for, and the choice of its tracks.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "config/SequenceInfo.h"
#include "config/TrackerFormat.h"

namespace {

// A complete description with every key present. The parse table uses it as its plain success row
// and the folder tests write it to disk, so changing a value here means changing kMot17Info to
// match.
const char* const kMot17 =
    "[Sequence]\n"
    "name=MOT17-02-FRCNN\n"
    "imDir=img1\n"
    "frameRate=30\n"
    "seqLength=600\n"
    "imWidth=1920\n"
    "imHeight=1080\n"
    "imExt=.jpg\n";

// An empty error marks a row that must parse; only then is info compared. Rows that expect an
// error leave info as {}, and its contents are never looked at.
struct ParseCase {
  const char* name;
  std::string text;
  // Expected on success (error empty), else the error.
  SequenceInfo info;
  std::string error;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Builds the expected value positionally. Length, width and height are three ints in a row, so
// swapping two of them still compiles.
SequenceInfo info(std::string name, std::string imDir, double rate, int length, int width, int height,
                  std::string ext) {
  SequenceInfo i;
  i.name = std::move(name);
  i.imDir = std::move(imDir);
  i.frameRate = rate;
  i.seqLength = length;
  i.imWidth = width;
  i.imHeight = height;
  i.imExt = std::move(ext);
  return i;
}

// Must stay above kParseCases, whose rows copy it: objects at namespace scope are initialised in
// the order they are defined within a file.
const SequenceInfo kMot17Info = info("MOT17-02-FRCNN", "img1", 30, 600, 1920, 1080, ".jpg");

const ParseCase kParseCases[] = {
    {"benchmark_file", kMot17, kMot17Info, ""},
    {"crlf_and_byte_order_mark",
     "\xEF\xBB\xBF[Sequence]\r\nname=MOT17-02-FRCNN\r\nimDir=img1\r\nframeRate=30\r\nseqLength=600\r\n"
     "imWidth=1920\r\nimHeight=1080\r\nimExt=.jpg\r\n",
     kMot17Info, ""},
    {"blanks_comments_other_sections_and_letter_case",
     "; written by hand\n[Other]\nseqLength=5\n\n[ sequence ]\n  name = MOT17-02-FRCNN\n# the frames\nIMDIR = img1\n"
     "framerate=30 ; per second\nseqlength : 600\nimWidth=1920\nimHeight=1080\nimExt=.jpg\n[After]\nimDir=x\n",
     kMot17Info, ""},
    {"name_optional_extension_dot_added_decimal_rate",
     "[Sequence]\nimDir=frames/\nframeRate=12.5\nseqLength=3\nimWidth=640\nimHeight=480\nimExt=png\n",
     info("", "frames/", 12.5, 3, 640, 480, ".png"), ""},
    {"no_section", "name=x\nimDir=img1\n", {}, "seq/seqinfo.ini: no [Sequence] section"},
    {"missing_key",
     "[Sequence]\nname=a\nimDir=img1\nframeRate=30\nseqLength=600\nimWidth=1920\nimHeight=1080\n",
     {}, "seq/seqinfo.ini: [Sequence] (line 1) has no imExt"},
    {"length_not_whole",
     "\n[Sequence]\nimDir=img1\nframeRate=30\nseqLength=600x\nimWidth=1920\nimHeight=1080\nimExt=.jpg\n",
     {}, "seq/seqinfo.ini line 5: seqLength \"600x\" is not a whole number from 1 to 2,147,483,646"},
    {"length_zero",
     "[Sequence]\nimDir=img1\nframeRate=30\nseqLength=0\nimWidth=1920\nimHeight=1080\nimExt=.jpg\n",
     {}, "seq/seqinfo.ini line 4: seqLength \"0\" is not a whole number from 1 to 2,147,483,646"},
    {"length_too_large_for_the_frame_count",
     "[Sequence]\nimDir=img1\nframeRate=30\nseqLength=2147483647\nimWidth=1920\nimHeight=1080\nimExt=.jpg\n",
     {}, "seq/seqinfo.ini line 4: seqLength \"2147483647\" is not a whole number from 1 to 2,147,483,646"},
    {"rate_not_positive",
     "[Sequence]\nimDir=img1\nframeRate=-30\nseqLength=600\nimWidth=1920\nimHeight=1080\nimExt=.jpg\n",
     {}, "seq/seqinfo.ini line 3: frameRate \"-30\" is not a number above 0"},
    {"rate_nan",
     "[Sequence]\nimDir=img1\nframeRate=nan\nseqLength=600\nimWidth=1920\nimHeight=1080\nimExt=.jpg\n",
     {}, "seq/seqinfo.ini line 3: frameRate \"nan\" is not a number above 0"},
    {"width_empty",
     "[Sequence]\nimDir=img1\nframeRate=30\nseqLength=600\nimWidth=\nimHeight=1080\nimExt=.jpg\n",
     {}, "seq/seqinfo.ini line 5: imWidth \"\" is not a whole number from 1 to 1,000,000"},
    {"folder_empty",
     "[Sequence]\nimDir=\nframeRate=30\nseqLength=600\nimWidth=1920\nimHeight=1080\nimExt=.jpg\n",
     {}, "seq/seqinfo.ini line 2: imDir \"\" is empty: the folder of the frames is needed"},
    {"folder_with_a_percent",
     "[Sequence]\nimDir=img%d\nframeRate=30\nseqLength=600\nimWidth=1920\nimHeight=1080\nimExt=.jpg\n",
     {}, "seq/seqinfo.ini line 2: imDir \"img%d\" holds a '%', which a frame-name pattern cannot hold"},
    {"extension_with_a_slash",
     "[Sequence]\nimDir=img1\nframeRate=30\nseqLength=600\nimWidth=1920\nimHeight=1080\nimExt=/x.jpg\n",
     {}, "seq/seqinfo.ini line 7: imExt \"/x.jpg\" holds a '/' or '%', which an extension cannot hold"},
    {"key_twice",
     "[Sequence]\nimDir=img1\nimDir=img2\n", {}, "seq/seqinfo.ini line 3: imDir given again (first at line 2)"},
    {"section_twice",
     "[Sequence]\nimDir=img1\n[Sequence]\n", {}, "seq/seqinfo.ini line 3: [Sequence] again (first at line 1)"},
    {"line_without_a_value",
     "[Sequence]\nimDir img1\n", {}, "seq/seqinfo.ini line 2: \"imDir img1\" is not \"key = value\""},
    {"unclosed_section", "[Sequence\n", {}, "seq/seqinfo.ini line 1: section \"[Sequence\" has no ']'"},
    {"zero_byte", std::string("[Sequence]\nimDir=im") + '\0' + "g1\n", {},
     "seq/seqinfo.ini line 2: holds a zero byte"},
};

class SequenceInfoParse : public testing::TestWithParam<ParseCase> {};

TEST_P(SequenceInfoParse, ReadsOrSaysWhereAndWhy) {
  const ParseCase& c = GetParam();
  // The second argument is only the label that the expected messages start with; the text to parse
  // comes from the row.
  const SequenceInfoRead read = parseSequenceInfo(c.text, "seq/seqinfo.ini");
  EXPECT_EQ(read.error, c.error);
  // Exactly one of info and error may be set. This has to be an ASSERT, since the comparisons
  // below would otherwise dereference an empty optional when a row that should parse fails.
  ASSERT_EQ(read.info.has_value(), c.error.empty());
  if (!read.info) return;
  EXPECT_EQ(read.info->name, c.info.name);
  EXPECT_EQ(read.info->imDir, c.info.imDir);
  // Exact comparison works because the rates in the table, 30 and 12.5, have exact binary
  // representations.
  EXPECT_EQ(read.info->frameRate, c.info.frameRate);
  EXPECT_EQ(read.info->seqLength, c.info.seqLength);
  EXPECT_EQ(read.info->imWidth, c.info.imWidth);
  EXPECT_EQ(read.info->imHeight, c.info.imHeight);
  EXPECT_EQ(read.info->imExt, c.info.imExt);
}

INSTANTIATE_TEST_SUITE_P(Files, SequenceInfoParse, testing::ValuesIn(kParseCases), CaseName());

TEST(SequenceRunOf, StandsForTheFiveLinesOfConfig) {
  SequenceTracks tracks;
  tracks.path = "gt/gt.txt";
  const SequenceRun run = sequenceRun(kMot17Info, tracks);
  EXPECT_EQ(run.framePattern, "img1/%06d.jpg");
  EXPECT_EQ(run.companion, "-");
  EXPECT_EQ(run.tracksPath, "gt/gt.txt");
  EXPECT_EQ(run.frameCount, 601);  // the last frame is seqLength
  EXPECT_EQ(run.regionOfInterest, ofRectangle(0, 0, 1920, 1080));
  EXPECT_EQ(run.frameRate, 30.0);
  // The folder already ends in a slash here, and the pattern must not gain a second one; "img1"
  // above has none and gets one.
  EXPECT_EQ(sequenceRun(info("", "frames/", 25, 1, 1, 1, ".png"), tracks).framePattern, "frames/%06d.png");
}

// The first frame of a tracker-benchmark list is frame 1, and frame f is image
// f of the pattern: the frames of a sequence start at img1/000001.jpg and end
// at its seqLength.
TEST(SequenceRunOf, FramesAreTheImagesOfThePattern) {
  const SequenceRun run = sequenceRun(kMot17Info, SequenceTracks{"gt/gt.txt", ""});
  // Expands the pattern as a printf format with the frame number as its single argument, so frame
  // 1 becomes 000001. A '%' coming from the folder or the extension would be read as a further
  // conversion, which is why the parser's rows refuse it.
  auto image = [&run](int frame) {
    char name[64];
    std::snprintf(name, sizeof name, run.framePattern.c_str(), frame);
    return std::string(name);
  };
  const int first = trackerListFirstFrame(std::optional<std::int32_t>(1));
  EXPECT_EQ(image(first), "img1/000001.jpg");
  // The count includes frame 0, so 601 - 1 = 600 is the last image.
  EXPECT_EQ(image(run.frameCount - 1), "img1/000600.jpg");
  // A video counts its images from 0 while the list counts from 1, so the first listed frame maps
  // to index 0.
  EXPECT_EQ(videoFrameIndex(first, firstFrameNumberOf(DetectionListFormat::kTrackerBenchmark)), 0);
}

// Whether the two files exist is passed in as flags, so the order of preference is tested without
// touching the disk. When nothing is found the path is empty and the line carries the explanation.
TEST(SequenceTracksChoice, OptionThenGroundTruthThenDetections) {
  const struct {
    const char* name;
    std::optional<std::string> option;
    bool gt, det;
    const char* path;
    const char* line;
  } cases[] = {
      {"option_first", std::string("../results/MOT17-02.txt"), true, true, "../results/MOT17-02.txt",
       "MOT17-02: tracks from ../results/MOT17-02.txt (--tracks)"},
      {"ground_truth", std::nullopt, true, true, "gt/gt.txt", "MOT17-02: tracks from gt/gt.txt"},
      {"detections", std::nullopt, false, true, "det/det.txt", "MOT17-02: tracks from det/det.txt (no gt/gt.txt)"},
      {"none", std::nullopt, false, false, "",
       "MOT17-02: no tracks: neither gt/gt.txt nor det/det.txt is there; name a file with --tracks FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SequenceTracks tracks = chooseSequenceTracks("MOT17-02", c.option, c.gt, c.det);
    EXPECT_EQ(tracks.path, c.path);
    EXPECT_EQ(tracks.line, c.line);
  }
}

// A generated sequence folder, read from disk.
class SequenceFolderTest : public testing::Test {
 protected:
  // Replaces any earlier file of that name. Binary mode keeps zero bytes and line ends as given,
  // and the temporary stream closes at the end of the statement, so the text is on disk before the
  // test reads it.
  void write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = dir.path / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string folder() const { return dir.path.string(); }
  ScratchFolder dir;
};

// The steps build on one another: each adds a file that outranks the previous choice, so their
// order matters.
TEST_F(SequenceFolderTest, ChoosesTheTracksInTheFolder) {
  write("seqinfo.ini", kMot17);
  EXPECT_TRUE(isSequenceFolder(folder()));
  SequenceFolder none = readSequenceFolder(folder(), std::nullopt);
  EXPECT_FALSE(none.run);
  EXPECT_NE(none.error.find("no tracks"), std::string::npos);

  write("det/det.txt", "1,-1,1,2,3,4,0.9,-1,-1,-1\n");
  SequenceFolder det = readSequenceFolder(folder(), std::nullopt);
  ASSERT_TRUE(det.run) << det.error;
  EXPECT_EQ(det.run->tracksPath, "det/det.txt");
  // The line begins with the folder as it was passed in, not with the name given in seqinfo.ini.
  EXPECT_EQ(det.lines, std::vector<std::string>{folder() + ": tracks from det/det.txt (no gt/gt.txt)"});

  // A folder named gt/gt.txt is no tracks file.
  std::filesystem::create_directories(dir.path / "gt" / "gt.txt");
  EXPECT_EQ(readSequenceFolder(folder(), std::nullopt).run->tracksPath, "det/det.txt");
  // The directory has to go first, otherwise the stream in write() could not open a file at that
  // path and would fail silently.
  std::filesystem::remove(dir.path / "gt" / "gt.txt");
  write("gt/gt.txt", "1,1,1,2,3,4,1,1,1\n");
  EXPECT_EQ(readSequenceFolder(folder(), std::nullopt).run->tracksPath, "gt/gt.txt");
  // No mine.txt is ever created: a named file is taken as given, without a check that it exists.
  EXPECT_EQ(readSequenceFolder(folder(), std::string("mine.txt")).run->tracksPath, "mine.txt");

  // CONFIG.txt takes precedence: the folder is a data folder.
  write("CONFIG.txt", "frames\nmasks\nd.txt\n10\n0, 0, 1, 1\n");
  // seqinfo.ini is still there, so CONFIG.txt alone changes the answer.
  EXPECT_FALSE(isSequenceFolder(folder()));
}

TEST_F(SequenceFolderTest, RefusesFilesThatAreNoDescription) {
  EXPECT_FALSE(isSequenceFolder(folder()));
  SequenceFolder missing = readSequenceFolder(folder(), std::nullopt);
  EXPECT_NE(missing.error.find("seqinfo.ini"), std::string::npos);

  // One byte over the limit. The content is nothing but a comment, so size is the only reason for
  // this message.
  write("seqinfo.ini", std::string(kSequenceInfoMaxBytes + 1, ';'));
  EXPECT_EQ(readSequenceFolder(folder(), std::nullopt).error,
            folder() + "/seqinfo.ini is larger than 64 KB: it is not a sequence description");
  // The explicit length keeps the zero bytes, which would otherwise end the string. "[Sequence]"
  // and its newline take bytes 0 to 10, so the first zero is at byte 11, and 11 + 3 gives 14.
  write("seqinfo.ini", std::string("[Sequence]\n\0\0\0", 14));
  EXPECT_EQ(readSequenceFolder(folder(), std::nullopt).error,
            folder() + "/seqinfo.ini is not a text file: it holds a zero byte at byte 11");

  // mkfifo fails if the path already exists.
  std::filesystem::remove(dir.path / "seqinfo.ini");
  ASSERT_EQ(::mkfifo((dir.path / "seqinfo.ini").c_str(), 0600), 0);
  EXPECT_FALSE(isSequenceFolder(folder()));
  // Opening a named pipe for reading normally blocks until a writer appears, and none ever does
  // here. The time limit turns such a hang into a test failure.
  const std::string error = finishesWithin(10, [&] { return readSequenceFolder(folder(), std::nullopt).error; });
  EXPECT_NE(error.find("named pipe"), std::string::npos) << error;
}

}  // namespace
