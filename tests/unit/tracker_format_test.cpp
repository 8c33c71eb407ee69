// The tracker-benchmark list: format detection, number fields, reading rows,
// building trajectories from them (against the described list's building),
// frame numbers, messages, and the file read.
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "analysis/NumberText.h"
#include "analysis/TrajectoryBuilder.h"
#include "config/TrackerFormat.h"

namespace {

// ---------------------------------------------------------------------------
// Format detection.

struct DetectCase {
  // Shown by PrintTo and a natural label for the case, so it should be distinct within the table.
  const char* name;
  std::string head;
  // True when head is the whole text. With false the text may have been cut anywhere, so a last
  // line without its newline cannot be judged: "1,1,10,20,30,40" may be the front part of a longer
  // line.
  bool complete;
  DetectionListFormat expected;
};
// GoogleTest finds this overload by the argument's type and prints the name when a case fails.
// Without it the failure text would be a dump of the struct's bytes.
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

constexpr DetectionListFormat kTracker = DetectionListFormat::kTrackerBenchmark;
constexpr DetectionListFormat kDescribed = DetectionListFormat::kDescribed;

// The pairs pin the rule from both sides: six number fields suffice and five do not, one header
// line may come before the first row and two may not. A byte order mark directly before "frame" is
// a separate literal because a hex escape takes every hex digit that follows, and the f of "frame"
// is one.
const DetectCase kDetectCases[] = {
    {"six_fields", "1,1,10,20,30,40\n", true, kTracker},
    {"ten_fields_untracked", "1,-1,1359.1,413.27,120.26,362.77,2.3092,-1,-1,-1\n", true, kTracker},
    {"twelve_fields_still_numbers", "1,1,1,1,1,1,1,1,1,1,1,1\n", true, kTracker},
    {"header_then_row", "frame,id,bb_left,bb_top,bb_width,bb_height\n1,1,10,20,30,40\n", true, kTracker},
    {"blank_lines_first", "\n  \n\t\n1,1,10,20,30,40\n", true, kTracker},
    {"byte_order_mark_crlf_and_blanks", "\xEF\xBB\xBF 1, 1, 10.5, 20, 30, 40\r\n", true, kTracker},
    {"byte_order_mark_before_header", "\xEF\xBB\xBF" "frame,id,x,y,w,h\r\n1,1,1,1,1,1\r\n", true, kTracker},
    {"exponents_are_numbers", "1,1,1e2,2E1,3.,.5\n", true, kTracker},
    {"five_fields", "1,1,10,20,30\n", true, kDescribed},
    {"a_word_among_numbers", "1,1,x,20,30,40\n", true, kDescribed},
    {"semicolons", "1;1;10;20;30;40\n", true, kDescribed},
    {"described_line", "0 : 17 car 311.5 402 28 61, 4 group 90 300 44 52, \n1 : \n", true, kDescribed},
    {"described_empty_frame", "0 : \n1 : 3 car 1 2 3 4, \n", true, kDescribed},
    {"empty", "", true, kDescribed},
    {"only_blanks", "\n\n  \n", true, kDescribed},
    {"header_then_described", "objects per frame\n0 : 17 car 1 2 3 4, \n", true, kDescribed},
    {"two_headers", "frame,id,x,y,w,h\nmore,words,here\n1,1,1,1,1,1\n", true, kDescribed},
    {"cut_last_line_not_taken", "frame,id,x,y,w,h\n1,1,10,20,30,40", false, kDescribed},
    {"whole_text_last_line_taken", "frame,id,x,y,w,h\n1,1,10,20,30,40", true, kTracker},
};

class FormatDetection : public testing::TestWithParam<DetectCase> {};

// The same head can give different answers depending on complete: the last two cases of the table
// share their text and differ only in that flag.
TEST_P(FormatDetection, FromTheFirstLines) {
  const DetectCase& c = GetParam();
  EXPECT_EQ(detectDetectionListFormatOfText(c.head, c.complete), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Heads, FormatDetection, testing::ValuesIn(kDetectCases), CaseName());

TEST(FormatDetectionFile, ReadsOnlyTheStartAndRefusesNothingLoudly) {
  ScratchFolder dir;
  const std::string tracker = (dir.path / "tracks.txt").string();
  {
    // The decisive line first, then far more than the probe's bytes.
    std::ofstream out(tracker, std::ios::binary);
    // A header alone decides nothing, so the probe has to get as far as the row for frame 1 to
    // tell the format. The stream lives in its own block because its destructor flushes and closes
    // the file before the detection opens it.
    out << "frame,id,bb_left,bb_top,bb_width,bb_height\n";
    for (int f = 1; f <= 20000; ++f) out << f << ",7,1,2,3,4,1,-1,-1,-1\n";
  }
  EXPECT_EQ(detectDetectionListFormatOfFile(tracker), kTracker);
  const std::string described = (dir.path / "detections.txt").string();
  // The unnamed stream is destroyed at the end of this statement, which writes the text out before
  // the next line reads the file.
  std::ofstream(described, std::ios::binary) << "0 : 17 car 1 2 3 4, \n";
  EXPECT_EQ(detectDetectionListFormatOfFile(described), kDescribed);
  // Unreadable inputs fall back to the described list, whose reading says why.
  EXPECT_EQ(detectDetectionListFormatOfFile((dir.path / "missing.txt").string()), kDescribed);
  // The path of the folder itself: it exists, yet it holds no lines to judge.
  EXPECT_EQ(detectDetectionListFormatOfFile(dir.path.string()), kDescribed);
  const std::string fifo = (dir.path / "fifo").string();
  // An assertion that stops the test, because without the FIFO the next check would only repeat
  // the missing-file case.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until some process opens it for writing, and none
  // does here. The call therefore goes through finishesWithin, so that a detection that waits
  // shows up as a failure instead of a hung test run.
  EXPECT_EQ(finishesWithin(10, [&] { return detectDetectionListFormatOfFile(fifo); }), kDescribed);
}

// ---------------------------------------------------------------------------
// Number fields.

struct FieldCase {
  const char* text;
  // What readFloatField must report. A fraction is a normal result for it, so kNotWhole appears
  // only in wholeStatus.
  NumberField floatStatus;
  float floatValue;
  NumberField wholeStatus;
  // Compared only when wholeStatus is kNumber. The 0 in the other rows is a filler, not a promised
  // value.
  std::int32_t wholeValue;
};

// Each text goes through both readers, since they may disagree: "17.9" is a float but not a whole
// number, and "1e10" is a float but too large for 32 bits.
TEST(NumberFields, ReadEntirelyOrNotAtAll) {
  const NumberField ok = NumberField::kNumber, no = NumberField::kNotNumber, frac = NumberField::kNotWhole,
                    range = NumberField::kOutOfRange;
  // Whole numbers need their own exact reading: 2147483647 as a float rounds to 2147483648, which
  // no longer fits an int32. Likewise "1e-50" rounds to the float 0 but is not whole, while
  // "0e-400" really is zero and is accepted. The smallest int32 is spelled -2147483647 - 1 because
  // the literal 2147483648 does not fit an int before the minus is applied.
  const FieldCase cases[] = {
      {"17", ok, 17, ok, 17},
      {" 17\t", ok, 17, ok, 17},
      {"+17", ok, 17, ok, 17},
      {"-1", ok, -1, ok, -1},
      {"007", ok, 7, ok, 7},
      {"00000000000007", ok, 7, ok, 7},
      {"17.0", ok, 17, ok, 17},
      {"1.7e1", ok, 17, ok, 17},
      {"17.9", ok, 17.9f, frac, 0},
      {"-0.5", ok, -0.5f, frac, 0},
      {"794.2", ok, 794.2f, frac, 0},
      {".5", ok, 0.5f, frac, 0},
      {"5.", ok, 5, ok, 5},
      {"1e3", ok, 1000, ok, 1000},
      {"2147483647", ok, 2147483647.0f, ok, 2147483647},
      {"-2147483648", ok, -2147483648.0f, ok, -2147483647 - 1},
      {"2147483648", ok, 2147483648.0f, range, 0},
      {"1e10", ok, 1e10f, range, 0},
      {"3.4028234e38", ok, 3.4028234e38f, range, 0},
      {"1e39", range, 0, range, 0},
      {"-1e39", range, 0, range, 0},
      {"1e-50", ok, 0, frac, 0},
      {"1e-400", ok, 0, frac, 0},
      {"0e-400", ok, 0, ok, 0},
      {"1e400", range, 0, range, 0},
      {"inf", range, 0, range, 0},
      {"-Infinity", range, 0, range, 0},
      {"nan", range, 0, range, 0},
      {"", no, 0, no, 0},
      {"  ", no, 0, no, 0},
      {"0x11", no, 0, no, 0},
      {"17x", no, 0, no, 0},
      {"1,5", no, 0, no, 0},
      {"1e", no, 0, no, 0},
      {"+-1", no, 0, no, 0},
      {"--1", no, 0, no, 0},
      {"1 2", no, 0, no, 0},
      {"car", no, 0, no, 0},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const FloatField f = readFloatField(c.text);
    EXPECT_EQ(f.status, c.floatStatus);
    // The value is looked at only after a successful read, so the table makes no statement about
    // what a failed read leaves in it.
    if (f.status == ok) { EXPECT_EQ(f.value, c.floatValue); }
    const WholeField w = readWholeField(c.text);
    EXPECT_EQ(w.status, c.wholeStatus);
    if (w.status == ok) { EXPECT_EQ(w.value, c.wholeValue); }
    // Everything read as a number is number text; "inf" and "nan" are too.
    if (f.status == ok) { EXPECT_TRUE(isNumberField(c.text)); }
    // Fields with status kOutOfRange meet neither this condition nor the one before, so the
    // isNumberField result is not checked for them here.
    if (f.status == no) { EXPECT_FALSE(isNumberField(c.text)); }
  }
}

// The one-pass reading of plain decimals gives the correctly rounded float,
// as the general reader does, bit for bit.
TEST(NumberFields, PlainDecimalsReadLikeTheGeneralReader) {
  // A fixed seed, so a failing text comes up again on the next run with the same library.
  std::mt19937 rng(11);
  // Up to 2^24 - 1 every whole number is exact in a float, and so is every power of ten up to
  // 10^10 (2^10 * 9765625, and 9765625 is below 2^24). Within these two bounds a single float
  // division of digits by power gives the correctly rounded result; beyond them that no longer
  // holds in general.
  std::uniform_int_distribution<std::uint32_t> digits(0, (1u << 24) - 1);
  std::uniform_int_distribution<int> decimals(0, 10);
  for (int i = 0; i < 50000; ++i) {
    std::string text = std::to_string(digits(rng));
    const int k = decimals(rng);
    if (k > 0) {
      // Pads with zeros so that a digit is left before the point. For "7" with k = 3, three zeros
      // give "0007", and the point goes in at 4 - 3 = 1, giving "0.007".
      if (static_cast<int>(text.size()) <= k) text.insert(0, static_cast<std::size_t>(k - static_cast<int>(text.size()) + 1), '0');
      text.insert(text.size() - static_cast<std::size_t>(k), ".");
    }
    // Every second text is negative. The minus goes in last, so that the padding and the place of
    // the point are counted on digits alone.
    if (i % 2) text.insert(0, "-");
    float general = 0;
    // The reference value. std::from_chars takes no leading plus and no blanks, and the texts
    // built above have neither, so its result code needs no look.
    std::from_chars(text.data(), text.data() + text.size(), general);
    const FloatField read = readFloatField(text);
    ASSERT_EQ(read.status, NumberField::kNumber) << text;
    // Compares the bits, because == would take -0 and 0 as equal and let a lost sign pass.
    ASSERT_EQ(std::memcmp(&read.value, &general, sizeof general), 0) << text;
  }
}

// The reference text: without a format or precision, std::to_chars gives the shortest text that
// reads back to the same float. It writes no terminating zero, so the string is built up to the
// returned end pointer.
std::string toChars(float v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The buffer has exactly kShortestFloatChars characters, the room a caller is told to provide, so
// the longest texts, with sign, digits and exponent, have to fit in it.
std::string shortest(float v) {
  char text[kShortestFloatChars];
  return std::string(text, writeShortestFloat(text, v));
}

// The quick path of the writer must give std::to_chars's text exactly: every
// value with up to two decimals around the quick path's bounds, and floats of
// every magnitude.
TEST(NumberFields, ShortestFloatIsToCharsText) {
  // Covers -11000.00 to 11000.00 in steps of 0.01; n = 1234 gives 12.34. Each n is below 2^24 and
  // so exact as a float, which makes v the float nearest to the two-decimal number.
  for (int n = -1100000; n <= 1100000; ++n) {
    const float v = static_cast<float>(n) / 100.0f;
    ASSERT_EQ(shortest(v), toChars(v)) << n;
  }
  std::mt19937 rng(3);
  // Uniform over all 32-bit patterns, not over values, so tiny and huge exponents come up as often
  // as ordinary ones, and infinities, NaNs and subnormals are drawn too.
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t b = bits(rng);
    float v;
    std::memcpy(&v, &b, sizeof v);
    // The texts are compared rather than the values, since a NaN is unequal even to itself. The
    // message gives the bit pattern, which names the float exactly.
    ASSERT_EQ(shortest(v), toChars(v)) << b;
  }
  // Adds values the loops do not surely reach: -0, which n = 0 cannot give, both sides of 10000,
  // the largest finite float, and 2^24, where floats stop holding every whole number.
  for (const float v : {0.0f, -0.0f, 1.0f, -1.0f, 9999.99f, 10000.0f, 0.01f, 0.001f, 1e-7f, 3.4028235e38f,
                        1.0f / 3.0f, 16777216.0f})
    EXPECT_EQ(shortest(v), toChars(v)) << v;
}

TEST(NumberFields, WholeNumbersAreToCharsText) {
  // Values on both sides of a change in the number of digits, where a writer that works in groups
  // of digits would slip, and both ends of the 64-bit range. The minimum matters because its
  // magnitude has no positive int64.
  std::vector<std::int64_t> values = {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 99999, 100000, 9999999,
                                      99999999, 100000000, 2147483647, -1, -10000, -2147483648LL,
                                      std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
  std::mt19937_64 rng(5);
  // The random shift spreads the lengths: a shift of 0 keeps all 64 bits, one of 63 leaves 0 or 1.
  // Unshifted draws would nearly all have 18 or more digits, and short numbers would hardly be
  // tried.
  for (int i = 0; i < 100000; ++i) values.push_back(static_cast<std::int64_t>(rng() >> (rng() % 64)) * (i % 2 ? 1 : -1));
  for (const std::int64_t v : values) {
    // The longest text is that of the int64 minimum, 19 digits and a minus, so 32 characters are
    // enough for both buffers. Neither text is terminated by a zero.
    char a[32], b[32];
    const std::string written(a, writeWholeNumber(a, v));
    ASSERT_EQ(written, std::string(b, std::to_chars(b, b + sizeof b, v).ptr)) << v;
  }
}

// ---------------------------------------------------------------------------
// Reading and building small lists.

struct Entry {
  // The frame number as written in the list; building does not shift it to start from 0.
  std::int32_t frame;
  ofRectangle box;
  // Left out for rows without extra columns. The header case, whose row ends in 1,-1,-1,-1, leaves
  // it out as well, so the defaults have to equal confidence 1, class -1 and visibility -1.
  EntryAttributes attributes = EntryAttributes();
};

struct Track {
  std::int32_t id;
  // Has to be non-empty and ascending by frame, because expectTracks takes the start and end
  // frames from the first and last entry.
  std::vector<Entry> entries;
};

// The defaults of -1 stand for a class and a visibility the row does not give, so a case with only
// a confidence column names just that.
EntryAttributes attrs(float confidence, std::int32_t objectClass = -1, float visibility = -1.0f) {
  EntryAttributes a;
  a.confidence = confidence;
  a.objectClass = objectClass;
  a.visibility = visibility;
  return a;
}

struct ReadCase {
  const char* name;
  std::string text;
  std::vector<Track> tracks;  // in order of first appearance
  // One sequence for both steps: the read messages first, then those of the build. An empty list
  // is a check as well, namely that nothing is reported.
  std::vector<std::string> messages;  // read, then build, for the list named "t.txt"
  // Set only where rows past the end of the range are to be left out.
  std::optional<int> lastFrame = std::nullopt;  // default: the list's largest frame
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const ReadCase kReadCases[] = {
    {"six_columns", "1,1,10,20,30,40\n2,1,12,20,30,40\n1,2,5,5,2,2\n",
     {{1, {{1, {10, 20, 30, 40}}, {2, {12, 20, 30, 40}}}}, {2, {{1, {5, 5, 2, 2}}}}},
     {}},
    {"seven_columns_confidence", "1,3,10,20,30,40,0.5\n2,3,11,20,30,40,0.25\n",
     {{3, {{1, {10, 20, 30, 40}, attrs(0.5f)}, {2, {11, 20, 30, 40}, attrs(0.25f)}}}},
     {}},
    {"nine_columns_ground_truth", "1,3,10,20,30,40,1,7,0.75\n1,4,1,2,3,4,0,1,1\n",
     {{3, {{1, {10, 20, 30, 40}, attrs(1, 7, 0.75f)}}}, {4, {{1, {1, 2, 3, 4}, attrs(0, 1, 1)}}}},
     {}},
    {"ten_columns_tracker_result", "1,3,794.2,47.5,71.2,174.8,67.5,-1,-1,-1\n",
     {{3, {{1, {794.2f, 47.5f, 71.2f, 174.8f}, attrs(67.5f)}}}},
     {}},
    {"world_coordinates_are_no_class", "1,3,1,2,3,4,0.9,12.5,3.25,0\n",
     {{3, {{1, {1, 2, 3, 4}, attrs(0.9f, -1, 3.25f)}}}},
     {}},
    // First appearance is by frame, then id, whatever the order of the file.
    {"shuffled_rows", "3,5,1,1,1,1\n1,9,2,2,2,2\n2,5,3,3,3,3\n1,4,4,4,4,4\n3,4,5,5,5,5\n",
     {{4, {{1, {4, 4, 4, 4}}, {3, {5, 5, 5, 5}}}}, {9, {{1, {2, 2, 2, 2}}}}, {5, {{2, {3, 3, 3, 3}}, {3, {1, 1, 1, 1}}}}},
     {}},
    {"untracked_rows_left_out", "1,-1,1,1,1,1,0.9\n1,2,2,2,2,2\n2,-1,1,1,1,1\n",
     {{2, {{1, {2, 2, 2, 2}}}}},
     {"t.txt: 2 untracked rows (id -1) left out"}},
    {"other_negative_ids", "1,-7,1,1,1,1\n1,2,2,2,2,2\n",
     {{2, {{1, {2, 2, 2, 2}}}}},
     {"t.txt: 1 untracked row (id below 0) left out"}},
    {"repeated_frame_and_id_keeps_the_first", "2,1,20,20,2,2\n1,1,10,10,2,2\n2,1,99,99,2,2\n2,1,98,98,2,2\n",
     {{1, {{1, {10, 10, 2, 2}}, {2, {20, 20, 2, 2}}}}},
     {"t.txt: 2 repeated rows (a frame and id met before) left out"}},
    {"header_line_skipped", "frame,id,bb_left,bb_top,bb_width,bb_height,conf,x,y,z\n1,1,10,20,30,40,1,-1,-1,-1\n",
     {{1, {{1, {10, 20, 30, 40}}}}},
     {"t.txt: line 1 is a header, skipped: \"frame,id,bb_left,bb_top,bb_width,bb_height,conf,x,y,z\""}},
    {"header_after_blank_lines", "\n\nframe id box\n1,1,10,20,30,40\n",
     {{1, {{1, {10, 20, 30, 40}}}}},
     {"t.txt: line 3 is a header, skipped: \"frame id box\""}},
    {"malformed_rows_first_bad_line",
     "1,1,10,20,30,40\n"
     "1,2,1,1,1\n"                 // five fields
     "1,3,a,1,1,1\n"               // a word
     "1.5,4,1,1,1,1\n"             // a frame that is not whole
     "1,5,inf,1,1,1\n"             // not finite
     "1,6,1,1,1,1,1,1,1,1,1\n"     // eleven fields
     "1,7,,1,1,1\n"                // an empty field
     "frame,id,x,y,w,h\n"          // a header after the first line is a bad row
     "2,1,11,20,30,40\n",
     {{1, {{1, {10, 20, 30, 40}}, {2, {11, 20, 30, 40}}}}},
     {"detection list \"t.txt\": skipped 7 rows, first at line 2 (2 rows with fewer than 6 or more than 10 "
      "fields, 3 rows with a field that is not a number, 1 row with a frame or id that is not a whole number, "
      "1 row with a number out of range)"}},
    {"crlf", "1,1,10,20,30,40\r\n2,1,11,20,30,40\r\n",
     {{1, {{1, {10, 20, 30, 40}}, {2, {11, 20, 30, 40}}}}},
     {}},
    {"byte_order_mark", "\xEF\xBB\xBF" "1,1,10,20,30,40\n",
     {{1, {{1, {10, 20, 30, 40}}}}},
     {}},
    {"byte_order_mark_and_header", "\xEF\xBB\xBF" "frame,id,x,y,w,h\r\n1,1,10,20,30,40\r\n",
     {{1, {{1, {10, 20, 30, 40}}}}},
     {"t.txt: line 1 is a header, skipped: \"frame,id,x,y,w,h\""}},
    {"zero_byte_line_skipped_rest_read", std::string("1,1,10,20,30,40\n1,") + '\0' + "2,1,1,1,1\n2,1,11,20,30,40\n",
     {{1, {{1, {10, 20, 30, 40}}, {2, {11, 20, 30, 40}}}}},
     {"detection list \"t.txt\": skipped 1 row, first at line 2 (1 line holding a zero byte)"}},
    {"blanks_around_fields", "\n  \n 1 , 1 ,\t10, 20 ,30,40 \n",
     {{1, {{1, {10, 20, 30, 40}}}}},
     {}},
    {"whole_numbers_written_with_decimals", "1.0,2.000,10,20,30,40\n",
     {{2, {{1, {10, 20, 30, 40}}}}},
     {}},
    {"frame_zero_starts_the_range", "1,1,10,20,30,40\n0,1,9,20,30,40\n",
     {{1, {{0, {9, 20, 30, 40}}, {1, {10, 20, 30, 40}}}}},
     {}},
    {"gaps_keep_their_frames", "1,1,10,20,30,40\n5,1,11,20,30,40\n",
     {{1, {{1, {10, 20, 30, 40}}, {5, {11, 20, 30, 40}}}}},
     {}},
    {"rows_after_the_last_frame", "1,1,10,20,30,40\n2,1,11,20,30,40\n3,1,12,20,30,40\n3,2,1,1,1,1\n",
     {{1, {{1, {10, 20, 30, 40}}, {2, {11, 20, 30, 40}}}}},
     {"t.txt: 2 rows after the last frame 2 left out"},
     2},
    {"nothing_but_a_header", "frame,id,x,y,w,h\n",
     {},
     {"t.txt: line 1 is a header, skipped: \"frame,id,x,y,w,h\""}},
    {"empty", "", {}, {}},
};

class TrackerListRead : public testing::TestWithParam<ReadCase> {};

// Returns void because the ASSERT macros leave the function with a plain return. Such a failure
// ends this helper only, not the test that called it. The size checks come first so that the
// indexing below stays within every list.
void expectTracks(const std::vector<Trajectory>& got, const std::vector<Track>& expected, bool attributes) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("trajectory " + std::to_string(i));
    const Trajectory& t = got[i];
    const Track& e = expected[i];
    EXPECT_EQ(t.objectId, e.id);
    ASSERT_EQ(t.frames.size(), e.entries.size());
    ASSERT_EQ(t.boxes.size(), e.entries.size());
    ASSERT_EQ(t.centers.size(), e.entries.size());
    // The rows have no column for groups, so every entry gets the flag 0, and the list is still as
    // long as the boxes.
    EXPECT_EQ(t.groupFlags, std::vector<std::int32_t>(e.entries.size(), 0));
    ASSERT_EQ(t.attributes.size(), attributes ? e.entries.size() : 0u);
    EXPECT_EQ(t.startFrame, e.entries.front().frame);
    EXPECT_EQ(t.endFrame, e.entries.back().frame);
    for (std::size_t k = 0; k < e.entries.size(); ++k) {
      SCOPED_TRACE("entry " + std::to_string(k));
      EXPECT_EQ(t.frames[k], e.entries[k].frame);
      EXPECT_EQ(t.boxes[k], e.entries[k].box);
      // Holds as the box's own centre because no box in kReadCases is all zero; those follow
      // another rule, tested in ZeroBoxRepeatsTheLastCentre.
      EXPECT_EQ(t.centers[k], e.entries[k].box.getCenter());
      if (!attributes) continue;
      EXPECT_EQ(t.attributes[k].confidence, e.entries[k].attributes.confidence);
      EXPECT_EQ(t.attributes[k].objectClass, e.entries[k].attributes.objectClass);
      EXPECT_EQ(t.attributes[k].visibility, e.entries[k].attributes.visibility);
    }
  }
}

TEST_P(TrackerListRead, GivesTheExpectedTrajectoriesAndMessages) {
  const ReadCase& c = GetParam();
  // Each list is read and built twice, with and without the optional per-entry lists. The messages
  // have to be the same both times, since leaving data out must not change which rows count.
  for (const bool attributes : {true, false}) {
    SCOPED_TRACE(attributes ? "with attributes" : "without attributes");
    EntryListChoice lists;
    lists.attributes = attributes;
    lists.groupFlags = attributes;
    TrackerList list = parseTrackerList(c.text, lists);
    // The report, the first frame and the largest frame are all taken before the list is moved
    // into the build; afterwards its contents can no longer be relied on.
    std::vector<std::string> messages = trackerReadMessages("t.txt", list.report);
    const int first = list.firstFrame();
    // The case's own limit wins, then the largest frame read. An empty list has neither, so the
    // range shrinks to the single frame first.
    const int last = c.lastFrame.value_or(list.largestFrame.value_or(first));
    std::ostringstream progress;
    const TrackerBuild build = buildTrackerTrajectories(std::move(list), first, last, progress);
    for (const std::string& line : trackerBuildMessages("t.txt", build.report)) messages.push_back(line);
    EXPECT_EQ(messages, c.messages);
    if (attributes) {
      expectTracks(build.trajectories, c.tracks, true);
    } else {
      // Without the lists nobody reads, the rest is the same.
      ASSERT_EQ(build.trajectories.size(), c.tracks.size());
      for (const Trajectory& t : build.trajectories) {
        EXPECT_TRUE(t.groupFlags.empty());
        EXPECT_TRUE(t.attributes.empty());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, TrackerListRead, testing::ValuesIn(kReadCases), CaseName());

// Only a box with all four numbers 0 borrows a centre. Object 1 has its centre at (10 + 15, 20 +
// 20) = (25, 40) and keeps it in frame 2, but in frame 3 the box 0,0,5,0 has a width and so gives
// (2.5, 0). The stored box stays zero; just the centre is replaced.
TEST(TrackerListBuild, ZeroBoxRepeatsTheLastCentre) {
  TrackerList list = parseTrackerList("1,1,10,20,30,40\n2,1,0,0,0,0\n3,1,0,0,5,0\n1,2,0,0,0,0\n");
  std::ostringstream progress;
  const TrackerBuild build = buildTrackerTrajectories(std::move(list), 1, 3, progress);
  ASSERT_EQ(build.trajectories.size(), 2u);
  EXPECT_EQ(build.trajectories[0].centers, (std::vector<ofPoint>{{25, 40}, {25, 40}, {2.5f, 0}}));
  EXPECT_EQ(build.trajectories[0].boxes[1], ofRectangle(0, 0, 0, 0));
  // A first entry has no centre before it: its own (0, 0) stands.
  EXPECT_EQ(build.trajectories[1].centers, (std::vector<ofPoint>{{0, 0}}));
}

// Frames anywhere in 32 bits, across the store's buckets, and one crowded
// frame: all come out ascending, each frame's ids ascending, the first row of
// a repeated (frame, id) kept.
TEST(TrackerListBuild, ExtremeSparseAndCrowdedFramesComeInOrder) {
  // Both ends of the int32 range, negatives, and neighbours across a multiple of 256 such as 255
  // and 256. They are listed out of order, so file order cannot pass for sorted order.
  const std::int32_t frames[] = {2147483647, -2147483647 - 1, -1, 0, 255, 256, 511, 65536, 1000000, -257};
  std::string text;
  for (int round = 0; round < 3; ++round)
    for (const std::int32_t f : frames) text += std::to_string(f) + ",7," + std::to_string(round) + ",0,1,1\n";
  // 1,000 rows in frame 3, ids descending, each id twice: the first (x = 1) stands.
  for (int pass = 1; pass <= 2; ++pass)
    for (int id = 500; id > 0; --id) text += "3," + std::to_string(id) + "," + std::to_string(pass) + ",0,1,1\n";
  TrackerList list = parseTrackerList(text);
  // Checked here because the list is moved away by the build below.
  EXPECT_EQ(list.smallestFrame, -2147483647 - 1);
  EXPECT_EQ(list.largestFrame, 2147483647);
  const int first = list.firstFrame();
  std::ostringstream progress;
  // The range ends at the largest int, where a plain counting loop would overflow on its last
  // step, and it spans 2^32 frame numbers, although only eleven of them have rows.
  const TrackerBuild build = buildTrackerTrajectories(std::move(list), first, 2147483647, progress);
  // Each of the ten frames has id 7 three times, which makes two repeats each, and the second pass
  // over frame 3 repeats all 500 ids.
  EXPECT_EQ(build.report.repeated, 2 * 10 + 500);
  // 7 from the first frame on, then the crowded frame's other ids ascending.
  ASSERT_EQ(build.trajectories.size(), 500u);
  // Id 7 comes first because it alone is in the smallest frame. The others follow from frame 3
  // without it: index 6 is id 6, index 7 is id 8, and index 499 is id 500.
  for (std::size_t i = 1; i < build.trajectories.size(); ++i)
    EXPECT_EQ(build.trajectories[i].objectId, static_cast<std::int32_t>(i < 7 ? i : i + 1));
  const Trajectory& seven = build.trajectories[0];
  EXPECT_EQ(seven.objectId, 7);
  std::vector<std::int32_t> sorted(std::begin(frames), std::end(frames));
  // Id 7 is also one of the 500 ids of the crowded frame 3, so its trajectory has eleven entries,
  // not ten.
  sorted.push_back(3);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(seven.frames, sorted);
  // The x of a box tells which row was kept: rounds count from 0, so a first row has x = 0, except
  // in frame 3, where passes count from 1.
  for (std::size_t k = 0; k < seven.frames.size(); ++k) EXPECT_EQ(seven.boxes[k].x, seven.frames[k] == 3 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The same detections as a tracker-benchmark file (shuffled) and as the
// described list (one line per frame, ids ascending): the same trajectories,
// colours, frames and progress text.

struct RandomList {
  // One row per line in shuffled order, with untracked and repeated rows mixed in that the
  // described lines do not have.
  std::string trackerText;
  std::vector<std::string> describedLines;  // frames firstFrame..lastFrame
  int firstFrame = 1;
  int lastFrame = 1;
};

// Writes every detection in both forms from the same texts, so the two readers get identical
// digits. Repeats of a frame and id come about by chance and are frequent when ids is small: with
// 3 ids, any frame of four or more rows has one.
RandomList randomList(std::mt19937& rng, int frames, int ids, bool gaps) {
  std::uniform_int_distribution<int> id(0, ids - 1), coord(-5, 300), size(1, 40), pick(0, 19), perFrame(0, 8);
  RandomList out;
  out.firstFrame = 1;
  out.lastFrame = frames;
  std::vector<std::string> rows;
  for (int f = 1; f <= frames; ++f) {
    // Rows of this frame in file order; the described line gets the first
    // row of each id, ids ascending.
    std::vector<std::pair<int, std::string>> objects;  // id, object text
    // Without gaps every frame has a detection, so the progress text is the
    // described building's.
    const int n = gaps ? (pick(rng) < 3 ? 0 : perFrame(rng)) : 1 + perFrame(rng) % 8;
    // Without gaps n runs from 1 to 8, as perFrame gives 0 to 8 and the remainder turns 8 into 0.
    // With gaps a frame is empty in 3 of 20 draws, and also when perFrame itself gives 0.
    for (int k = 0; k < n; ++k) {
      const int i = id(rng);
      // One box in twenty is all zero, to bring in the rule of the repeated centre. Other boxes
      // have sizes from 1 up, so they are never taken for one.
      const bool zero = pick(rng) == 0;
      const int x = zero ? 0 : coord(rng), y = zero ? 0 : coord(rng), w = zero ? 0 : size(rng), h = zero ? 0 : size(rng);
      const std::string decimals = pick(rng) < 5 ? ".5" : "";
      // A zero box must stay without the ".5", or its x would be 0.5 and the box no longer all
      // zero.
      const std::string xText = std::to_string(x) + (zero ? "" : decimals);
      rows.push_back(std::to_string(f) + "," + std::to_string(i) + "," + xText + "," + std::to_string(y) + "," +
                     std::to_string(w) + "," + std::to_string(h) + ",1,-1,-1,-1");
      objects.emplace_back(i, std::to_string(i) + " car " + xText + " " + std::to_string(y) + " " +
                                  std::to_string(w) + " " + std::to_string(h) + ", ");
      // Goes into the tracker rows only: reading leaves id -1 out, so the described list must not
      // show the object.
      if (pick(rng) == 1) rows.push_back(std::to_string(f) + ",-1,1,1,1,1,0.3,-1,-1,-1");
    }
    // The stable sort keeps objects of one id in file order. The loop below takes the first of
    // each run of equal ids, which is the row the tracker reading keeps too.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string line = std::to_string(f) + " : ";
    for (std::size_t k = 0; k < objects.size(); ++k)
      if (k == 0 || objects[k].first != objects[k - 1].first) line += objects[k].second;
    // Added for empty frames as well ("5 : "), because the place in this list plus firstFrame is
    // the frame number.
    out.describedLines.push_back(line);
  }
  // Shuffle rows, but keep the file order of rows of one frame and id, which
  // decides the row that is kept.
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // After this, order[i] is the place that row i would take in the shuffled file.
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<std::string> shuffled(rows.size());
  std::vector<std::size_t> sortedPlaces = order;
  std::sort(sortedPlaces.begin(), sortedPlaces.end());
  // Rows with the same frame and id go to the places their group takes, in
  // file order: take the shuffled places of each group and give them in order.
  std::map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The text up to the second comma, so "12,7,30,4,..." gives "12,7". The inner find gives the
    // first comma, and the outer one starts right behind it.
    const std::string key = rows[i].substr(0, rows[i].find(',', rows[i].find(',') + 1));
    groups[key].push_back(i);
  }
  // If rows 4 and 9 share a key and drew places 20 and 3, the sorted places are 3 and 20: row 4
  // goes to 3 and row 9 to 20, still in file order. Since order is a permutation, the groups'
  // places never overlap and together fill every slot of shuffled.
  for (auto& [key, members] : groups) {
    std::vector<std::size_t> places;
    for (std::size_t m : members) places.push_back(order[m]);
    std::sort(places.begin(), places.end());
    for (std::size_t k = 0; k < members.size(); ++k) shuffled[places[k]] = rows[members[k]];
  }
  for (const std::string& row : shuffled) out.trackerText += row + "\n";
  return out;
}

TEST(TrackerListBuild, MatchesTheDescribedBuildingOfTheSameDetections) {
  std::mt19937 rng(21);
  // Few ids give long tracks with many repeats, 400 ids give mostly short ones, and the shapes
  // with more than 500 frames reach further blocks of the progress text.
  const struct {
    int frames, ids;
    bool gaps;
  } shapes[] = {{60, 8, false}, {60, 400, true}, {1300, 30, true}, {700, 3, false}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.frames) + " frames, " + std::to_string(shape.ids) + " ids");
    const RandomList random = randomList(rng, shape.frames, shape.ids, shape.gaps);
    // Trajectory colours come from the shared random generator, so it is seeded again before each
    // of the two builds. They match only if both builders also draw the colours in the same order;
    // without the second seeding the tracker build would go on in the middle of the sequence.
    ofSeedRandom(kTrajectoryColorSeed);
    std::vector<Trajectory> described;
    std::ostringstream describedProgress;
    buildTrajectories(random.describedLines, random.firstFrame, random.lastFrame, described, describedProgress);

    ofSeedRandom(kTrajectoryColorSeed);
    TrackerList list = parseTrackerList(random.trackerText);
    std::ostringstream progress;
    const TrackerBuild build = buildTrackerTrajectories(std::move(list), random.firstFrame, random.lastFrame, progress);
    // With gaps the two texts are not required to agree, as the tracker building names only frames
    // that have rows.
    if (!shape.gaps) { EXPECT_EQ(progress.str(), describedProgress.str()); }

    ASSERT_EQ(build.trajectories.size(), described.size());
    for (std::size_t i = 0; i < described.size(); ++i) {
      SCOPED_TRACE(i);
      const Trajectory& a = build.trajectories[i];
      const Trajectory& b = described[i];
      EXPECT_EQ(a.objectId, b.objectId);
      EXPECT_EQ(a.startFrame, b.startFrame);
      EXPECT_EQ(a.endFrame, b.endFrame);
      EXPECT_EQ(a.color, b.color);
      EXPECT_EQ(a.frames, b.frames);
      EXPECT_EQ(a.boxes, b.boxes);
      EXPECT_EQ(a.centers, b.centers);
      EXPECT_EQ(a.groupFlags, b.groupFlags);
      // Only the size is checked: the described lines carry no confidence, class or visibility to
      // compare with.
      EXPECT_EQ(a.attributes.size(), a.boxes.size());
    }
  }
}

// ---------------------------------------------------------------------------
// Progress and frame numbers.

TEST(TrackerListBuild, ProgressNamesTheFirstFrameOfEachBlockOf500) {
  // Blocks are counted from firstFrame, not from 0. With first frame 1 they are 1 to 500, 501 to
  // 1000 and so on, so 5000 ends one block and 5001 opens the next. With first frame -600 the
  // first block ends at -101, which is why -100 is named and -101 is not.
  const struct {
    const char* name;
    std::vector<int> frames;
    int firstFrame;
    const char* expected;
  } cases[] = {
      {"dense", {1, 2, 500, 501, 1001}, 1, "Loading trajectories: 1, 501, 1001, \n done loading. \n"},
      {"sparse", {3, 5000, 5001, 9000}, 1, "Loading trajectories: 3, 5000, 5001, 9000, \n done loading. \n"},
      {"negative", {-600, -101, -100}, -600, "Loading trajectories: -600, -100, \n done loading. \n"},
      {"none", {}, 1, "Loading trajectories: \n done loading. \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int f : c.frames) text += std::to_string(f) + ",1,1,1,1,1\n";
    std::ostringstream progress;
    // The last frame lies beyond every frame used, so no row is dropped for the range. The
    // trajectories are ignored; the progress text is the result here.
    buildTrackerTrajectories(parseTrackerList(text), c.firstFrame, 100000, progress);
    EXPECT_EQ(progress.str(), c.expected);
  }
}

TEST(TrackerFrames, MapToImagesAndVideoFrames) {
  const struct {
    const char* name;
    DetectionListFormat format;
    std::int32_t frame;
    // The frame number less the first number of its format: 600 - 1 = 599 for a tracker list, 599
    // - 0 = 599 for a described one. Frame 0 of a tracker list gives -1, which is before the
    // video's first frame.
    std::int64_t videoFrame;   // 0-based decoded frame
    // One more than videoFrame in every row, so a tracker list keeps its own numbers when written.
    // 64 bits are needed: described frame 2147483647 is written as 2147483648.
    std::int64_t writtenAs;    // in a tracker-benchmark file
  } cases[] = {
      // A tracker-benchmark list: frame 1 is img1/000001.jpg and the video's first frame.
      {"tracker_first", kTracker, 1, 0, 1},
      {"tracker_later", kTracker, 600, 599, 600},
      {"tracker_frame_zero", kTracker, 0, -1, 0},
      // The described list: frame 0 is image 0 and the video's first frame, written as 1.
      {"described_first", kDescribed, 0, 0, 1},
      {"described_later", kDescribed, 599, 599, 600},
      {"extreme", kDescribed, 2147483647, 2147483647, 2147483648LL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int first = firstFrameNumberOf(c.format);
    EXPECT_EQ(videoFrameIndex(c.frame, first), c.videoFrame);
    EXPECT_EQ(trackerFrameNumber(c.frame, first), c.writtenAs);
  }
  // The first frame is 1 unless the list itself starts lower. A list starting at 57 still begins
  // at 1, so the empty frames before it stay in the range, while 0 and -3 are taken as they are.
  EXPECT_EQ(trackerListFirstFrame(std::nullopt), 1);
  EXPECT_EQ(trackerListFirstFrame(1), 1);
  EXPECT_EQ(trackerListFirstFrame(57), 1);
  EXPECT_EQ(trackerListFirstFrame(0), 0);
  EXPECT_EQ(trackerListFirstFrame(-3), -3);
}

TEST(TrackerMessages, CountsWithThousandsSeparators) {
  EXPECT_EQ(withThousands(0), "0");
  EXPECT_EQ(withThousands(999), "999");
  EXPECT_EQ(withThousands(1204), "1,204");
  EXPECT_EQ(withThousands(100000000), "100,000,000");
  // The separators count digits only: the minus is neither counted nor followed by a comma.
  EXPECT_EQ(withThousands(-1234567), "-1,234,567");
  // Filled in by hand, since reaching these limits with real input would take more than
  // 100,000,000 rows. The expected texts also fix the order of the messages and the singular
  // forms, "1 row" and "1 line".
  TrackerReadReport report;
  report.untracked = 1204;
  report.overLimit = 5;
  report.longLines = 1;
  report.firstBadLine = 3;
  EXPECT_EQ(trackerReadMessages("det.txt", report),
            (std::vector<std::string>{
                "detection list \"det.txt\": skipped 1 row, first at line 3 (1 line over 16 MB)",
                "det.txt: 1,204 untracked rows (id -1) left out",
                "det.txt: rows after the first 100,000,000 left out (5 lines)"}));
  // No case in kReadCases leaves rows before the first frame, so this message is tested from a
  // report made by hand.
  TrackerBuildReport build;
  build.firstFrame = 1;
  build.beforeFirstFrame = 2;
  EXPECT_EQ(trackerBuildMessages("det.txt", build),
            (std::vector<std::string>{"det.txt: 2 rows before the first frame 1 left out"}));
}

// ---------------------------------------------------------------------------
// The file read.

TEST(TrackerListFileRead, StreamsLinesSkippingTheOverlongOne) {
  ScratchFolder dir;
  const std::string path = (dir.path / "gt.txt").string();
  {
    std::ofstream out(path, std::ios::binary);
    // The mark, the header and the CRLF line ends have to be handled by the file reading too, not
    // just when a text is parsed from memory.
    out << "\xEF\xBB\xBF" "frame,id,x,y,w,h,conf,class,visibility\r\n";
    out << "1,1,10,20,30,40,1,1,0.5\r\n";
    // Ten bytes over the limit for one line. Its content is a single field, which would be a bad
    // row in any case, so the check of longLines below shows that it was counted for its length.
    out << std::string(kDefaultMaxLineBytes + 10, '7') << "\r\n";
    out << "2,1,11,20,30,40,1,1,0.25\r\n";
  }
  const TrackerListFile file = readTrackerListFile(path);
  ASSERT_TRUE(file.read.ok()) << file.read.message;
  EXPECT_EQ(file.list.report.rows, 2);
  EXPECT_EQ(file.list.report.headerLine, 1);
  EXPECT_EQ(file.list.report.longLines, 1);
  EXPECT_EQ(file.list.report.firstBadLine, 3);
  EXPECT_EQ(file.list.smallestFrame, 1);
  EXPECT_EQ(file.list.largestFrame, 2);
}

TEST(TrackerListFileRead, RefusesWhatIsNotARegularFile) {
  ScratchFolder dir;
  const TrackerListFile missing = readTrackerListFile((dir.path / "none.txt").string());
  EXPECT_EQ(missing.read.error, ofFileError::missing);
  // The message has to name the file, so that a user with several inputs can tell which one is
  // missing.
  EXPECT_NE(missing.read.message.find("none.txt"), std::string::npos);
  const std::string fifo = (dir.path / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // As in the detection test, a plain open would wait for a writer. Here the FIFO has to be
  // reported as notRegular, an error of its own, where the detection just falls back to the
  // described format.
  const ofFileError error = finishesWithin(10, [&] { return readTrackerListFile(fifo).read.error; });
  EXPECT_EQ(error, ofFileError::notRegular);
}

}  // namespace
