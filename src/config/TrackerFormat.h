#pragma once
// The tracker-benchmark detection list (the MOTChallenge text format), which
// almost every multi-object tracker and tracking benchmark writes: one
// comma-separated row per box,
//
//   frame,id,bb_left,bb_top,bb_width,bb_height[,conf[,x[,y[,z]]]]
//
// frames numbered from 1, rows in any order, id -1 for a detection that no
// track holds. Ground-truth files (gt/gt.txt) use columns 7 to 9 for a consider
// flag, a class and a visibility; they are kept as an entry's confidence,
// class and visibility (EntryAttributes).
//
// Reading takes the lines one at a time (TrackerListReader) and keeps the rows
// compactly (24 bytes a row, 36 with the attributes), in buckets of
// consecutive frames; building (buildTrackerTrajectories) sorts one bucket at
// a time by frame, hands each frame's rows to the trajectory builder (which
// orders the frame's new ids and drops repeated ones) and releases the
// bucket's rows as it goes, so the rows and the finished trajectories are
// never both whole.
//
// Limits: lines over the line limit of the line reader (16 MB) are skipped and
// counted; at most kMaxTrackerRows rows are kept, later lines are counted and
// left out unread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Trajectory.h"
#include "analysis/TrajectoryBuilder.h"
#include "ofFile.h"

enum class DetectionListFormat { kDescribed, kTrackerBenchmark };

// ---------------------------------------------------------------------------
// Which format a list is in: its content decides, never its name.

// kTrackerBenchmark when the first non-blank line, after a possible header
// line of words, is comma-separated numbers with at least six fields;
// kDescribed otherwise, also when the lines given decide nothing (all blank).
// `firstLines` are the list's lines in order from its first; a UTF-8 byte-order
// mark before the first, a CR at the end of a line and blanks around fields
// are ignored.
DetectionListFormat detectDetectionListFormat(const std::vector<std::string_view>& firstLines);

// The same on the first bytes of a list, cut into lines at LF. The piece after
// the last LF is taken as a line only when `complete` (the bytes are the whole
// file); otherwise it may be a line cut short.
DetectionListFormat detectDetectionListFormatOfText(std::string_view head, bool complete);

// The bytes from the start of a file that decide its format.
constexpr std::size_t kFormatProbeBytes = std::size_t{64} << 10;

// Detects the format of the list file `path` (used as given) from its first
// kFormatProbeBytes. A file that cannot be read (missing, not a regular file,
// unreadable) gives kDescribed: the list's own reading then says why.
DetectionListFormat detectDetectionListFormatOfFile(const std::string& path);

// A line that reads as the header of a table: it holds a letter and none of
// its comma-separated fields is a number ("frame,id,bb_left,..."). Only the
// first non-blank line of a list may be one.
bool isHeaderLine(std::string_view line);

// ---------------------------------------------------------------------------
// Frame numbers. A run's frame f is image f of a frame folder or pattern
// (img1/000001.jpg is frame 1), whatever the list's format. For a video, frame
// f is decoded frame f - firstFrameNumber (0-based, presentation order), and a
// tracker-benchmark file numbers the video's first frame 1: both follow from
// firstFrameNumber, 0 for the described list and 1 for a tracker-benchmark list
// (review.json's source.firstFrameNumber, when given, stands instead).

int firstFrameNumberOf(DetectionListFormat format);

// The 0-based decoded frame of a video that frame `frame` shows.
std::int64_t videoFrameIndex(std::int32_t frame, int firstFrameNumber);

// The number a tracker-benchmark file gives frame `frame`: the described list's
// frame n is written n + 1; a tracker-benchmark list keeps its own numbers.
std::int64_t trackerFrameNumber(std::int32_t frame, int firstFrameNumber);

// The first frame of a run on a tracker-benchmark list: 1, that format's first
// frame, or the list's smallest frame when that is lower; 1 for a list without
// rows.
std::int32_t trackerListFirstFrame(std::optional<std::int32_t> smallestFrame);

// ---------------------------------------------------------------------------
// Reading.

// Rows kept at most; a list is cut there with one line saying so. Keeps the
// rows' memory within a few gigabytes whatever the file holds.
constexpr std::int64_t kMaxTrackerRows = 100'000'000;

// What reading met, besides the rows it kept. Line numbers count from 1.
struct TrackerReadReport {
  std::int64_t lines = 0;         // lines read, blank ones included
  std::int64_t rows = 0;          // rows kept
  std::int64_t headerLine = 0;    // the header skipped; 0 when there was none
  std::string header;             // its text, cut to 80 bytes
  // Malformed rows, skipped: each counted under the first reason it has.
  std::int64_t wrongFieldCount = 0;  // fewer than 6 or more than 10 fields
  std::int64_t notNumbers = 0;       // a field empty or not entirely a number
  std::int64_t notWhole = 0;         // a frame or id that is not a whole number
  std::int64_t outOfRange = 0;       // inf or nan, a frame or id beyond 32 bits, a value beyond a float
  std::int64_t zeroBytes = 0;        // a line holding a zero byte
  std::int64_t longLines = 0;        // a line over the line reader's limit
  std::int64_t firstBadLine = 0;     // first line with any of these; 0 when none
  // Left out on purpose.
  std::int64_t untracked = 0;          // well-formed rows with an id below 0
  bool untrackedOnlyMinusOne = true;   // every such id was -1
  std::int64_t overLimit = 0;          // lines after kMaxTrackerRows rows, not read

  std::int64_t malformed() const {
    return wrongFieldCount + notNumbers + notWhole + outOfRange + zeroBytes + longLines;
  }
};

// The rows of a tracker-benchmark list as read, ready to be built once. Move
// only; building consumes it.
class TrackerList {
 public:
  TrackerList();
  ~TrackerList();
  TrackerList(TrackerList&&) noexcept;
  TrackerList& operator=(TrackerList&&) noexcept;

  TrackerReadReport report;
  // The smallest and largest frame of the rows kept; empty without rows.
  std::optional<std::int32_t> smallestFrame;
  std::optional<std::int32_t> largestFrame;
  // Which entry lists the building fills; the reading keeps attributes only
  // when they are asked for.
  EntryListChoice lists;

  // trackerListFirstFrame of the rows kept.
  std::int32_t firstFrame() const { return trackerListFirstFrame(smallestFrame); }

  struct Rows;  // the store, opaque
  std::unique_ptr<Rows> rows;
};

// Reads a tracker-benchmark list one line at a time, in file order.
class TrackerListReader {
 public:
  explicit TrackerListReader(EntryListChoice lists = EntryListChoice());
  ~TrackerListReader();
  TrackerListReader(const TrackerListReader&) = delete;
  TrackerListReader& operator=(const TrackerListReader&) = delete;

  // Line `number` (from 1) without its LF; a CR at its end, and a UTF-8
  // byte-order mark at the start of line 1, are ignored.
  void addLine(std::string_view text, std::int64_t number);
  // A line as the platform's line reader gives it: one over its limit is
  // counted as such.
  void addLine(const ofTextLine& line);
  // The rows read; the reader is empty afterwards.
  TrackerList finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A whole list given as text (tests, fuzzing): cut at LF, every piece a line.
TrackerList parseTrackerList(std::string_view text, EntryListChoice lists = EntryListChoice());

// The list file `path` (used as given) streamed through ofReadLines: never held
// whole. `read` tells whether it could be read (its message names the file);
// when not, `list` holds what came before the failure.
struct TrackerListFile {
  TrackerList list;
  ofLineReadReport read;
};
TrackerListFile readTrackerListFile(const std::string& path, EntryListChoice lists = EntryListChoice());

// ---------------------------------------------------------------------------
// Building.

struct TrackerBuildReport {
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  std::int64_t repeated = 0;          // rows of a (frame, id) met before, left out
  std::int64_t beforeFirstFrame = 0;  // rows before firstFrame, left out
  std::int64_t afterLastFrame = 0;    // rows after lastFrame, left out
};

struct TrackerBuild {
  std::vector<Trajectory> trajectories;
  TrackerBuildReport report;
};

// The trajectories of the rows of frames firstFrame..lastFrame, as the
// described list's building makes them from the same detections written one
// line per frame with each frame's ids ascending: rows grouped by frame, then
// id; of rows with the same frame and id the first in the file is kept; every
// trajectory and colour in order of first appearance (the caller seeds the
// colours, as PROCESS DATA does with kTrajectoryColorSeed); centres from the
// boxes, an all-zero box repeating the last centre; group flags all 0 and,
// when the list kept them, the rows' attributes. Writes the progress text of
// TrajectoryFrameBuilder to `progress`. Consumes the list's rows.
TrackerBuild buildTrackerTrajectories(TrackerList list, int firstFrame, int lastFrame, std::ostream& progress);

// ---------------------------------------------------------------------------
// Messages, one line each, naming the list as `name` (e.g. "det.txt"); none
// for a clean list. Numbers have thousands separators:
//   det.txt: line 1 is a header, skipped: "frame,id,bb_left,..."
//   detection list "det.txt": skipped 3 rows, first at line 7 (2 rows with
//     fewer than 6 or more than 10 fields, 1 row with a field that is not a number)
//   det.txt: 1,204 untracked rows (id -1) left out
//   det.txt: rows after the first 100,000,000 left out (5 lines)
std::vector<std::string> trackerReadMessages(const std::string& name, const TrackerReadReport& report);
//   det.txt: 12 repeated rows (a frame and id met before) left out
//   det.txt: 250 rows after the last frame 600 left out
std::vector<std::string> trackerBuildMessages(const std::string& name, const TrackerBuildReport& report);

// "1,204": the count with a comma between groups of three digits.
std::string withThousands(std::int64_t n);
