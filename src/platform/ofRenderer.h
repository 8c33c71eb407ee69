#pragma once
// The one drawing interface. The OpenGL backend (gl/GlRenderer) paints the
// window; RecordingRenderer keeps a list of what was drawn, for tests.
// The style stack lives here so both backends share its rules.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ofStripBatch.h"
#include "ofTypes.h"

template <typename PixelT>
class ofImage_;
using ofImage = ofImage_<unsigned char>;
class ofTrueTypeFont;

struct ofStyle {
  ofColor color;          // opaque white by default
  bool fill = true;       // false: outline only
  float lineWidth = 1.0f;
};

// A backend's resource (texture) attached to an image or a font; released
// with its owner.
struct ofTextureHandle {
  virtual ~ofTextureHandle() = default;
};

class ofRenderer {
 public:
  static constexpr std::size_t kStyleStackDepth = 32;

  virtual ~ofRenderer() = default;

  // Style. A push beyond the depth limit or a pop of an empty stack is ignored
  // (with a warning through the logger).
  void pushStyle();
  void popStyle();
  const ofStyle& getStyle() const { return style_; }
  std::size_t getStyleDepth() const { return stack_.size(); }
  void setColor(const ofColor& color) { style_.color = color; }
  void setFill(bool fill) { style_.fill = fill; }
  void setLineWidth(float width) { style_.lineWidth = width; }

  // Window-wide settings, set once at start.
  void setBackgroundColor(const ofColor& color) { background_ = color; }
  const ofColor& getBackgroundColor() const { return background_; }
  virtual void setLineSmoothing(bool on) { smoothing_ = on; }
  bool getLineSmoothing() const { return smoothing_; }
  virtual void setVerticalSync(bool on) { verticalSync_ = on; }
  bool getVerticalSync() const { return verticalSync_; }

  // Primitives, drawn in the current style.
  virtual void clear(const ofColor& background) = 0;
  virtual void drawRectangle(float x, float y, float width, float height) = 0;
  virtual void drawLine(const ofPoint& from, const ofPoint& to) = 0;
  // One call for a whole strip of `count` points, each shifted by (dx, dy);
  // `closed` joins the last point back to the first.
  virtual void drawPolyline(const ofPoint* points, std::size_t count, bool closed, float dx = 0.0f,
                            float dy = 0.0f) = 0;
  // The image at its own size with its top-left corner at (x, y); an empty
  // image draws nothing.
  virtual void drawImage(const ofImage& image, float x, float y) = 0;
  // Text with the baseline of its first line at y; a font that did not load
  // draws nothing.
  virtual void drawString(const ofTrueTypeFont& font, const std::string& text, float x, float y) = 0;

  // The image stretched or shrunk to fill `target`. This default draws it at
  // its own size at the target's corner, for backends that cannot scale.
  virtual void drawImageInto(const ofImage& image, const ofRectangle& target);
  // drawImageInto, laid over what is drawn at opacity `alpha` (0..255): the
  // colour of the style in force is white at that alpha for this one call.
  void drawImageBlended(const ofImage& image, const ofRectangle& target, float alpha);
  // Each point mapped to (x * scale + dx, y * scale + dy), as one strip.
  virtual void drawPolylineScaled(const ofPoint* points, std::size_t count, bool closed, float scale, float dx,
                                  float dy);
  // Every strip of the batch in its own colour and the style's line width, in
  // one call where the backend can (see ofStripBatch.h). This default draws
  // each strip with drawPolylineScaled.
  virtual void drawStrips(const ofStripBatch& batch);
  // The text in the current colour over a one-pixel ring of `outline`, so it
  // reads on light and dark ground alike.
  virtual void drawStringOutlined(const ofTrueTypeFont& font, const std::string& text, float x, float y,
                                  const ofColor& outline);
  // Until endClip, drawing changes only the pixels inside `rect` (window
  // pixels). Not nested. Backends that cannot clip (the recorder) draw all.
  virtual void beginClip(const ofRectangle& /*rect*/) {}
  virtual void endClip() {}

 protected:
  ofStyle style_;

 private:
  std::vector<ofStyle> stack_;
  std::vector<ofPoint> scaled_;  // drawPolylineScaled's buffer, kept between calls
  ofColor background_ = ofColor(200, 200, 200);
  bool smoothing_ = false;
  bool verticalSync_ = false;
};

// The renderer the free functions below draw through. A do-nothing renderer
// until a window (or a test) installs one.
ofRenderer& ofGetCurrentRenderer();
void ofSetCurrentRenderer(ofRenderer* renderer);  // nullptr restores the do-nothing one

void ofBackground(int r, int g, int b, int a = 255);
void ofSetVerticalSync(bool on);
void ofEnableSmoothing();
