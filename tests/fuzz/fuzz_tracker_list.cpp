// The tracker-benchmark list: format detection, reading, building and the
// export. The reader takes plain rows by a one-pass path and groups rows in
// buckets; both are checked here against a plain reading of the format (each
// field by the general number readers, rows sorted by frame and id, built by
// a scan), and every number read against the standard library's reading. The
// export, read back, must give the same trajectories.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "analysis/NumberText.h"
#include "config/TrackerExport.h"
#include "config/TrackerFormat.h"
#include "ofUtils.h"

namespace {

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

std::string_view trimmed(std::string_view f) {
  while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.remove_prefix(1);
  while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.remove_suffix(1);
  return f;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every field the standard library reads whole as a finite float must read
// the same, bit for bit.
void checkAgainstFromChars(std::string_view field) {
  std::string_view f = trimmed(field);
  if (!f.empty() && f[0] == '+' && (f.size() == 1 || (f[1] != '-' && f[1] != '+'))) f.remove_prefix(1);
  float expected = 0;
  const std::from_chars_result r = std::from_chars(f.data(), f.data() + f.size(), expected);
  if (f.empty() || r.ptr != f.data() + f.size() || r.ec != std::errc() || !std::isfinite(expected)) return;
  const FloatField read = readFloatField(field);
  FUZZ_CHECK(read.status == NumberField::kNumber);
  FUZZ_CHECK(sameBits(read.value, expected));
}

struct Row {
  std::int32_t frame, id;
  float box[4];
  EntryAttributes attributes;
};

struct Plain {
  std::vector<Row> rows;  // kept, in file order
  std::int64_t malformed = 0, untracked = 0, firstBadLine = 0;
  std::int64_t headerLine = 0;
};

// The format read plainly: lines at LF, fields at commas, each field by the
// general readers.
Plain plainRead(const std::string& text) {
  Plain out;
  std::vector<std::string_view> lines;
  ofSplitStringView(text, "\n", lines);
  bool seen = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    const std::int64_t number = static_cast<std::int64_t>(i) + 1;
    if (i == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trimmed(line).empty()) continue;
    const bool zero = line.find('\0') != std::string_view::npos;
    if (!seen) {
      seen = true;
      if (!zero && isHeaderLine(line)) {
        out.headerLine = number;
        continue;
      }
    }
    auto bad = [&]() {
      ++out.malformed;
      if (out.firstBadLine == 0) out.firstBadLine = number;
    };
    if (zero) {
      bad();
      continue;
    }
    std::vector<std::string_view> fields;
    ofSplitStringView(line, ",", fields);
    for (std::string_view f : fields) checkAgainstFromChars(f);
    if (fields.size() < 6 || fields.size() > 10) {
      bad();
      continue;
    }
    Row row{};
    row.attributes = EntryAttributes();
    const WholeField frame = readWholeField(fields[0]), id = readWholeField(fields[1]);
    bool ok = frame.status == NumberField::kNumber && id.status == NumberField::kNumber;
    for (int k = 0; ok && k < 4; ++k) {
      const FloatField v = readFloatField(fields[2 + static_cast<std::size_t>(k)]);
      ok = v.status == NumberField::kNumber;
      row.box[k] = v.value;
    }
    for (std::size_t k = 6; ok && k < fields.size(); ++k) {
      const FloatField v = readFloatField(fields[k]);
      ok = v.status == NumberField::kNumber;
      if (k == 6) row.attributes.confidence = v.value;
      if (k == 7) {
        const WholeField c = readWholeField(fields[k]);
        if (c.status == NumberField::kNumber) row.attributes.objectClass = c.value;
      }
      if (k == 8) row.attributes.visibility = v.value;
    }
    if (!ok) {
      bad();
      continue;
    }
    row.frame = frame.value;
    row.id = id.value;
    if (row.id < 0) {
      ++out.untracked;
      continue;
    }
    out.rows.push_back(row);
  }
  return out;
}

struct PlainBuild {
  std::vector<Trajectory> trajectories;
  std::int64_t repeated = 0, before = 0, after = 0;
};

// Rows sorted by frame and id (file order kept), the first of a (frame, id)
// kept, then each appended to the trajectory a scan finds.
PlainBuild plainBuild(std::vector<Row> rows, int firstFrame, int lastFrame) {
  PlainBuild out;
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.frame != b.frame ? a.frame < b.frame : a.id < b.id; });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (r.frame < firstFrame) { ++out.before; continue; }
    if (r.frame > lastFrame) { ++out.after; continue; }
    if (i > 0 && rows[i - 1].frame == r.frame && rows[i - 1].id == r.id) { ++out.repeated; continue; }
    const ofRectangle box(r.box[0], r.box[1], r.box[2], r.box[3]);
    auto it = std::find_if(out.trajectories.begin(), out.trajectories.end(),
                           [&](const Trajectory& t) { return t.objectId == r.id; });
    const bool zero = box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0;
    if (it == out.trajectories.end()) {
      Trajectory t;
      t.objectId = r.id;
      t.startFrame = r.frame;
      out.trajectories.push_back(t);
      it = out.trajectories.end() - 1;
      it->centers.push_back(box.getCenter());
    } else {
      it->centers.push_back(zero ? it->centers.back() : box.getCenter());
    }
    it->boxes.push_back(box);
    it->frames.push_back(r.frame);
    it->groupFlags.push_back(0);
    it->attributes.push_back(r.attributes);
    it->endFrame = r.frame;
  }
  return out;
}

bool sameBox(const ofRectangle& a, const ofRectangle& b) {
  return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.width, b.width) && sameBits(a.height, b.height);
}

bool sameAttributes(const EntryAttributes& a, const EntryAttributes& b) {
  return sameBits(a.confidence, b.confidence) && a.objectClass == b.objectClass && sameBits(a.visibility, b.visibility);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceLogger();
  ofSeedRandom(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  detectDetectionListFormatOfText(text, size % 2 == 0);

  TrackerList list = parseTrackerList(text);
  const Plain plain = plainRead(text);
  FUZZ_CHECK(list.report.rows == static_cast<std::int64_t>(plain.rows.size()));
  FUZZ_CHECK(list.report.malformed() == plain.malformed);
  FUZZ_CHECK(list.report.firstBadLine == plain.firstBadLine);
  FUZZ_CHECK(list.report.untracked == plain.untracked);
  FUZZ_CHECK(list.report.headerLine == plain.headerLine);
  trackerReadMessages("fuzz.txt", list.report);

  // The range follows the list, from before its first frame to after its
  // last, chosen by the input's length; no frame is walked, so any will do.
  const int first = list.firstFrame();
  const std::int64_t largest = list.largestFrame.value_or(first);
  const std::int64_t wanted = largest + static_cast<std::int64_t>(size % 5) - 2;
  const int last = static_cast<int>(std::clamp<std::int64_t>(wanted, INT32_MIN, INT32_MAX));

  NullBuffer nullBuffer;
  std::ostream progress(&nullBuffer);
  const TrackerBuild build = buildTrackerTrajectories(std::move(list), first, last, progress);
  trackerBuildMessages("fuzz.txt", build.report);
  const PlainBuild expected = plainBuild(plain.rows, first, last);
  FUZZ_CHECK(build.report.repeated == expected.repeated);
  FUZZ_CHECK(build.report.beforeFirstFrame == expected.before);
  FUZZ_CHECK(build.report.afterLastFrame == expected.after);
  FUZZ_CHECK(build.trajectories.size() == expected.trajectories.size());
  for (std::size_t i = 0; i < expected.trajectories.size(); ++i) {
    const Trajectory& a = build.trajectories[i];
    const Trajectory& b = expected.trajectories[i];
    FUZZ_CHECK(a.objectId == b.objectId && a.startFrame == b.startFrame && a.endFrame == b.endFrame);
    FUZZ_CHECK(a.frames == b.frames && a.groupFlags == b.groupFlags);
    FUZZ_CHECK(a.boxes.size() == b.boxes.size() && a.centers.size() == b.centers.size() &&
               a.attributes.size() == b.attributes.size());
    for (std::size_t k = 0; k < b.boxes.size(); ++k) {
      FUZZ_CHECK(sameBox(a.boxes[k], b.boxes[k]));
      FUZZ_CHECK(sameBits(a.centers[k].x, b.centers[k].x) && sameBits(a.centers[k].y, b.centers[k].y));
      FUZZ_CHECK(sameAttributes(a.attributes[k], b.attributes[k]));
    }
  }

  // Exported and read back: the same trajectories, boxes and confidences to
  // the bit (class and visibility are not written).
  std::ostringstream exported;
  const std::vector<std::int32_t> categories(build.trajectories.size(), kCar);
  const TrackerExportResult written =
      writeTrackerRows(exported, build.trajectories, categories, trackerExportOptionsFor(DetectionListFormat::kTrackerBenchmark));
  TrackerList again = parseTrackerList(exported.str());
  FUZZ_CHECK(again.report.rows == written.rows && again.report.malformed() == 0);
  const TrackerBuild rebuilt = buildTrackerTrajectories(std::move(again), first, last, progress);
  FUZZ_CHECK(rebuilt.report.repeated == 0);
  FUZZ_CHECK(rebuilt.trajectories.size() == build.trajectories.size());
  for (std::size_t i = 0; i < build.trajectories.size(); ++i) {
    const Trajectory& a = build.trajectories[i];
    const Trajectory& b = rebuilt.trajectories[i];
    FUZZ_CHECK(a.objectId == b.objectId && a.frames == b.frames && a.boxes.size() == b.boxes.size());
    for (std::size_t k = 0; k < a.boxes.size(); ++k) {
      FUZZ_CHECK(sameBox(a.boxes[k], b.boxes[k]));
      FUZZ_CHECK(sameBits(a.attributes[k].confidence, b.attributes[k].confidence));
    }
  }

  // The shortest text of every number is the standard library's.
  for (const Trajectory& t : build.trajectories)
    for (const ofRectangle& box : t.boxes)
      for (const float v : {box.x, box.y, box.width, box.height}) {
        char a[kShortestFloatChars], b[64];
        FUZZ_CHECK(std::string_view(a, static_cast<std::size_t>(writeShortestFloat(a, v) - a)) ==
                   std::string_view(b, static_cast<std::size_t>(std::to_chars(b, b + sizeof b, v).ptr - b)));
      }
  return 0;
}
