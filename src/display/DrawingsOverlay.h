#pragma once
// The drawing slots on screen, over the scene, in window pixels as stored.

#include <vector>

#include "display/ViewTransform.h"
#include "drawings/Drawing.h"
#include "ofRenderer.h"
#include "ofTrueTypeFont.h"

// Draws every slot that has vertices, each in its own colour with its slot key
// (outlined in black) beside its first vertex: the open slot as an open
// strip with its vertices marked, any other slot as a loop when closed and as
// a strip when not. A slot that is not open shows how it counts, in its
// colour: a line (two vertices) an arrowhead on its midpoint pointing to its
// `forward` side, a zone (three or more) the word "in" at its vertex mean.
// Empty slots draw nothing. The style is restored afterwards.
void drawDrawings(ofRenderer& renderer, const DrawingSet& drawings, const ofTrueTypeFont& font);
// The same with every vertex mapped from its stored place by `transform`;
// marks and labels keep their size. With an identity transform the calls are those above.
void drawDrawings(ofRenderer& renderer, const DrawingSet& drawings, const ofTrueTypeFont& font,
                  const ViewTransform& transform);

// The arrowhead of a line from `from` to `to` (window pixels): a triangle
// whose base lies on the line at its midpoint and whose tip points to the
// line's forward side, the right-hand side seen from `from` towards `to` on
// screen (y down). Its three corners, base first; none for a line of no length.
std::vector<ofPoint> lineArrowhead(const ofPoint& from, const ofPoint& to);

// The fixed colour of a slot (0..10); opaque white outside that range.
ofColor drawingSlotColor(int slot);
