#pragma once
// Gathers the detections of the list by object id into trajectories, one per
// id, in order of first appearance.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/DetectionLine.h"
#include "analysis/Trajectory.h"

// What the building met in the frame range that it could not use. Line
// numbers count from 1, as an editor shows them: frame F is line F - firstFrame + 1.
// The counts follow the reasons of DetectionLineResult.
struct BuildReport {
  std::int64_t skippedLines = 0;       // lines without " : "
  std::int64_t zeroByteLines = 0;      // lines holding a zero byte
  std::int64_t longLines = 0;          // lines skipped unread for their length (kLineTooLong)
  std::int64_t skippedObjects = 0;     // closed objects with fewer than six fields
  std::int64_t emptyFieldObjects = 0;  // closed objects with an empty field
  std::int64_t notNumberObjects = 0;   // closed objects with an id or coordinate that is not a number
  std::int64_t outOfRangeObjects = 0;  // closed objects with an id or coordinate out of range
  std::int64_t missingLines = 0;       // frames of the range after the last line of the list
  std::int64_t firstBadLine = 0;       // first line with any of the above; 0 when none
  std::int64_t badLines() const { return skippedLines + zeroByteLines + longLines + missingLines; }
  std::int64_t badObjects() const { return skippedObjects + emptyFieldObjects + notNumberObjects + outOfRangeObjects; }
  bool clean() const { return badLines() == 0 && badObjects() == 0; }
};

// A new trajectory's colour from three ofRandom draws (hue, saturation,
// value, in that order): saturation at least 0.55, value at least 0.8, luma
// at least 0.4 of white; channels truncated and below 255, alpha 255.
ofColor randomTrajectoryColor();

// The colour of a track an edit makes (the part split off): the same rule,
// drawn from the id instead of the random sequence, so replaying the edits
// gives the same colours.
ofColor trajectoryColorForId(std::int32_t objectId);

// The seed PROCESS DATA gives ofRandom before building, so the same list gets
// the same colours on every run.
constexpr std::uint32_t kTrajectoryColorSeed = 20140331u;

// Appends the detections of frames firstFrame..lastFrame (frame F is
// detectionLines[F - firstFrame]) to `trajectories`: a known id gets the
// detection appended, a new id a new trajectory at the end of the list.
// Writes "Loading trajectories: ", then "F, " for every 500th frame of the
// range starting with the first, then "\n done loading. \n" to `progress`.
// Stops at the last line that exists.
BuildReport buildTrajectories(const std::vector<std::string>& detectionLines, int firstFrame,
                              int lastFrame, std::vector<Trajectory>& trajectories,
                              std::ostream& progress);

// The same over lines held elsewhere (one buffer cut into lines), so a caller
// that reads the list piece by piece builds without a string per line. Called
// again with the next lines, it appends to the same trajectories.
BuildReport buildTrajectories(const std::vector<std::string_view>& detectionLines, int firstFrame, int lastFrame,
                              std::vector<Trajectory>& trajectories, std::ostream& progress);

// The same result, finding each id by a scan of `trajectories` from the front
// instead of through an index. This is the straightforward design whose cost
// grows with the number of ids; kept as the reference that tests and the
// benchmark compare against.
BuildReport buildTrajectoriesByLinearScan(const std::vector<std::string>& detectionLines,
                                          int firstFrame, int lastFrame,
                                          std::vector<Trajectory>& trajectories,
                                          std::ostream& progress);

// The same building fed one line at a time, for a caller that streams the list
// and keeps no line: after the lines of frames firstFrame, firstFrame + 1 ...
// and finish(), `trajectories`, the progress text and the report are exactly
// what buildTrajectories gives for those lines. Lines after the range are ignored.
class TrajectoryStreamBuilder {
 public:
  // kLeftOut: `groupFlags` stays empty, for a caller that never reads it (the
  // report), which saves a ninth of the memory of the entries.
  enum class GroupFlags { kKept, kLeftOut };
  TrajectoryStreamBuilder(int firstFrame, int lastFrame, std::vector<Trajectory>& trajectories,
                          std::ostream& progress, GroupFlags groupFlags = GroupFlags::kKept);
  ~TrajectoryStreamBuilder();
  TrajectoryStreamBuilder(const TrajectoryStreamBuilder&) = delete;
  TrajectoryStreamBuilder& operator=(const TrajectoryStreamBuilder&) = delete;

  bool full() const;  // every frame of the range has its line
  void addLine(std::string_view line);
  // Counts the frames of the range without a line as missing; call once.
  BuildReport finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The per-entry lists a building fills besides centres, boxes and frames. A
// caller that never reads group flags or tracker attributes (the report)
// leaves them out and saves their memory.
struct EntryListChoice {
  bool groupFlags = true;
  bool attributes = true;  // tracker attributes (confidence, class, visibility)
};

// The same building for a list that names the frame of every detection (a
// tracker-benchmark list, grouped by frame): each frame is given once, with
// its detections in any order; frames ascend from `firstFrame` and a frame
// without detections need not be given. The trajectories are those the
// described building makes when each frame's line holds the frame's
// detections sorted by id, the first of each id only: a known id gets the
// frame's first detection of it appended; new ids get their trajectories (and
// colours) in ascending id order; an all-zero box repeats the last centre.
// With `lists.attributes` every entry gets the attributes given for it
// (confidence 1, class and visibility not given when `attributes` is null);
// with `lists.groupFlags` every entry gets the detection's flag.
// Progress: "Loading trajectories: ", then "F, " for the first frame given in
// each block of 500 frames from `firstFrame` (for a list with every frame, the
// same text the described building writes), then "\n done loading. \n" at
// finish().
class TrajectoryFrameBuilder {
 public:
  TrajectoryFrameBuilder(int firstFrame, std::vector<Trajectory>& trajectories, std::ostream& progress,
                         EntryListChoice lists = EntryListChoice());
  ~TrajectoryFrameBuilder();
  TrajectoryFrameBuilder(const TrajectoryFrameBuilder&) = delete;
  TrajectoryFrameBuilder& operator=(const TrajectoryFrameBuilder&) = delete;

  // `frame` above the previous one given and not below firstFrame;
  // `attributes`, when not null, holds `count` entries parallel to
  // `detections`. Returns how many detections repeated an id of the frame
  // and were dropped.
  std::size_t addFrame(int frame, const Detection* detections, std::size_t count,
                       const EntryAttributes* attributes = nullptr);
  // Appends what is pending and ends the progress text; call once.
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
