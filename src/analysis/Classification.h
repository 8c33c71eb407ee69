#pragma once
// Categories of the built trajectories, the bike markers, and the steps of the
// previous-marker and next-marker keys.

#include <cstdint>
#include <vector>

#include "analysis/Trajectory.h"

constexpr float kNoisePathLength = 200.0f;  // at most this: noise
constexpr float kCarPathLength = 400.0f;    // at most this: car
constexpr float kBikeMaxMeanArea = 500.0f;  // bikes have a mean box area below this
constexpr std::int32_t kBikeMarkerDelay = 5;

// True when some centre lies strictly inside the region (a centre on an edge
// is outside; a region of zero width or height holds nothing).
bool entersRegion(const Trajectory& trajectory, const ofRectangle& regionOfInterest);

// noise: path <= 200; car: path <= 400, or mean box area >= 500, or never in
// the region; bike otherwise.
TrajectoryCategory classifyTrajectory(const Trajectory& trajectory, const ofRectangle& regionOfInterest);

// The frame a bike's marker shows: its start frame plus 5 (held at the
// largest frame number rather than wrapping).
std::int32_t bikeMarkerFrame(std::int32_t startFrame);

// Sets every category in list order and appends a marker for every bike. A
// trajectory that is already noise stays noise.
void classifyTrajectories(std::vector<Trajectory>& trajectories, const ofRectangle& regionOfInterest,
                          std::vector<BikeMarker>& bikeMarkers);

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
