/*
 * Draws text panels and slot counts over the view from data the caller has already worked out. The
 * inspector and the prompt sit at fixed window places, while the counts follow their slot's first
 * vertex through the ViewTransform. drawSlotsWithCounts sets the order, counts first and drawings
 * on top. Style and clip changes are paired within each function, so an early return has to come
 * before the push.
 */
#include "display/WorkbenchOverlay.h"

#include <algorithm>

#include "display/DrawingsOverlay.h"
#include "display/LabelPlacement.h"

namespace {

constexpr float kPadding = 8.0f;
const ofColor kPanelBack(80, 80, 80, 100);  // as OPTIONS
const ofColor kBoxBack(0, 0, 0, 210);
const ofColor kText(255, 255, 255, 255);
const ofColor kMessage(255, 200, 90, 255);
const ofColor kOutline(0, 0, 0, 255);
constexpr float kCountOffsetX = 6.0f;   // as the slot's key label
constexpr float kCountOffsetY = 18.0f;  // one line below it
constexpr float kCountPadding = 3.0f;   // around the counts, inside their box

// The floor of 14 keeps lines apart when the font reports a smaller height.
float lineHeightOf(const ofTrueTypeFont& font) { return std::max(font.getLineHeight(), 14.0f); }

}  // namespace

void drawInspector(ofRenderer& renderer, const ofTrueTypeFont& font, const std::vector<std::string>& lines,
                   float offsetY) {
  const ofRectangle r = inspectorRect(offsetY);
  renderer.pushStyle();
  renderer.setFill(true);
  renderer.setColor(kPanelBack);
  renderer.drawRectangle(r.x, r.y, r.width, r.height);
  renderer.setColor(kText);
  const float step = lineHeightOf(font);
  // drawString takes a baseline, so the first line starts about 0.8 of a line below the padding.
  // With the panel top at 460 and a step of 20, the title is at 484 and six lines follow, the last
  // at 604; the next, at 624, is past the bottom edge of 620.
  float y = r.y + kPadding + step * 0.8f;
  renderer.drawString(font, "INSPECTOR", r.x + kPadding, y);
  const std::vector<std::string> hint = {kInspectorHint};
  for (const std::string& line : lines.empty() ? hint : lines) {
    y += step;
    if (y > r.y + r.height) break;  // the panel keeps its size
    renderer.drawString(font, line, r.x + kPadding, y);
  }
  renderer.popStyle();
}

void drawGoToPrompt(ofRenderer& renderer, const ofTrueTypeFont& font, const GoToPrompt& prompt) {
  if (!prompt.open) return;
  ofRectangle r = goToPromptRect();
  const std::string line = goToPromptLine(prompt);
  // A slot's name can make the line longer than the box: the box grows with it.
  r.width = std::max(r.width, font.stringWidth(line) + 2.0f * kPadding);
  renderer.pushStyle();
  renderer.setFill(true);
  renderer.setColor(kBoxBack);
  renderer.drawRectangle(r.x, r.y, r.width, r.height);
  const float step = lineHeightOf(font);
  renderer.setColor(kText);
  renderer.drawString(font, line, r.x + kPadding, r.y + kPadding + step * 0.8f);
  if (!prompt.message.empty()) {
    renderer.setColor(kMessage);
    // 1.8 steps is one full line under the prompt's own baseline at 0.8.
    renderer.drawString(font, prompt.message, r.x + kPadding, r.y + kPadding + step * 1.8f);
  }
  renderer.popStyle();
}

void drawSlotCounts(ofRenderer& renderer, const ofTrueTypeFont& font, const CrossingIndex& index,
                    const std::vector<Drawing>& slots, const SlotNames& names, std::int64_t frame,
                    const ViewTransform& transform) {
  const ofRectangle bounds = frameViewRect(transform);
  renderer.beginClip(bounds);
  renderer.pushStyle();
  renderer.setFill(true);
  // Slots and index are read by the same number, so the loop stops at the shorter of the two.
  const std::size_t count = std::min(slots.size(), index.slotCount());
  for (std::size_t i = 0; i < count; ++i) {
    const int slot = static_cast<int>(i);
    const std::string text = slotCountText(index, slot, frame, slotName(names, slot));
    // The size test also guards the read of vertex 0 below.
    if (text.empty() || slots[i].size() == 0) continue;
    const ofPoint at = transform.storedToWindow(slots[i].getVertices()[0]);
    const ofRectangle box = slotCountBox(at, font.stringWidth(text), std::max(font.getLineHeight(), 1.0f), bounds);
    renderer.setColor(kBoxBack);
    renderer.drawRectangle(box.x, box.y, box.width, box.height);
    renderer.setColor(kText);
    // The box is placed by its top edge but text by its baseline, hence the ascender on top of the
    // padding.
    renderer.drawString(font, text, box.x + kCountPadding, box.y + kCountPadding + font.getAscenderHeight());
  }
  renderer.popStyle();
  renderer.endClip();
}

ofRectangle slotCountBox(const ofPoint& vertex, float textWidth, float lineHeight, const ofRectangle& bounds) {
  // The offsets place the text, and the padding then widens the box around it. Vertex (100, 50),
  // text 40 wide and 14 high: the box starts at (103, 54) and measures 46 by 20.
  const ofRectangle box(vertex.x + kCountOffsetX - kCountPadding, vertex.y + kCountOffsetY - lineHeight,
                        textWidth + 2.0f * kCountPadding, lineHeight + 2.0f * kCountPadding);
  const bool inside = vertex.x >= bounds.x && vertex.x <= bounds.x + bounds.width && vertex.y >= bounds.y &&
                      vertex.y <= bounds.y + bounds.height;
  // Only a visible vertex pulls its box inside. One panned out of view keeps its box beside it,
  // where the clip cuts it; otherwise the counts of slots out of view would pile up along the
  // edges.
  return inside ? moveInside(box, bounds) : box;
}

void drawSlotsWithCounts(ofRenderer& renderer, const ofTrueTypeFont& font, const DrawingSet& drawings,
                         const CrossingIndex& index, const SlotNames& names, std::int64_t frame,
                         const ViewTransform& transform) {
  drawSlotCounts(renderer, font, index, drawings.slots, names, frame, transform);
  // At fit the images lie inside the view, so drawings are left unclipped there.
  const bool clip = !transform.isAtFit();
  if (clip) renderer.beginClip(transform.viewRect());
  drawDrawings(renderer, drawings, font, transform);
  if (clip) renderer.endClip();
}
