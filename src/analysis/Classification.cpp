#include "analysis/Classification.h"

#include <limits>

#include "review/ClassificationLimits.h"

bool entersRegion(const Trajectory& trajectory, const ofRectangle& regionOfInterest) {
  for (const ofPoint& c : trajectory.centers)
    if (regionOfInterest.inside(c)) return true;
  return false;
}

// One rule for the fixed and the tuned limits: the default limits are the fixed ones.
TrajectoryCategory classifyTrajectory(const Trajectory& trajectory, const ofRectangle& regionOfInterest) {
  return static_cast<TrajectoryCategory>(
      classifyWithLimits(measureTrajectory(trajectory, regionOfInterest), ClassificationLimits{}));
}

std::int32_t bikeMarkerFrame(std::int32_t startFrame) {
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  return startFrame > top - kBikeMarkerDelay ? top : startFrame + kBikeMarkerDelay;
}

void classifyTrajectories(std::vector<Trajectory>& trajectories, const ofRectangle& regionOfInterest,
                          std::vector<BikeMarker>& bikeMarkers) {
  for (Trajectory& t : trajectories) {
    if (t.category == kNoise) continue;
    t.category = classifyTrajectory(t, regionOfInterest);
    if (t.category == kBike) bikeMarkers.push_back(BikeMarker{bikeMarkerFrame(t.startFrame)});
  }
}

MarkerStep previousMarkerStep(const std::vector<BikeMarker>& bikeMarkers, int currentFrame) {
  MarkerStep step;
  for (std::size_t i = 1; i < bikeMarkers.size(); ++i) {
    if (bikeMarkers[i].frame >= currentFrame) {
      step.moved = true;
      step.frame = bikeMarkers[i - 1].frame;
      step.marker = static_cast<int>(i - 1);
      break;
    }
  }
  return step;
}

MarkerStep nextMarkerStep(const std::vector<BikeMarker>& bikeMarkers, int currentFrame) {
  MarkerStep step;
  for (std::size_t i = 0; i < bikeMarkers.size(); ++i) {
    if (bikeMarkers[i].frame > currentFrame) {
      step.moved = true;
      step.frame = bikeMarkers[i].frame;
      step.marker = static_cast<int>(i + 1);
      break;
    }
  }
  return step;
}
