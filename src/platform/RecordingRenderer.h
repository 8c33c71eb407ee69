#pragma once
// A renderer that draws nothing and keeps a list of every primitive with the
// style in force, so a test can check what a frame draws.

#include <optional>
#include <string>
#include <vector>

#include "ofRenderer.h"

struct DrawCommand {
  enum Kind { Clear, Rectangle, Line, Polyline, Image, String, Strips };
  // Strips: where each strip's points lie in `points`, and its colour.
  struct Strip {
    std::size_t first = 0, count = 0;
    ofColor color;
  };
  Kind kind = Clear;
  ofStyle style;                // style in force when the primitive was drawn
  ofRectangle rect;             // Rectangle: x, y, w, h; Image: x, y, drawn width, height
  std::vector<ofPoint> points;  // Line: 2 points; Polyline: the points, already shifted
  bool closed = false;          // Polyline
  std::string text;             // String
  bool outlined = false;        // String drawn with drawStringOutlined
  ofColor outline;              // its outline colour
  float x = 0, y = 0;           // String position (baseline)
  const void* source = nullptr; // Image or font drawn
  ofColor background;           // Clear
  std::vector<Strip> strips;    // Strips: one per strip, its points in `points` (mapped, not thinned)
  std::optional<ofRectangle> clip;  // the clip in force (beginClip) when drawn
};

class RecordingRenderer : public ofRenderer {
 public:
  void clear(const ofColor& background) override;
  void drawRectangle(float x, float y, float width, float height) override;
  void drawLine(const ofPoint& from, const ofPoint& to) override;
  void drawPolyline(const ofPoint* points, std::size_t count, bool closed, float dx, float dy) override;
  void drawImage(const ofImage& image, float x, float y) override;
  void drawString(const ofTrueTypeFont& font, const std::string& text, float x, float y) override;
  // One command each, like the plain primitives.
  void drawImageInto(const ofImage& image, const ofRectangle& target) override;
  void drawStringOutlined(const ofTrueTypeFont& font, const std::string& text, float x, float y,
                          const ofColor& outline) override;
  // One command for the whole batch.
  void drawStrips(const ofStripBatch& batch) override;
  // Nothing is clipped; each command records the clip in force.
  void beginClip(const ofRectangle& rect) override { clip_ = rect; }
  void endClip() override { clip_.reset(); }

  const std::vector<DrawCommand>& commands() const { return commands_; }
  std::vector<DrawCommand> commandsOf(DrawCommand::Kind kind) const;
  // Every strip drawn, in order, as a Polyline command each: polylines as they
  // are, and each strip of a batch with its colour as the style's.
  std::vector<DrawCommand> strips() const;
  // Every line segment drawn, from lines, polylines and strips alike (shifted points).
  std::vector<std::pair<ofPoint, ofPoint>> segments() const;
  void reset() {
    commands_.clear();
    clip_.reset();
  }

 private:
  void record(DrawCommand c);
  std::vector<DrawCommand> commands_;
  std::optional<ofRectangle> clip_;
};
