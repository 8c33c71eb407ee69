#pragma once
// The scene of one frame: the frame and companion images, the region of
// interest, the two status texts, and the trails and labels of the
// trajectories alive at the current frame. Reads only what it is given.

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"
#include "ofImage.h"
#include "ofRenderer.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"

// Where the frame image's top-left corner sits in the window. The region of
// interest, the trails and the labels are in image pixels and get the same shift.
constexpr float kFrameImageX = 20.0f;
constexpr float kFrameImageY = 10.0f;

struct SceneView {
  const ofImage& frameImage;
  const ofImage& companionImage;
  ofRectangle regionOfInterest;
  int currentFrame;
  int currentMarker;
  std::size_t bikeMarkerCount;
  const std::vector<Trajectory>& trajectories;
  bool showDrawings, showAnnotations, showTrails;
  const ofTrueTypeFont& font;
};

// "bike_17", "car_4": the category word and the object id.
std::string trajectoryLabel(const Trajectory& trajectory);

// "Bike detected: n/m".
std::string bikeStatusText(int currentMarker, std::size_t bikeMarkerCount);

// Paints the scene and returns the status text it drew. Leaves the renderer's
// style as it found it.
std::string drawScene(ofRenderer& renderer, const SceneView& view);
