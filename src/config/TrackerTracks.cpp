/*
 * An engaged rows_ marks the first build: the rows are converted, reset and their results stored,
 * and each call then answers from those stored results.
 */
#include "config/TrackerTracks.h"

#include <sstream>
#include <utility>

#include "analysis/TrajectoryBuilder.h"
#include "ofUtils.h"

TrackerTracks::TrackerTracks(TrackerList rows)
    : readReport_(rows.report), largestFrame_(rows.largestFrame) {
  // Moving waits for the body, after the initialisers have copied the report and largest frame
  // out.
  rows_.emplace(std::move(rows));
}

TrackerTracks::Build TrackerTracks::build(int firstFrame, int lastFrame, std::ostream& progress) {
  Build out;
  if (rows_) {
    std::ostringstream text;
    ofSeedRandom(kTrajectoryColorSeed);
    TrackerBuild built = buildTrackerTrajectories(std::move(*rows_), firstFrame, lastFrame, text);
    rows_.reset();
    built_ = std::move(built.trajectories);
    report_ = built.report;
    progress_ = text.str();
    out.first = true;
  }
  progress << progress_;
  progress.flush();
  out.trajectories = built_;
  out.report = report_;
  return out;
}
