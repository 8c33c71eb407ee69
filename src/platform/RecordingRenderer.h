#pragma once
// A renderer that draws nothing and keeps a list of every primitive with the
// style in force, so a test can check what a frame draws.

#include <string>
#include <vector>

#include "ofRenderer.h"

struct DrawCommand {
  enum Kind { Clear, Rectangle, Line, Polyline, Image, String };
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

  const std::vector<DrawCommand>& commands() const { return commands_; }
  std::vector<DrawCommand> commandsOf(DrawCommand::Kind kind) const;
  // Every line segment drawn, from lines and polylines alike (shifted points).
  std::vector<std::pair<ofPoint, ofPoint>> segments() const;
  void reset() { commands_.clear(); }

 private:
  std::vector<DrawCommand> commands_;
};
