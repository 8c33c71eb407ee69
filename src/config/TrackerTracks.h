#pragma once
// The tracks of a tracker-benchmark list read at start-up, kept for every
// PROCESS DATA of the run. Building consumes the rows (they are released as
// the trajectories grow), so the first build keeps the trajectories it made
// and every later one starts from a copy of them: the list is read once, at
// start-up, as the described list's lines are.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"
#include "config/TrackerFormat.h"

class TrackerTracks {
 public:
  explicit TrackerTracks(TrackerList rows);

  struct Build {
    std::vector<Trajectory> trajectories;  // unclassified, in order of first appearance
    TrackerBuildReport report;
    bool first = false;  // built now from the rows (not a copy of an earlier build)
  };
  // The trajectories of frames firstFrame..lastFrame (the run's range, the
  // same on every call), coloured from kTrajectoryColorSeed; the progress text
  // of the building goes to `progress` (flushed), the first build's text again
  // on later calls.
  Build build(int firstFrame, int lastFrame, std::ostream& progress);

  // What reading the rows met (see trackerReadMessages).
  const TrackerReadReport& readReport() const { return readReport_; }
  std::optional<std::int32_t> largestFrame() const { return largestFrame_; }

 private:
  std::optional<TrackerList> rows_;
  TrackerReadReport readReport_;
  std::optional<std::int32_t> largestFrame_;
  std::vector<Trajectory> built_;
  TrackerBuildReport report_;
  std::string progress_;
};
