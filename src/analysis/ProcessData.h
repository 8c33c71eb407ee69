#pragma once
// PROCESS DATA: build the trajectories from the detection list, then classify
// them and collect the bike markers. Used by the application and by the
// report command alike.

#include <ostream>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"
#include "analysis/TrajectoryBuilder.h"

struct ProcessDataResult {
  std::vector<Trajectory> trajectories;  // classified, in order of first appearance
  std::vector<BikeMarker> bikeMarkers;
};

// Builds from nothing and a fixed colour seed every time, so running it again
// gives the same result, colours included, instead of every detection twice.
// Writes the progress text to `progress` (flushed), then, only when something
// in the frame range could not be used, one warning line through the logger
// (see skippedInputWarning).
ProcessDataResult runProcessData(const std::vector<std::string>& detectionLines, int firstFrame, int lastFrame,
                                 const ofRectangle& regionOfInterest, const std::string& detectionListName,
                                 std::ostream& progress);

// The warning for a report that is not clean, e.g.
//   detection list "dets.txt": skipped 3 lines and 1 object, first at line 7
//   (1 line without " : ", 1 object with fewer than six fields, 2 lines missing
//   after the end of the list)
// on one line. Empty for a clean report.
std::string skippedInputWarning(const std::string& detectionListName, const BuildReport& report);
