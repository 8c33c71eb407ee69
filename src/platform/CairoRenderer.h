#pragma once
// ofRenderer backend that draws into an ofFigureCanvas, so the scene code the
// window runs can draw the same picture into a file: the view snapshot draws
// the frame and its overlays at the frame's own size this way, without GL.
//
// Implemented features:
//  [X] Clear, rectangles filled or outlined, lines and polylines in the style's
//      colour (alpha included) and width; images at their own size (pixels
//      unchanged at whole-pixel places) or into a rectangle, filtered; text
//      from the font's own glyph atlas, so it looks as it does in the window.
//  [X] The window pixel `origin` lands on the canvas's top-left corner: a
//      canvas the frame's size placed at the frame's window corner captures
//      the frame and what is drawn over it, nothing beside it.
//  [X] Clipping to a rectangle (window pixels).
// Limits:
//  [ ] Images take the style's alpha as their opacity; its colour does not
//      tint them (the scene only ever draws them white).
//  [ ] Line smoothing is always on (cairo antialiases), whatever the setting.
//  [ ] Outlines of odd whole widths are moved half a pixel, so a one-pixel
//      outline at a whole-pixel place covers one row of pixels as in GL.

#include <string>
#include <vector>

#include "ofFigureCanvas.h"
#include "ofRenderer.h"
#include "ofTrueTypeFont.h"

class CairoRenderer : public ofRenderer {
 public:
  // Draws on `canvas` (which must outlive the renderer) with window pixel
  // `origin` at its top-left corner.
  explicit CairoRenderer(ofFigureCanvas& canvas, const ofPoint& origin = ofPoint());

  void clear(const ofColor& background) override;
  void drawRectangle(float x, float y, float width, float height) override;
  void drawLine(const ofPoint& from, const ofPoint& to) override;
  void drawPolyline(const ofPoint* points, std::size_t count, bool closed, float dx = 0.0f,
                    float dy = 0.0f) override;
  void drawImage(const ofImage& image, float x, float y) override;
  void drawImageInto(const ofImage& image, const ofRectangle& target) override;
  void drawString(const ofTrueTypeFont& font, const std::string& text, float x, float y) override;
  void beginClip(const ofRectangle& rect) override;
  void endClip() override;

 private:
  ofLineStyle lineStyle() const;
  // Half a pixel for outlines of odd whole widths, else 0.
  float strokeShift() const;

  ofFigureCanvas& canvas_;
  ofPoint origin_;
  bool clipped_ = false;
  std::vector<ofPoint> shifted_;
  std::vector<ofTrueTypeFont::Quad> quads_;
};
