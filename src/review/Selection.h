#pragma once
// Choosing a trajectory: by a click near what is drawn of it, or by stepping
// through the trajectories alive at the current frame. Pure functions; the
// caller says what it drew and where.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/Trajectory.h"
#include "ofTypes.h"

// A click within this many screen pixels of a trail, label or box hits it.
constexpr float kHitDistance = 8.0f;

// What is drawn of one live trajectory at the current frame.
struct HitShape {
  std::size_t trajectory = 0;  // index in the trajectory list, returned on a hit
  // The trail polyline as drawn, in frame pixels (a single point counts too).
  std::vector<ofPoint> trail;
  // The label's rectangle in screen pixels: text keeps its size when zoomed.
  // Inside a detection gap it is the rectangle at the last entry.
  bool hasLabel = false;
  ofRectangle label;
  // The current box in frame pixels.
  bool hasBox = false;
  ofRectangle box;
};

// The nearest shape whose trail segment, label rectangle or box lies within
// kHitDistance screen pixels of `click` (screen pixels), or none. Frame
// pixels map to the screen as origin + point * scale. On equal distances the
// shape listed first wins.
std::optional<std::size_t> hitTrajectory(const std::vector<HitShape>& shapes, const ofPoint& origin, float scale,
                                         const ofPoint& click);

// Alive at `frame`: startFrame <= frame <= endFrame, and drawn: noise only
// when `showNoise`. `categories` (the effective ones) runs parallel to
// `trajectories`.
bool isLiveAt(const Trajectory& trajectory, std::int32_t category, int frame, bool showNoise);

// The next (step +1) or previous (step -1) live trajectory after `current` in
// list order, wrapping around; from no selection, or one not live at `frame`,
// the first (+1) or last (-1) live one. None when nothing is live.
std::optional<std::size_t> cycleSelection(const std::vector<Trajectory>& trajectories,
                                          const std::vector<std::int32_t>& categories, int frame, bool showNoise,
                                          std::optional<std::size_t> current, int step);
