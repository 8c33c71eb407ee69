#pragma once
// Categories of the built trajectories: the measures the rule compares, the
// rule itself with the limits the reviewer can tune, its reasons in words,
// the bike markers, and the steps of the previous-marker and next-marker keys.
// The measures are taken once when the list is built; a change of limits only
// compares them again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"
#include "ofTypes.h"

// The three limits of the rule; the defaults are the program's fixed ones
// (path 200 and 400 pixels, mean box area 500 square pixels).
struct ClassificationLimits {
  float noiseMaxPath = 200.0f;  // path <= this: noise
  float bikeMinPath = 400.0f;   // path <= this: car
  float bikeMaxArea = 500.0f;   // mean box area >= this: car

  bool operator==(const ClassificationLimits& o) const {
    return noiseMaxPath == o.noiseMaxPath && bikeMinPath == o.bikeMinPath && bikeMaxArea == o.bikeMaxArea;
  }
  bool operator!=(const ClassificationLimits& o) const { return !(*this == o); }
};

constexpr std::int32_t kBikeMarkerDelay = 5;

// What the rule looks at, per trajectory.
struct TrajectoryMeasures {
  float pathLength = 0.0f;   // exactly Trajectory::pathLength()
  float meanBoxArea = 0.0f;  // exactly Trajectory::meanBoxArea()
  // Some centre strictly inside the region of interest (a centre on an edge is
  // outside; a region of zero width or height holds nothing).
  bool entersRegion = false;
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

// The rule: noise: path <= noiseMaxPath; car: path <= bikeMinPath, or mean
// area >= bikeMaxArea, or never inside the region; bike otherwise.
std::int32_t classifyWithLimits(const TrajectoryMeasures& measures, const ClassificationLimits& limits);

// The automatic category of every trajectory, in list order.
std::vector<std::int32_t> classifyAllWithLimits(const std::vector<TrajectoryMeasures>& measures,
                                                const ClassificationLimits& limits);

// The frame a bike's marker shows: its start frame plus 5 (held at the
// largest frame number rather than wrapping).
std::int32_t bikeMarkerFrame(std::int32_t startFrame);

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

// What a marker key does from `currentFrame`: when `moved`, show `frame` and
// make `marker` the current marker; otherwise nothing happens.
struct MarkerStep {
  bool moved = false;
  int frame = 0;
  int marker = 0;
};

// Key ",": the marker before the first marker i >= 1 that is at or after the
// current frame; the marker number shown is counted from 0.
MarkerStep previousMarkerStep(const std::vector<BikeMarker>& bikeMarkers, int currentFrame);

// Key ".": the first marker after the current frame; the marker number shown
// is counted from 1.
MarkerStep nextMarkerStep(const std::vector<BikeMarker>& bikeMarkers, int currentFrame);
