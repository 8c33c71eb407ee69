#pragma once
// The scene of one frame: the frame and companion images, the region of
// interest, the two status texts, and the trails, labels and boxes of the
// trajectories alive at the current frame. Reads only what it is given, and
// returns what it drew of the tracks, so that a click is tested against what
// is on screen.

#include <cstddef>
#include <optional>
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
  // Review workbench; the defaults draw no noise, no mark, no selection, no blend.
  ShowNoise showNoise{false};                 // noise trajectories drawn too
  const std::vector<bool>* corrected = nullptr;  // parallel to trajectories: label marked "*"
  std::ptrdiff_t selected = -1;               // index of the highlighted trajectory, -1 for none
  float companionBlend = 0.0f;                // > 0: companion laid over the frame at this alpha (0..255)
  // Where the mouse pointer is (window pixels), when known: in a crowd the
  // labels nearest it are the ones shown.
  std::optional<ofPoint> pointer = std::nullopt;
};

// The selected trajectory's trail is this much wider, and its whole path is
// drawn at kSelectedPathAlpha underneath.
constexpr float kSelectedTrailWidth = 6.0f;
constexpr float kSelectedPathAlpha = 90.0f;

// "bike_17", "car_4": the category word and the object id.
std::string trajectoryLabel(const Trajectory& trajectory);

// "Bike detected: n/m".
std::string bikeStatusText(int currentMarker, std::size_t bikeMarkerCount);

// Inside a detection gap the label stays at the object's last entry, marked
// "?", for at most this many frames after that entry.
constexpr int kGapLabelFrames = 25;

// A trail as drawn: the first `count` centres of a trajectory, each at
// origin + centre * scale in the window. Points into the trajectory list that
// was drawn, so it is valid until that list changes.
struct DrawnTrail {
  const ofPoint* centres = nullptr;
  std::size_t count = 0;
  ofPoint origin;
  float scale = 1.0f;
  std::size_t size() const { return count; }
  // Point k in window pixels.
  ofPoint operator[](std::size_t k) const {
    return ofPoint(origin.x + centres[k].x * scale, origin.y + centres[k].y * scale);
  }
};

// What the scene drew of one live trajectory, in window pixels.
struct DrawnTrack {
  std::size_t trajectory = 0;        // index in the trajectory list
  DrawnTrail trail;                  // empty when no trail was drawn
  std::optional<ofRectangle> label;  // the label text's box (at the last entry inside a gap)
  std::optional<ofRectangle> box;    // the box outline at the current frame
};

// What a frame of the scene drew: the status text, and every live track's
// shapes in drawing order.
struct DrawnScene {
  std::string statusText;
  std::vector<DrawnTrack> tracks;
};

// Paints the scene placed by `transform`: the images in its rectangles,
// everything in frame pixels mapped with its scale, the status row at its
// baseline; text keeps its size. Leaves the renderer's style as it found it.
// Every trajectory is drawn by the frame numbers of its entries: the trail
// through the entries before the current frame, the label (outlined) and a
// thin outline of the box at the entry of the current frame; inside a gap the
// marked label at the last entry before it, for at most kGapLabelFrames
// frames. All trails are one call (drawStrips, in list order), the selected
// one over them, then the boxes, then the labels: placed by placeLabels
// (LabelPlacement.h) so that none overlaps another, inside the frame's part of
// the view and clipped to it, the selected track's always shown. Returns what
// it drew (a label left out has no box).
DrawnScene drawScene(ofRenderer& renderer, const SceneView& view, const ViewTransform& transform);

// A click within this many window pixels of a trail, label or box hits it.
constexpr float kHitDistance = 8.0f;

// The track whose drawn trail segment, label box or box outline lies nearest
// to `click` (window pixels), within kHitDistance; none when nothing is that
// near. On equal distances the track drawn first wins.
std::optional<std::size_t> hitDrawnTrack(const DrawnScene& scene, const ofPoint& click);
