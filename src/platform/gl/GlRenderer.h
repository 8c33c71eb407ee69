#pragma once
// OpenGL backend of ofRenderer, in legacy fixed-function GL: window pixels with
// the origin at the top-left corner and y growing downwards.
//
// Implemented features:
//  [X] Clear to a colour; rectangles filled or outlined; lines; polylines.
//  [X] A polyline is one draw call straight from the caller's points (vertex
//      array, no copy). Points that repeat the one before (zero-length
//      segments) are left out first.
//  [X] A batch of strips (a frame's trails) is one draw call: one vertex array
//      with a colour per vertex, glMultiDrawArrays over the strips, each strip
//      thinned to the points its picture needs (ofStripVertices: the line
//      strays by less than half a pixel). A software rasteriser pays for every
//      segment, however short, so this is most of the cost of a busy frame.
//  [X] Images as textures, uploaded again only when the image's revision moves
//      (sub-image update when the size is unchanged). Nearest filtering at
//      whole-pixel positions: an image drawn at its own size shows exactly its
//      pixels. Images with alpha are blended.
//  [X] Text as textured quads from the font's coverage atlas, tinted with the
//      current colour.
//  [X] Line width and line smoothing from the style and the renderer settings.
//  [X] Vertical sync through GLX_EXT/MESA/SGI_swap_control, whichever works.
// Limits:
//  [ ] Points' z is ignored: everything is drawn in the plane.
//  [X] Images larger than the GL texture size limit are scaled down to it
//      before upload (area mean), and drawn at the size asked for.
//  [X] Clipping to a rectangle (scissor test).
//  [X] Images drawn smaller than their own size are averaged down to the
//      drawn size before upload (area mean), then drawn with linear filtering.
//  [ ] Textures belong to one context: after contextLost() they are forgotten,
//      not deleted (the context took them with it).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ofRenderer.h"
#include "ofStripBatch.h"
#include "ofTrueTypeFont.h"

class GlRenderer : public ofRenderer {
 public:
  // Needs the window's GL context to be current, here and in every call below.
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Maps window pixels onto the whole drawable of this size.
  void setViewport(int width, int height);
  int getViewportWidth() const { return viewportWidth_; }
  int getViewportHeight() const { return viewportHeight_; }

  void setLineSmoothing(bool on) override;
  // Asks for a swap interval of 1 (on) or 0 (off).
  void setVerticalSync(bool on) override;
  // Whether the last setVerticalSync took effect. Without it (a virtual X
  // server, for one) buffer swaps do not wait for the display.
  bool hasSwapControl() const { return swapControl_; }

  void clear(const ofColor& background) override;
  void drawRectangle(float x, float y, float width, float height) override;
  void drawLine(const ofPoint& from, const ofPoint& to) override;
  void drawPolyline(const ofPoint* points, std::size_t count, bool closed, float dx = 0.0f,
                    float dy = 0.0f) override;
  // An open strip is thinned as a batch's strips are (one strip, one call);
  // of a closed one, points closer than half a window pixel to the last one
  // kept are left out.
  void drawPolylineScaled(const ofPoint* points, std::size_t count, bool closed, float scale, float dx,
                          float dy) override;
  void drawStrips(const ofStripBatch& batch) override;
  void drawImage(const ofImage& image, float x, float y) override;
  void drawString(const ofTrueTypeFont& font, const std::string& text, float x, float y) override;
  // Filtered linearly when the target's size differs from the image's.
  void drawImageInto(const ofImage& image, const ofRectangle& target) override;
  void beginClip(const ofRectangle& rect) override;
  void endClip() override;

  // The context is gone (the window was destroyed): from now on draw nothing
  // and let textures go without calling GL.
  void contextLost();

 private:
  void applyColor() const;
  void beginLines() const;
  // The image's texture (uploaded when stale) on the quad x0..x1, y0..y1.
  void drawImageQuad(const ofImage& image, float x0, float y0, float x1, float y1, bool ownSize);

  // Shared with every texture made here, which deletes its GL name only while
  // the flag still says the context exists.
  std::shared_ptr<bool> contextAlive_;
  int viewportWidth_ = 0;
  int viewportHeight_ = 0;
  bool swapControl_ = false;
  int maxTextureSize_ = 0;
  // Scratch arrays reused from draw to draw.
  std::vector<ofTrueTypeFont::Quad> quads_;
  std::vector<unsigned char> shrunk_;  // an oversized image's pixels, scaled down for upload
  std::vector<float> vertices_;
  std::vector<float> texCoords_;
  std::vector<ofPoint> points_;
  std::vector<ofPoint> mapped_;  // drawPolylineScaled's window points
  ofStripVertices stripVertices_;  // drawStrips' arrays
  ofStripBatch oneStrip_;
};
