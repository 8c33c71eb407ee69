#include "display/DrawingsOverlay.h"

#include <cmath>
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
constexpr float kArrowHalfBase = 6.0f;  // along the line, each side of its midpoint
constexpr float kArrowLength = 12.0f;   // from the line to the tip
constexpr const char* kZoneMark = "in";

// How a closed slot counts: a line's arrowhead, a zone's "in", in the colour set.
void drawCountingMark(ofRenderer& renderer, const std::vector<ofPoint>& points, const ofTrueTypeFont& font) {
  if (points.size() == 2) {
    const std::vector<ofPoint> head = lineArrowhead(points[0], points[1]);
    if (!head.empty()) renderer.drawPolyline(head.data(), head.size(), true);
    return;
  }
  float x = 0.0f, y = 0.0f;
  for (const ofPoint& p : points) {
    x += p.x;
    y += p.y;
  }
  const float n = static_cast<float>(points.size());
  renderer.drawStringOutlined(font, kZoneMark, x / n - 0.5f * font.stringWidth(kZoneMark),
                              y / n + 0.5f * font.getAscenderHeight(), kLabelOutline);
}

}  // namespace

std::vector<ofPoint> lineArrowhead(const ofPoint& from, const ofPoint& to) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0f) || !std::isfinite(length)) return {};
  const float ux = dx / length, uy = dy / length;
  const ofPoint mid((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f);
  // (-uy, ux) is the right-hand normal on a screen whose y grows downwards.
  return {ofPoint(mid.x - ux * kArrowHalfBase, mid.y - uy * kArrowHalfBase),
          ofPoint(mid.x + ux * kArrowHalfBase, mid.y + uy * kArrowHalfBase),
          ofPoint(mid.x - uy * kArrowLength, mid.y + ux * kArrowLength)};
}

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
    if (!open && points.size() >= 2) drawCountingMark(renderer, points, font);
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
