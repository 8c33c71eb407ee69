#pragma once
// One tracked object: every detection of one object id, in the order read.

#include <cstdint>
#include <vector>

#include "ofTypes.h"

enum TrajectoryCategory : std::int32_t {
  kUnclassified = -1,
  kNoise = 0,  // never drawn
  kCar = 1,
  kBike = 2,
};

// What a tracker-benchmark row says beyond its box. The described list has
// none of these; its entries read as confidence 1, class and visibility not given.
struct EntryAttributes {
  float confidence = 1.0f;
  std::int32_t objectClass = -1;  // -1: not given
  float visibility = -1.0f;       // -1: not given
};

struct Trajectory {
  std::int32_t objectId = 0;
  std::int32_t startFrame = 0;
  std::int32_t endFrame = 0;  // frame of the latest detection appended
  TrajectoryCategory category = kUnclassified;
  ofColor color;
  // Parallel lists, one entry per detection.
  std::vector<ofPoint> centers;
  std::vector<ofRectangle> boxes;
  std::vector<std::int32_t> groupFlags;
  // The frame of each entry, ascending. A tracker that loses an object for a
  // while leaves gaps, so entry j is not always frame startFrame + j.
  std::vector<std::int32_t> frames;
  // One per entry for lists that carry them (tracker-benchmark files); empty
  // otherwise. Whatever moves entries (building, edits) keeps it parallel.
  std::vector<EntryAttributes> attributes;

  // Length of the polyline through the centres, in single precision.
  float pathLength() const;
  // Mean of |width| x |height| over the boxes (0 without boxes), single precision.
  float meanBoxArea() const;
};

// An all-zero box stands for a frame without a real box for a known object:
// its centre (and any point of it) is taken from the entry before.
bool isAllZeroBox(const ofRectangle& box);

// One bike found by the classification: the frame to show for it.
struct BikeMarker {
  std::int32_t frame = 0;
};
