/*
 * Turns trajectories into the categories noise, car and bike, and derives bike markers, marker
 * steps and worded reasons from them. The geometry is read once into measures. The rule and its
 * explanation then work from those measures and the limits alone, so changed limits need no second
 * pass over the centres. Categories feed the marker list, whose order follows the trajectory list.
 * Nothing is stored between calls: each function works only on its arguments.
 */
#include "analysis/Classification.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

std::int32_t bikeMarkerFrame(std::int32_t startFrame) {
  // The limit is tested by subtraction because adding first could overflow a signed integer. A
  // start of 2147483642 still gives exactly 2147483647, and anything later is held there.
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  return startFrame > top - kBikeMarkerDelay ? top : startFrame + kBikeMarkerDelay;
}

MarkerStep previousMarkerStep(const std::vector<BikeMarker>& bikeMarkers, int currentFrame) {
  MarkerStep step;
  // Starting at 1 guarantees that a marker i - 1 exists, so a list of none or one never moves.
  // With frames 10, 50, 90 and current frame 60, i = 2 matches and the step goes to frame 50 as
  // marker 1. The scan follows list order and does not sort.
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
    // The comparison is strict so that pressing the key while standing on a marker moves on. With
    // frames 10, 50, 90 and current frame 50, the step goes to frame 90 as marker 3.
    if (bikeMarkers[i].frame > currentFrame) {
      step.moved = true;
      step.frame = bikeMarkers[i].frame;
      step.marker = static_cast<int>(i + 1);
      break;
    }
  }
  return step;
}

std::int32_t entryFrame(const Trajectory& trajectory, std::size_t entry) {
  if (entry < trajectory.frames.size()) return trajectory.frames[entry];
  // The sum is formed in 64 bits, so the addition itself cannot overflow before it is narrowed.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(trajectory.startFrame) + static_cast<std::int64_t>(entry));
}

TrajectoryMeasures measureTrajectory(const Trajectory& trajectory, const ofRectangle& regionOfInterest) {
  TrajectoryMeasures m;
  // The trajectory's own functions, so that a value right on a limit falls on
  // the same side as in every other place that classifies.
  m.pathLength = trajectory.pathLength();
  m.meanBoxArea = trajectory.meanBoxArea();
  for (std::size_t k = 0; k < trajectory.centers.size(); ++k) {
    if (!regionOfInterest.inside(trajectory.centers[k])) continue;
    const std::int32_t frame = entryFrame(trajectory, k);
    // This test must come before the flag is set, or the first frame would never be recorded.
    // First and last follow entry order, and the centre may have left the region in between.
    if (!m.entersRegion) m.firstInsideFrame = frame;
    m.entersRegion = true;
    m.lastInsideFrame = frame;
  }
  return m;
}

std::vector<TrajectoryMeasures> measureTrajectories(const std::vector<Trajectory>& trajectories,
                                                    const ofRectangle& regionOfInterest) {
  std::vector<TrajectoryMeasures> measures;
  measures.reserve(trajectories.size());
  for (const Trajectory& t : trajectories) measures.push_back(measureTrajectory(t, regionOfInterest));
  return measures;
}

// The order of the tests decides the result: a path within the noise limit is noise even if the
// other limits would say car. With limits 200, 400 and 500, path 480 and area 160 reach the last
// line, where only the region separates bike from car.
std::int32_t classifyWithLimits(const TrajectoryMeasures& measures, const ClassificationLimits& limits) {
  if (measures.pathLength <= limits.noiseMaxPath) return kNoise;
  if (measures.pathLength <= limits.bikeMinPath) return kCar;
  if (measures.meanBoxArea >= limits.bikeMaxArea) return kCar;
  return measures.entersRegion ? kBike : kCar;
}

std::vector<std::int32_t> classifyAllWithLimits(const std::vector<TrajectoryMeasures>& measures,
                                                const ClassificationLimits& limits) {
  std::vector<std::int32_t> categories(measures.size());
  for (std::size_t i = 0; i < measures.size(); ++i) categories[i] = classifyWithLimits(measures[i], limits);
  return categories;
}

std::vector<BikeMarker> bikeMarkersFor(const std::vector<Trajectory>& trajectories,
                                       const std::vector<std::int32_t>& categories) {
  std::vector<BikeMarker> markers;
  // Taking the shorter length keeps both indexes in range if the lists differ. A marker's index
  // counts bikes only, so it is not an index into the trajectories.
  const std::size_t n = std::min(trajectories.size(), categories.size());
  for (std::size_t i = 0; i < n; ++i)
    if (categories[i] == kBike) markers.push_back(BikeMarker{bikeMarkerFrame(trajectories[i].startFrame)});
  return markers;
}

int clampMarkerIndex(int currentMarker, std::size_t markerCount) {
  // Negatives are handled before the cast, which would turn them into huge unsigned values. The
  // count itself is allowed, since nextMarkerStep numbers the last marker that way.
  if (currentMarker < 0) return 0;
  if (static_cast<std::size_t>(currentMarker) > markerCount) return static_cast<int>(markerCount);
  return currentMarker;
}

const char* categoryWord(std::int32_t category) {
  switch (category) {
    case kNoise: return "noise";
    case kCar: return "car";
    case kBike: return "bike";
    default: return "?";
  }
}

namespace {

std::string formatted(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A limit as the reviewer set it: "400", or "237.5" for a slider value.
std::string limitText(float limit) {
  if (std::isfinite(limit) && std::floor(limit) == limit && std::fabs(limit) < 1e9f) return formatted(limit, 0);
  for (int decimals = 1; decimals < 6; ++decimals) {
    const std::string text = formatted(limit, decimals);
    // The first text that reads back as the same float wins, so 237.5 stops at one decimal and
    // shows no rounding digits.
    if (static_cast<float>(std::strtod(text.c_str(), nullptr)) == limit) return text;
  }
  return formatted(limit, 6);
}

// A measure with one decimal, or more when one decimal would print a value
// on the other side of a strict comparison as equal to the limit ("400.0 > 400").
std::string measureText(float measure, float limit) {
  std::string text = formatted(measure, 1);
  // Equal values return early, as the loop below would otherwise pad them to "400.000000".
  if (measure == limit) return text;
  for (int decimals = 2; decimals <= 6; ++decimals) {
    // Decimals are added only while the text still reads as the limit. A measure of 400.04 against
    // 400 starts as "400.0", becomes "400.04" and stops there.
    if (std::strtod(text.c_str(), nullptr) != static_cast<double>(limit)) break;
    text = formatted(measure, decimals);
  }
  return text;
}

}  // namespace

// Repeats the comparisons of classifyWithLimits in the same order, so the two must be changed
// together or the words will contradict the category. The path is formatted anew for each limit,
// because the decimals it needs depend on the number printed beside it.
std::string classificationRuleText(const TrajectoryMeasures& m, const ClassificationLimits& limits) {
  const std::string noisePath = "path " + measureText(m.pathLength, limits.noiseMaxPath);
  if (m.pathLength <= limits.noiseMaxPath) return "noise: " + noisePath + " <= " + limitText(limits.noiseMaxPath);
  const std::string path = "path " + measureText(m.pathLength, limits.bikeMinPath);
  if (m.pathLength <= limits.bikeMinPath) return "car: " + path + " <= " + limitText(limits.bikeMinPath);
  const std::string longPath = path + " > " + limitText(limits.bikeMinPath);
  const std::string area = "mean box area " + measureText(m.meanBoxArea, limits.bikeMaxArea);
  if (m.meanBoxArea >= limits.bikeMaxArea)
    return "car: " + longPath + " but " + area + " >= " + limitText(limits.bikeMaxArea);
  const std::string smallArea = area + " < " + limitText(limits.bikeMaxArea);
  if (!m.entersRegion) return "car: " + longPath + ", " + smallArea + ", but never inside the region";
  const std::string frames = m.firstInsideFrame == m.lastInsideFrame
                                 ? "frame " + std::to_string(m.firstInsideFrame)
                                 : "frames " + std::to_string(m.firstInsideFrame) + "-" +
                                       std::to_string(m.lastInsideFrame);
  return "bike: " + longPath + ", " + smallArea + ", centre inside the region at " + frames;
}
