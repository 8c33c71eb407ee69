/*
 * Turns a CSV of manual counts into checked rows, pairs each with the automatic count of the same
 * slot, category, direction and bin, and writes the result as CSV. Every stage reports failure
 * through an error string, which must be looked at before the rows; compareCounts hands on the one
 * it receives from the parser. The compared rows are sorted by slot first. Both the summaries and
 * the writer rely on that order, since they recognise the end of a slot by the next row having
 * another one.
 */
#include "analysis/CountComparison.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "drawings/Drawing.h"
#include "ofFile.h"

namespace {

constexpr std::size_t kMaxManualFileBytes = std::size_t{64} << 20;
// The bound on one count also keeps the sums in range: a 64-bit total has room for over nine
// billion rows of this size.
constexpr std::int64_t kMaxManualCount = 1'000'000'000;

// ---------------------------------------------------------------------------
// CSV records

struct CsvRecord {
  std::int64_t line = 0;  // where the record starts
  std::vector<std::string> fields;
};

// errorLine means something only when error is set; records read before the failure may still be
// present.
struct CsvRead {
  std::vector<CsvRecord> records;  // blank lines left out
  std::int64_t errorLine = 0;
  std::string error;  // "" when read
};

// The line feed is left out because it separates records. CR is included, which is how CR LF line
// ends lose their CR.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

// Records of comma-separated fields, one per line except where a quoted field
// holds a line break. Unquoted fields are trimmed of spaces, tabs and CR.
CsvRead readCsvRecords(std::string_view text) {
  // One pass over the text: the outer loop reads a record, the inner one a field, and line goes up
  // at each line feed, inside quotes or not.
  CsvRead read;
  // Left in place, the byte-order mark would become part of the first column's name, and the
  // lookup of that column would fail.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t pos = 0;
  std::int64_t line = 1;
  auto fail = [&](std::int64_t at, std::string message) {
    read.errorLine = at;
    read.error = std::move(message);
    return read;
  };
  while (pos < text.size()) {
    CsvRecord record;
    record.line = line;
    for (;;) {
      while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
      std::string field;
      if (pos < text.size() && text[pos] == '"') {
        // line moves on with each break inside the quotes, so the opening line is kept for the
        // message about a missing closing quote.
        const std::int64_t opened = line;
        for (++pos;; ++pos) {
          if (pos >= text.size()) return fail(opened, "a quoted field is not closed");
          if (text[pos] == '"') {
            // A doubled quote stands for one quote: "a ""b""" reads as a "b". The loop's own ++pos
            // then steps over the second of the pair.
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
              field += '"';
              ++pos;
              continue;
            }
            ++pos;
            break;
          }
          if (text[pos] == '\n') ++line;
          field += text[pos];
        }
        while (pos < text.size() && isBlank(text[pos])) ++pos;
        if (pos < text.size() && text[pos] != ',' && text[pos] != '\n')
          return fail(line, "there is text after the closing quote of a field");
      } else {
        // The search stops at the separator without consuming it; the last line may have none, and
        // then the field runs to the end of the text.
        const std::size_t end = text.find_first_of(",\n", pos);
        const std::string_view raw = text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        if (raw.find('"') != std::string_view::npos)
          return fail(line, "a field holds a quote but does not start with one");
        field = trimmed(raw);
        pos += raw.size();
      }
      record.fields.push_back(std::move(field));
      // By now pos is at a comma, a line break or the end of the text. After a comma another field
      // is always read, so a line ending in a comma gets an empty last field.
      if (pos < text.size() && text[pos] == ',') {
        ++pos;
        continue;
      }
      if (pos < text.size()) {  // a line break
        ++pos;
        ++line;
      }
      break;
    }
    // A line of commas alone has several empty fields and is kept as a record; only a single empty
    // field counts as blank.
    const bool blank = record.fields.size() == 1 && record.fields[0].empty();
    if (!blank) read.records.push_back(std::move(record));
  }
  return read;
}

// ---------------------------------------------------------------------------
// Fields of a manual row

std::string lowered(std::string text) {
  // Only ASCII letters change, so the result does not depend on the locale.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The whole text must be the number: "12a", "3.0", "+5" and values beyond 64 bits give nothing. A
// minus sign is accepted, so callers check the range themselves.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Compares with the names crossingDirectionName gives, so the reader accepts the same spellings
// the report writes. The match is exact; the caller lowers the case first.
std::optional<CrossingDirection> directionNamed(const std::string& name) {
  for (const CrossingDirection d : {CrossingDirection::kForward, CrossingDirection::kBackward, CrossingDirection::kIn,
                                    CrossingDirection::kOut})
    if (name == crossingDirectionName(d)) return d;
  return std::nullopt;
}

std::string quotedText(const std::string& text) { return "\"" + text + "\""; }

std::string lineMessage(const std::string& fileName, std::int64_t line, const std::string& what) {
  return "manual counts \"" + fileName + "\", line " + std::to_string(line) + ": " + what;
}

std::string slotLabel(std::int32_t slot) { return "slot " + std::to_string(slot) + " (key " + slotKeyText(slot) + ")"; }

// 30 automatic and 20 manual in a quarter of an hour are 120 and 80 per hour: sqrt(2 * 40 * 40 /
// 200) = 4, where the unscaled counts would give 2. hours must be above 0.
double hourlyGeh(double automatic, double manual, double hours) {
  const double a = automatic / hours, m = manual / hours;
  // Two zero counts would divide zero by zero; they agree, so the result is 0.
  if (a + m <= 0) return 0.0;
  return std::sqrt(2.0 * (a - m) * (a - m) / (a + m));
}

// Positive when the automatic count is the higher one: 30 against 20 gives 50.
std::optional<double> percentError(std::int64_t automatic, std::int64_t manual) {
  if (manual == 0) return std::nullopt;
  return 100.0 * static_cast<double>(automatic - manual) / static_cast<double>(manual);
}

std::string fixed(double value, int decimals) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
  // failure; the clamp keeps the read inside text.
  std::string result(text, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
  // A value such as -0.004 rounds to "-0.00" and loses its sign here. The two texts cover the 2
  // and 3 decimals the writer asks for.
  return result == "-0.00" || result == "-0.000" ? result.substr(1) : result;
}

// The percent error is that of the sums, not a mean over the rows: 30 against 20 and 10 against 20
// give 40 against 40, which is 0, although the rows are 50 and -50.
ComparisonSummary summaryOf(std::int32_t slot, const std::vector<const ComparedCount*>& rows) {
  ComparisonSummary summary;
  summary.slot = slot;
  std::int64_t below = 0;
  for (const ComparedCount* row : rows) {
    ++summary.rows;
    summary.automatic += row->automatic;
    summary.manual += row->manual.count;
    below += row->geh < 5.0 ? 1 : 0;
  }
  summary.percentError = percentError(summary.automatic, summary.manual);
  summary.shareGehBelow5 = rows.empty() ? 0.0 : static_cast<double>(below) / static_cast<double>(rows.size());
  return summary;
}

}  // namespace

// The header is settled first, as a map from lowered name to field position, and the rows then
// look their fields up by name. That is what lets the columns come in any order. A header without
// rows is no error and gives an empty list.
ManualCounts parseManualCounts(std::string_view text, const std::string& fileName) {
  ManualCounts result;
  const CsvRead csv = readCsvRecords(text);
  if (!csv.error.empty()) {
    result.error = lineMessage(fileName, csv.errorLine, csv.error);
    return result;
  }
  if (csv.records.empty()) {
    result.error = "manual counts \"" + fileName + "\" is empty: it needs a header line and rows";
    return result;
  }

  // The header: where each column is.
  const CsvRecord& header = csv.records.front();
  std::map<std::string, std::size_t> columns;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string name = lowered(header.fields[i]);
    // Columns without a name are skipped, so several of them do not count as duplicates.
    if (name.empty()) continue;
    // emplace leaves an existing entry alone and reports it, so a repeated name is refused even in
    // a column that is otherwise ignored.
    if (!columns.emplace(name, i).second) {
      result.error = lineMessage(fileName, header.line, "the column " + quotedText(name) + " appears twice");
      return result;
    }
  }
  auto has = [&](const char* name) { return columns.count(name) > 0; };
  for (const char* name : {"slot", "category", "direction", "count"})
    if (!has(name)) {
      result.error = lineMessage(fileName, header.line,
                                 std::string("the header has no column \"") + name +
                                     "\" (it needs slot, category, direction, count and either bin_start, bin_end "
                                     "or time_start, time_end)");
      return result;
    }
  for (const auto& [a, b] : {std::pair{"bin_start", "bin_end"}, std::pair{"time_start", "time_end"}})
    if (has(a) != has(b)) {
      result.error = lineMessage(fileName, header.line,
                                 std::string("the header has \"") + (has(a) ? a : b) + "\" but not \"" +
                                     (has(a) ? b : a) + "\"");
      return result;
    }
  // The loop above has refused half a pair, so one name of each pair answers for both. A file may
  // have both pairs.
  result.hasFrames = has("bin_start");
  result.hasTimes = has("time_start");
  if (!result.hasFrames && !result.hasTimes) {
    result.error = lineMessage(fileName, header.line,
                               "the header has neither bin_start, bin_end (frames) nor time_start, time_end (clock)");
    return result;
  }

  for (std::size_t r = 1; r < csv.records.size(); ++r) {
    const CsvRecord& record = csv.records[r];
    // Rows already accepted are dropped, so a failed result never carries part of a file.
    auto fail = [&](const std::string& what) {
      result.rows.clear();
      result.error = lineMessage(fileName, record.line, what);
      return result;
    };
    // Must come before any field is looked up: the positions come from the header, and a shorter
    // record would be read past its end.
    if (record.fields.size() != header.fields.size())
      return fail("it has " + std::to_string(record.fields.size()) + " fields, the header " +
                  std::to_string(header.fields.size()));
    // at() throws for a name that is not in the header, so the bin and time columns are asked for
    // only under their flags.
    auto field = [&](const char* name) -> const std::string& { return record.fields[columns.at(name)]; };

    ManualCount row;
    row.line = record.line;
    const std::optional<std::int64_t> slot = wholeNumber(field("slot"));
    // Checked in 64 bits, before the cast to 32 bits could turn a large number into a valid slot.
    if (!slot || *slot < 0 || *slot >= kDrawingSlotCount)
      return fail("slot " + quotedText(field("slot")) +
                  " is not a slot number 0 to 10 (the report's slot, not its key)");
    row.slot = static_cast<std::int32_t>(*slot);
    const std::string category = lowered(field("category"));
    if (category != "car" && category != "bike")
      return fail("category " + quotedText(field("category")) + " is not car or bike");
    row.category = category == "car" ? kCar : kBike;
    const std::optional<CrossingDirection> direction = directionNamed(lowered(field("direction")));
    if (!direction) return fail("direction " + quotedText(field("direction")) + " is not forward, backward, in or out");
    row.direction = *direction;
    const std::optional<std::int64_t> count = wholeNumber(field("count"));
    if (!count || *count < 0 || *count > kMaxManualCount)
      return fail("count " + quotedText(field("count")) + " is not a whole number 0 or more");
    row.count = *count;
    if (result.hasFrames) {
      const std::optional<std::int64_t> start = wholeNumber(field("bin_start")), end = wholeNumber(field("bin_end"));
      // Both frames belong to the bin, so a start equal to the end is a bin of one frame. The
      // times below need a start strictly before the end, because their end is not included.
      if (!start || !end || *start > *end || *start < INT32_MIN || *end > INT32_MAX)
        return fail("bin_start " + quotedText(field("bin_start")) + " and bin_end " + quotedText(field("bin_end")) +
                    " are not two frame numbers, the first not after the second");
      row.binStart = *start;
      row.binEnd = *end;
    }
    // Not an alternative to the frames: with both pairs in the file both are checked, though the
    // comparison then matches by only one of them.
    if (result.hasTimes) {
      const LocalDateTimeParse start = parseLocalDateTime(field("time_start"));
      if (!start.value) return fail("time_start " + start.error);
      const LocalDateTimeParse end = parseLocalDateTime(field("time_end"));
      if (!end.value) return fail("time_end " + end.error);
      row.timeStart = *start.value;
      row.timeEnd = *end.value;
      if (!(row.timeStart < row.timeEnd)) return fail("time_end is not after time_start");
    }
    result.rows.push_back(row);
  }
  return result;
}

ManualCounts readManualCountsFile(const std::string& path) {
  const ofFileContents file = ofReadRegularFile(path, kMaxManualFileBytes);
  if (!file.ok()) {
    ManualCounts result;
    result.error = file.error == ofFileError::missing ? "manual counts \"" + path + "\" is missing"
                                                      : "manual counts: " + file.message;
    return result;
  }
  // Asked before parsing, so that a file that is not text is reported as such and not as a
  // malformed CSV line.
  const std::string notText = ofNotTextReason(file.bytes);
  if (!notText.empty()) {
    ManualCounts result;
    result.error = "manual counts \"" + path + "\" is not a text file: " + notText;
    return result;
  }
  return parseManualCounts(file.bytes, path);
}

// Checks the inputs as a whole, then each manual row against the slots, the bins and the rows
// before it, and only then sorts and sums. One row that fails ends the comparison.
CountComparison compareCounts(const ManualCounts& manual, const CrossingIndex& index, const CountBins& bins,
                              double framesPerSecond, const std::string& fileName) {
  CountComparison comparison;
  if (!manual.error.empty()) {
    comparison.error = manual.error;
    return comparison;
  }
  if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0) {
    comparison.error = "comparing with manual counts \"" + fileName + "\" needs a frame rate above 0";
    return comparison;
  }
  // Times win when both sides have them. Clock bins can still be matched by frames if the file
  // gives only frames; frame bins with a file of times only cannot be matched.
  comparison.byTime = bins.hasClock() && manual.hasTimes;
  if (!comparison.byTime && !manual.hasFrames) {
    comparison.error = "manual counts \"" + fileName +
                       "\" give clock times (time_start, time_end) but the automatic counts are in frame bins: give "
                       "them a start time and bin minutes, or give the manual rows bin_start and bin_end";
    return comparison;
  }
  // The message for an unmatched row describes bins[0], which needs at least one bin.
  if (bins.size() == 0) {
    comparison.error = "manual counts \"" + fileName + "\": the automatic counts have no frames to compare with";
    return comparison;
  }

  // Sort key: slot, category, direction, bin; and the line that took it.
  using Key = std::tuple<std::int32_t, std::int32_t, int, std::int64_t>;
  // A second row for the same key would add the same automatic count to the sums twice, so it is
  // refused, naming the earlier line.
  std::map<Key, std::int64_t> taken;
  for (const ManualCount& row : manual.rows) {
    // Clearing the rows is enough to undo the work so far: the summaries are filled in only after
    // this loop.
    auto fail = [&](const std::string& what) {
      comparison.rows.clear();
      comparison.error = lineMessage(fileName, row.line, what);
      return comparison;
    };
    const SlotKind kind = index.kind(row.slot);
    if (kind == SlotKind::kNone)
      return fail(slotLabel(row.slot) + " counts nothing: it has fewer than 2 vertices in the drawings");
    // Which two directions are valid depends on the kind of slot, so a direction the parser
    // accepted can still be refused here.
    if (row.direction != firstDirection(kind) && row.direction != secondDirection(kind))
      return fail(slotLabel(row.slot) + " is a " + slotKindName(kind) + ": its directions are " +
                  crossingDirectionName(firstDirection(kind)) + " and " + crossingDirectionName(secondDirection(kind)) +
                  ", not " + crossingDirectionName(row.direction));
    const std::optional<std::int64_t> bin =
        comparison.byTime ? bins.findTimes(row.timeStart, row.timeEnd) : bins.findFrames(row.binStart, row.binEnd);
    if (!bin) {
      const CountBin first = bins[0];
      const std::string wanted =
          comparison.byTime
              ? "time_start " + formatLocalDateTime(row.timeStart) + " and time_end " + formatLocalDateTime(row.timeEnd)
              : "bin_start " + std::to_string(row.binStart) + " and bin_end " + std::to_string(row.binEnd);
      const std::string firstBin =
          comparison.byTime ? formatLocalDateTime(first.timeStart) + " to " + formatLocalDateTime(first.timeEnd)
                            : std::to_string(first.firstFrame) + " to " + std::to_string(first.lastFrame);
      return fail(wanted + " match no bin of the automatic counts (" + std::to_string(bins.size()) +
                  " bins, the first " + firstBin + ")");
    }
    const Key key{row.slot, row.category, static_cast<int>(row.direction), *bin};
    const auto [at, added] = taken.emplace(key, row.line);
    if (!added)
      return fail("the same slot, category, direction and bin as line " + std::to_string(at->second));

    ComparedCount compared;
    compared.manual = row;
    compared.bin = bins[*bin];
    // Counts over the matched bin's own frames, so a bin cut short by the end of the range is
    // counted, and scaled to an hour below, by the frames it really has.
    compared.automatic =
        index.countBetween(row.slot, row.category, row.direction, compared.bin.firstFrame, compared.bin.lastFrame);
    compared.difference = compared.automatic - row.count;
    compared.percentError = percentError(compared.automatic, row.count);
    compared.geh = hourlyGeh(static_cast<double>(compared.automatic), static_cast<double>(row.count),
                             compared.bin.seconds(framesPerSecond) / 3600.0);
    comparison.rows.push_back(compared);
  }
  // The manual file may list its rows in any order; grouping by slot below needs equal slots side
  // by side. Bins do not overlap, so the first frame orders them as their index would.
  std::stable_sort(comparison.rows.begin(), comparison.rows.end(), [](const ComparedCount& a, const ComparedCount& b) {
    return std::tuple(a.manual.slot, a.manual.category, static_cast<int>(a.manual.direction), a.bin.firstFrame) <
           std::tuple(b.manual.slot, b.manual.category, static_cast<int>(b.manual.direction), b.bin.firstFrame);
  });

  // These point into comparison.rows, which must not grow or be reordered from here on.
  std::vector<const ComparedCount*> all, ofSlot;
  for (std::size_t i = 0; i < comparison.rows.size(); ++i) {
    const ComparedCount& row = comparison.rows[i];
    all.push_back(&row);
    ofSlot.push_back(&row);
    // A group closes at the last row or where the slot changes: slots 0, 0, 3 give a summary of
    // two rows and one of a single row.
    if (i + 1 == comparison.rows.size() || comparison.rows[i + 1].manual.slot != row.manual.slot) {
      comparison.slots.push_back(summaryOf(row.manual.slot, ofSlot));
      ofSlot.clear();
    }
  }
  // Slot -1 is what makes the writer leave the slot columns empty.
  comparison.total = summaryOf(-1, all);
  return comparison;
}

// The order and number of columns must stay in step with writeComparisonRows, and byTime must be
// the value of the comparison written below it.
void writeComparisonHeader(std::ostream& out, bool byTime) {
  out << "sequence,level,slot,slot_key,slot_name,category,direction,bin_start,bin_end,"
      << (byTime ? "time_start,time_end," : "")
      << "rows,automatic,manual,difference,percent_error,geh,geh_below_5\n";
}

void writeComparisonRows(std::ostream& out, const std::string& sequence, const CountComparison& comparison,
                         const SlotNames& names) {
  const std::string name = csvField(sequence);
  auto slotColumns = [&](std::int32_t slot) {
    return std::to_string(slot) + ',' + slotKeyText(slot) + ',' + csvField(slotName(names, slot));
  };
  // Yields five fields, rows to percent_error, without a comma at either end. A missing percent
  // error becomes an empty field.
  auto measures = [&](std::int64_t rows, std::int64_t automatic, std::int64_t manual,
                      const std::optional<double>& percent) {
    return std::to_string(rows) + ',' + std::to_string(automatic) + ',' + std::to_string(manual) + ',' +
           std::to_string(automatic - manual) + ',' + (percent ? fixed(*percent, 2) : std::string());
  };
  // Empty category, direction, bins (and times).
  const std::string noBin = comparison.byTime ? ",,,,,,," : ",,,,,";
  // The commas stand for the empty columns: two hold the three slot fields of the total, noBin
  // runs from slot_name to rows, and the pair before the share leaves geh empty.
  auto writeSummary = [&](const ComparisonSummary& s, const char* level) {
    out << name << ',' << level << ',' << (s.slot < 0 ? std::string(",,") : slotColumns(s.slot)) << noBin
        << measures(s.rows, s.automatic, s.manual, s.percentError) << ",," << fixed(s.shareGehBelow5, 3) << '\n';
  };
  // Advances once at each end of a slot, by the same test compareCounts grouped with, so the
  // summary written is that of the rows just above it.
  std::size_t summary = 0;
  for (std::size_t i = 0; i < comparison.rows.size(); ++i) {
    const ComparedCount& row = comparison.rows[i];
    out << name << ",row," << slotColumns(row.manual.slot) << ',' << countedCategoryName(row.manual.category) << ','
        << crossingDirectionName(row.manual.direction) << ',' << row.bin.firstFrame << ',' << row.bin.lastFrame
        << ',';
    if (comparison.byTime)
      out << formatLocalDateTime(row.bin.timeStart) << ',' << formatLocalDateTime(row.bin.timeEnd) << ',';
    // The flag tests the value before rounding: a GEH of 4.996 prints as 5.00 and still gets 1.
    out << measures(1, row.automatic, row.manual.count, row.percentError) << ',' << fixed(row.geh, 2) << ','
        << (row.geh < 5.0 ? 1 : 0) << '\n';
    const bool lastOfSlot = i + 1 == comparison.rows.size() || comparison.rows[i + 1].manual.slot != row.manual.slot;
    if (lastOfSlot && summary < comparison.slots.size()) writeSummary(comparison.slots[summary++], "slot");
  }
  // A comparison that failed or had no manual rows writes nothing at all, not even a total.
  if (!comparison.rows.empty()) writeSummary(comparison.total, "total");
}
