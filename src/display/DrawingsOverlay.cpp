#include "display/DrawingsOverlay.h"

#include <string>

#include "drawings/DrawingEditor.h"

namespace {

// Saturated colours that stay readable over video and differ from each other
// and from the pure red of the region-of-interest outline.
const ofColor kSlotColors[kDrawingSlotCount] = {
    ofColor(255, 255, 255), ofColor(40, 220, 40),  ofColor(40, 130, 255), ofColor(255, 220, 0),
    ofColor(255, 0, 255),   ofColor(0, 230, 230),  ofColor(255, 140, 0),  ofColor(160, 90, 255),
    ofColor(170, 255, 120), ofColor(255, 130, 190), ofColor(210, 160, 100),
};

constexpr float kLineWidth = 2.0f;
constexpr float kMarkerSize = 6.0f;   // side of the square on each vertex of the open slot
constexpr float kLabelOffset = 6.0f;  // label to the right of and above the first vertex
const ofColor kLabelOutline(0.0f, 0.0f, 0.0f, 255.0f);

}  // namespace

ofColor drawingSlotColor(int slot) {
  if (slot < 0 || slot >= kDrawingSlotCount) return ofColor();
  return kSlotColors[slot];
}

void drawDrawings(ofRenderer& renderer, const DrawingSet& drawings, const ofTrueTypeFont& font) {
  drawDrawings(renderer, drawings, font, ViewTransform());
}

void drawDrawings(ofRenderer& renderer, const DrawingSet& drawings, const ofTrueTypeFont& font,
                  const ViewTransform& transform) {
  const bool identity = transform.isIdentity();
  std::vector<ofPoint> mapped;
  renderer.pushStyle();
  const std::size_t count = drawings.slots.size();
  const int slots = static_cast<int>(count < kDrawingSlotCount ? count : kDrawingSlotCount);
  for (int i = 0; i < slots; ++i) {
    const Drawing& drawing = drawings.slots[static_cast<std::size_t>(i)];
    if (drawing.size() == 0) continue;
    const std::vector<ofPoint>* stored = &drawing.getVertices();
    if (!identity) {
      mapped.clear();
      for (const ofPoint& v : *stored) mapped.push_back(transform.storedToWindow(v));
      stored = &mapped;
    }
    const std::vector<ofPoint>& points = *stored;
    // The slot being drawn into is shown open even if it carries a closed flag
    // from before (an empty closed slot keeps it when reopened).
    const bool open = drawings.isDrawing && drawings.activeDrawing == i;
    renderer.setColor(kSlotColors[i]);
    renderer.setLineWidth(kLineWidth);
    renderer.setFill(false);
    renderer.drawPolyline(points.data(), points.size(), !open && drawing.isClosed());
    if (open) {
      renderer.setFill(true);
      for (const ofPoint& p : points)
        renderer.drawRectangle(p.x - kMarkerSize / 2, p.y - kMarkerSize / 2, kMarkerSize, kMarkerSize);
    }
    renderer.drawStringOutlined(font, std::string(1, drawingSlotKey(i)), points[0].x + kLabelOffset,
                                points[0].y - kLabelOffset, kLabelOutline);
  }
  renderer.popStyle();
}
