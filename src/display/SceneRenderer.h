#pragma once
// The scene of one frame: the frame and companion images, the region of
// interest, the two status texts, and the trails and labels of the
// trajectories alive at the current frame. Reads only what it is given.

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"
#include "display/ViewTransform.h"
#include "ofImage.h"
#include "ofRenderer.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"

// The scene's switches, each its own type with an explicit constructor, so
// that two cannot be swapped, nor a plain bool given, by position:
// SceneView{..., ShowDrawings{a}, ShowAnnotations{b}, ShowTrails{c}, ...}.
struct ShowDrawings {
  explicit ShowDrawings(bool value) : on(value) {}
  bool on;
};
struct ShowAnnotations {
  explicit ShowAnnotations(bool value) : on(value) {}
  bool on;
};
struct ShowTrails {
  explicit ShowTrails(bool value) : on(value) {}
  bool on;
};

struct ShowNoise {
  explicit ShowNoise(bool value) : on(value) {}
  bool on;
};

struct SceneView {
  const ofImage& frameImage;
  const ofImage& companionImage;
  ofRectangle regionOfInterest;
  int currentFrame;
  int currentMarker;
  std::size_t bikeMarkerCount;
  const std::vector<Trajectory>& trajectories;
  ShowDrawings showDrawings;  // the region of interest
  ShowAnnotations showAnnotations;
  ShowTrails showTrails;
  const ofTrueTypeFont& font;
  // Review workbench; the defaults draw the scene as before.
  ShowNoise showNoise{false};                 // noise trajectories drawn too
  const std::vector<bool>* corrected = nullptr;  // parallel to trajectories: label marked "*"
  std::ptrdiff_t selected = -1;               // index of the highlighted trajectory, -1 for none
  float companionBlend = 0.0f;                // > 0: companion laid over the frame at this alpha (0..255)
};

// The selected trajectory's trail is this much wider, and its whole path is
// drawn at kSelectedPathAlpha underneath.
constexpr float kSelectedTrailWidth = 6.0f;
constexpr float kSelectedPathAlpha = 90.0f;

// "bike_17", "car_4": the category word and the object id.
std::string trajectoryLabel(const Trajectory& trajectory);

// "Bike detected: n/m".
std::string bikeStatusText(int currentMarker, std::size_t bikeMarkerCount);

// Inside a detection gap the label stays at the object's last entry, marked,
// for at most this many frames after that entry.
constexpr int kGapLabelFrames = 25;

// "car_17?": the label of an object not detected at the current frame.
std::string gapLabel(const Trajectory& trajectory);

// Paints the scene and returns the status text it drew. Leaves the renderer's
// style as it found it. Every trajectory is drawn by the frame numbers of its
// entries: the trail through the entries before the current frame, the label
// (outlined) and a thin outline of the box at the entry of the current frame;
// inside a gap the marked label at the last entry before it, for at most
// kGapLabelFrames frames. The images at their own size, the frame at (20, 10).
std::string drawScene(ofRenderer& renderer, const SceneView& view);

// The same scene placed by `transform`: images in its rectangles, everything
// in frame pixels mapped with its scale, the status row at its baseline; text
// keeps its size. With an identity transform the calls are those above.
std::string drawScene(ofRenderer& renderer, const SceneView& view, const ViewTransform& transform);
