// Run configuration, detection-list lines and the text conversions they use.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "analysis/DetectionLine.h"
#include "config/RunConfig.h"
#include "config/RunData.h"
#include "playback/FrameLoader.h"
#include "ofUtils.h"

namespace fs = std::filesystem;

namespace {

// One configuration text with the values read from it. The expected values count for rows with ok
// false too, since whatever could be read before the gap must still be filled in.
struct ConfigCase {
  const char* name;
  const char* text;
  bool ok;
  RunConfig expected;
};

// Builds the expected configuration. It leaves regionText unset, so the table test compares the
// region's numbers only; the raw text has its own check further down.
RunConfig config(const char* frames, const char* masks, const char* list, int count, ofRectangle roi) {
  RunConfig c;
  c.frameFolder = frames;
  c.companionFolder = masks;
  c.detectionListPath = list;
  c.frameCount = count;
  c.regionOfInterest = roi;
  return c;
}

// ok says that the needed lines and four pieces are there, not that they are numbers: the count
// "many" reads as 0 and still passes. Numbers are cut to whole ones and saturate, so 12.7 gives 12
// and 99999999999 gives INT_MAX. Folder names keep their blanks, because "frames " and "frames"
// can be two different folders.
const ConfigCase kConfigCases[] = {
    {"lf", "frames\nmasks\nlist.txt\n500\n120, 80, 400, 300\n", true,
     config("frames", "masks", "list.txt", 500, {120, 80, 400, 300})},
    {"verbatim_trailing_space", "frames \nmasks\nlist.txt\n500\n120, 80, 400, 300", true,
     config("frames ", "masks", "list.txt", 500, {120, 80, 400, 300})},
    {"fractions_and_negatives", "a\nb\nc\n 12.7\n12.7, -3, -40, x\nignored\n", true,
     config("a", "b", "c", 12, {12, -3, -40, 0})},
    {"count_without_digits", "a\nb\nc\nmany\n1, 2, 3, 4", true, config("a", "b", "c", 0, {1, 2, 3, 4})},
    {"count_saturates", "a\nb\nc\n99999999999\n1, 2, 3, 4", true, config("a", "b", "c", INT_MAX, {1, 2, 3, 4})},
    {"four_lines", "a\nb\nc\n10", false, config("a", "b", "c", 10, {0, 0, 0, 0})},
    {"empty", "", false, config("", "", "", 0, {0, 0, 0, 0})},
    {"three_pieces", "a\nb\nc\n10\n10, 20, 30", false, config("a", "b", "c", 10, {10, 20, 30, 0})},
    // Fewer than four pieces at ", ": the line is split at every comma instead.
    {"commas_without_spaces", "a\nb\nc\n10\n368,256,128,96", true, config("a", "b", "c", 10, {368, 256, 128, 96})},
    {"commas_with_any_spacing", "a\nb\nc\n10\n368 ,256,\t128 ,  96 ", true,
     config("a", "b", "c", 10, {368, 256, 128, 96})},
    {"mixed_separators", "a\nb\nc\n10\n10, 20,30, 40", true, config("a", "b", "c", 10, {10, 20, 30, 40})},
    {"three_without_spaces", "a\nb\nc\n10\n10,20,30", false, config("a", "b", "c", 10, {10, 20, 30, 0})},
    // Four pieces at ", " already: read as ever, a comma inside a piece included.
    {"four_pieces_keep_their_reading", "a\nb\nc\n10\n1, 2, 3, 4,5", true, config("a", "b", "c", 10, {1, 2, 3, 4})},
    {"five_pieces_keep_their_reading", "a\nb\nc\n10\n1, 2, 3, 4, 5", true, config("a", "b", "c", 10, {1, 2, 3, 4})},
};

class ConfigParse : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigParse, FillsWhatIsThereAndReportsWhatIsMissing) {
  const ConfigCase& c = GetParam();
  const RunConfigParse parse = parseRunConfig(c.text);
  const RunConfig& got = parse.config;
  // On a mismatch the message shows what the parser believed to be missing.
  EXPECT_EQ(parse.ok(), c.ok) << parse.missing;
  EXPECT_EQ(got.frameFolder, c.expected.frameFolder);
  EXPECT_EQ(got.companionFolder, c.expected.companionFolder);
  EXPECT_EQ(got.detectionListPath, c.expected.detectionListPath);
  EXPECT_EQ(got.frameCount, c.expected.frameCount);
  EXPECT_EQ(got.regionOfInterest, c.expected.regionOfInterest);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigParse, testing::ValuesIn(kConfigCases), CaseName());

class ConfigFile : public testing::Test {
 protected:
  void write(const std::string& bytes) {
    // Binary mode keeps the bytes as given, so the line endings under test reach the file
    // unchanged.
    std::ofstream(scratch_.path / "CONFIG.txt", std::ios::binary) << bytes;
  }
  std::string folder() const { return scratch_.folder(); }
  ScratchFolder scratch_;
};

TEST_F(ConfigFile, CrLfReadsLikeLf) {
  write("frames\r\nmasks\r\nlist.txt\r\n500\r\n120, 80, 400, 300\r\n");
  // Reads from disk, unlike parseRunConfig above, which takes the text itself. The carriage
  // returns must be gone from the names, or no such folder or list would be found.
  const RunConfigLoad load = loadRunConfig(folder());
  ASSERT_TRUE(load.ok()) << load.error;
  const RunConfig& got = load.config;
  EXPECT_EQ(got.frameFolder, "frames");
  EXPECT_EQ(got.detectionListPath, "list.txt");
  EXPECT_EQ(got.frameCount, 500);
  EXPECT_EQ(got.regionOfInterest, ofRectangle(120, 80, 400, 300));
}

TEST_F(ConfigFile, ShortFileErrorNamesFileFolderAndWhatIsMissing) {
  write("frames\nmasks\nlist.txt\n");
  const std::string error = loadRunConfig(folder()).error;
  ASSERT_FALSE(error.empty());
  EXPECT_NE(error.find("CONFIG.txt"), std::string::npos) << error;
  // Compared with the canonical path, so the message has to name the resolved absolute folder and
  // not just what was passed in.
  EXPECT_NE(error.find(fs::canonical(scratch_.path).string()), std::string::npos) << error;
  EXPECT_NE(error.find("4 lines"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

TEST_F(ConfigFile, MissingFileErrorNamesTheFolder) {
  const std::string error = loadRunConfig(folder() + "nowhere/").error;
  EXPECT_NE(error.find("CONFIG.txt is missing"), std::string::npos) << error;
  EXPECT_NE(error.find("nowhere"), std::string::npos) << error;
}

// Line 5, four numbers or not: the one rule the program's start-up warning
// and the report's both follow, as the configuration reads the line.
TEST(RegionOfInterest, FourNumbersAsTheConfigurationReadsThem) {
  // Each line with whether it counts as four numbers. A sign, a fraction and blanks around a
  // number are fine; an exponent, a unit, a second dot, an empty piece or a fifth number is not.
  // This is stricter than the conversion, which reads "1, 2, 3, 4, 5" as a region and turns "x"
  // into 0.
  struct Row {
    const char* line;
    bool four;
  } rows[] = {{"120, 80, 400, 300", true},  {"-5, +3, 12.5, 0.25", true}, {" 1 ,  2, 3, 4", true},
              {"1, 2, 3", false},           {"1, 2, 3, 4, 5", false},     {"a, b, c, d", false},
              {"100, 0, 200, 200px", false}, {"1,2,3,4", true},           {"1e3, 2, 3, 4", false},
              {"", false},                   {"1, 2, , 4", false},         {"1.2.3, 2, 3, 4", false},
              {"368 ,256,  128,96", true},   {"1,2,3", false},             {"1,2,x,4", false}};
  for (const Row& r : rows) {
    EXPECT_EQ(isFourNumbers(r.line), r.four) << r.line;
    RunConfig config;
    // Only the raw text is set, so the problem must be judged from it and not from the converted
    // rectangle, where a word has already become 0.
    config.regionText = r.line;
    EXPECT_EQ(regionOfInterestProblem(config).empty(), r.four) << r.line;
  }
  // The line is kept as written even though x converts to 0, so a warning can quote it.
  EXPECT_EQ(parseRunConfig("a\nb\nc\n1\n7, 8, x, 9\n").config.regionText, "7, 8, x, 9");
}

TEST(DetectionList, LinesAndLeadingFrameNumber) {
  // A text that ends with a line break gives one more, empty piece here. The loader leaves that
  // piece out of its lines, as the RunDataLoad tests check.
  EXPECT_EQ(splitDetectionList("57 : a, \n58 : \n"), (std::vector<std::string>{"57 : a, ", "58 : ", ""}));
  EXPECT_EQ(splitDetectionList(""), std::vector<std::string>{""});
  // Reading stops at the first character that does not fit: "12abc : " gives 12 and "x57 : " gives
  // 0. Numbers too large for an int stop at its limits.
  struct Row {
    const char* line;
    int frame;
  } rows[] = {{"57 : 1 car 1 2 3 4, ", 57}, {"57", 57},     {"  -3 : ", -3},
              {"x57 : ", 0},                {"", 0},         {"12abc : ", 12},
              {"99999999999 : ", INT_MAX},  {"-99999999999", INT_MIN}};
  for (const Row& r : rows) EXPECT_EQ(leadingFrameNumber(r.line), r.frame) << r.line;
}

TEST(DetectionList, SliderRangeFromFirstLineAndFrameCount) {
  // First line 57, frame count 500: last frame 499, slider 0 to 442.
  EXPECT_EQ(lastFrameOf(500), 499);
  // The range is last frame minus first: 499 - 57 = 442.
  EXPECT_FLOAT_EQ(sliderMaximum(57, lastFrameOf(500)), 442.0f);
  // Frame count 50 ends at frame 49, before the first frame 100: 49 - 100 = -51. An impossible run
  // comes out negative and is not raised to zero.
  EXPECT_FLOAT_EQ(sliderMaximum(100, lastFrameOf(50)), -51.0f);
  // One less than INT_MIN would overflow a signed int, so the smallest count stays where it is.
  EXPECT_EQ(lastFrameOf(INT_MIN), INT_MIN);
  // The difference of the two extremes does not fit an int, so the subtraction has to be done in a
  // wider type before it becomes a float.
  EXPECT_FLOAT_EQ(sliderMaximum(INT_MIN, INT_MAX), 4294967295.0f);
}

TEST(TextConversions, IntAndFloatFollowStreamExtraction) {
  // Leading blanks and a plus sign are accepted, and reading stops where the number ends, so
  // "12.7" gives 12. Text without digits gives 0. One past either end of the range gives the
  // nearest limit: 2147483648 becomes INT_MAX.
  struct IntRow {
    const char* text;
    int value;
  } ints[] = {{"42", 42}, {"  -7", -7}, {"+5", 5}, {"12.7", 12}, {"3abc", 3}, {"abc", 0},
              {"", 0},    {"-", 0},     {"2147483647", INT_MAX}, {"2147483648", INT_MAX},
              {"-2147483648", INT_MIN}, {"-2147483649", INT_MIN}};
  for (const IntRow& r : ints) EXPECT_EQ(ofToInt(r.text), r.value) << r.text;

  // The words inf and nan give 0, although strtof would accept them, and 1e99 gives the largest
  // finite float rather than infinity. So no text in this table turns into a value that is not
  // finite.
  struct FloatRow {
    const char* text;
    float value;
  } floats[] = {{"311.5", 311.5f}, {" -10", -10.0f}, {"5px", 5.0f}, {".5", 0.5f}, {"x", 0.0f},
                {"inf", 0.0f},     {"nan", 0.0f},   {"1e3", 1000.0f}, {"1e99", 3.40282347e38f}};
  for (const FloatRow& r : floats) EXPECT_FLOAT_EQ(ofToFloat(r.text), r.value) << r.text;
}

TEST(TextConversions, SplitKeepsEmptyPieces) {
  // The separator is matched as a whole and a trailing one leaves an empty last piece, so four
  // pieces come from "a, , b, ". An empty text is one empty piece, not none.
  EXPECT_EQ(ofSplitString("a, , b, ", ", "), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(ofSplitString("", ", "), std::vector<std::string>{""});
  EXPECT_EQ(ofSplitString("abc", " : "), std::vector<std::string>{"abc"});
}

TEST(TextConversions, FrameNumberText) {
  // The width of seven includes the sign, so -1 becomes "-000001". A longer number is written in
  // full and not cut, as 12345678 shows.
  struct Row {
    int frame;
    const char* text;
  } rows[] = {{0, "0000000"}, {42, "0000042"}, {1234567, "1234567"}, {12345678, "12345678"}, {-1, "-000001"},
              {INT_MIN, "-2147483648"}};
  for (const Row& r : rows) EXPECT_EQ(ofFrameNumberText(r.frame), r.text);
}

// ---------------------------------------------------------------------------
// The loader: CONFIG.txt and the detection list, from a folder on disk.

class RunDataLoad : public testing::Test {
 protected:
  // Replaces the file's whole contents on each call, so a row does not see the bytes of the row
  // before. Binary mode lets zero bytes and carriage returns through.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(scratch_.path / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Runs the loader under a time limit, because opening a named pipe for reading waits until
  // something opens it for writing; a loader that did so should fail the test and not hang it.
  RunData load() {
    return finishesWithin(10, [this] { return loadRunData(scratch_.folder()); });
  }
  std::string folder() const { return scratch_.folder(); }
  ScratchFolder scratch_;
};

// What stops the program before its window: each case one line naming the
// file and the reason.
TEST_F(RunDataLoad, UnusableConfigIsOneLineNamingFileAndReason) {
  using namespace std::string_literals;
  struct Row {
    const char* name;
    std::string bytes;  // "" with link: CONFIG.txt is a link to `link`
    const char* link;
    const char* says;
  };
  // Five usable lines, so the row that appends to them can be refused for its size alone.
  const std::string good = "frames\nmasks\nlist.txt\n10\n0, 0, 5, 5\n";
  // Adjacent string pieces keep \xfe from taking the following f as another hex digit, and the s
  // suffix keeps the zero bytes that a plain C string would end at. On Linux /proc/self/mem can be
  // opened but fails at the first read, even for root, whom file permissions would not stop. The
  // link to "." makes CONFIG.txt resolve to the folder it lies in.
  const Row rows[] = {
      {"over_64_kb", good + std::string(65 * 1024, '#'), nullptr, "larger than 64 KB"},
      {"line_over_4096", std::string(4097, 'f') + "\nmasks\nlist.txt\n10\n0, 0, 5, 5\n", nullptr,
       "line 1 is longer than 4096 bytes"},
      {"utf16", "\xff\xfe" "f\0r\0" ""s, nullptr, "is not a text file: "},
      {"zero_byte", "frames\0\nmasks\n"s, nullptr, "is not a text file: "},
      {"unreadable", "", "/proc/self/mem", "cannot read "},
      {"folder", "", ".", "not a regular file"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Takes away a link left by the previous row, without touching its target. Otherwise
    // create_symlink would fail on the existing name, and write would go through the link into
    // whatever it points to.
    fs::remove_all(scratch_.path / "CONFIG.txt");
    if (r.link != nullptr) {
      fs::create_symlink(r.link, scratch_.path / "CONFIG.txt");
    } else {
      write("CONFIG.txt", r.bytes);
    }
    const RunData data = load();
    EXPECT_NE(data.configError.find(r.says), std::string::npos) << data.configError;
    EXPECT_NE(data.configError.find("CONFIG.txt"), std::string::npos) << data.configError;
    EXPECT_EQ(data.configError.find('\n'), std::string::npos) << "one line";
  }
  // Exactly at the limits it is read.
  fs::remove(scratch_.path / "CONFIG.txt");
  // 4096 bytes pass where 4097 were refused above. There is no list.txt in the folder, but a
  // missing list is a warning and leaves configError empty.
  write("CONFIG.txt", std::string(4096, 'f') + "\nmasks\nlist.txt\n10\n0, 0, 5, 5\n");
  EXPECT_EQ(load().configError, "");
}

// Absolute folders on lines 1 and 2 are used as they are, like line 3.
TEST_F(RunDataLoad, AbsolutePathsAreUsedAsGiven) {
  // The files lie under a folder spelled out from the root, so the loader finds the list only if
  // it uses the path as it stands.
  const std::string elsewhere = (scratch_.path / "elsewhere").string();
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere + "/list.txt") << "3 : 1 car 1 2 3 4, \n4 : \n";
  write("CONFIG.txt", elsewhere + "/frames\n" + elsewhere + "/masks\n" + elsewhere + "/list.txt\n5\n0, 0, 5, 5\n");
  const RunData data = load();
  EXPECT_EQ(data.configError, "");
  EXPECT_TRUE(data.detectionListFound);
  EXPECT_EQ(data.detectionListPath, elsewhere + "/list.txt");
  // The base folder passed first must be ignored for an absolute folder. The relative case below
  // shows it still goes in front otherwise.
  EXPECT_EQ(framePath(folder(), data.config.frameFolder, 3, ".jpg"), elsewhere + "/frames/0000003.jpg");
  EXPECT_EQ(framePath(folder(), data.config.companionFolder, 3, ".png"), elsewhere + "/masks/0000003.png");
  EXPECT_EQ(framePath("data/", "frames", 3, ".jpg"), "data/frames/0000003.jpg");
}

// A list that cannot be read is named at start-up in one line, with line 3 of
// CONFIG.txt quoted as written (a trailing space shows); nothing blocks.
TEST_F(RunDataLoad, ListThatCannotBeReadIsNamedOnce) {
  // make puts the obstacle in place for its row, and lineThree is what CONFIG.txt names, which
  // need not be the file that make creates.
  struct Row {
    const char* name;
    const char* lineThree;
    std::function<void(const fs::path&)> make;
    const char* reason;
    bool unreadable;  // exists as a regular file but cannot be read
  };
  // In the trailing_space row a list.txt does exist, but the configuration asks for "list.txt "
  // with the blank, which is another name. The pipe has no writer, so opening it the ordinary way
  // would wait without end.
  const Row rows[] = {
      {"missing", "list.txt", [](const fs::path&) {}, "No such file or directory", false},
      {"trailing_space", "list.txt ", [](const fs::path& dir) { std::ofstream(dir / "list.txt") << "1 : \n"; },
       "No such file or directory", false},
      {"fifo", "list.txt", [](const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "list.txt").c_str(), 0600), 0); },
       "named pipe", false},
      {"folder", "list.txt", [](const fs::path& dir) { fs::create_directory(dir / "list.txt"); }, "folder", false},
      {"unreadable", "/proc/self/mem", [](const fs::path&) {}, "cannot read /proc/self/mem: ", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // mkfifo and create_directory both fail when a file of that name exists, so the leftovers of
    // the previous row go first.
    fs::remove_all(scratch_.path / "list.txt");
    r.make(scratch_.path);
    write("CONFIG.txt", std::string("frames\nmasks\n") + r.lineThree + "\n10\n0, 0, 5, 5\n");
    const RunData data = load();
    // An unusable list does not stop the program: it leaves configError empty and comes out as a
    // warning.
    EXPECT_EQ(data.configError, "");
    EXPECT_FALSE(data.detectionListFound);
    // Without a list the lines hold one empty string, the same as for an empty file, and are not
    // an empty vector.
    EXPECT_EQ(data.detectionLines, std::vector<std::string>{""});
    // Stops the test before front(), which needs at least one element.
    ASSERT_FALSE(data.warnings.empty());
    const std::string& line = data.warnings.front();
    EXPECT_EQ(line.rfind("detection list \"" + std::string(r.lineThree) + "\" (line 3 of CONFIG.txt): ", 0), 0u)
        << line;
    EXPECT_NE(line.find(r.reason), std::string::npos) << line;
    // Set only when a regular file is there and reading it fails; a missing file, a pipe or a
    // folder leaves it empty. When set it repeats the warning word for word.
    EXPECT_EQ(data.detectionListError, r.unreadable ? line : std::string());
    // Counts only the warnings about the list, so others about the same run may stand beside it.
    EXPECT_EQ(std::count_if(data.warnings.begin(), data.warnings.end(),
                            [](const std::string& w) { return w.find("detection list") != std::string::npos; }),
              1);
  }
}

// The lines of the list as PROCESS DATA sees them: the piece after the final
// line break is no line; a line over the limit stands as kLineTooLong, also
// as the final piece; a zero byte stays in its line and ends nothing.
TEST_F(RunDataLoad, ListLinesWithoutTheFinalEmptyPiece) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The long lines are one byte over the limit: 16 << 20 is 16777216, plus one. In the zero_byte
  // row the length 19 is given because the constructor would otherwise stop at the zero: 6 bytes
  // for the first line, 1 for the zero, and 6 each for the other two. The literal is split so that
  // \0 does not run on into the digit 2 as a longer octal escape.
  const Row rows[] = {
      {"final_newline", "1 : a\n2 : b\n", {"1 : a", "2 : b"}},
      {"no_final_newline", "1 : a\n2 : b", {"1 : a", "2 : b"}},
      {"crlf", "1 : a\r\n2 : b\r\n", {"1 : a", "2 : b"}},
      {"blank_line_kept", "1 : a\n\n", {"1 : a", ""}},
      {"empty_file", "", {""}},
      {"line_over_16_mb", "1 : a\n" + std::string((std::size_t{16} << 20) + 1, 'x') + "\n3 : c\n",
       {"1 : a", std::string(kLineTooLong), "3 : c"}},
      {"final_piece_over_16_mb", "1 : a\n" + std::string((std::size_t{16} << 20) + 1, 'x'),
       {"1 : a", std::string(kLineTooLong)}},
      {"zero_byte", std::string("1 : a\n\0" "2 : b\n3 : c\n", 19), {"1 : a", std::string("\0" "2 : b", 6), "3 : c"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    write("list.txt", r.bytes);
    write("CONFIG.txt", "frames\nmasks\nlist.txt\n3\n0, 0, 5, 5\n");
    const RunData data = load();
    EXPECT_TRUE(data.detectionListFound);
    EXPECT_EQ(data.detectionLines, r.lines);
    // The identity comes from the same pass, over every byte of the file.
    ASSERT_TRUE(data.detectionListIdentity);
    // Compared with a separate computation from the path, so a loader that hashed only the lines
    // it kept, or stopped at an overlong one, would differ.
    EXPECT_EQ(*data.detectionListIdentity, *detectionListIdentity((scratch_.path / "list.txt").string()));
  }
}

// Each empty or impossible run gives one warning line; an ordinary run none.
TEST_F(RunDataLoad, EmptyAndImpossibleRunsWarnOnce) {
  struct Row {
    const char* name;
    const char* config;
    const char* list;
    const char* says;  // "" for no warning
  };
  // A count of 3 ends at frame 2, before the list's first frame 3, so there is nothing to show; a
  // count of 5 gives frames 3 and 4. A word as count reads as 0 and gets the warning for 0.
  const Row rows[] = {
      {"ordinary", "5\n0, 0, 5, 5", "3 : 1 car 1 2 3 4, \n", ""},
      {"count_zero", "0\n0, 0, 5, 5", "3 : 1 car 1 2 3 4, \n", "frame count 0 is not above the list's first frame 3"},
      {"count_at_first", "3\n0, 0, 5, 5", "3 : 1 car 1 2 3 4, \n", "no frames to show"},
      {"count_negative", "-5\n0, 0, 5, 5", "3 : 1 car 1 2 3 4, \n", "frame count -5"},
      {"count_word", "sixty\n0, 0, 5, 5", "3 : 1 car 1 2 3 4, \n", "frame count 0"},
      {"no_object", "5\n0, 0, 5, 5", "3 : \n4 : \n", "no object in its 2 lines"},
      {"region_words", "5\na, b, c, d", "3 : 1 car 1 2 3 4, \n", "line 5 \"a, b, c, d\" is not four numbers"},
      {"region_five", "5\n1, 2, 3, 4, 5", "3 : 1 car 1 2 3 4, \n", "is not four numbers"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    write("list.txt", r.list);
    write("CONFIG.txt", std::string("frames\nmasks\nlist.txt\n") + r.config + "\n");
    const RunData data = load();
    ASSERT_EQ(data.configError, "");
    if (*r.says == '\0') {
      EXPECT_TRUE(data.warnings.empty()) << testing::PrintToString(data.warnings);
    } else {
      // Exactly one: a single cause must not set off a second warning that follows from it.
      ASSERT_EQ(data.warnings.size(), 1u) << testing::PrintToString(data.warnings);
      EXPECT_NE(data.warnings[0].find(r.says), std::string::npos) << data.warnings[0];
    }
  }
}

// The list is read by its content, whatever its name: tracker-benchmark rows
// are kept as rows (no line), frames numbered from 1; the described list as
// ever. What reading left out is said once, with the list's name.
TEST_F(RunDataLoad, TheListIsReadByItsContent) {
  // firstFrame is where the run starts; firstFrameNumber is the numbering the format uses, 1 for
  // tracker rows and 0 for the described list. The two differ when a tracker file starts at frame
  // 0.
  struct Row {
    const char* name;
    std::string list;
    DetectionListFormat format;
    int firstFrame;
    int firstFrameNumber;
    const char* says;  // part of the one warning; "" for none
  };
  // Tracker runs start at frame 1 even if the first row is later: the shuffled rows begin at frame
  // 2 and still give 1. Only a row at frame 0 moves the start back. Rows with id -1 and a header
  // line are dropped, each with a warning. The last tracker row ends in an overlong line without a
  // line break, which must count as skipped and not vanish.
  const Row rows[] = {
      {"tracker_rows_shuffled", "3,1,10,20,30,40,0.9,3,0.5\n2,1,0,0,10,10,1,-1,-1\n", DetectionListFormat::kTrackerBenchmark,
       1, 1, ""},
      {"tracker_rows_from_frame_0", "0,4,1,2,3,4,1,-1,-1,-1\n", DetectionListFormat::kTrackerBenchmark, 0, 1, ""},
      {"tracker_untracked_rows", "2,-1,1,1,1,1,1\n2,5,1,1,1,1,1\n", DetectionListFormat::kTrackerBenchmark, 1, 1,
       "list.txt: 1 untracked row (id -1) left out"},
      {"tracker_header_line", "frame,id,left,top,width,height\n4,5,1,1,1,1\n", DetectionListFormat::kTrackerBenchmark,
       1, 1, "list.txt: line 1 is a header, skipped"},
      {"tracker_last_line_over_16_mb_without_a_line_break",
       "2,5,1,1,1,1\n" + std::string((std::size_t{16} << 20) + 1, '7'), DetectionListFormat::kTrackerBenchmark, 1, 1,
       "skipped 1 row, first at line 2 (1 line over 16 MB)"},
      {"described_list", "3 : 1 car 1 2 3 4, \n4 : \n", DetectionListFormat::kDescribed, 3, 0, ""},
      {"described_list_with_commas", "5 : 1 car 1 2 3 4, 2 car 5 6 7 8, \n", DetectionListFormat::kDescribed, 5, 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The same file name for each row, so only the content can decide the format.
    write("list.txt", r.list);
    write("CONFIG.txt", "frames\nmasks\nlist.txt\n9\n0, 0, 5, 5\n");
    const RunData data = load();
    ASSERT_EQ(data.configError, "");
    EXPECT_TRUE(data.detectionListFound);
    EXPECT_EQ(data.listFormat, r.format);
    EXPECT_EQ(data.firstFrame, r.firstFrame);
    // The frame count in the configuration is 9, and the last frame is one less in both formats.
    EXPECT_EQ(data.lastFrame, 8);
    EXPECT_EQ(data.firstFrameNumber, r.firstFrameNumber);
    const bool tracker = r.format == DetectionListFormat::kTrackerBenchmark;
    // One form or the other is filled: tracker rows go to trackerTracks and leave detectionLines
    // empty, and the described list does the reverse.
    EXPECT_EQ(data.trackerTracks != nullptr, tracker);
    EXPECT_EQ(data.detectionLines.empty(), tracker);
    ASSERT_TRUE(data.detectionListIdentity);
    EXPECT_EQ(*data.detectionListIdentity, *detectionListIdentity((scratch_.path / "list.txt").string()));
    if (*r.says == '\0') {
      EXPECT_TRUE(data.warnings.empty()) << testing::PrintToString(data.warnings);
    } else {
      ASSERT_EQ(data.warnings.size(), 1u) << testing::PrintToString(data.warnings);
      EXPECT_NE(data.warnings[0].find(r.says), std::string::npos) << data.warnings[0];
    }
  }
}

// A sequence folder (seqinfo.ini, no CONFIG.txt) stands for the five lines
// `img1/%06d.jpg`, `-`, its tracks, seqLength + 1, `0, 0, imWidth, imHeight`;
// its tracks are --tracks FILE, else gt/gt.txt, else det/det.txt, and a line
// says which.
TEST_F(RunDataLoad, SequenceFolderStandsForItsFiveLines) {
  const std::string info =
      "[Sequence]\nname=MOT-x\nimDir=img1\nframeRate=30\nseqLength=50\nimWidth=640\nimHeight=480\nimExt=.jpg\n";
  // In the scratch folder but outside gt and det, so it is used only when the option names it.
  const std::string other = (scratch_.path / "elsewhere.txt").string();
  struct Row {
    const char* name;
    std::vector<std::string> files;  // written with one row each
    bool tracksOption;               // --tracks elsewhere.txt
    std::string listPath;            // "" when the folder cannot be used
    std::string says;                // the note, or part of the error
  };
  // The rows go down the order of preference: both files present, only the detections, the option
  // over both, and none at all. In the last row CONFIG.txt lies beside seqinfo.ini and wins.
  const Row rows[] = {
      {"ground_truth_first", {"gt/gt.txt", "det/det.txt"}, false, folder() + "gt/gt.txt", ": tracks from gt/gt.txt"},
      {"detections_else", {"det/det.txt"}, false, folder() + "det/det.txt",
       ": tracks from det/det.txt (no gt/gt.txt)"},
      {"tracks_option_over_both", {"gt/gt.txt", "det/det.txt"}, true, other, ": tracks from " + other + " (--tracks)"},
      {"no_tracks", {}, false, "", "neither gt/gt.txt nor det/det.txt"},
      {"config_takes_precedence", {"CONFIG.txt", "gt/gt.txt"}, false, folder() + "list.txt", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A CONFIG.txt or tracks file left from an earlier row would change which source is chosen.
    for (const char* sub : {"gt", "det", "CONFIG.txt"}) fs::remove_all(scratch_.path / sub);
    write("seqinfo.ini", info);
    // Both folders exist in each row, even empty, so the no_tracks row shows that the files are
    // looked for and not the folders.
    fs::create_directories(scratch_.path / "gt");
    fs::create_directories(scratch_.path / "det");
    for (const std::string& file : r.files)
      write(file, file == "CONFIG.txt" ? "frames\nmasks\nlist.txt\n9\n0, 0, 5, 5\n" : "2,7,10,20,30,40,1,1,1\n");
    // Needed by the row with a CONFIG.txt, which names it; the sequence rows must pass it by.
    write("list.txt", "3 : 1 car 1 2 3 4, \n");
    std::ofstream(other) << "4,8,1,2,3,4,0.5\n";
    RunDataOptions options;
    if (r.tracksOption) options.tracks = other;
    const RunData data = finishesWithin(10, [&] { return loadRunData(folder(), options); });
    // An empty path marks the row that cannot be used: only the error is checked, since there is
    // no run to compare.
    if (r.listPath.empty()) {
      EXPECT_NE(data.configError.find(r.says), std::string::npos) << data.configError;
      continue;
    }
    ASSERT_EQ(data.configError, "");
    EXPECT_EQ(data.detectionListPath, r.listPath);
    EXPECT_TRUE(data.detectionListFound);
    // CONFIG.txt decides alone here, so the values from seqinfo.ini must not show in the result.
    if (std::string(r.name) == "config_takes_precedence") {
      EXPECT_FALSE(data.sequence);
      EXPECT_EQ(data.config.frameFolder, "frames");
      continue;
    }
    ASSERT_EQ(data.notes.size(), 1u);
    EXPECT_NE(data.notes[0].find(r.says), std::string::npos) << data.notes[0];
    EXPECT_TRUE(data.sequence);
    // The pattern asks for six digits, so frame 3 is 000003.jpg, while a plain folder name gets
    // the seven digits of ofFrameNumberText.
    EXPECT_EQ(data.config.frameFolder, "img1/%06d.jpg");
    EXPECT_EQ(data.config.companionFolder, "-");
    // seqLength 50 plus one, because the count is one more than the last frame; that makes frame
    // 50 the last.
    EXPECT_EQ(data.config.frameCount, 51);
    EXPECT_EQ(data.config.regionOfInterest, ofRectangle(0, 0, 640, 480));
    // The tracks written here begin at frame 2, or at 4 with the option, and the run still starts
    // at 1.
    EXPECT_EQ(data.firstFrame, 1);
    EXPECT_EQ(data.lastFrame, 50);
    EXPECT_EQ(data.firstFrameNumber, 1);
    EXPECT_EQ(data.framesPerSecond, std::optional<double>(30.0));
    EXPECT_TRUE(data.warnings.empty()) << testing::PrintToString(data.warnings);
  }
}

}  // namespace
