// The manual counts file, from bytes: read, then compared with a small set of
// automatic counts in frame bins and in clock bins.
//
// Checks: no crash; a file is either read (rows, no error) or refused (an
// error naming the file, no rows); every row read is within the rules (slot
// 0..10, car or bike, a direction, count >= 0, bins in order, times in
// order) and lies on a line of the file; the rows written back as CSV read
// back the same; a comparison either matches every row or names a line, and
// its summary adds up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "analysis/CountComparison.h"

namespace {

// Slot 0 a line, slot 2 a zone; a few counted crossings of each.
struct Automatic {
  std::vector<Drawing> slots = std::vector<Drawing>(3);
  std::vector<Crossing> crossings;
  Automatic() {
    slots[0].addVertex(20, 10);
    slots[0].addVertex(120, 10);
    for (const float x : {30.0f, 130.0f, 130.0f}) slots[2].addVertex(x, x == 30.0f ? 10.0f : 110.0f);
    for (std::int32_t i = 0; i < 40; ++i)
      crossings.push_back({i, i % 3 == 0 ? kBike : kCar, i % 2 == 0 ? 0 : 2, i * 50,
                           i % 2 == 0 ? CrossingDirection::kForward : CrossingDirection::kIn, true, 1});
  }
};

std::string rowsAsCsv(const ManualCounts& manual) {
  std::ostringstream out;
  out << "slot,category,direction,count" << (manual.hasFrames ? ",bin_start,bin_end" : "")
      << (manual.hasTimes ? ",time_start,time_end" : "") << "\n";
  for (const ManualCount& r : manual.rows) {
    out << r.slot << ',' << countedCategoryName(r.category) << ',' << crossingDirectionName(r.direction) << ','
        << r.count;
    if (manual.hasFrames) out << ',' << r.binStart << ',' << r.binEnd;
    if (manual.hasTimes) out << ',' << formatLocalDateTime(r.timeStart) << ',' << formatLocalDateTime(r.timeEnd);
    out << '\n';
  }
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceLogger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ManualCounts manual = parseManualCounts(text, "m.csv");
  if (!manual.error.empty()) {
    FUZZ_CHECK(manual.rows.empty());
    FUZZ_CHECK(manual.error.rfind("manual counts \"m.csv\"", 0) == 0);
    return 0;
  }
  FUZZ_CHECK(manual.hasFrames || manual.hasTimes);
  const auto lines = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (const ManualCount& r : manual.rows) {
    FUZZ_CHECK(r.line >= 2 && r.line <= lines);
    FUZZ_CHECK(r.slot >= 0 && r.slot < kDrawingSlotCount);
    FUZZ_CHECK(r.category == kCar || r.category == kBike);
    FUZZ_CHECK(r.count >= 0);
    FUZZ_CHECK(!manual.hasFrames || r.binStart <= r.binEnd);
    FUZZ_CHECK(!manual.hasTimes || r.timeStart < r.timeEnd);
  }
  // Written back, the rows read the same.
  const ManualCounts again = parseManualCounts(rowsAsCsv(manual), "m.csv");
  FUZZ_CHECK(again.error.empty() && again.rows.size() == manual.rows.size());
  for (std::size_t i = 0; i < manual.rows.size(); ++i) {
    const ManualCount &a = manual.rows[i], &b = again.rows[i];
    FUZZ_CHECK(a.slot == b.slot && a.category == b.category && a.direction == b.direction && a.count == b.count);
    FUZZ_CHECK(!manual.hasFrames || (a.binStart == b.binStart && a.binEnd == b.binEnd));
    FUZZ_CHECK(!manual.hasTimes || (a.timeStart == b.timeStart && a.timeEnd == b.timeEnd));
  }

  static const Automatic automatic;
  const CrossingIndex index(automatic.crossings, automatic.slots);
  ClockBinning clock;
  clock.start = *parseLocalDateTime("2026-03-14T07:00:00").value;
  clock.binMinutes = 15;
  clock.framesPerSecond = 1;
  for (const CountBins& bins : {CountBins::frames(0, 1999, 900), CountBins::clock(0, 1999, clock)}) {
    const CountComparison c = compareCounts(manual, index, bins, 1.0, "m.csv");
    if (!c.error.empty()) {
      FUZZ_CHECK(c.rows.empty());
      continue;
    }
    FUZZ_CHECK(c.rows.size() == manual.rows.size());
    std::int64_t rows = 0;
    for (const ComparisonSummary& s : c.slots) rows += s.rows;
    FUZZ_CHECK(rows == c.total.rows && c.total.rows == static_cast<std::int64_t>(c.rows.size()));
    std::ostringstream out;
    writeComparisonRows(out, "fuzz", c);
  }
  return 0;
}
