#pragma once
// Many line strips for one draw call (a frame's trails), and the points of a
// strip that its picture needs.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ofTypes.h"

// Strips of the caller's points, each in its own colour, all drawn in one
// call in the style's line width. Every point is drawn at
// (x * scale + dx, y * scale + dy) in window pixels. The points are borrowed:
// they must stay valid until the batch is drawn.
struct ofStripBatch {
  struct Strip {
    const ofPoint* points = nullptr;
    std::size_t count = 0;
    ofColor color;
  };
  std::vector<Strip> strips;
  float scale = 1.0f;
  float dx = 0.0f;
  float dy = 0.0f;

  // A strip of fewer than two points draws nothing and is not added.
  void add(const ofPoint* points, std::size_t count, const ofColor& color) {
    if (points != nullptr && count >= 2) strips.push_back(Strip{points, count, color});
  }
  bool empty() const { return strips.empty(); }
};

// A point that would move the drawn line by less than this (window pixels)
// is left out.
constexpr float kStripTolerance = 0.5f;

// The window points of a batch, each strip thinned to the points its picture
// needs, in the arrays a vertex-array draw call takes. Kept by a backend and
// refilled every frame, so its arrays are reused.
//
// Thinning: the first and the last point of a strip are kept; a point between
// is left out when every point left out since the last one kept stays within
// `tolerance` of the straight segment that then joins the two kept points
// around it (the segment is at least as long as any of them lies from its
// start, so none is cut off at a turn back). So the line drawn strays from
// the exact one by less than `tolerance`, and an object that waits or crawls
// (a run of points within `tolerance` of one place) costs no segments. A strip
// whose points all lie within `tolerance` of its first one is kept as its
// first and last point; one whose points are all equal is not drawn.
class ofStripVertices {
 public:
  explicit ofStripVertices(float tolerance = kStripTolerance) : tolerance_(tolerance) {}

  void fill(const ofStripBatch& batch);

  const std::vector<float>& xy() const { return xy_; }              // x, y of every point kept
  const std::vector<ofColor>& colors() const { return colors_; }    // one per point kept
  const std::vector<std::int32_t>& firsts() const { return firsts_; }  // first point of each strip drawn
  const std::vector<std::int32_t>& counts() const { return counts_; }  // its number of points
  std::size_t pointCount() const { return colors_.size(); }
  bool anyTranslucent() const { return translucent_; }  // some strip's colour has alpha below 255

 private:
  void addStrip(const ofStripBatch::Strip& strip, float scale, float dx, float dy);

  float tolerance_;
  std::vector<float> xy_;
  std::vector<ofColor> colors_;
  std::vector<std::int32_t> firsts_;
  std::vector<std::int32_t> counts_;
  bool translucent_ = false;
};
