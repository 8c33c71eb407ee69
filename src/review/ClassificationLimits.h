#pragma once
// Classification with limits the reviewer can tune: the measures of every
// trajectory are taken once when the list is built, and a change of limits
// only compares them again. The default limits are the program's fixed ones,
// so without a review file every category stays as it always was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/Classification.h"
#include "analysis/Trajectory.h"
#include "ofTypes.h"

struct ClassificationLimits {
  float noiseMaxPath = kNoisePathLength;  // path <= this: noise
  float bikeMinPath = kCarPathLength;     // path <= this: car
  float bikeMaxArea = kBikeMaxMeanArea;   // mean box area >= this: car

  bool operator==(const ClassificationLimits& o) const {
    return noiseMaxPath == o.noiseMaxPath && bikeMinPath == o.bikeMinPath && bikeMaxArea == o.bikeMaxArea;
  }
  bool operator!=(const ClassificationLimits& o) const { return !(*this == o); }
};

// What the rule looks at, per trajectory.
struct TrajectoryMeasures {
  float pathLength = 0.0f;   // exactly Trajectory::pathLength()
  float meanBoxArea = 0.0f;  // exactly Trajectory::meanBoxArea()
  bool entersRegion = false;  // some centre strictly inside the region of interest
  // First and last frame at which a centre is strictly inside (0 when never).
  std::int32_t firstInsideFrame = 0;
  std::int32_t lastInsideFrame = 0;
};

// The frame of entry `entry`: its recorded frame, or startFrame + entry for a
// trajectory built without per-entry frames.
std::int32_t entryFrame(const Trajectory& trajectory, std::size_t entry);

TrajectoryMeasures measureTrajectory(const Trajectory& trajectory, const ofRectangle& regionOfInterest);
std::vector<TrajectoryMeasures> measureTrajectories(const std::vector<Trajectory>& trajectories,
                                                    const ofRectangle& regionOfInterest);

// noise: path <= noiseMaxPath; car: path <= bikeMinPath, or mean area >=
// bikeMaxArea, or never inside the region; bike otherwise.
std::int32_t classifyWithLimits(const TrajectoryMeasures& measures, const ClassificationLimits& limits);

// The automatic category of every trajectory, in list order.
std::vector<std::int32_t> classifyAllWithLimits(const std::vector<TrajectoryMeasures>& measures,
                                                const ClassificationLimits& limits);

// One marker per bike (category kBike in `categories`), its start frame + 5,
// in list order. `categories` runs parallel to `trajectories`.
std::vector<BikeMarker> bikeMarkersFor(const std::vector<Trajectory>& trajectories,
                                       const std::vector<std::int32_t>& categories);

// The current marker after the number of markers changed: kept within 0..count.
int clampMarkerIndex(int currentMarker, std::size_t markerCount);

// "noise", "car", "bike" ("?" for anything else).
const char* categoryWord(std::int32_t category);

// Why the limits give the trajectory its category, in plain ASCII words with
// the numbers, e.g.
//   bike: path 480.0 > 400, mean box area 160.0 < 500, centre inside the region at frames 140-171
//   car: path 460.0 > 400 but mean box area 960.0 >= 500
//   car: path 300.0 <= 400
//   car: path 480.0 > 400, mean box area 160.0 < 500, but never inside the region
//   noise: path 13.4 <= 200
// Measures are shown with one decimal, limits without decimals when whole.
std::string classificationRuleText(const TrajectoryMeasures& measures, const ClassificationLimits& limits);
