// Clock time and bins for counts: local ISO 8601 date-times read and written,
// frame bins and clock bins (aligned to the start time, partial at the end),
// and finding a bin by its frames or times.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/CountBins.h"

namespace {

// ---------------------------------------------------------------------------
// Date-times

struct TimeCase {
  // Becomes the last part of the test's name through the suite's name generator, so it must be
  // unique in the table and hold only letters, digits and underscores.
  const char* name;
  const char* text;
  std::int64_t microseconds;  // since 1970-01-01T00:00:00
  // Differs from text where the input has trailing zeros or more than six fraction digits:
  // "00:00:01.250000" comes back as "00:00:01.25".
  const char* formatted;      // how it is written back
};
// GoogleTest finds this overload by argument lookup and prints the row's name instead of a dump of
// the struct's bytes.
void PrintTo(const TimeCase& row, std::ostream* os) { *os << row.name; }

// Times before 1970 fix the direction of rounding: 23:59:59.75 on the last day of 1969 is -1 s
// plus 0.75 s, so -250000. The writer has to take the second at or below the value and a positive
// fraction; cutting towards zero would give second 0 with a negative fraction. Digits past the
// microsecond are cut, not rounded: .123456789 gives 123456.
const TimeCase kTimeCases[] = {
    {"epoch", "1970-01-01T00:00:00", 0, "1970-01-01T00:00:00"},
    {"a_count_morning", "2026-03-14T07:00:00", 1773471600LL * 1000000, "2026-03-14T07:00:00"},
    {"leap_day", "2000-02-29T12:00:00", 951825600LL * 1000000, "2000-02-29T12:00:00"},
    {"before_the_epoch", "1969-12-31T23:59:59", -1000000, "1969-12-31T23:59:59"},
    {"year_one", "0001-01-01T00:00:00", -62135596800LL * 1000000, "0001-01-01T00:00:00"},
    {"half_a_second", "2026-03-14T07:00:00.5", 1773471600LL * 1000000 + 500000, "2026-03-14T07:00:00.5"},
    {"fraction_zeros_dropped", "1970-01-01T00:00:01.250000", 1250000, "1970-01-01T00:00:01.25"},
    {"nanoseconds_kept_to_the_microsecond", "1970-01-01T00:00:00.123456789", 123456, "1970-01-01T00:00:00.123456"},
    {"whole_fraction_not_written", "1970-01-01T00:00:00.000", 0, "1970-01-01T00:00:00"},
    {"fraction_before_the_epoch", "1969-12-31T23:59:59.75", -250000, "1969-12-31T23:59:59.75"},
    {"last_second_of_9999", "9999-12-31T23:59:59", 253402300799LL * 1000000, "9999-12-31T23:59:59"},
};

class LocalTimes : public testing::TestWithParam<TimeCase> {};

// Checks the three properties of a good text together: the count it parses to, the text that count
// is written as, and that the written text leads back to the same count.
TEST_P(LocalTimes, ReadAndWrittenBack) {
  const TimeCase& c = GetParam();
  const LocalDateTimeParse parsed = parseLocalDateTime(c.text);
  // Has to be an ASSERT: the lines below dereference the optional, which must not happen when the
  // parse failed.
  ASSERT_TRUE(parsed.value) << parsed.error;
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.value->microseconds, c.microseconds);
  EXPECT_EQ(formatLocalDateTime(*parsed.value), c.formatted);
  // The round trip starts from the written form, not from the input, so it also holds for rows
  // that lose digits: .123456789 and .123456 both give 123456. Two optionals are compared, so a
  // failed second parse is unequal to the value and fails here.
  EXPECT_EQ(parseLocalDateTime(c.formatted).value, parsed.value);
}

// The lambda turns each row's name into the test name, so a failure reads as the case and not as
// an index.
INSTANTIATE_TEST_SUITE_P(Table, LocalTimes, testing::ValuesIn(kTimeCases),
                         [](const testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

struct BadTimeCase {
  const char* name;
  const char* text;
  // Kept to the part that tells this refusal from the others; the opening that the messages share
  // is checked separately in the test.
  const char* reason;  // part of the message
};
void PrintTo(const BadTimeCase& row, std::ostream* os) { *os << row.name; }

// The rows go from a wrong shape, through text after the seconds, to numbers out of range. A
// well-shaped date is refused with the offending number or the real length of the month. 1900
// divides by 100 but not by 400, so its February ends at 28, whereas the accepted table has 29
// February 2000.
const BadTimeCase kBadTimeCases[] = {
    {"empty", "", "does not have that form"},
    {"date_only", "2026-03-14", "does not have that form"},
    {"space_for_t", "2026-03-14 07:00:00", "does not have that form"},
    {"lowercase_t", "2026-03-14t07:00:00", "does not have that form"},
    {"one_digit_month", "2026-3-14T07:00:00", "does not have that form"},
    {"no_seconds", "2026-03-14T07:00", "does not have that form"},
    {"slashes", "2026/03/14T07:00:00", "does not have that form"},
    {"sign_in_a_number", "2026-03-14T07:+0:00", "does not have that form"},
    {"utc_zone", "2026-03-14T07:00:00Z", "time zone"},
    {"offset_zone", "2026-03-14T07:00:00+01:00", "time zone"},
    {"negative_offset", "2026-03-14T07:00:00-05:00", "time zone"},
    {"trailing_text", "2026-03-14T07:00:00 am", "more after the seconds"},
    {"dot_without_digits", "2026-03-14T07:00:00.", "1 to 9 digits"},
    {"ten_fraction_digits", "2026-03-14T07:00:00.1234567890", "1 to 9 digits"},
    {"month_13", "2026-13-01T00:00:00", "month 13 is not 1 to 12"},
    {"month_0", "2026-00-01T00:00:00", "month 0 is not 1 to 12"},
    {"day_0", "2026-03-00T00:00:00", "March 2026 has days 1 to 31"},
    {"february_29_not_leap", "2026-02-29T00:00:00", "February 2026 has days 1 to 28"},
    {"february_29_1900", "1900-02-29T00:00:00", "February 1900 has days 1 to 28"},
    {"april_31", "2026-04-31T00:00:00", "April 2026 has days 1 to 30"},
    {"hour_24", "2026-03-14T24:00:00", "hour 24 is not 0 to 23"},
    {"minute_60", "2026-03-14T07:60:00", "minute 60 is not 0 to 59"},
    {"leap_second", "2026-03-14T07:00:60", "second 60 is not 0 to 59"},
};

class BadLocalTimes : public testing::TestWithParam<BadTimeCase> {};

// A refusal has two parts: no value, and a message that quotes the input, names the expected form
// and then gives the specific reason.
TEST_P(BadLocalTimes, AreRefusedWithTheReason) {
  const BadTimeCase& c = GetParam();
  const LocalDateTimeParse parsed = parseLocalDateTime(c.text);
  EXPECT_FALSE(parsed.value);
  // rfind with position 0 can only match at the very start, so this is a prefix test: it gives 0
  // when the message opens with the quoted input and npos otherwise.
  EXPECT_EQ(parsed.error.rfind(std::string("\"") + c.text + "\" is not a local date-time YYYY-MM-DDTHH:MM:SS", 0), 0u)
      << parsed.error;
  EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(Table, BadLocalTimes, testing::ValuesIn(kBadTimeCases),
                         [](const testing::TestParamInfo<BadTimeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Bins

LocalDateTime at(const char* text) { return *parseLocalDateTime(text).value; }

// A bin flattened to plain values with its times as text, so that a table can spell out the
// expected bins and a mismatch prints readable times rather than microsecond counts.
struct Span {
  std::int64_t first, last;
  // Both stay empty for bins without a clock.
  std::string start, end;
  bool partial;
  // EXPECT_EQ on two vectors of spans needs this; it takes in the partial flag, so a bin with the
  // right limits but the wrong flag still fails.
  bool operator==(const Span& o) const {
    return first == o.first && last == o.last && start == o.start && end == o.end && partial == o.partial;
  }
};
void PrintTo(const Span& s, std::ostream* os) {
  *os << s.first << ".." << s.last << " " << s.start << "-" << s.end << (s.partial ? " partial" : "");
}

// Reads the bins only through size() and the index operator, the way a caller would, and keeps
// their order, so a comparison with a table also checks the sequence.
std::vector<Span> spansOf(const CountBins& bins) {
  std::vector<Span> spans;
  for (std::int64_t k = 0; k < bins.size(); ++k) {
    const CountBin bin = bins[k];
    // The times are formatted only when the bins have a clock; for frame bins they mean nothing.
    spans.push_back({bin.firstFrame, bin.lastFrame, bins.hasClock() ? formatLocalDateTime(bin.timeStart) : "",
                     bins.hasClock() ? formatLocalDateTime(bin.timeEnd) : "", bin.partial});
  }
  return spans;
}

struct ClockCase {
  const char* name;
  // Both ends are inclusive: 0 to 59999 is 60,000 frames. A last one below the first is an empty
  // range.
  std::int64_t first, last;
  const char* start;
  std::int64_t minutes;
  double framesPerSecond;
  // In time order, covering the range without gaps: each span starts one frame after the one
  // before it ends.
  std::vector<Span> expected;
};
void PrintTo(const ClockCase& row, std::ostream* os) { *os << row.name; }

// A partial bin is cut in frames but keeps its full clock end: in the first row the last bin stops
// at frame 59999, which is 07:40, yet its end time is still 07:45. In the row with a fractional
// start, 0.1 frames per second over 60 s gives 6 frames a bin, and the half second is carried into
// each boundary.
const ClockCase kClockCases[] = {
    // 40 minutes at 25 frames per second in 15-minute bins: 22,500 frames a
    // bin, the third cut short after 10 minutes (15,000 frames).
    {"quarter_hours_with_a_partial_last",
     0,
     59999,
     "2026-03-14T07:00:00",
     15,
     25,
     {{0, 22499, "2026-03-14T07:00:00", "2026-03-14T07:15:00", false},
      {22500, 44999, "2026-03-14T07:15:00", "2026-03-14T07:30:00", false},
      {45000, 59999, "2026-03-14T07:30:00", "2026-03-14T07:45:00", true}}},
    {"range_ends_with_a_bin",
     0,
     44999,
     "2026-03-14T07:00:00",
     15,
     25,
     {{0, 22499, "2026-03-14T07:00:00", "2026-03-14T07:15:00", false},
      {22500, 44999, "2026-03-14T07:15:00", "2026-03-14T07:30:00", false}}},
    {"one_frame_into_the_next_bin",
     0,
     22500,
     "2026-03-14T07:00:00",
     15,
     25,
     {{0, 22499, "2026-03-14T07:00:00", "2026-03-14T07:15:00", false},
      {22500, 22500, "2026-03-14T07:15:00", "2026-03-14T07:30:00", true}}},
    // The first frame of the range is at the start time, whatever its number.
    {"first_frame_not_zero",
     1000,
     1000 + 2 * 1500 - 1,
     "2026-03-14T23:59:00",
     1,
     25,
     {{1000, 2499, "2026-03-14T23:59:00", "2026-03-15T00:00:00", false},
      {2500, 3999, "2026-03-15T00:00:00", "2026-03-15T00:01:00", false}}},
    // 29.97 x 900 s is 26,973 frames: the boundary is a whole frame, though
    // the product in doubles is a hair below or above it.
    {"ntsc_rate_rounded",
     0,
     60000,
     "2026-03-14T07:00:00",
     15,
     29.97,
     {{0, 26972, "2026-03-14T07:00:00", "2026-03-14T07:15:00", false},
      {26973, 53945, "2026-03-14T07:15:00", "2026-03-14T07:30:00", false},
      {53946, 60000, "2026-03-14T07:30:00", "2026-03-14T07:45:00", true}}},
    // 30000/1001 frames per second: 26,973.03 frames a bin; a bin starts at
    // the first frame at or after its time.
    {"ntsc_rate_exact",
     0,
     60000,
     "2026-03-14T07:00:00",
     15,
     30000.0 / 1001.0,
     {{0, 26973, "2026-03-14T07:00:00", "2026-03-14T07:15:00", false},
      {26974, 53946, "2026-03-14T07:15:00", "2026-03-14T07:30:00", false},
      {53947, 60000, "2026-03-14T07:30:00", "2026-03-14T07:45:00", true}}},
    {"fractional_start",
     0,
     9,
     "2026-03-14T07:00:00.5",
     1,
     0.1,
     {{0, 5, "2026-03-14T07:00:00.5", "2026-03-14T07:01:00.5", false},
      {6, 9, "2026-03-14T07:01:00.5", "2026-03-14T07:02:00.5", true}}},
    {"one_frame", 7, 7, "2026-03-14T07:00:00", 15, 25, {{7, 7, "2026-03-14T07:00:00", "2026-03-14T07:15:00", true}}},
    {"empty_range", 8, 7, "2026-03-14T07:00:00", 15, 25, {}},
};

class ClockBins : public testing::TestWithParam<ClockCase> {};

// Builds the binning from the row, compares the full list of bins, then looks each bin up again,
// so that indexing and searching are held to the same boundaries.
TEST_P(ClockBins, AlignedToTheStartTime) {
  const ClockCase& c = GetParam();
  ClockBinning clock;
  clock.start = at(c.start);
  clock.binMinutes = c.minutes;
  clock.framesPerSecond = c.framesPerSecond;
  // Stops here if the settings themselves are refused, since the expected bins would then mean
  // nothing.
  ASSERT_EQ(clockBinningProblem(clock), "");
  const CountBins bins = CountBins::clock(c.first, c.last, clock);
  EXPECT_TRUE(bins.hasClock());
  EXPECT_EQ(spansOf(bins), c.expected);
  // Every bin is found again by its frames and by its times.
  for (std::int64_t k = 0; k < bins.size(); ++k) {
    // The lookup must give back the index it started from, for a partial last bin too, whose last
    // frame is the cut one. An empty range passes without entering the loop.
    EXPECT_EQ(bins.findFrames(bins[k].firstFrame, bins[k].lastFrame), k);
    // A partial bin is found by its full clock end, unlike the frame lookup just above, which
    // takes its cut last frame.
    EXPECT_EQ(bins.findTimes(bins[k].timeStart, bins[k].timeEnd), k);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ClockBins, testing::ValuesIn(kClockCases),
                         [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// A lookup succeeds only when both limits agree with one bin. The misses try one frame too few,
// one too many, ranges outside the data, shifted times and a span of two bins.
TEST(CountBins, FindOnlyExactBins) {
  ClockBinning clock;
  // Only the start is set; the bin length and the frame rate keep their defaults.
  clock.start = at("2026-03-14T07:00:00");
  const CountBins bins = CountBins::clock(0, 59999, clock);  // 15 minutes at 25 frames per second
  EXPECT_EQ(bins.findFrames(22500, 44999), 1);
  EXPECT_EQ(bins.findFrames(45000, 59999), 2);  // the partial bin as written
  // A full third bin would end at 45000 + 22500 - 1 = 67499, past the end of the range at 59999.
  EXPECT_FALSE(bins.findFrames(45000, 67499));  // the partial bin at its full length
  EXPECT_FALSE(bins.findFrames(22500, 44998));
  EXPECT_FALSE(bins.findFrames(22499, 44999));
  // This has the length and alignment of a bin just before the first, so arithmetic without a
  // lower bound would give index -1.
  EXPECT_FALSE(bins.findFrames(-22500, -1));
  EXPECT_FALSE(bins.findFrames(60000, 82499));
  EXPECT_EQ(bins.findTimes(at("2026-03-14T07:30:00"), at("2026-03-14T07:45:00")), 2);
  // A fourth bin would start at 45 minutes, frame 67500, after the last frame 59999.
  EXPECT_FALSE(bins.findTimes(at("2026-03-14T07:45:00"), at("2026-03-14T08:00:00")));  // beyond the range
  EXPECT_FALSE(bins.findTimes(at("2026-03-14T06:45:00"), at("2026-03-14T07:00:00")));   // before it
  EXPECT_FALSE(bins.findTimes(at("2026-03-14T07:05:00"), at("2026-03-14T07:20:00")));   // not aligned
  EXPECT_FALSE(bins.findTimes(at("2026-03-14T07:00:00"), at("2026-03-14T07:30:00")));   // two bins
  // Frame bins have no times.
  EXPECT_FALSE(CountBins::frames(0, 99, 10).findTimes(at("2026-03-14T07:00:00"), at("2026-03-14T07:15:00")));
  // Bins of ten frames: 90 / 10 = 9, the last index for 0 to 99.
  EXPECT_EQ(CountBins::frames(0, 99, 10).findFrames(90, 99), 9);
}

TEST(CountBins, FrameBinsAreComputedNotStored) {
  // Two billion one-frame bins: the last one is there, and nothing was allocated for the others.
  const CountBins bins = CountBins::frames(0, std::numeric_limits<std::int32_t>::max(), 1);
  // The range includes both ends, so 0 to 2147483647 holds 2147483648 frames. That is one more
  // than a 32-bit signed integer can hold, which is why sizes and indexes are 64-bit.
  ASSERT_EQ(bins.size(), std::int64_t{1} << 31);
  EXPECT_EQ(bins[bins.size() - 1].firstFrame, std::numeric_limits<std::int32_t>::max());
  // With one frame a bin and a range from 0, a bin's index equals its frame number. The search has
  // to compute it, as walking to it would take over a hundred million steps.
  EXPECT_EQ(bins.findFrames(123456789, 123456789), 123456789);
  // The bin cut by the end is partial for frame bins too.
  EXPECT_TRUE(CountBins::frames(0, 24, 10)[2].partial);
  // The range ends exactly on the third bin's last frame, 20 to 29, so nothing is cut.
  EXPECT_FALSE(CountBins::frames(0, 29, 10)[2].partial);
  EXPECT_EQ(CountBins::frames(5, 4, 10).size(), 0);
}

// Both limits count, so the length is last - first + 1: 22500 frames at 25 per second are 900 s.
// Leaving out the + 1 would give 899.96. The second bin is a cut one, 15000 frames or 600 s.
TEST(CountBins, LengthInSeconds) {
  CountBin bin;
  bin.firstFrame = 0;
  bin.lastFrame = 22499;
  EXPECT_DOUBLE_EQ(bin.seconds(25), 900.0);
  bin.firstFrame = 45000;
  bin.lastFrame = 59999;
  EXPECT_DOUBLE_EQ(bin.seconds(25), 600.0);
}

// Settings for clock bins with the complaint they should raise. The start time is not part of the
// row, because the limits concern only the bin length and the rate.
struct ProblemCase {
  const char* name;
  std::int64_t minutes;
  double framesPerSecond;
  const char* problem;  // part of the message, "" for none
};
void PrintTo(const ProblemCase& row, std::ostream* os) { *os << row.name; }

const ProblemCase kProblemCases[] = {
    {"usual", 15, 25, ""},
    {"slowest_rate", 1, 0.02, ""},
    {"a_year", 366 * 24 * 60, 1000, ""},
    {"zero_minutes", 0, 25, "bins of 0 minutes"},
    {"negative_minutes", -15, 25, "bins of -15 minutes"},
    {"over_a_year", 366 * 24 * 60 + 1, 25, "give 1 to 527040"},
    {"zero_rate", 15, 0, "frame rate 0 is not"},
    {"negative_rate", 15, -25, "frame rate -25 is not"},
    {"nan_rate", 15, std::numeric_limits<double>::quiet_NaN(), "frame rate nan is not"},
    {"infinite_rate", 15, std::numeric_limits<double>::infinity(), "frame rate inf is not"},
    {"rate_too_high", 15, 1001, "frame rate 1001 is not"},
    {"bin_without_a_frame", 1, 0.01, "hold no whole frame"},
};

class ClockLimits : public testing::TestWithParam<ProblemCase> {};

// Checks two separate promises: the problem text names what is wrong, and making bins from refused
// settings still gives a usable list.
TEST_P(ClockLimits, RefuseWhatCannotBeBinned) {
  const ProblemCase& c = GetParam();
  ClockBinning clock;
  clock.binMinutes = c.minutes;
  clock.framesPerSecond = c.framesPerSecond;
  const std::string problem = clockBinningProblem(clock);
  // Searching for an empty text succeeds in any string, so rows that expect no problem need the
  // exact comparison instead.
  if (*c.problem == '\0')
    EXPECT_EQ(problem, "");
  else
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  // Whatever it is given, the binning gives bins that hold a frame each.
  const CountBins bins = CountBins::clock(0, 1000, clock);
  // Has to be an ASSERT, because the last bin is read below as size() - 1.
  ASSERT_GE(bins.size(), 1);
  // Fifty bins are enough to see the pattern and keep the loop short for very small bins. The
  // explicit template argument gives both values of the minimum the same type.
  for (std::int64_t k = 0; k < std::min<std::int64_t>(bins.size(), 50); ++k)
    EXPECT_LE(bins[k].firstFrame, bins[k].lastFrame);
  // The bins must reach the end of the range, so no frame is dropped even when the settings were
  // refused.
  EXPECT_EQ(bins[bins.size() - 1].lastFrame, 1000);
}

INSTANTIATE_TEST_SUITE_P(Table, ClockLimits, testing::ValuesIn(kProblemCases),
                         [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

}  // namespace
