// Detection lines, trajectory building, classification, bike markers and the
// processData entry point with its progress text and warning line.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "analysis/Classification.h"
#include "analysis/DetectionLine.h"
#include "analysis/ProcessData.h"
#include "analysis/TrajectoryBuilder.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {

// ---------------------------------------------------------------------------
// One line into detections.

// Objects a line leaves out, by reason.
struct Skips {
  // The four counts stand in the order the helpers below fill them by position, so a reordered or
  // inserted field would silently move an expected count to another reason.
  int fewerFields = 0, emptyField = 0, notNumber = 0, outOfRange = 0;
};

// A row stops early when its line parses without trouble: skips then defaults to four zeros and
// problem to none. A row that expects a whole-line problem has to spell out an empty skips as `{}`
// to reach the last field.
struct LineCase {
  const char* name;
  std::string_view line;  // a view, so that zero bytes can be written with "..."sv
  std::vector<Detection> expected;
  Skips skips = {};
  DetectionLineProblem problem = DetectionLineProblem::none;
};
// GoogleTest finds this overload by argument-dependent lookup when it describes a test's
// parameter. Without it the struct would be printed as raw bytes in listings and failure messages.
void PrintTo(const LineCase& row, std::ostream* os) { *os << row.name; }

// Builds an expected detection from the three members the parse test compares: id, group flag and
// box. The flag is 1 just for the exact kind word "group"; the table shows "Group", "groups" and
// "grou" all giving 0.
Detection det(std::int32_t id, std::int32_t group, float x, float y, float w, float h) {
  Detection d;
  d.objectId = id;
  d.groupFlag = group;
  d.box = ofRectangle(x, y, w, h);
  return d;
}

// One helper per reason, each leaving the other three counts at zero, so a row using it also
// checks that an object was not counted under a second reason. The count is of objects, not of bad
// fields.
Skips fewer(int n) { return Skips{n, 0, 0, 0}; }
Skips empty(int n) { return Skips{0, n, 0, 0}; }
Skips notNumber(int n) { return Skips{0, 0, n, 0}; }
Skips outOfRange(int n) { return Skips{0, 0, 0, n}; }

using namespace std::string_literals;
using namespace std::string_view_literals;
constexpr DetectionLineProblem kNoSeparator = DetectionLineProblem::noSeparator;

// An object counts once ", " closes it, and its fields are split at single blanks. So "17 car 1 2
// 3 , " has six fields with the last one empty and is counted as an empty field, while "17 car 1 2
// 3, " has five and is counted as too short. Where several faults meet, one reason wins: "1 car
// 1e39 2 3 4x" holds both an overflow and a non-number and counts as not a number.
const LineCase kLineCases[] = {
    {"two_objects", "120 : 17 car 311.5 402 28 61, 4 group 90 300 44 52, ",
     {det(17, 0, 311.5f, 402, 28, 61), det(4, 1, 90, 300, 44, 52)}},
    {"nothing_after_separator", "120 : ", {}},
    {"unterminated_last_object_is_ignored", "120 : 17 car 1 2 3 4, 8 car 5 6 7 8", {det(17, 0, 1, 2, 3, 4)}},
    {"single_unterminated_object", "120 : 17 car 1 2 3 4", {}},
    {"crlf_remainder_is_ignored", "120 : 17 car 1 2 3 4, \r", {det(17, 0, 1, 2, 3, 4)}},
    {"group_exact_only", "1 : 1 group 0 0 1 1, 2 Group 0 0 1 1, 3 groups 0 0 1 1, 4 grou 0 0 1 1, 5 GROUP 0 0 1 1, ",
     {det(1, 1, 0, 0, 1, 1), det(2, 0, 0, 0, 1, 1), det(3, 0, 0, 0, 1, 1), det(4, 0, 0, 0, 1, 1),
      det(5, 0, 0, 0, 1, 1)}},
    {"fields_after_the_sixth_ignored", "1 : 17 car 1 2 3 4 extra 9, ", {det(17, 0, 1, 2, 3, 4)}},
    {"signs_leading_zeros_exponents", "1 : +007 car -1.5 2e1 .5 +4., -0 car 1E+2 2.5e-1 -.5 0, ",
     {det(7, 0, -1.5f, 20, 0.5f, 4), det(0, 0, 100, 0.25f, -0.5f, 0)}},
    {"negative_sizes_kept", "1 : 3 car 5 5 -10 -10, ", {det(3, 0, 5, 5, -10, -10)}},
    {"second_separator_ends_objects", "1 : 17 car 1 2 3 4, 9 car : 8 car 1 2 3 4, ", {det(17, 0, 1, 2, 3, 4)}},
    {"short_object_skipped_rest_kept", "1 : 17 car 1 2 3, 8 car 5 6 7 8, ", {det(8, 0, 5, 6, 7, 8)}, fewer(1)},
    {"empty_object_between_terminators", "1 : , , 8 car 5 6 7 8, ", {det(8, 0, 5, 6, 7, 8)}, fewer(2)},
    // Whole lines without objects.
    {"no_separator", "120 17 car 1 2 3 4, ", {}, {}, kNoSeparator},
    {"empty_line", "", {}, {}, kNoSeparator},
    {"separator_without_blanks", "120:17 car 1 2 3 4, ", {}, {}, kNoSeparator},
    {"zero_byte_at_the_start", "\0" "120 : 17 car 1 2 3 4, "sv, {}, {}, DetectionLineProblem::zeroByte},
    {"zero_byte_inside_an_object", "120 : 17 car 1 2 3 4, 8 car 5\0 6 7 8, "sv, {}, {},
     DetectionLineProblem::zeroByte},
    {"zero_byte_after_the_last_object", "120 : 17 car 1 2 3 4, \0"sv, {}, {}, DetectionLineProblem::zeroByte},
    {"line_skipped_for_its_length", kLineTooLong, {}, {}, DetectionLineProblem::tooLong},
    // Fields that are not entirely a number are not read as their first characters.
    {"hexadecimal_id", "1 : 0x11 car 1 2 3 4, 8 car 5 6 7 8, ", {det(8, 0, 5, 6, 7, 8)}, notNumber(1)},
    {"decimal_id", "1 : 17.9 car 1 2 3 4, ", {}, notNumber(1)},
    {"exponent_id", "1 : 1e3 car 1 2 3 4, ", {}, notNumber(1)},
    {"id_with_letters", "1 : 17x car 1 2 3 4, abc car 1 2 3 4, + car 1 2 3 4, ", {}, notNumber(3)},
    {"coordinate_with_a_unit", "1 : 17 car 1.5px 2 3 4, 18 car 1 2 3 4cm, ", {}, notNumber(2)},
    {"coordinate_half_a_number", "1 : 1 car 1e 2 3 4, 2 car 1 1.2.3 3 4, 3 car 1 2 . 4, 4 car 1 2 3 0x1p3, ",
     {}, notNumber(4)},
    {"coordinate_words", "1 : 17 car x y w h, ", {}, notNumber(1)},
    {"tab_before_a_number", "1 : \t17 car 1 2 3 4, 18 car 1 2 3 \t4, ", {}, notNumber(2)},
    // Two blanks in a row give an empty field; the fields after it are not read shifted.
    {"doubled_blank_before_the_kind", "1 : 17  car 10 20 30 40, 8 car 5 6 7 8, ", {det(8, 0, 5, 6, 7, 8)},
     empty(1)},
    {"doubled_blank_keeps_six_fields", "1 : 17  10 20 30 40, ", {}, empty(1)},
    {"blank_after_separator", "1 :  17 car 1 2 3 4, ", {}, empty(1)},
    {"blank_before_terminator_of_five_fields", "1 : 17 car 1 2 3 , ", {}, empty(1)},
    // Ids must fit 32 signed bits: saturating would merge them into one trajectory.
    {"id_int32_max_kept", "1 : 2147483647 car 1 2 3 4, -2147483648 car 1 2 3 4, ",
     {det(2147483647, 0, 1, 2, 3, 4), det(-2147483647 - 1, 0, 1, 2, 3, 4)}},
    {"id_int32_max_plus_one_out_of_range", "1 : 2147483648 car 1 2 3 4, 8 car 5 6 7 8, ", {det(8, 0, 5, 6, 7, 8)},
     outOfRange(1)},
    {"id_eleven_digits_out_of_range", "1 : 99999999999 car 1 2 3 4, ", {}, outOfRange(1)},
    {"id_below_int32_min_out_of_range", "1 : -2147483649 car 1 2 3 4, ", {}, outOfRange(1)},
    {"id_many_leading_zeros_kept", "1 : 00000000000017 car 1 2 3 4, ", {det(17, 0, 1, 2, 3, 4)}},
    // Each of x, y, width, height must be a finite float.
    {"coordinate_1e308_out_of_range", "1 : 1 car 1e308 2 3 4, 2 car 1 2 3 1e308, ", {}, outOfRange(2)},
    {"coordinate_inf_out_of_range", "1 : 1 car 1 inf 3 4, 2 car 1 2 Infinity 4, ", {}, outOfRange(2)},
    {"coordinate_nan_out_of_range", "1 : 1 car 1 2 nan 4, 2 car -NaN 2 3 4, ", {}, outOfRange(2)},
    {"coordinate_minus_inf_out_of_range", "1 : 1 car 1 2 3 -inf, ", {}, outOfRange(1)},
    {"coordinate_largest_float_kept", "1 : 1 car 3.4028234e38 -3.4028234e38 1e-50 0, ",
     {det(1, 0, 3.4028234e38f, -3.4028234e38f, 0, 0)}},
    // One reason per object, each counted apart.
    {"text_counts_before_out_of_range", "1 : 1 car 1e39 2 3 4x, 99999999999 car 1 2 3 y, ", {}, notNumber(2)},
    {"every_reason_counted_apart",
     "1 : 1 car 1 2, 2 car 1 2 3 nan, 3  car 1 2 3, 0x4 car 1 2 3 4, 5 car 1 2 3 4, ", {det(5, 0, 1, 2, 3, 4)},
     Skips{1, 1, 1, 1}},
};

class DetectionLineParse : public testing::TestWithParam<LineCase> {};

// The problem and the four counts are compared before the objects, so a wrong reason is reported
// even when the kept objects are right. The size check is an ASSERT because the loop indexes both
// lists by the same position.
TEST_P(DetectionLineParse, YieldsTheClosedObjects) {
  const LineCase& c = GetParam();
  std::vector<Detection> got;
  const DetectionLineResult result = parseDetectionLine(c.line, got);
  EXPECT_EQ(result.problem, c.problem);
  EXPECT_EQ(result.skippedObjects, c.skips.fewerFields);
  EXPECT_EQ(result.emptyFieldObjects, c.skips.emptyField);
  EXPECT_EQ(result.notNumberObjects, c.skips.notNumber);
  EXPECT_EQ(result.outOfRangeObjects, c.skips.outOfRange);
  ASSERT_EQ(got.size(), c.expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].objectId, c.expected[i].objectId);
    EXPECT_EQ(got[i].groupFlag, c.expected[i].groupFlag);
    EXPECT_EQ(got[i].box, c.expected[i].box);
  }
}

// CaseName turns the name field into the test's name, so names have to be unique within a table
// and made of letters, digits and underscores; GoogleTest rejects a duplicate or a name with
// blanks.
INSTANTIATE_TEST_SUITE_P(Lines, DetectionLineParse, testing::ValuesIn(kLineCases), CaseName());

// How one field reads as an id and as a coordinate. A field that is entirely
// a number reads exactly as the framework conversions read it (the parser's
// own fast paths included); anything else is refused, where the conversions
// would have read its first characters (the "before" column in comments).
enum class Read { value, notNumber, outOfRange };

// The same text is tried in both roles because the rules differ: "3.7" is refused as an id but is
// a good coordinate, and "2147483648" overflows an id yet fits a float.
struct FieldCase {
  const char* field;
  Read asId;
  Read asCoordinate;
};

// Several rows sit where a shortcut in number reading would show. A float holds 24 significant
// bits, so 16777217 (2^24 + 1) and 16777219 have to be rounded; 4294967296 is 2^32 and would wrap
// to 0 in 32 bits; 99999999999999999999 does not fit 64 bits either. The rows with a decimal point
// repeat the 2^24 boundary with the digits shifted, as in 1677721.7.
const FieldCase kFieldCases[] = {
    // Entirely numbers: read as before.
    {"0", Read::value, Read::value},
    {"-0", Read::value, Read::value},
    {"+7", Read::value, Read::value},
    {"007", Read::value, Read::value},
    {"00000000000017", Read::value, Read::value},
    {"16777217", Read::value, Read::value},
    {"16777219", Read::value, Read::value},
    {"-123456789", Read::value, Read::value},
    {"2147483647", Read::value, Read::value},
    {"-2147483648", Read::value, Read::value},
    {"2147483648", Read::outOfRange, Read::value},
    {"-2147483649", Read::outOfRange, Read::value},
    {"4294967296", Read::outOfRange, Read::value},
    {"99999999999", Read::outOfRange, Read::value},
    {"123456789012345678", Read::outOfRange, Read::value},
    {"1234567890123456789", Read::outOfRange, Read::value},
    {"99999999999999999999", Read::outOfRange, Read::value},
    {"3.7", Read::notNumber, Read::value},          // id before: 3
    {"17.9", Read::notNumber, Read::value},         // id before: 17
    {"1e3", Read::notNumber, Read::value},          // id before: 1
    {"2E+1", Read::notNumber, Read::value},         // id before: 2
    {"-.5", Read::notNumber, Read::value},          // id before: 0
    {".5", Read::notNumber, Read::value},           // id before: 0
    {"12.", Read::notNumber, Read::value},          // id before: 12
    {"+3.25", Read::notNumber, Read::value},        // id before: 3
    {"130.6", Read::notNumber, Read::value},        // id before: 130
    {"-0.0", Read::notNumber, Read::value},
    {"-.0", Read::notNumber, Read::value},
    {"0.1", Read::notNumber, Read::value},
    {"16777.215", Read::notNumber, Read::value},
    {"1677721.6", Read::notNumber, Read::value},
    {"1677721.7", Read::notNumber, Read::value},
    {"16777216.5", Read::notNumber, Read::value},
    {"9999999.9", Read::notNumber, Read::value},
    {"0.0000000001", Read::notNumber, Read::value},
    {"1.00000000001", Read::notNumber, Read::value},
    {"1e-60", Read::notNumber, Read::value},        // underflow reads 0, as before
    {"3.4028234e38", Read::notNumber, Read::value},
    // Finite numbers beyond a float, and "inf" / "nan": out of range as before.
    {"1e39", Read::notNumber, Read::outOfRange},
    {"-1e308", Read::notNumber, Read::outOfRange},
    {"inf", Read::notNumber, Read::outOfRange},     // id before: 0
    {"-nan", Read::notNumber, Read::outOfRange},    // id before: 0
    {"Infinity", Read::notNumber, Read::outOfRange},
    // Not entirely a number (before: the number its first characters make, else 0).
    {"0x11", Read::notNumber, Read::notNumber},     // before: 0 and 0
    {"0x1p3", Read::notNumber, Read::notNumber},    // before: 0 and 0
    {"12abc", Read::notNumber, Read::notNumber},    // before: 12 and 12
    {"1.5px", Read::notNumber, Read::notNumber},    // before: 1 and 1.5
    {"1.2.3", Read::notNumber, Read::notNumber},    // before: 1 and 1.2
    {"1e", Read::notNumber, Read::notNumber},       // before: 1 and 1
    {"1e+", Read::notNumber, Read::notNumber},      // before: 1 and 1
    {"5-", Read::notNumber, Read::notNumber},       // before: 5 and 5
    {"--5", Read::notNumber, Read::notNumber},      // before: 0 and 0
    {"1,5", Read::notNumber, Read::notNumber},      // before: 1 and 1
    {"x", Read::notNumber, Read::notNumber},        // before: 0 and 0
    {".", Read::notNumber, Read::notNumber},        // before: 0 and 0
    {"+", Read::notNumber, Read::notNumber},        // before: 0 and 0
    {"-", Read::notNumber, Read::notNumber},        // before: 0 and 0
    {"\t42", Read::notNumber, Read::notNumber},     // before: 42 and 42
};

// Puts each field into an otherwise good one-object line, once as the id and once as the
// coordinates, and compares what is kept with ofToInt and ofToFloat. Those conversions are the
// reference for accepted fields only; for refused ones the table alone decides.
TEST(DetectionLineNumbers, EntireNumbersReadLikeTheFrameworkConversionsAndTheRestIsRefused) {
  // Turns the parser's counts into one verdict. The line holds a single object, so a count of 1
  // means that object was refused for that reason. The check on short and empty objects makes sure
  // the field under test did not change how the line was split.
  auto readAs = [](const std::string& line, std::vector<Detection>& got) {
    got.clear();
    const DetectionLineResult r = parseDetectionLine(line, got);
    EXPECT_EQ(r.skippedObjects + r.emptyFieldObjects, 0);
    if (r.notNumberObjects == 1) return Read::notNumber;
    if (r.outOfRangeObjects == 1) return Read::outOfRange;
    EXPECT_EQ(got.size(), 1u);
    return Read::value;
  };
  std::vector<Detection> got;
  for (const FieldCase& c : kFieldCases) {
    // PrintToString writes the field quoted and escaped, so the row that starts with a tab can be
    // told from plain 42 in a failure message.
    SCOPED_TRACE(testing::PrintToString(std::string(c.field)));
    const std::string f = c.field;
    // ASSERT ends the test at the first wrong verdict, since the lines after it read got[0], which
    // exists when the object was accepted.
    ASSERT_EQ(readAs("1 : " + f + " car 1 2 3 4, ", got), c.asId);
    if (c.asId == Read::value) {
      EXPECT_EQ(got[0].objectId, ofToInt(f));
    }
    // The field fills x, y, width and height at once, so each position is exercised. Four bad
    // fields still make one refused object: "1e39" four times gives an out-of-range count of 1,
    // which is what readAs looks for.
    ASSERT_EQ(readAs("1 : 5 car " + f + " " + f + " " + f + " " + f + ", ", got), c.asCoordinate);
    if (c.asCoordinate == Read::value) {
      const float expected = ofToFloat(f);
      // Comparing bytes instead of values tells -0 from 0, which == treats as equal, so "-0",
      // "-0.0" and "-.0" have to keep their sign. It also shows a difference in the last bit of
      // rounding.
      EXPECT_EQ(std::memcmp(&got[0].box.x, &expected, sizeof expected), 0) << got[0].box.x << " vs " << expected;
      EXPECT_EQ(got[0].box.height, expected);
    }
  }
  // The range checks themselves, on the values that decide them.
  EXPECT_TRUE(ofIsIntInRange("2147483647"));
  EXPECT_TRUE(ofIsIntInRange("-2147483648"));
  // Text that is no number passes the range check: these functions answer whether a value is too
  // large, not whether the text is a number. A caller that needs both has to test the form of the
  // field separately.
  EXPECT_TRUE(ofIsIntInRange("abc"));
  EXPECT_FALSE(ofIsIntInRange("2147483648"));
  // The leading blank shows that the range check skips white space before the number, unlike the
  // line parser, which refuses a field starting with a tab.
  EXPECT_FALSE(ofIsIntInRange(" -2147483649"));
  EXPECT_TRUE(ofIsFloatInRange("3.4028234e38"));
  // Too small is not out of range: 1e-60 underflows to 0 and is accepted, whereas 3.5e38 lies just
  // above the largest float, about 3.4028e38, and is refused.
  EXPECT_TRUE(ofIsFloatInRange("1e-60"));
  EXPECT_TRUE(ofIsFloatInRange("x"));
  EXPECT_FALSE(ofIsFloatInRange("3.5e38"));
  EXPECT_FALSE(ofIsFloatInRange("-1e308"));
  EXPECT_FALSE(ofIsFloatInRange("INF"));
  EXPECT_FALSE(ofIsFloatInRange("+nan"));
}

// ---------------------------------------------------------------------------
// Building.

struct ExpectedTrajectory {
  // Frames are inclusive at both ends: a trajectory seen in one frame has startFrame equal to
  // endFrame. The three lists below run in parallel, one entry per detection, so frames without a
  // detection have no entry.
  std::int32_t objectId, startFrame, endFrame;
  std::vector<ofPoint> centers;
  std::vector<std::int32_t> groupFlags;
  std::vector<ofRectangle> boxes;
};

// The lines are matched to frames by position, beginning at firstFrame, and lastFrame is included.
// With firstFrame 40 the second line is frame 41, whatever number it starts with.
struct BuildCase {
  const char* name;
  std::vector<std::string> lines;
  int firstFrame, lastFrame;
  std::vector<ExpectedTrajectory> expected;
};
void PrintTo(const BuildCase& row, std::ostream* os) { *os << row.name; }

// A centre is the corner plus half the size: box 10 20 30 40 gives (25, 40), and 5 5 -10 -10 gives
// (0, 0). An all-zero box that comes later repeats the previous centre and flag, so a "group"
// there still records 0, though the zero box itself is stored. On a new id there is nothing to
// repeat, so the centre is (0, 0) and the flag is taken from the line. A box with one non-zero
// size, 0 0 5 0, counts as real.
const BuildCase kBuildCases[] = {
    {"new_ids_in_order_zero_box_at_creation",
     {"0 : 17 car 10 20 30 40, 8 group 0 0 0 0, "},
     0, 0,
     {{17, 0, 0, {{25, 40}}, {0}, {{10, 20, 30, 40}}}, {8, 0, 0, {{0, 0}}, {1}, {{0, 0, 0, 0}}}}},
    {"later_zero_box_repeats_centre_and_flag",
     {"5 : 17 car 10 20 30 40, ", "6 : 17 group 0 0 0 0, "},
     5, 6,
     {{17, 5, 6, {{25, 40}, {25, 40}}, {0, 0}, {{10, 20, 30, 40}, {0, 0, 0, 0}}}}},
    {"box_not_all_zero_is_a_real_centre",
     {"5 : 17 car 10 20 30 40, ", "6 : 17 group 0 0 5 0, "},
     5, 6,
     {{17, 5, 6, {{25, 40}, {2.5f, 0}}, {0, 1}, {{10, 20, 30, 40}, {0, 0, 5, 0}}}}},
    {"negative_sizes",
     {"1 : 3 car 5 5 -10 -10, "},
     1, 1,
     {{3, 1, 1, {{0, 0}}, {0}, {{5, 5, -10, -10}}}}},
    {"id_twice_in_one_frame",
     {"1 : 3 car 0 0 2 2, 3 car 4 4 2 2, "},
     1, 1,
     {{3, 1, 1, {{1, 1}, {5, 5}}, {0, 0}, {{0, 0, 2, 2}, {4, 4, 2, 2}}}}},
    {"gap_continues_the_same_trajectory",
     {"1 : 3 car 0 0 2 2, ", "2 : 4 car 0 0 2 2, ", "3 : 3 car 4 4 2 2, "},
     1, 3,
     {{3, 1, 3, {{1, 1}, {5, 5}}, {0, 0}, {{0, 0, 2, 2}, {4, 4, 2, 2}}},
      {4, 2, 2, {{1, 1}}, {0}, {{0, 0, 2, 2}}}}},
    // The number at the head of a line is not read: line i is frame firstFrame + i.
    {"frame_comes_from_the_position",
     {"999 : 3 car 0 0 2 2, ", "7 : 3 car 0 0 2 2, "},
     40, 41,
     {{3, 40, 41, {{1, 1}, {1, 1}}, {0, 0}, {{0, 0, 2, 2}, {0, 0, 2, 2}}}}},
    {"only_lines_of_the_range",
     {"1 : 3 car 0 0 2 2, ", "2 : 4 car 0 0 2 2, ", "3 : 5 car 0 0 2 2, "},
     1, 2,
     {{3, 1, 1, {{1, 1}}, {0}, {{0, 0, 2, 2}}}, {4, 2, 2, {{1, 1}}, {0}, {{0, 0, 2, 2}}}}},
    {"first_after_last_reads_nothing", {"1 : 3 car 0 0 2 2, "}, 5, 4, {}},
    {"crlf_lines", {"1 : 3 car 0 0 2 2, \r", "2 : \r"}, 1, 2, {{3, 1, 1, {{1, 1}}, {0}, {{0, 0, 2, 2}}}}},
};

// Returns void because the ASSERT macros need that. A failed ASSERT leaves this function but not
// the test that called it, so the second builder is still checked after the first one fails.
void expectTrajectories(const std::vector<Trajectory>& got, const std::vector<ExpectedTrajectory>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("trajectory " + std::to_string(i));
    EXPECT_EQ(got[i].objectId, expected[i].objectId);
    EXPECT_EQ(got[i].startFrame, expected[i].startFrame);
    EXPECT_EQ(got[i].endFrame, expected[i].endFrame);
    // Building does not classify, so the category has to be the unclassified value here. Colours
    // are random and cannot be listed in the table, so their bounds are checked instead: full
    // alpha and a red below 255.
    EXPECT_EQ(got[i].category, kUnclassified);
    EXPECT_EQ(got[i].color.a, 255);
    EXPECT_LT(got[i].color.r, 255);
    EXPECT_EQ(got[i].centers, expected[i].centers);
    EXPECT_EQ(got[i].groupFlags, expected[i].groupFlags);
    EXPECT_EQ(got[i].boxes, expected[i].boxes);
    // One frame per entry, ascending, from the first detection to the last.
    ASSERT_EQ(got[i].frames.size(), got[i].centers.size());
    // is_sorted accepts equal neighbours, and that is needed: an id listed twice in one frame
    // gives two entries with the same frame number, as in the id_twice_in_one_frame case.
    EXPECT_TRUE(std::is_sorted(got[i].frames.begin(), got[i].frames.end()));
    EXPECT_EQ(got[i].frames.front(), got[i].startFrame);
    EXPECT_EQ(got[i].frames.back(), got[i].endFrame);
  }
}

class Building : public testing::TestWithParam<BuildCase> {};

// The indexed builder and the linear scan run on the same rows, so a row fixes the meaning for
// both. The scan serves as the simple reference for the random comparison further down, and that
// is of use only while it meets this table itself.
TEST_P(Building, GathersDetectionsById) {
  const BuildCase& c = GetParam();
  std::vector<Trajectory> indexed, scanned;
  std::ostringstream progress;
  buildTrajectories(c.lines, c.firstFrame, c.lastFrame, indexed, progress);
  expectTrajectories(indexed, c.expected);
  buildTrajectoriesByLinearScan(c.lines, c.firstFrame, c.lastFrame, scanned, progress);
  expectTrajectories(scanned, c.expected);
}

// The prefix makes these tests "Cases/Building", apart from the plain "Building" suite that the
// TEST blocks below form under the same name.
INSTANTIATE_TEST_SUITE_P(Cases, Building, testing::ValuesIn(kBuildCases), CaseName());

// Random lists with many reused ids, zero boxes, groups and short objects: the
// index must find exactly what the scan from the front finds, colours included
// (same seed, same order of creation).
TEST(Building, IndexMatchesLinearScanOnRandomLists) {
  // The fixed seed gives the same lists on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(7);
  // fewIds has 44 possible values, and a round draws about 180 objects (60 lines of 0 to 6), so
  // ids recur often. manyIds has 200001 values, so nearly each object opens a new trajectory. Both
  // include negative ids, which the index has to handle like the others.
  std::uniform_int_distribution<int> fewIds(-3, 40), manyIds(-100000, 100000), count(0, 6), coord(-5, 50),
      pick(0, 9);
  for (int round = 0; round < 20; ++round) {
    // Few ids: long trajectories; many ids: mostly new ones, so the index grows.
    std::uniform_int_distribution<int>& ids = round % 2 ? manyIds : fewIds;
    std::vector<std::string> lines;
    for (int f = 0; f < 60; ++f) {
      // About one line in ten gets a blank instead of " : " after its number, so it has no
      // separator and is skipped whole. It still uses up its frame, which checks that both
      // builders keep later lines at the right frame.
      std::string line = std::to_string(f) + (pick(rng) == 0 ? " " : " : ");
      for (int k = count(rng); k > 0; --k) {
        // One draw decides both kind and box: 0 and 1 make a group, 8 an all-zero box, 9 an object
        // with four fields that has to be skipped, and the rest a car with a 4 x 6 box.
        const int kind = pick(rng);
        line += std::to_string(ids(rng)) + (kind < 2 ? " group " : " car ");
        if (kind == 9) line += "1 2, ";  // short object
        else if (kind == 8) line += "0 0 0 0, ";
        else line += std::to_string(coord(rng)) + " " + std::to_string(coord(rng)) + " 4 6, ";
      }
      lines.push_back(line);
    }
    std::vector<Trajectory> indexed, scanned;
    std::ostringstream a, b;
    // Colours come from the shared random generator as trajectories are created. Seeding it the
    // same way before each builder makes the colours comparable; without the second seeding the
    // scan would draw on from where the index stopped.
    ofSeedRandom(100 + round);
    const BuildReport ra = buildTrajectories(lines, 10, 80, indexed, a);
    ofSeedRandom(100 + round);
    const BuildReport rb = buildTrajectoriesByLinearScan(lines, 10, 80, scanned, b);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(ra.skippedLines, rb.skippedLines);
    EXPECT_EQ(ra.skippedObjects, rb.skippedObjects);
    // The range 10 to 80 holds 71 frames and the list has 60 lines, so frames 70 to 80 have none:
    // 11 missing in each round, whatever the random content.
    EXPECT_EQ(ra.missingLines, 11);
    EXPECT_EQ(ra.firstBadLine, rb.firstBadLine);
    // An ASSERT, since the loop below indexes scanned by the size of indexed.
    ASSERT_EQ(indexed.size(), scanned.size());
    for (std::size_t i = 0; i < indexed.size(); ++i) {
      EXPECT_EQ(indexed[i].objectId, scanned[i].objectId);
      EXPECT_EQ(indexed[i].startFrame, scanned[i].startFrame);
      EXPECT_EQ(indexed[i].endFrame, scanned[i].endFrame);
      EXPECT_EQ(indexed[i].color, scanned[i].color);
      EXPECT_EQ(indexed[i].centers, scanned[i].centers);
      EXPECT_EQ(indexed[i].boxes, scanned[i].boxes);
      EXPECT_EQ(indexed[i].groupFlags, scanned[i].groupFlags);
      EXPECT_EQ(indexed[i].frames, scanned[i].frames);
    }
  }
}

// Decimals short enough for the parser's own reading must come out bit for
// bit as the general reader gives them (correct rounding either way).
TEST(DetectionLineNumbers, ShortDecimalsReadLikeTheGeneralReader) {
  std::mt19937 rng(11);
  // The digits stay below 2^24 and the point moves by at most ten places. A float holds such
  // integers exactly, and the powers of ten up to 10^10 too, so one division of the two rounds
  // once and gives the correctly rounded result. Wider limits would lose that guarantee.
  std::uniform_int_distribution<std::uint32_t> digits(0, (1u << 24) - 1);
  std::uniform_int_distribution<int> decimals(1, 10);
  std::vector<Detection> got;
  for (int i = 0; i < 20000; ++i) {
    std::string text = std::to_string(digits(rng));
    const int k = decimals(rng);
    // Pads with zeros so that at least one digit stands before the point. For "5" with k = 3,
    // three zeros go in front to give "0005", and the next step makes "0.005". Text longer than k
    // is left alone: "12345" with k = 2 becomes "123.45".
    if (static_cast<int>(text.size()) <= k) text.insert(0, static_cast<std::size_t>(k - static_cast<int>(text.size()) + 1), '0');
    text.insert(text.size() - static_cast<std::size_t>(k), ".");
    if (i % 2) text.insert(0, "-");
    got.clear();
    parseDetectionLine("1 : 5 car " + text + " 0 1 1, ", got);
    // Checked before got[0] is read, and with the text in the message, because the loop gives no
    // other trace of which of the 20000 values failed.
    ASSERT_EQ(got.size(), 1u) << text;
    const float expected = ofToFloat(text);
    ASSERT_EQ(std::memcmp(&got[0].box.x, &expected, sizeof expected), 0) << text;
  }
}

// Fed one line at a time, the streaming builder gives what the whole-list
// builder gives: trajectories, colours, progress and report, with lines after
// the range ignored and the missing ones counted.
TEST(Building, StreamBuilderMatchesTheWholeList) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> ids(-3, 40), count(0, 6), coord(-5, 50), pick(0, 9);
  // Against 60 lines the ranges cover a list that is too short (71 frames, 11 missing), too long
  // (31 frames, 29 lines to ignore), an empty range, and an exact fit (10 to 69). The last range
  // takes 1100 lines for 1101 frames, so one is missing and the progress text passes several steps
  // of 500.
  const std::pair<int, int> ranges[] = {{10, 80}, {10, 40}, {10, 9}, {10, 69}, {0, 1100}};
  for (const auto& [first, last] : ranges) {
    // The last frame identifies the range in a failure message, because it differs in all five
    // while the first frame is 10 in four of them.
    SCOPED_TRACE(last);
    std::vector<std::string> lines;
    for (int f = 0; f < (last > 1000 ? 1100 : 60); ++f) {
      std::string line = std::to_string(f) + (pick(rng) == 0 ? " " : " : ");
      for (int k = count(rng); k > 0; --k)
        line += std::to_string(ids(rng)) + (pick(rng) == 9 ? " car 1 2, " : " car " + std::to_string(coord(rng)) + " 3 4 6, ");
      lines.push_back(line);
    }
    std::vector<Trajectory> whole, streamed;
    std::ostringstream a, b;
    ofSeedRandom(3);
    const BuildReport ra = buildTrajectories(lines, first, last, whole, a);
    ofSeedRandom(3);
    // The builder is given the output list and the progress stream at construction, and they are
    // compared with the whole-list result after finish(). It is told the range up front, since it
    // sees one line at a time and cannot know how many will follow.
    TrajectoryStreamBuilder builder(first, last, streamed, b);
    for (const std::string& line : lines) builder.addLine(line);
    // finish() is where the report comes from: until the caller says the list has ended, the
    // builder cannot tell a missing line from one that is still to come.
    const BuildReport rb = builder.finish();
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(ra.skippedLines, rb.skippedLines);
    EXPECT_EQ(ra.skippedObjects, rb.skippedObjects);
    EXPECT_EQ(ra.missingLines, rb.missingLines);
    EXPECT_EQ(ra.firstBadLine, rb.firstBadLine);
    ASSERT_EQ(whole.size(), streamed.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(whole[i].objectId, streamed[i].objectId);
      EXPECT_EQ(whole[i].endFrame, streamed[i].endFrame);
      EXPECT_EQ(whole[i].color, streamed[i].color);
      EXPECT_EQ(whole[i].boxes, streamed[i].boxes);
      EXPECT_EQ(whole[i].centers, streamed[i].centers);
      EXPECT_EQ(whole[i].frames, streamed[i].frames);
      EXPECT_EQ(whole[i].groupFlags, streamed[i].groupFlags);
    }
    // Without group flags everything else is the same.
    std::vector<Trajectory> flagless;
    std::ostringstream c;
    ofSeedRandom(3);
    // Leaving out the flags has to leave groupFlags empty while the other lists keep one entry per
    // detection. Code that reads groupFlags by entry index therefore cannot be used on
    // trajectories built this way.
    TrajectoryStreamBuilder lean(first, last, flagless, c, TrajectoryStreamBuilder::GroupFlags::kLeftOut);
    for (const std::string& line : lines) lean.addLine(line);
    lean.finish();
    ASSERT_EQ(flagless.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_TRUE(flagless[i].groupFlags.empty());
      EXPECT_EQ(flagless[i].centers, whole[i].centers);
      EXPECT_EQ(flagless[i].boxes, whole[i].boxes);
      EXPECT_EQ(flagless[i].frames, whole[i].frames);
    }
  }
}

// Draws 2000 colours from a fixed seed and checks the bound on each channel. expectTrajectories
// above leans on the same bound for red.
TEST(Building, ColourChannelsStayBelow255) {
  ofSeedRandom(3);
  for (int i = 0; i < 2000; ++i) {
    const ofColor c = randomTrajectoryColor();
    ASSERT_LT(c.r, 255);
    ASSERT_LT(c.g, 255);
    ASSERT_LT(c.b, 255);
    ASSERT_EQ(c.a, 255);
  }
}

// ---------------------------------------------------------------------------
// Progress text and skipped input.

std::vector<std::string> emptyFrames(int first, int count) {
  std::vector<std::string> lines;
  // The separator is present and no object follows, so such a line is a good frame without
  // detections and not a skipped line.
  for (int i = 0; i < count; ++i) lines.push_back(std::to_string(first + i) + " : ");
  return lines;
}

// lineCount is kept apart from the frame range so that a row can give a list shorter or longer
// than the range asks for.
struct ProgressCase {
  const char* name;
  int firstFrame, lastFrame, lineCount;
  const char* expected;
};
void PrintTo(const ProgressCase& row, std::ostream* os) { *os << row.name; }

// The step of 500 counts from the first frame, not from multiples of 500: 3 to 1203 prints 3, 503
// and 1003, and the next would be 1503. From -600 it prints -600 and -100, as 400 lies beyond
// frame 0. An empty range still prints the heading and the closing line.
const ProgressCase kProgressCases[] = {
    {"every_500_from_the_first", 3, 1203, 1201, "Loading trajectories: 3, 503, 1003, \n done loading. \n"},
    {"single_frame", 0, 0, 1, "Loading trajectories: 0, \n done loading. \n"},
    {"empty_range", 5, 4, 1, "Loading trajectories: \n done loading. \n"},
    {"negative_frames", -600, 0, 601, "Loading trajectories: -600, -100, \n done loading. \n"},
    // The list ends at frame 499: frame 500 is never reached, so never written.
    {"stops_at_the_last_line", 0, 1200, 500, "Loading trajectories: 0, \n done loading. \n"},
};

class Progress : public testing::TestWithParam<ProgressCase> {};

// Compares the whole text, blanks and line breaks included, so any change to the wording or
// spacing of the progress output has to be made in the table too.
TEST_P(Progress, WritesEvery500thFrame) {
  const ProgressCase& c = GetParam();
  std::vector<Trajectory> trajectories;
  std::ostringstream progress;
  buildTrajectories(emptyFrames(c.firstFrame, c.lineCount), c.firstFrame, c.lastFrame, trajectories, progress);
  EXPECT_EQ(progress.str(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Progress, testing::ValuesIn(kProgressCases), CaseName());

// Each row states the result twice, as counts in expected and as the logged sentence in warning,
// so a wrong count can be told from wrong wording. trajectoriesKept is the number of distinct ids
// left after skipping.
struct SkipCase {
  const char* name;
  std::vector<std::string> lines;
  int firstFrame, lastFrame;
  BuildReport expected;
  const char* warning;  // the whole logged line; "" for none
  std::size_t trajectoriesKept;
};
void PrintTo(const SkipCase& row, std::ostream* os) { *os << row.name; }

// Takes the counts the rows vary most; the other reasons keep the defaults of BuildReport and are
// added through with(). The last argument is the first bad line, counted from 1 in the list and
// not by frame, with 0 for none.
BuildReport report(std::int64_t lines, std::int64_t objects, std::int64_t missing, std::int64_t first) {
  BuildReport r;
  r.skippedLines = lines;
  r.skippedObjects = objects;
  r.missingLines = missing;
  r.firstBadLine = first;
  return r;
}

// The counts of the other reasons, on top of report(...).
BuildReport with(BuildReport r, std::int64_t BuildReport::*count, std::int64_t n) {
  // The pointer to member picks which count to set, so one helper serves all the reasons. It
  // changes its own copy and returns it, which lets calls be nested to set two counts, as the
  // fields_not_numbers row does.
  r.*count = n;
  return r;
}

const SkipCase kSkipCases[] = {
    {"clean", {"0 : 1 car 0 0 2 2, ", "1 : "}, 0, 1, report(0, 0, 0, 0), "", 1},
    // Line 2 (frame 1) is empty and is skipped; the extra last line is out of range.
    {"line_without_separator",
     {"0 : 1 car 0 0 2 2, ", "", "2 : 2 car 0 0 2 2, ", ""},
     0, 2,
     report(1, 0, 0, 2),
     "[warning] detection list \"dets.txt\": skipped 1 line and 0 objects, first at line 2 "
     "(1 line without \" : \")\n",
     2},
    {"short_objects",
     {"0 : 1 car 0 0 2 2, ", "1 : 1 car 0 0 2 2, 2 car 1, ", "2 : 3 car 0, 4, "},
     0, 2,
     report(0, 3, 0, 2),
     "[warning] detection list \"dets.txt\": skipped 0 lines and 3 objects, first at line 2 "
     "(3 objects with fewer than six fields)\n",
     1},
    {"list_shorter_than_range",
     {"10 : 1 car 0 0 2 2, ", "11 : 1 car 2 2 2 2, "},
     10, 19,
     report(0, 0, 8, 3),
     "[warning] detection list \"dets.txt\": skipped 8 lines and 0 objects, first at line 3 "
     "(8 lines missing after the end of the list)\n",
     1},
    {"all_three",
     {"0 : 1 car 0 0 2 2, 9 9, ", "junk", "2 : "},
     0, 4,
     report(1, 1, 2, 1),
     "[warning] detection list \"dets.txt\": skipped 3 lines and 1 object, first at line 1 "
     "(1 line without \" : \", 1 object with fewer than six fields, 2 lines missing after the end of the list)\n",
     1},
    // Two ids that would both saturate to 2147483647 stay apart: neither is read.
    {"out_of_range_numbers",
     {"0 : 2147483647 car 0 0 2 2, 2147483648 car 0 0 2 2, ", "1 : 99999999999 car 0 0 2 2, 5 car 1e308 0 2 2, "},
     0, 1,
     with(report(0, 0, 0, 1), &BuildReport::outOfRangeObjects, 3),
     "[warning] detection list \"dets.txt\": skipped 0 lines and 3 objects, first at line 1 "
     "(3 objects with a number out of range)\n",
     1},
    // A zero byte spoils its own line only: the lines after it keep their frames.
    {"zero_byte_line",
     {"0 : 1 car 0 0 2 2, ", "1 : 1 car 2 2 2 2, \0"s, "2 : 1 car 4 4 2 2, 2 car 0 0 2 2, "},
     0, 2,
     with(report(0, 0, 0, 2), &BuildReport::zeroByteLines, 1),
     "[warning] detection list \"dets.txt\": skipped 1 line and 0 objects, first at line 2 "
     "(1 line with a zero byte)\n",
     2},
    {"line_skipped_for_its_length",
     {"0 : 1 car 0 0 2 2, ", std::string(kLineTooLong), "2 : 2 car 0 0 2 2, "},
     0, 2,
     with(report(0, 0, 0, 2), &BuildReport::longLines, 1),
     "[warning] detection list \"dets.txt\": skipped 1 line and 0 objects, first at line 2 "
     "(1 line over 16 MB)\n",
     2},
    // The fields of an id 17 misread before: "0x11" as 0, "17.9" as 17, "1e3"
    // as 1, and a doubled blank that shifted "car" into x.
    {"fields_not_numbers",
     {"0 : 17 car 0 0 2 2, ", "1 : 0x11 car 0 0 2 2, 17.9 car 1 1 2 2, 1e3 car 2 2 2 2, 17  car 3 3 2 2, ",
      "2 : 17 car 1px 0 2 2, 17 car 4 4 2 2, "},
     0, 2,
     with(with(report(0, 0, 0, 2), &BuildReport::notNumberObjects, 4), &BuildReport::emptyFieldObjects, 1),
     "[warning] detection list \"dets.txt\": skipped 0 lines and 5 objects, first at line 2 "
     "(1 object with an empty field, 4 objects with a field that is not a number)\n",
     1},
    {"every_reason",
     {"0 : 1 car 0 0 2 2, 9 9, 8  car 1 1 1 1, ", "junk", std::string(kLineTooLong), "x\0"s,
      "4 : 2 car 1 1 1 inf, 3 car 1 1 1 1x, "},
     0, 6,
     [] {
       // The base report sets one line without a separator, one short object and two missing
       // lines; the next statement sets the other five reasons to 1. That adds up to the totals in
       // the warning: 1 + 1 + 1 + 2 = 5 lines and 4 objects.
       BuildReport r = report(1, 1, 2, 1);
       r.longLines = r.zeroByteLines = r.emptyFieldObjects = r.notNumberObjects = r.outOfRangeObjects = 1;
       return r;
     }(),
     "[warning] detection list \"dets.txt\": skipped 5 lines and 4 objects, first at line 1 "
     "(1 line without \" : \", 1 line with a zero byte, 1 line over 16 MB, 1 object with fewer than six fields, "
     "1 object with an empty field, 1 object with a field that is not a number, 1 object with a number out of "
     "range, 2 lines missing after the end of the list)\n",
     1},
};

class SkippedInput : public testing::TestWithParam<SkipCase> {};

// Builds the same lines twice: through buildRunTrajectories for the kept trajectories, the silent
// log and the warning text, and through buildTrajectories for the separate counts.
TEST_P(SkippedInput, KeepsTheGoodPartAndWarnsOnce) {
  const SkipCase& c = GetParam();
  std::ostringstream progress;
  // Has to exist before the build, since it sees just the lines logged while it lives.
  LogCapture log;
  const BuiltTrajectories built = buildRunTrajectories(c.lines, c.firstFrame, c.lastFrame, progress);
  EXPECT_EQ(built.trajectories.size(), c.trajectoriesKept);
  EXPECT_TRUE(log.lines.empty()) << "the warning is the caller's to give";
  const std::string warning = skippedInputWarning("dets.txt", built.report);
  // As the program's console shows it.
  EXPECT_EQ(warning.empty() ? std::string() : "[warning] " + warning + "\n", c.warning);
  // Skipped input does not cut the progress text short: the closing line is written for each row,
  // even where lines are missing at the end.
  EXPECT_NE(progress.str().find(" done loading. \n"), std::string::npos);

  std::vector<Trajectory> again;
  std::ostringstream quiet;
  const BuildReport r = buildTrajectories(c.lines, c.firstFrame, c.lastFrame, again, quiet);
  EXPECT_EQ(r.skippedLines, c.expected.skippedLines);
  EXPECT_EQ(r.zeroByteLines, c.expected.zeroByteLines);
  EXPECT_EQ(r.longLines, c.expected.longLines);
  EXPECT_EQ(r.skippedObjects, c.expected.skippedObjects);
  EXPECT_EQ(r.emptyFieldObjects, c.expected.emptyFieldObjects);
  EXPECT_EQ(r.notNumberObjects, c.expected.notNumberObjects);
  EXPECT_EQ(r.outOfRangeObjects, c.expected.outOfRangeObjects);
  EXPECT_EQ(r.missingLines, c.expected.missingLines);
  EXPECT_EQ(r.firstBadLine, c.expected.firstBadLine);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkippedInput, testing::ValuesIn(kSkipCases), CaseName());

// ---------------------------------------------------------------------------
// Measures and classification.

Trajectory track(std::vector<ofPoint> centers, std::vector<ofRectangle> boxes = {}, std::int32_t start = 0) {
  Trajectory t;
  t.objectId = 1;
  t.startFrame = start;
  t.centers = std::move(centers);
  // Without boxes of its own a track gets 10 x 10 ones, area 100. That is under the mean area of
  // 500 that separates bikes from cars, so in such rows path length and region alone decide the
  // category.
  if (boxes.empty()) boxes.assign(t.centers.size(), ofRectangle(0, 0, 10, 10));
  t.boxes = std::move(boxes);
  t.groupFlags.assign(t.centers.size(), 0);
  // The centres are taken as consecutive frames, so three centres from 812 end at 814, and an
  // empty track ends one before its start. The frames list is not filled here, so these tracks do
  // not suit code that reads it.
  t.endFrame = start + static_cast<std::int32_t>(t.centers.size()) - 1;
  return t;
}

// Exact comparison works because the inputs give whole numbers: the step from (0, 0) to (120, 160)
// is 200 long. The mean area case is (100 + 200 + 0) / 3 = 100, so the all-zero box adds nothing
// to the sum but still counts in the divisor.
TEST(Measures, PathLengthAndMeanArea) {
  EXPECT_EQ(track({}).pathLength(), 0.0f);
  EXPECT_EQ(track({{5, 5}}).pathLength(), 0.0f);
  // 200 + 0 + 180: along the track, not end to end.
  EXPECT_EQ(track({{0, 0}, {120, 160}, {120, 160}, {300, 160}}).pathLength(), 380.0f);
  // The third coordinate takes part in the length: the steps are 3 along z and 4 along x, which
  // make 7. Leaving z out would give 4.
  EXPECT_EQ(track({{0, 0, 0}, {0, 0, 3}, {4, 0, 3}}).pathLength(), 7.0f);

  // No boxes at all gives 0, not the result of dividing by a count of zero.
  EXPECT_EQ(Trajectory().meanBoxArea(), 0.0f);
  // Negative sizes count by their magnitude; an all-zero box lowers the mean.
  EXPECT_EQ(track({{0, 0}, {0, 0}, {0, 0}}, {{0, 0, 10, 10}, {5, 5, -10, -20}, {0, 0, 0, 0}}).meanBoxArea(), 100.0f);
}

struct ClassCase {
  const char* name;
  Trajectory trajectory;
  ofRectangle region;
  std::int32_t expected;
};
void PrintTo(const ClassCase& row, std::ostream* os) { *os << row.name; }

// Covers x from 100 to 300 and y from 0 to 200. It has to stay above the table, which copies it
// while being initialised; objects in one file are initialised in the order they are written.
const ofRectangle kRegion(100, 0, 200, 200);

std::vector<ofRectangle> boxesOfArea(std::size_t n, float w, float h) { return std::vector<ofRectangle>(n, {0, 0, w, h}); }

// The rows fix the limits from both sides. A path of up to 200 is noise. A bike needs a path over
// 400, a mean area under 500 and a centre strictly inside the region; the rest are cars. The area
// row just below the limit averages (500 + 500 + 498) / 3, about 499.3. In most rows the middle
// centre, x = 150, is the one inside, and a centre on an edge, such as x = 100, does not count.
const ClassCase kClassCases[] = {
    {"one_centre_is_noise", track({{150, 50}}, {{0, 0, 1, 1}}), kRegion, kNoise},
    {"path_exactly_200_is_noise", track({{0, 50}, {150, 50}, {200, 50}}), kRegion, kNoise},
    {"path_just_over_200_is_car", track({{0, 50}, {150, 50}, {201, 50}}), kRegion, kCar},
    {"path_380_is_car", track({{0, 0}, {120, 160}, {120, 160}, {300, 160}}), kRegion, kCar},
    {"path_exactly_400_is_car", track({{0, 50}, {150, 50}, {400, 50}}), kRegion, kCar},
    {"path_over_400_small_inside_is_bike", track({{0, 50}, {150, 50}, {401, 50}}), kRegion, kBike},
    {"mean_area_exactly_500_is_car", track({{0, 50}, {150, 50}, {450, 50}}, boxesOfArea(3, 20, 25)), kRegion, kCar},
    {"mean_area_just_under_500_is_bike",
     track({{0, 50}, {150, 50}, {450, 50}}, {{0, 0, 20, 25}, {0, 0, 20, 25}, {0, 0, 20, 24.9f}}), kRegion, kBike},
    {"centre_on_left_edge_is_outside", track({{0, 50}, {100, 50}, {450, 50}}), kRegion, kCar},
    {"centre_on_top_edge_is_outside", track({{0, 0}, {150, 0}, {450, 0}}), kRegion, kCar},
    {"never_inside_is_car", track({{0, 250}, {450, 250}}), kRegion, kCar},
    {"negative_size_region_still_contains", track({{0, 50}, {150, 50}, {450, 50}}), ofRectangle(300, 200, -200, -200), kBike},
    {"zero_width_region_contains_nothing", track({{0, 50}, {150, 50}, {450, 50}}), ofRectangle(150, 0, 0, 200), kCar},
};

class Classify : public testing::TestWithParam<ClassCase> {};

// The region matters in the measuring step and the limits in the second one. The limits are the
// default ones, so a change to the defaults of ClassificationLimits shifts the boundaries these
// rows are written for.
TEST_P(Classify, ByPathAreaAndRegion) {
  const ClassCase& c = GetParam();
  EXPECT_EQ(classifyWithLimits(measureTrajectory(c.trajectory, c.region), ClassificationLimits()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, Classify, testing::ValuesIn(kClassCases), CaseName());

TEST(Classify, EveryTrajectoryGetsACategoryAndEveryBikeAMarkerInListOrder) {
  // The two bikes start at frames 812 and 20, in that order, so markers sorted by frame would
  // differ from markers in list order and the checks below would show it.
  std::vector<Trajectory> list = {
      track({{0, 50}, {150, 50}, {450, 50}}, {}, 812),  // bike
      track({{0, 0}}, {}, 3),                            // noise
      track({{0, 250}, {450, 250}}, {}, 4),              // car
      track({{0, 50}, {150, 50}, {450, 50}}, {}, 20),    // bike, earlier frame but later in the list
  };
  const std::vector<std::int32_t> categories =
      classifyAllWithLimits(measureTrajectories(list, kRegion), ClassificationLimits());
  EXPECT_EQ(categories, (std::vector<std::int32_t>{kBike, kNoise, kCar, kBike}));
  const std::vector<BikeMarker> markers = bikeMarkersFor(list, categories);
  ASSERT_EQ(markers.size(), 2u);
  // A marker lies five frames after the start of its bike: 812 gives 817 and 20 gives 25. The
  // marker list is therefore not ascending in general.
  EXPECT_EQ(markers[0].frame, 817);
  EXPECT_EQ(markers[1].frame, 25);
}

// The offset of five is added without wrapping: 2147483646 + 5 does not fit 32 signed bits, so the
// result stays at 2147483647. A negative start is shifted like any other, -3 to 2.
TEST(Classify, MarkerFrameHoldsAtTheLargestFrame) {
  EXPECT_EQ(bikeMarkerFrame(812), 817);
  EXPECT_EQ(bikeMarkerFrame(-3), 2);
  EXPECT_EQ(bikeMarkerFrame(2147483646), 2147483647);
}

// ---------------------------------------------------------------------------
// Marker keys.

enum class Key { Previous, Next };

// The expected frame and marker mean something only when moved is true; rows that do not move
// carry zeros there, which the test does not compare.
struct MarkerCase {
  const char* name;
  std::vector<int> markers;
  Key key;
  int currentFrame;
  bool moved;
  int frame, marker;
};
void PrintTo(const MarkerCase& row, std::ostream* os) { *os << row.name; }

const std::vector<int> k3 = {100, 200, 300};

// Next goes to the first marker after the current frame and reports its index plus one: from 100
// it reaches 200, index 1, and reports 2. Previous reports the plain index. It takes the marker
// before the first one, counted from the second on, that is at or after the current frame. So from
// 50 it goes forward to 100, and past the last marker or with a single marker it does not move.
const MarkerCase kMarkerCases[] = {
    {"next_from_0", k3, Key::Next, 0, true, 100, 1},
    {"next_from_100", k3, Key::Next, 100, true, 200, 2},
    {"next_from_250", k3, Key::Next, 250, true, 300, 3},
    {"next_from_300", k3, Key::Next, 300, false, 0, 0},
    {"next_from_350", k3, Key::Next, 350, false, 0, 0},
    {"previous_from_250", k3, Key::Previous, 250, true, 200, 1},
    {"previous_from_200", k3, Key::Previous, 200, true, 100, 0},
    {"previous_from_50_goes_forward_to_marker_0", k3, Key::Previous, 50, true, 100, 0},
    {"previous_from_300", k3, Key::Previous, 300, true, 200, 1},
    {"previous_from_350", k3, Key::Previous, 350, false, 0, 0},
    {"one_marker_previous_never_moves", {150}, Key::Previous, 0, false, 0, 0},
    {"one_marker_previous_after", {150}, Key::Previous, 400, false, 0, 0},
    {"one_marker_next_from_before", {150}, Key::Next, 149, true, 150, 1},
    {"one_marker_next_from_it", {150}, Key::Next, 150, false, 0, 0},
    {"none_next", {}, Key::Next, 0, false, 0, 0},
    {"none_previous", {}, Key::Previous, 0, false, 0, 0},
};

class MarkerKeys : public testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerKeys, StepToTheRightMarker) {
  const MarkerCase& c = GetParam();
  std::vector<BikeMarker> markers;
  for (int f : c.markers) markers.push_back(BikeMarker{f});
  const MarkerStep step =
      c.key == Key::Next ? nextMarkerStep(markers, c.currentFrame) : previousMarkerStep(markers, c.currentFrame);
  EXPECT_EQ(step.moved, c.moved);
  if (c.moved) {
    EXPECT_EQ(step.frame, c.frame);
    EXPECT_EQ(step.marker, c.marker);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkerKeys, testing::ValuesIn(kMarkerCases), CaseName());

// ---------------------------------------------------------------------------
// The building stage of PROCESS DATA as a whole (the stages after it are the
// run review's: run_review_test.cpp).

// Frames 0..11: id 1 a bike (450 px through the region, 10 x 10 boxes), id 2 a
// car, id 3 noise.
std::vector<std::string> sceneLines() {
  std::vector<std::string> lines;
  for (int f = 0; f < 12; ++f) {
    std::string line = std::to_string(f) + " : ";
    // Id 1 appears in frames 0 to 9 with x rising by 50, so its centres run along y = 50 over 450
    // pixels. Id 2 covers 300 pixels in four frames, between the limits of 200 and 400, and id 3
    // is seen once, so its path is 0. Frames 10 and 11 have no objects but are good lines.
    if (f < 10) line += "1 car " + std::to_string(50 * f) + " 45 10 10, ";
    if (f < 4) line += "2 car " + std::to_string(100 * f) + " 300 20 20, ";
    if (f == 2) line += "3 group 7 7 7 7, ";
    lines.push_back(line);
  }
  // An empty line has no separator and would be reported if it were read. As the thirteenth line
  // it falls after frame 11, the last one asked for, so the report stays clean.
  lines.push_back("");
  return lines;
}

// No seed is set here, unlike in the builder comparisons above: buildRunTrajectories itself has to
// give the same colours each time, whatever state the generator is in.
TEST(ProcessData, SecondBuildEqualsTheFirstColoursIncluded) {
  const std::vector<std::string> lines = sceneLines();
  std::ostringstream first, second;
  LogCapture log;
  const BuiltTrajectories once = buildRunTrajectories(lines, 0, 11, first);
  // Moves the shared generator on between the two builds. Without this draw, and with no seeding
  // inside the build, the test would still catch a continued sequence, but not a build that
  // depends on how many draws came before it.
  ofRandom(0.0f, 1.0f);  // whatever drew from the generator in between
  const BuiltTrajectories again = buildRunTrajectories(lines, 0, 11, second);

  EXPECT_EQ(first.str(), "Loading trajectories: 0, \n done loading. \n");
  EXPECT_EQ(second.str(), first.str());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(once.report.clean());
  // Both sizes are checked before the loop, which indexes the two lists up to 3.
  ASSERT_EQ(again.trajectories.size(), 3u);
  ASSERT_EQ(once.trajectories.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const Trajectory& a = once.trajectories[i];
    const Trajectory& b = again.trajectories[i];
    EXPECT_EQ(b.objectId, a.objectId);
    EXPECT_EQ(b.category, kUnclassified);
    EXPECT_EQ(b.color, a.color);
    EXPECT_EQ(b.centers, a.centers);
    EXPECT_EQ(b.boxes, a.boxes);
    EXPECT_EQ(b.endFrame, a.endFrame);
  }
  // Ten centres 50 pixels apart make nine steps, 9 x 50 = 450, so the second build holds the full
  // track and not just one that matches the first.
  EXPECT_EQ(again.trajectories[0].pathLength(), 450.0f);
}

}  // namespace
