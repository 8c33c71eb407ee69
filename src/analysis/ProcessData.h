#pragma once
// The building stage of PROCESS DATA: the trajectories of the detection list,
// built from nothing with a fixed colour seed, and the warning for the input
// it could not use. What follows (measures, classification, markers, counts)
// is the run review's (review/RunReview.h), the same for the program and the
// report command.

#include <ostream>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"
#include "analysis/TrajectoryBuilder.h"

struct BuiltTrajectories {
  std::vector<Trajectory> trajectories;  // unclassified, in order of first appearance
  BuildReport report;
};

// Builds from nothing and the fixed colour seed every time, so running it
// again gives the same result, colours included, instead of every detection
// twice. Writes the progress text to `progress` (flushed).
BuiltTrajectories buildRunTrajectories(const std::vector<std::string>& detectionLines, int firstFrame,
                                       int lastFrame, std::ostream& progress);

// The warning for a report that is not clean, e.g.
//   detection list "dets.txt": skipped 3 lines and 1 object, first at line 7
//   (1 line without " : ", 1 object with fewer than six fields, 2 lines missing
//   after the end of the list)
// on one line. Empty for a clean report.
std::string skippedInputWarning(const std::string& detectionListName, const BuildReport& report);
