#pragma once
// Automatic counts checked against manual counts: per bin the difference, the
// percent error and the GEH statistic, and a summary per slot and in total.
//
// The manual file is CSV with a header naming its columns, in any order:
//   slot, category, direction, count, and either bin_start, bin_end (frames,
//   both included) or time_start, time_end (clock, ISO 8601 local times)
// slot is the report's slot index 0..10 (not the key), category car or bike,
// direction forward, backward, in or out, count a whole number >= 0. Other
// columns are ignored, so a counts report with a column added reads as a
// manual file. A UTF-8 byte-order mark, CR LF line ends, blank lines and
// quoted fields ("a, b" with "" for a quote) are accepted.
//
// Each manual row must match one bin of the automatic counts exactly: by time
// when the counts have clock bins and the file has times, else by frames.
//
// GEH = sqrt(2 (A - M)^2 / (A + M)) for the automatic and manual counts A and
// M scaled to vehicles per hour by the bin's length (its frames over the frame
// rate; 0 when both are 0). Below 5 is the usual mark of a good match. The
// percent error is 100 (A - M) / M, none when M is 0.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/CountBins.h"
#include "analysis/Counting.h"

struct ManualCount {
  std::int64_t line = 0;  // the line of the file the row starts on
  std::int32_t slot = 0;
  std::int32_t category = kCar;
  CrossingDirection direction = CrossingDirection::kForward;
  std::int64_t binStart = 0, binEnd = 0;   // when the file has frames
  LocalDateTime timeStart, timeEnd;        // when the file has times
  std::int64_t count = 0;
};

struct ManualCounts {
  std::vector<ManualCount> rows;  // in file order
  bool hasFrames = false;         // bin_start and bin_end columns
  bool hasTimes = false;          // time_start and time_end columns
  std::string error;              // "" when read; else names the file and the line
};

// Reads the text of a manual counts file; `fileName` is for the messages. The
// first malformed row stops the reading: its error names the line.
ManualCounts parseManualCounts(std::string_view text, const std::string& fileName);
// The same from a file (a regular file of at most 64 MB).
ManualCounts readManualCountsFile(const std::string& path);

struct ComparedCount {
  ManualCount manual;
  CountBin bin;           // the automatic bin it matched
  std::int64_t automatic = 0;
  std::int64_t difference = 0;         // automatic - manual
  std::optional<double> percentError;  // none when manual is 0
  double geh = 0;
};

struct ComparisonSummary {
  std::int32_t slot = -1;  // -1 for the total
  std::int64_t rows = 0;
  std::int64_t automatic = 0, manual = 0;
  std::optional<double> percentError;  // of the sums; none when manual is 0
  double shareGehBelow5 = 0;          // of the rows, 0..1
};

struct CountComparison {
  // Ordered as the counts report: slot, category (car, bike), direction, bin.
  std::vector<ComparedCount> rows;
  std::vector<ComparisonSummary> slots;  // the slots with rows, ascending
  ComparisonSummary total;
  bool byTime = false;  // rows matched by clock time
  std::string error;    // "" when every manual row matched; else names the file and line
};

// Matches every manual row to the automatic count of its slot, category,
// direction and bin. `framesPerSecond` scales the counts to hourly flows; a
// rate that is not a positive number is an error. `fileName` is for the messages.
CountComparison compareCounts(const ManualCounts& manual, const CrossingIndex& index, const CountBins& bins,
                              double framesPerSecond, const std::string& fileName);

// The comparison as CSV: the rows, each slot's summary after its rows, then
// the total. `level` is row, slot or total; a summary leaves category,
// direction, bins and geh empty (and a total the slot columns too); rows is
// 1 for a row, the number of rows for a summary; geh_below_5 is 1 or 0 for a
// row, the share for a summary. The time columns are there when byTime.
//   sequence,level,slot,slot_key,slot_name,category,direction,bin_start,bin_end,
//   [time_start,time_end,]rows,automatic,manual,difference,percent_error,geh,geh_below_5
void writeComparisonHeader(std::ostream& out, bool byTime);
void writeComparisonRows(std::ostream& out, const std::string& sequence, const CountComparison& comparison,
                         const SlotNames& names = {});
