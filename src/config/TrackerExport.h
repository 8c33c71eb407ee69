#pragma once
// The reviewed tracks written as a tracker-benchmark file (the report's --mot),
// for the usual evaluation tools: one 10-column row per entry,
//
//   frame,id,bb_left,bb_top,bb_width,bb_height,conf,-1,-1,-1
//
// sorted by frame, then id. Frames are numbered as that format numbers them
// (see trackerFrameNumber): the described list's frame n is written n + 1, a
// tracker-benchmark list keeps its own numbers, so importing a tracker's file
// and exporting it gives its rows back. conf is the entry's confidence as read
// (1 for the described list, which has none). Numbers are written in the
// shortest form that reads back to the same float.

#include <cstdint>
#include <ostream>
#include <vector>

#include "analysis/Trajectory.h"
#include "config/TrackerFormat.h"

struct TrackerExportOptions {
  // The list's frame that is written as frame 1 is firstFrameNumber (0 for the
  // described list, 1 for a tracker-benchmark list, or review.json's
  // source.firstFrameNumber).
  int firstFrameNumber = 0;
  // The described list gives an all-zero box for an object seen but not boxed
  // (its centre repeats the last one): such a box is written as the last real
  // box of its trajectory. A first entry without one is written as it is.
  bool zeroBoxAsLastKnown = true;
  // Leaves out the trajectories whose category is noise.
  bool dropNoise = false;
};

// The options that give a list of `format` its own frame numbers back.
TrackerExportOptions trackerExportOptionsFor(DetectionListFormat format, bool dropNoise = false);

struct TrackerExportResult {
  std::int64_t rows = 0;
  std::int64_t trajectories = 0;  // trajectories with a row written
};

// Writes every entry of `trajectories` (with `categories` parallel to them:
// kNoise, kCar, kBike as the review decided) to `out`. Rows of one frame and
// id come in the order of their trajectories, then entries. The caller checks
// `out` for a failed write.
TrackerExportResult writeTrackerRows(std::ostream& out, const std::vector<Trajectory>& trajectories,
                                     const std::vector<std::int32_t>& categories,
                                     const TrackerExportOptions& options);
