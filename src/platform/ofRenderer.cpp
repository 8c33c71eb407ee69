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

namespace {

class NullRenderer final : public ofRenderer {
 public:
  void clear(const ofColor&) override {}
  void drawRectangle(float, float, float, float) override {}
  void drawLine(const ofPoint&, const ofPoint&) override {}
  void drawPolyline(const ofPoint*, std::size_t, bool, float, float) override {}
  void drawImage(const ofImage&, float, float) override {}
  void drawString(const ofTrueTypeFont&, const std::string&, float, float) override {}
};

NullRenderer& nullRenderer() {
  static NullRenderer r;
  return r;
}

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
