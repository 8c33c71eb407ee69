/*
 * Holds what the backends share: the style stack, default drawings built on the virtual
 * primitives, and the renderer the free functions reach. Several defaults change the style for a
 * while, call a primitive that draws in it, and put the old value back. The free functions go to
 * the installed renderer or, without one, to a do-nothing renderer, which then keeps the settings
 * for itself: they are not passed on to a renderer installed later.
 */
#include "ofRenderer.h"

#include "ofLog.h"

void ofRenderer::pushStyle() {
  if (stack_.size() >= kStyleStackDepth) {
    ofLogWarning("style stack is full (32 levels); pushStyle ignored");
    return;
  }
  stack_.push_back(style_);
}

void ofRenderer::popStyle() {
  if (stack_.empty()) {
    ofLogWarning("popStyle without pushStyle ignored");
    return;
  }
  style_ = stack_.back();
  stack_.pop_back();
}

void ofRenderer::drawImageInto(const ofImage& image, const ofRectangle& target) {
  drawImage(image, target.x, target.y);
}

void ofRenderer::drawImageBlended(const ofImage& image, const ofRectangle& target, float alpha) {
  pushStyle();
  setColor(ofColor(255.0f, 255.0f, 255.0f, alpha));
  drawImageInto(image, target);
  popStyle();
}

void ofRenderer::drawPolylineScaled(const ofPoint* points, std::size_t count, bool closed, float scale, float dx,
                                    float dy) {
  if (points == nullptr) return;
  // Clearing keeps the capacity, so later strips of similar length allocate nothing new.
  scaled_.clear();
  scaled_.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    scaled_.emplace_back(points[i].x * scale + dx, points[i].y * scale + dy, points[i].z);
  drawPolyline(scaled_.data(), scaled_.size(), closed);
}

void ofRenderer::drawStrips(const ofStripBatch& batch) {
  // Kept in a local, so the batch takes no level of the style stack.
  const ofColor color = style_.color;
  for (const ofStripBatch::Strip& strip : batch.strips) {
    style_.color = strip.color;
    drawPolylineScaled(strip.points, strip.count, false, batch.scale, batch.dx, batch.dy);
  }
  style_.color = color;
}

void ofRenderer::drawStringOutlined(const ofTrueTypeFont& font, const std::string& text, float x, float y,
                                    const ofColor& outline) {
  const ofColor color = style_.color;
  style_.color = outline;
  // Eight copies, skipping the centre: for text at (10, 20) they run from (9, 19) to (11, 21).
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0) drawString(font, text, x + static_cast<float>(dx), y + static_cast<float>(dy));
  // The text's own colour must be back before the last draw, which goes on top of the ring.
  style_.color = color;
  drawString(font, text, x, y);
}

namespace {

class NullRenderer final : public ofRenderer {
 public:
  void clear(const ofColor&) override {}
  void drawRectangle(float, float, float, float) override {}
  void drawLine(const ofPoint&, const ofPoint&) override {}
  void drawPolyline(const ofPoint*, std::size_t, bool, float, float) override {}
  void drawImage(const ofImage&, float, float) override {}
  void drawString(const ofTrueTypeFont&, const std::string&, float, float) override {}
  // These two are overridden so the base class does not loop over offsets or strips for nothing.
  void drawStringOutlined(const ofTrueTypeFont&, const std::string&, float, float, const ofColor&) override {}
  void drawStrips(const ofStripBatch&) override {}
};

NullRenderer& nullRenderer() {
  static NullRenderer r;
  return r;
}

// Borrowed, not owned: whoever installs a renderer must replace it or set nullptr before
// destroying it.
ofRenderer*& current() {
  static ofRenderer* r = nullptr;
  return r;
}

}  // namespace

ofRenderer& ofGetCurrentRenderer() { return current() ? *current() : nullRenderer(); }
void ofSetCurrentRenderer(ofRenderer* renderer) { current() = renderer; }

void ofBackground(int r, int g, int b, int a) {
  ofGetCurrentRenderer().setBackgroundColor(ofColor(static_cast<float>(r), static_cast<float>(g),
                                                    static_cast<float>(b), static_cast<float>(a)));
}
void ofSetVerticalSync(bool on) { ofGetCurrentRenderer().setVerticalSync(on); }
void ofEnableSmoothing() { ofGetCurrentRenderer().setLineSmoothing(true); }
