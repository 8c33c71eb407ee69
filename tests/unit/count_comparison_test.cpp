// Automatic counts against manual counts: reading the manual file (column
// order, BOM, CR LF, quotes; the errors with their line), matching its rows to
// the automatic bins, GEH and percent error on known values, the summaries
// and the CSV written.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CountingSupport.h"
#include "TestSupport.h"
#include "analysis/CountComparison.h"

namespace {

// Short names keep the expected tables narrow. Forward and backward belong to lines, in and out to
// zones; the comparison refuses a row that mixes them.
constexpr CrossingDirection kFwd = CrossingDirection::kForward;
constexpr CrossingDirection kBack = CrossingDirection::kBackward;
constexpr CrossingDirection kIn = CrossingDirection::kIn;
constexpr CrossingDirection kOut = CrossingDirection::kOut;

// Slot 0 (key 1) a line, slot 2 (key q) a zone; slots 1, 3, 4 (key e) empty.
// At 1 frame per second, frames 0..2249 in bins of 900 frames (15 minutes):
// 0..899, 900..1799 and 1800..2249 (7.5 minutes, cut short).
class Comparison : public testing::Test {
 protected:
  // Fills the crossings with known totals, placed so that each group falls inside one 900-frame
  // bin: frames 10 and 20 in the first, 1000 in the second, 1900 and 2000 in the third. The
  // members declared below are already initialised when this body runs.
  Comparison() {
    // Adds the given number of counted crossings at one frame, with running ids so that no two
    // crossings share one.
    auto add = [&](int count, std::int32_t slot, std::int32_t category, CrossingDirection d, std::int32_t frame) {
      for (int i = 0; i < count; ++i) crossings_.push_back({nextId_++, category, slot, frame, d, true});
    };
    add(100, 0, kCar, kFwd, 10);
    add(30, 0, kCar, kBack, 20);
    add(5, 2, kCar, kOut, 1000);
    add(10, 2, kCar, kIn, 1900);
    // The bikes are in the third bin while the manual row for bikes names the second, so that row
    // must find 0 automatic counts and not 3.
    add(3, 2, kBike, kIn, 2000);
    // Same slot, category, direction and bin as the first group: if it were included, the
    // automatic count would be 101 instead of 100.
    crossings_.push_back({nextId_++, kCar, 0, 30, kFwd, false, 0});  // not counted
  }

  // Runs the whole path: text to manual rows, then the rows against a fresh index and the given
  // bins. The file name goes to both calls because either can be the one to write an error. A
  // parse error is not checked here, since the comparison hands it on.
  CountComparison compare(const std::string& manual, const CountBins& bins, double rate = 1.0) {
    return compareCounts(parseManualCounts(manual, "manual.csv"), index(), bins, rate, "manual.csv");
  }
  // The usual case: frame bins at 1 frame per second.
  CountComparison compare(const std::string& manual) { return compare(manual, frameBins()); }
  CrossingIndex index() const { return CrossingIndex(crossings_, slots_); }
  static CountBins frameBins() { return CountBins::frames(0, 2249, 900); }
  // At 1 frame per second 15 minutes are 900 frames, so these bins have the same frame limits as
  // frameBins() and the expected counts hold for both.
  static CountBins clockBins() {
    ClockBinning clock;
    clock.start = *parseLocalDateTime("2026-03-14T07:00:00").value;
    clock.binMinutes = 15;
    clock.framesPerSecond = 1;
    return CountBins::clock(0, 2249, clock);
  }

  // The number of vertices decides the kind: two make a line, four a zone, and a default drawing
  // with none counts nothing. The position in the list is the slot number used in the manual rows.
  const std::vector<Drawing> slots_ = {slotAt({{0, 0}, {10, 0}}), Drawing{},
                                       slotAt({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), Drawing{}, Drawing{}};
  std::vector<Crossing> crossings_;
  std::int32_t nextId_ = 1;
};

// Columns in their own order, a byte-order mark, CR LF, a blank line, quoted
// fields (a comma, a doubled quote) and a column the comparison does not use.
const char* const kManual =
    "\xEF\xBB\xBF" "count,direction,\"slot\",category,bin_start,bin_end,note\r\n"
    "90,forward,0,car,0,899,\"counted by A, B\"\r\n"
    "50,backward,0,car,0,899,\r\n"
    "0,in,2,bike,900,1799,\r\n"
    "\r\n"
    "0,out,2,car,900,1799,\"said \"\"none\"\"\"\r\n"
    "12,in,2,car,1800,2249,\r\n";

// Follows each manual row to its automatic count and its errors, then checks the sums per slot and
// over the file. The rows come back ordered by slot, category and direction, not in file order:
// the file has the bike row third, the result has it last.
TEST_F(Comparison, KnownGehAndPercentErrors) {
  const CountComparison c = compare(kManual);
  ASSERT_EQ(c.error, "");
  // The blank line in the file adds no row. It is an ASSERT because the loop below indexes the
  // expected table by row.
  ASSERT_EQ(c.rows.size(), 5u);
  // Hourly flows: a 900-frame bin at 1 frame per second is a quarter hour (x 4),
  // the cut bin of 450 frames an eighth (x 8). GEH = sqrt(2 (A - M)^2 / (A + M)):
  //   slot 0 car forward  100 vs 90:  A 400, M 360: sqrt(2 x 40^2 / 760) = sqrt(4.2105) = 2.052
  //                                   percent 100 x 10 / 90 = 11.11
  //   slot 0 car backward  30 vs 50:  120 vs 200: sqrt(2 x 80^2 / 320) = sqrt(40) = 6.325; -40.00
  //   slot 2 car in        10 vs 12:  80 vs 96 (x 8): sqrt(2 x 16^2 / 176) = sqrt(2.9091) = 1.706; -16.67
  //   slot 2 car out        5 vs 0:   20 vs 0: sqrt(2 x 20^2 / 20) = sqrt(40) = 6.325; no percent
  //   slot 2 bike in        0 vs 0:   GEH 0; no percent
  struct Expected {
    std::int32_t slot, category;
    CrossingDirection direction;
    std::int64_t automatic, manual;
    double geh;
    // Empty when the manual count is 0, since the percentage would divide by it.
    std::optional<double> percent;
  };
  // Listed in the order of the result, which differs from the order of the lines in the file.
  const Expected expected[] = {
      {0, kCar, kFwd, 100, 90, 2.0520, 11.111}, {0, kCar, kBack, 30, 50, 6.3246, -40.0},
      {2, kCar, kIn, 10, 12, 1.7056, -16.667},  {2, kCar, kOut, 5, 0, 6.3246, std::nullopt},
      {2, kBike, kIn, 0, 0, 0.0, std::nullopt},
  };
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    // Adds the row index to failures inside the loop, which would otherwise all point at the same
    // lines.
    SCOPED_TRACE(i);
    const ComparedCount& row = c.rows[i];
    EXPECT_EQ(row.manual.slot, expected[i].slot);
    EXPECT_EQ(row.manual.category, expected[i].category);
    EXPECT_EQ(row.manual.direction, expected[i].direction);
    EXPECT_EQ(row.automatic, expected[i].automatic);
    EXPECT_EQ(row.manual.count, expected[i].manual);
    // Automatic minus manual, so a negative value means the automatic count missed some: 30 - 50 =
    // -20.
    EXPECT_EQ(row.difference, expected[i].automatic - expected[i].manual);
    // The tolerance fits expected values written with four decimals.
    EXPECT_NEAR(row.geh, expected[i].geh, 5e-4);
    EXPECT_EQ(row.percentError.has_value(), expected[i].percent.has_value());
    // The line above reports a mismatch without stopping, so both optionals are tested before they
    // are dereferenced.
    if (row.percentError && expected[i].percent) {
      EXPECT_NEAR(*row.percentError, *expected[i].percent, 1e-3);
    }
  }
  // The summaries: sums, percent error of the sums, share of rows with GEH < 5.
  ASSERT_EQ(c.slots.size(), 2u);
  // Only slots with manual rows get a summary, so the second entry is slot 2 and not slot 1.
  EXPECT_EQ(c.slots[0].slot, 0);
  EXPECT_EQ(c.slots[0].rows, 2);
  EXPECT_EQ(c.slots[0].automatic, 130);
  EXPECT_EQ(c.slots[0].manual, 140);
  // Taken from the sums, 100 x (130 - 140) / 140 = -7.14. Averaging the percentages of the two
  // rows would give about -14.4.
  EXPECT_NEAR(*c.slots[0].percentError, -7.1429, 1e-3);
  // GEH 2.05 is below 5 and 6.32 is not: one row of two.
  EXPECT_DOUBLE_EQ(c.slots[0].shareGehBelow5, 0.5);
  EXPECT_EQ(c.slots[1].slot, 2);
  // Rows at GEH 1.71 and 0 are below 5, the one at 6.32 is not. A row with both counts at 0 still
  // takes part in the share.
  EXPECT_DOUBLE_EQ(c.slots[1].shareGehBelow5, 2.0 / 3.0);
  // The total uses -1 in place of a slot number, because 0 is a real slot.
  EXPECT_EQ(c.total.slot, -1);
  EXPECT_EQ(c.total.rows, 5);
  EXPECT_EQ(c.total.automatic, 145);
  EXPECT_EQ(c.total.manual, 152);
  // 100 x (145 - 152) / 152 = -4.61, again from the sums.
  EXPECT_NEAR(*c.total.percentError, -4.6053, 1e-3);
  EXPECT_DOUBLE_EQ(c.total.shareGehBelow5, 0.6);
}

// Fixes the exact text: the order of rows and summaries, the number of decimals and which fields
// stay empty.
TEST_F(Comparison, WrittenAsCsv) {
  const CountComparison c = compare(kManual);
  ASSERT_EQ(c.error, "");
  std::ostringstream out;
  // The header and the rows have to agree on byTime: it adds the two time columns, and a mismatch
  // would shift the fields after bin_end.
  writeComparisonHeader(out, c.byTime);
  // The list names slot 0 only. Slot 2 lies past its end and is written with an empty name.
  writeComparisonRows(out, "seq", c, {"north"});
  // A slot's summary follows its rows and the total comes last. The final column changes meaning
  // with the level: 1 or 0 for a row, the share with three decimals for a summary, where geh
  // itself is empty. The row of 5 against 0 has no percentage, but its slot does, as the sums are
  // 15 against 12: 25.00.
  EXPECT_EQ(out.str(),
            "sequence,level,slot,slot_key,slot_name,category,direction,bin_start,bin_end,rows,automatic,manual,"
            "difference,percent_error,geh,geh_below_5\n"
            "seq,row,0,1,north,car,forward,0,899,1,100,90,10,11.11,2.05,1\n"
            "seq,row,0,1,north,car,backward,0,899,1,30,50,-20,-40.00,6.32,0\n"
            "seq,slot,0,1,north,,,,,2,130,140,-10,-7.14,,0.500\n"
            "seq,row,2,q,,car,in,1800,2249,1,10,12,-2,-16.67,1.71,1\n"
            "seq,row,2,q,,car,out,900,1799,1,5,0,5,,6.32,0\n"
            "seq,row,2,q,,bike,in,900,1799,1,0,0,0,,0.00,1\n"
            "seq,slot,2,q,,,,,,3,15,12,3,25.00,,0.667\n"
            "seq,total,,,,,,,,5,145,152,-7,-4.61,,0.600\n");
}

// The manual rows hold only times, yet each must land in the same bin as its frame numbers would,
// and the report then shows both.
TEST_F(Comparison, ClockTimesMatchClockBins) {
  const std::string manual =
      "slot,category,direction,time_start,time_end,count\n"
      "0,car,forward,2026-03-14T07:00:00,2026-03-14T07:15:00,90\n"
      "2,car,in,2026-03-14T07:30:00,2026-03-14T07:45:00,12\n";
  const CountComparison c = compare(manual, clockBins());
  ASSERT_EQ(c.error, "");
  EXPECT_TRUE(c.byTime);
  std::ostringstream out;
  writeComparisonHeader(out, c.byTime);
  writeComparisonRows(out, "seq", c);
  // bin_start and bin_end come from the matched bins, as the manual text has no such columns. In
  // the summaries the two time fields are empty as well, so the number of commas grows with the
  // header. The total is 110 against 102: 8 / 102 = 7.84 percent.
  EXPECT_EQ(out.str(),
            "sequence,level,slot,slot_key,slot_name,category,direction,bin_start,bin_end,time_start,time_end,rows,"
            "automatic,manual,difference,percent_error,geh,geh_below_5\n"
            "seq,row,0,1,,car,forward,0,899,2026-03-14T07:00:00,2026-03-14T07:15:00,1,100,90,10,11.11,2.05,1\n"
            "seq,slot,0,1,,,,,,,,1,100,90,10,11.11,,1.000\n"
            "seq,row,2,q,,car,in,1800,2249,2026-03-14T07:30:00,2026-03-14T07:45:00,1,10,12,-2,-16.67,1.71,1\n"
            "seq,slot,2,q,,,,,,,,1,10,12,-2,-16.67,,1.000\n"
            "seq,total,,,,,,,,,,2,110,102,8,7.84,,1.000\n");
  // A file with both frames and times is matched by time against clock bins,
  // by frames against frame bins.
  const std::string both =
      "slot,category,direction,bin_start,bin_end,time_start,time_end,count\n"
      "0,car,forward,0,899,2026-03-14T07:00:00,2026-03-14T07:15:00,90\n";
  EXPECT_TRUE(compare(both, clockBins()).byTime);
  // Checked before byTime, because a failed comparison could also leave that flag false.
  EXPECT_EQ(compare(both, frameBins()).error, "");
  EXPECT_FALSE(compare(both, frameBins()).byTime);
}

// A header without rows is a valid file and no error. Nothing is written for it, not even a total
// line of zeros.
TEST_F(Comparison, NoRowsGivesNoSummary) {
  const CountComparison c = compare("slot,category,direction,bin_start,bin_end,count\n");
  ASSERT_EQ(c.error, "");
  std::ostringstream out;
  writeComparisonRows(out, "seq", c);
  EXPECT_EQ(out.str(), "");
}

// ---------------------------------------------------------------------------
// Malformed files: the first bad row stops the reading, its line is named.

struct BadFileCase {
  const char* name;
  // A std::string rather than a pointer, so that rows can be built as header plus data.
  std::string text;
  const char* message;  // part of the error after "manual counts "manual.csv""
};
void PrintTo(const BadFileCase& row, std::ostream* os) { *os << row.name; }

// Must stay above the tables that use it: objects with dynamic initialisation in one source file
// are set up in order of definition, and a table placed earlier would read a string not yet
// constructed.
const std::string kHeader = "slot,category,direction,bin_start,bin_end,count\n";

const BadFileCase kBadFiles[] = {
    {"empty", "", " is empty: it needs a header line and rows"},
    {"only_blank_lines", "\r\n\n", " is empty"},
    {"header_without_count", "slot,category,direction,bin_start,bin_end\n0,car,forward,0,899\n",
     ", line 1: the header has no column \"count\""},
    {"header_without_slot", "category,direction,bin_start,bin_end,count\n", ", line 1: the header has no column \"slot\""},
    {"bin_start_without_bin_end", "slot,category,direction,bin_start,count\n",
     ", line 1: the header has \"bin_start\" but not \"bin_end\""},
    {"time_end_without_time_start", "slot,category,direction,time_end,count\n",
     ", line 1: the header has \"time_end\" but not \"time_start\""},
    {"neither_frames_nor_times", "slot,category,direction,count\n", ", line 1: the header has neither bin_start"},
    {"column_twice", "slot,category,direction,bin_start,bin_end,count,Count\n", ", line 1: the column \"count\" appears twice"},
    {"too_few_fields", kHeader + "0,car,forward,0,899,90\n0,car,backward,0,899\n",
     ", line 3: it has 5 fields, the header 6"},
    {"too_many_fields", kHeader + "0,car,forward,0,899,90,\n", ", line 2: it has 7 fields, the header 6"},
    {"slot_key_for_index", kHeader + "q,car,forward,0,899,90\n",
     ", line 2: slot \"q\" is not a slot number 0 to 10 (the report's slot, not its key)"},
    {"slot_11", kHeader + "11,car,forward,0,899,90\n", ", line 2: slot \"11\" is not a slot number"},
    {"slot_empty", kHeader + ",car,forward,0,899,90\n", ", line 2: slot \"\" is not a slot number"},
    {"category_truck", kHeader + "0,truck,forward,0,899,90\n", ", line 2: category \"truck\" is not car or bike"},
    {"direction_north", kHeader + "0,car,north,0,899,90\n",
     ", line 2: direction \"north\" is not forward, backward, in or out"},
    {"count_negative", kHeader + "0,car,forward,0,899,-1\n", ", line 2: count \"-1\" is not a whole number 0 or more"},
    {"count_fraction", kHeader + "0,car,forward,0,899,12.5\n", ", line 2: count \"12.5\" is not a whole number"},
    {"count_empty", kHeader + "0,car,forward,0,899,\n", ", line 2: count \"\" is not a whole number"},
    {"count_huge", kHeader + "0,car,forward,0,899,99999999999999999999\n", ", line 2: count \"99999999999999999999\""},
    {"bins_reversed", kHeader + "0,car,forward,899,0,90\n",
     ", line 2: bin_start \"899\" and bin_end \"0\" are not two frame numbers"},
    {"bin_not_a_number", kHeader + "0,car,forward,zero,899,90\n", ", line 2: bin_start \"zero\" and bin_end \"899\""},
    {"time_with_zone", "slot,category,direction,time_start,time_end,count\n0,car,forward,2026-03-14T07:00:00Z,2026-03-14T07:15:00,1\n",
     ", line 2: time_start \"2026-03-14T07:00:00Z\" is not a local date-time"},
    {"time_end_not_after_start",
     "slot,category,direction,time_start,time_end,count\n0,car,forward,2026-03-14T07:15:00,2026-03-14T07:15:00,1\n",
     ", line 2: time_end is not after time_start"},
    {"quote_not_closed", kHeader + "0,car,forward,0,899,90\n0,\"car,forward,0,899,90\n1,car,in,0,899,1\n",
     ", line 3: a quoted field is not closed"},
    {"text_after_closing_quote", kHeader + "0,\"car\"s,forward,0,899,90\n",
     ", line 2: there is text after the closing quote"},
    {"quote_inside_a_field", kHeader + "0,ca\"r,forward,0,899,90\n", ", line 2: a field holds a quote but does not start"},
    // A quoted line break: the next record starts on line 4, and a bad one there is named so.
    {"line_numbers_after_a_quoted_line_break",
     "slot,category,direction,bin_start,bin_end,count,note\r\n0,car,forward,0,899,90,\"two\r\nlines\"\r\n0,car,sideways,0,899,1,\r\n",
     ", line 4: direction \"sideways\""},
};

class BadManualFiles : public testing::TestWithParam<BadFileCase> {};

// Checks that a malformed file gives no rows at all and one message, and that compareCounts
// repeats this message unchanged instead of comparing nothing.
TEST_P(BadManualFiles, AreRefusedNamingTheLine) {
  const BadFileCase& c = GetParam();
  const ManualCounts manual = parseManualCounts(c.text, "manual.csv");
  EXPECT_TRUE(manual.rows.empty());
  // A prefix test: the position 0 lets rfind match only at the start, and the table may leave out
  // the end of a long message.
  EXPECT_EQ(manual.error.rfind(std::string("manual counts \"manual.csv\"") + c.message, 0), 0u) << manual.error;
  // The comparison passes the error on.
  EXPECT_EQ(compareCounts(manual, CrossingIndex(), CountBins::frames(0, 899, 0), 25, "manual.csv").error, manual.error);
}

INSTANTIATE_TEST_SUITE_P(Table, BadManualFiles, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Rows that are well formed but match no automatic row.

struct UnmatchedCase {
  const char* name;
  std::string text;
  // Chooses the bins compared against: clockBins() when true, frameBins() when false.
  bool clock;
  double rate;
  const char* message;  // the whole error
};
void PrintTo(const UnmatchedCase& row, std::ostream* os) { *os << row.name; }

// These texts parse, so the error comes from the comparison, which still knows the line of each
// row. Limits must match a bin exactly: 0 to 900 is one frame too long. Duplicates are judged on
// slot, category, direction and bin after reading, so "Car" equals "car" and a different count
// does not help. The last two rows have a header only, so the frame rate is checked even when
// there is nothing to match.
const UnmatchedCase kUnmatched[] = {
    {"slot_without_vertices", kHeader + "0,car,forward,0,899,90\n4,car,forward,0,899,1\n", false, 1,
     "manual counts \"manual.csv\", line 3: slot 4 (key e) counts nothing: it has fewer than 2 vertices in the "
     "drawings"},
    {"zone_direction_on_a_line", kHeader + "0,car,in,0,899,1\n", false, 1,
     "manual counts \"manual.csv\", line 2: slot 0 (key 1) is a line: its directions are forward and backward, not in"},
    {"line_direction_on_a_zone", kHeader + "2,car,forward,0,899,1\n", false, 1,
     "manual counts \"manual.csv\", line 2: slot 2 (key q) is a zone: its directions are in and out, not forward"},
    {"bin_that_is_not_there", kHeader + "0,car,forward,0,900,1\n", false, 1,
     "manual counts \"manual.csv\", line 2: bin_start 0 and bin_end 900 match no bin of the automatic counts (3 bins, "
     "the first 0 to 899)"},
    {"bin_beyond_the_range", kHeader + "0,car,forward,2250,3149,1\n", false, 1,
     "manual counts \"manual.csv\", line 2: bin_start 2250 and bin_end 3149 match no bin of the automatic counts (3 "
     "bins, the first 0 to 899)"},
    {"time_that_is_not_a_bin",
     "slot,category,direction,time_start,time_end,count\n0,car,forward,2026-03-14T07:00:00,2026-03-14T08:00:00,1\n",
     true, 1,
     "manual counts \"manual.csv\", line 2: time_start 2026-03-14T07:00:00 and time_end 2026-03-14T08:00:00 match no "
     "bin of the automatic counts (3 bins, the first 2026-03-14T07:00:00 to 2026-03-14T07:15:00)"},
    {"same_row_twice", kHeader + "0,car,forward,0,899,1\n0,car,backward,0,899,1\n0,Car,forward,0,899,2\n", false, 1,
     "manual counts \"manual.csv\", line 4: the same slot, category, direction and bin as line 2"},
    {"times_against_frame_bins",
     "slot,category,direction,time_start,time_end,count\n0,car,forward,2026-03-14T07:00:00,2026-03-14T07:15:00,1\n",
     false, 1,
     "manual counts \"manual.csv\" give clock times (time_start, time_end) but the automatic counts are in frame "
     "bins: give them a start time and bin minutes, or give the manual rows bin_start and bin_end"},
    {"no_frame_rate", kHeader, false, 0, "comparing with manual counts \"manual.csv\" needs a frame rate above 0"},
    {"frame_rate_not_a_number", kHeader, false, std::nan(""),
     "comparing with manual counts \"manual.csv\" needs a frame rate above 0"},
};

// Takes the parameter from WithParamInterface because Comparison already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class UnmatchedManualRows : public Comparison, public testing::WithParamInterface<UnmatchedCase> {};

TEST_P(UnmatchedManualRows, AreErrorsNamingTheLine) {
  const UnmatchedCase& c = GetParam();
  const CountComparison comparison = compare(c.text, c.clock ? clockBins() : frameBins(), c.rate);
  // Compared in full, unlike the malformed files, since these messages also list values taken from
  // the slots and bins.
  EXPECT_EQ(comparison.error, c.message);
  EXPECT_TRUE(comparison.rows.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, UnmatchedManualRows, testing::ValuesIn(kUnmatched),
                         [](const testing::TestParamInfo<UnmatchedCase>& info) { return std::string(info.param.name); });

// A last frame below the first gives no bins. The error then speaks of the empty range and not of
// a row that matches no bin.
TEST_F(Comparison, NothingToCompareWithAnEmptyRange) {
  EXPECT_EQ(compare(kHeader + "0,car,forward,0,899,1\n", CountBins::frames(10, 9, 0)).error,
            "manual counts \"manual.csv\": the automatic counts have no frames to compare with");
}

// ---------------------------------------------------------------------------
// The file wrapper.

TEST(ManualCountsFile, ReadsARegularTextFile) {
  ScratchFolder scratch;
  const std::string path = (scratch.path / "manual.csv").string();
  // The stream is a temporary, destroyed at the end of this statement, so the text is flushed and
  // the file closed before it is read below.
  std::ofstream(path) << kHeader << "0,car,forward,0,899,90\n";
  const ManualCounts read = readManualCountsFile(path);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.rows.size(), 1u);
  EXPECT_EQ(read.rows[0].count, 90);
  EXPECT_EQ(read.rows[0].line, 2);

  // A missing file has its own message, separate from the one for a path that exists but cannot be
  // read as a file.
  EXPECT_EQ(readManualCountsFile((scratch.path / "absent.csv").string()).error,
            "manual counts \"" + (scratch.path / "absent.csv").string() + "\" is missing");
  // The scratch folder itself is passed: it exists, so it is not missing, but it is not a regular
  // file.
  const std::string folder = readManualCountsFile(scratch.path.string()).error;
  EXPECT_EQ(folder.rfind("manual counts: cannot read", 0), 0u) << folder;
  const std::string binary = (scratch.path / "binary.csv").string();
  // The length is needed because a string built from the bare literal would end at the zero byte:
  // "slot", the zero and "x" make 6 characters. Binary mode writes them unchanged.
  std::ofstream(binary, std::ios::binary) << std::string("slot\0x", 6);
  // The zero byte is what sets this file apart from text, so it is refused before its header is
  // judged.
  EXPECT_NE(readManualCountsFile(binary).error.find("is not a text file"), std::string::npos);
}

}  // namespace
