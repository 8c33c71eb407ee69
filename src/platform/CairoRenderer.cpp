/*
 * Translates drawing calls given in window pixels into calls on a figure canvas, by subtracting
 * the origin from positions and taking colour, width and fill from the current style. Single lines
 * go through the polyline path, so both get the same shift. Two buffers are kept between calls for
 * shifted points and glyph quads, and a flag remembers whether a clip is currently pushed on the
 * canvas.
 */
#include "CairoRenderer.h"

#include <cmath>

#include "ofImage.h"
#include "ofTrueTypeFont.h"

CairoRenderer::CairoRenderer(ofFigureCanvas& canvas, const ofPoint& origin) : canvas_(canvas), origin_(origin) {
  setLineSmoothing(true);
}

ofLineStyle CairoRenderer::lineStyle() const {
  ofLineStyle line;
  line.color = style_.color;
  line.width = style_.lineWidth;
  return line;
}

// Width 1 or 3 gives 0.5 and width 2 gives 0; width 1.5 rounds to 2, which differs from it, so it
// also gives 0.
float CairoRenderer::strokeShift() const {
  const float width = style_.lineWidth;
  const float whole = std::round(width);
  return whole == width && static_cast<long>(whole) % 2 == 1 ? 0.5f : 0.0f;
}

void CairoRenderer::clear(const ofColor& background) {
  canvas_.fillRectangle(ofRectangle(0.0f, 0.0f, static_cast<float>(canvas_.width()),
                                    static_cast<float>(canvas_.height())),
                        background);
}

void CairoRenderer::drawRectangle(float x, float y, float width, float height) {
  // With origin (20, 10), a rectangle at window pixel (25, 30) lands at (5, 20) on the canvas.
  const ofRectangle rect(x - origin_.x, y - origin_.y, width, height);
  if (style_.fill) {
    // Fills skip the half-pixel shift: their edges already fall on pixel borders, and moving them
    // would blur all four sides.
    canvas_.fillRectangle(rect, style_.color);
    return;
  }
  const float s = strokeShift();
  canvas_.strokeRectangle(ofRectangle(rect.x + s, rect.y + s, width, height), lineStyle());
}

void CairoRenderer::drawLine(const ofPoint& from, const ofPoint& to) {
  const ofPoint ends[2] = {from, to};
  drawPolyline(ends, 2, false);
}

void CairoRenderer::drawPolyline(const ofPoint* points, std::size_t count, bool closed, float dx, float dy) {
  if (points == nullptr || count < 2) return;
  const float s = strokeShift();
  // Clearing keeps the capacity, so later polylines of similar length need no new allocation.
  shifted_.clear();
  shifted_.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    shifted_.emplace_back(points[i].x + dx - origin_.x + s, points[i].y + dy - origin_.y + s);
  canvas_.strokePolyline(shifted_.data(), shifted_.size(), closed, lineStyle());
}

// The target has the image's own size, so the pixels are not rescaled; the style's alpha of 0 to
// 255 becomes an opacity of 0 to 1.
void CairoRenderer::drawImage(const ofImage& image, float x, float y) {
  if (!image.isAllocated()) return;
  canvas_.drawImage(image.getPixels().data(), image.getWidth(), image.getHeight(), image.getNumChannels(),
                    ofRectangle(x - origin_.x, y - origin_.y, static_cast<float>(image.getWidth()),
                                static_cast<float>(image.getHeight())),
                    false, static_cast<float>(style_.color.a) / 255.0f);
}

void CairoRenderer::drawImageInto(const ofImage& image, const ofRectangle& target) {
  if (!image.isAllocated()) return;
  canvas_.drawImage(image.getPixels().data(), image.getWidth(), image.getHeight(), image.getNumChannels(),
                    ofRectangle(target.x - origin_.x, target.y - origin_.y, target.width, target.height), true,
                    static_cast<float>(style_.color.a) / 255.0f);
}

void CairoRenderer::drawString(const ofTrueTypeFont& font, const std::string& text, float x, float y) {
  if (!font.isLoaded() || text.empty()) return;
  // Whole-pixel pen as in the window, so glyphs land unblurred.
  font.layout(text, std::round(x - origin_.x), std::round(y - origin_.y), quads_);
  // A quad names a rectangle of the font's atlas, used as a mask through which the style's colour
  // is painted at the pen position.
  for (const ofTrueTypeFont::Quad& q : quads_)
    canvas_.drawMask(font.getAtlas().data(), font.getAtlasWidth(), font.getAtlasHeight(),
                     ofRectangle(static_cast<float>(q.atlasX), static_cast<float>(q.atlasY), q.width, q.height), q.x,
                     q.y, style_.color);
}

void CairoRenderer::beginClip(const ofRectangle& rect) {
  // Clips replace one another and do not nest: the old one is popped first, so at most one clip of
  // this renderer is on the canvas.
  if (clipped_) canvas_.popClip();
  canvas_.pushClip(ofRectangle(rect.x - origin_.x, rect.y - origin_.y, rect.width, rect.height));
  clipped_ = true;
}

void CairoRenderer::endClip() {
  // Without a clip in force there is nothing to pop, so an extra call cannot unbalance the
  // canvas's pushes and pops.
  if (!clipped_) return;
  canvas_.popClip();
  clipped_ = false;
}
