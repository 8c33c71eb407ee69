#pragma once
// Where the texts over the frame go: the tracks' labels, none over another,
// and every text inside the part of the view the frame covers.

#include <optional>
#include <vector>

#include "display/ViewTransform.h"
#include "ofTypes.h"

// One label a frame wants to show, in window pixels.
struct LabelRequest {
  ofRectangle box;      // where it would sit
  ofPoint anchor;       // the point it names (its object's centre)
  bool pinned = false;  // shown even where it overlaps (the selected track's)
};

// How far a label may move, in x and in y, to clear the labels placed before
// it; it is tried in steps of kLabelShiftStep, its own place first.
constexpr float kLabelMaxShift = 6.0f;
constexpr float kLabelShiftStep = 3.0f;

// For each request, in order, the box to draw its label in, or none when it is
// left out:
//  - a label whose anchor lies outside `bounds` is left out; any other is
//    moved inside `bounds` (as far as its size lets it);
//  - pinned labels are placed first, then the others nearest `pointer` first
//    (in request order on equal distances, and without a pointer);
//  - each takes the nearest place within kLabelMaxShift of its own that
//    overlaps no label placed before it (boxes that only touch do not
//    overlap); when there is none it is left out, except a pinned label,
//    which is placed at its own place anyway.
// So in a crowd the labels nearest the pointer are the ones that stay.
std::vector<std::optional<ofRectangle>> placeLabels(const std::vector<LabelRequest>& requests,
                                                    const ofRectangle& bounds, const std::optional<ofPoint>& pointer);

// `box` moved the least distance that puts it inside `bounds`; a box larger
// than `bounds` keeps it at the bounds' left or top edge.
ofRectangle moveInside(const ofRectangle& box, const ofRectangle& bounds);

// Where the texts over the frame stay: the part of the view the frame covers
// (the whole view while no frame is shown).
ofRectangle frameViewRect(const ViewTransform& transform);
