#pragma once
// A drawing surface for figures that are saved as files: PNG, SVG or PDF,
// drawn through cairo behind this header. Coordinates are pixels (points in a
// PDF) with the origin at the top-left corner and y growing downwards.
//
// Implemented features:
//  [X] Lines and polylines with width, colour and alpha; filled and stroked
//      polygons, rectangles and circles; round joins and caps.
//  [X] Traces: many thin (one pixel) anti-aliased polylines, e.g. every
//      trajectory of a long list. A raster canvas draws them with its own line
//      rasteriser straight into the pixels (cairo's stroker takes about ten
//      times longer for a million short segments); a vector canvas strokes
//      them as paths of width 1.
//  [X] Text in a sans-serif face found through fontconfig (regular or bold),
//      at a size, aligned left/centre/right and top/middle/baseline/bottom,
//      horizontal or turned a quarter counter-clockwise; measured extents.
//  [X] RGB or RGBA images, scaled into a rectangle (smooth or nearest), at
//      an opacity; a coverage mask (one byte per pixel) tinted with a colour.
//  [X] Rectangular clipping, nested.
//  [X] Output by the file's extension, written by temp + rename through
//      ofSaveFileAtomically: nothing partial is left when the write fails.
//  [X] PDF keeps text as text (embedded font subsets, searchable). SVG: cairo
//      draws glyphs as outlines, so the canvas adds every text it drew once
//      more as real <text> elements in a transparent layer on top,
//      <g id="figure-text">, at the same places: the SVG reads the same and
//      its words can be searched, selected and parsed. The title and the
//      description go into <title> and <desc> (PDF: its title and subject).
//  [X] The pixels of a raster canvas can be read back (RGB).
// Limits:
//  [ ] No transforms: callers place everything in canvas pixels.
//  [ ] Text is one line per call, left to right; characters the face lacks
//      are drawn as the face's missing-glyph box.
//  [ ] Without any installed outline font, cairo's own fallback face is used.
//  [ ] A vector canvas can be saved once its drawing is done: the first save
//      finishes it and later drawing calls are ignored (later saves write the
//      same bytes).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ofFontLookup.h"
#include "ofImage.h"
#include "ofTypes.h"

enum class ofFigureFormat { png, svg, pdf };

// The format a path asks for by its extension (".png", ".svg", ".pdf", any
// letter case); nothing for any other path.
std::optional<ofFigureFormat> ofFigureFormatOf(const std::string& path);
const char* ofFigureFormatName(ofFigureFormat format);  // "png", "svg", "pdf"

// The largest side a canvas may have, in pixels: bounds the memory of a
// raster canvas (8192 x 8192 x 4 bytes, 256 MB).
constexpr int kMaxFigureSide = 8192;

enum class ofTextAlign { left, center, right };
// Where y lies on the text: its baseline, or the top / middle / bottom of the
// face's ascent..descent band (not the ink, so labels of one size line up).
enum class ofTextAnchor { baseline, top, middle, bottom };

struct ofTextStyle {
  float size = 14.0f;  // em size in pixels
  ofFontWeight weight = ofFontWeight::regular;
  ofColor color = ofColor::fromBytes(0, 0, 0);
  ofTextAlign align = ofTextAlign::left;
  ofTextAnchor anchor = ofTextAnchor::baseline;
  bool vertical = false;  // turned a quarter counter-clockwise: reads bottom to top
};

// A text's size in the face's metrics: advance width, and the ascent above and
// descent below the baseline (both positive).
struct ofTextExtents {
  float width = 0.0f;
  float ascent = 0.0f;
  float descent = 0.0f;
  float height() const { return ascent + descent; }
};

struct ofLineStyle {
  ofColor color = ofColor::fromBytes(0, 0, 0);
  float width = 1.0f;
  bool dashed = false;  // dashes of 4 x width
};

class ofFigureCanvas {
 public:
  // A white canvas of width x height for `format`. Sides outside
  // 1..kMaxFigureSide, or a surface cairo cannot make, leave the canvas not
  // ok(): drawing does nothing and save() says why.
  ofFigureCanvas(int width, int height, ofFigureFormat format);
  ~ofFigureCanvas();
  ofFigureCanvas(ofFigureCanvas&& other) noexcept;
  ofFigureCanvas& operator=(ofFigureCanvas&& other) noexcept;
  ofFigureCanvas(const ofFigureCanvas&) = delete;
  ofFigureCanvas& operator=(const ofFigureCanvas&) = delete;

  bool ok() const;
  int width() const { return width_; }
  int height() const { return height_; }
  ofFigureFormat format() const { return format_; }
  bool isRaster() const { return format_ == ofFigureFormat::png; }

  // Shapes. Polylines and polygons take `count` points; fewer than two (three
  // for a polygon) draw nothing.
  void fillRectangle(const ofRectangle& rect, const ofColor& color);
  void strokeRectangle(const ofRectangle& rect, const ofLineStyle& line);
  void strokeLine(const ofPoint& from, const ofPoint& to, const ofLineStyle& line);
  void strokePolyline(const ofPoint* points, std::size_t count, bool closed, const ofLineStyle& line);
  void fillPolygon(const ofPoint* points, std::size_t count, const ofColor& color);
  void fillCircle(const ofPoint& center, float radius, const ofColor& color);
  void strokeCircle(const ofPoint& center, float radius, const ofLineStyle& line);

  // One thin trace through `count` points in `color` (its alpha included);
  // see the header's note on traces. Traces drawn over each other add up, so
  // a busy lane comes out darker than a lone track.
  void drawTrace(const ofPoint* points, std::size_t count, const ofColor& color);

  // An image of `channels` (3: RGB, 4: RGBA, not premultiplied) bytes per
  // pixel, rows without padding, stretched or shrunk into `target`. `smooth`
  // filters when scaled (nearest otherwise); at its own size at a whole-pixel
  // place the pixels land unchanged. `opacity` 0..1.
  void drawImage(const unsigned char* pixels, int width, int height, int channels, const ofRectangle& target,
                 bool smooth = true, float opacity = 1.0f);
  void drawImage(const ofPixels& pixels, const ofRectangle& target, bool smooth = true, float opacity = 1.0f);

  // The part `source` of a coverage mask (maskWidth x maskHeight bytes, 0..255)
  // painted in `color` at its own size with its top-left corner at (x, y). The
  // canvas keeps the last mask it was given, so a glyph atlas drawn quad by
  // quad is converted once.
  void drawMask(const std::uint8_t* coverage, int maskWidth, int maskHeight, const ofRectangle& source, float x,
                float y, const ofColor& color);

  ofTextExtents measureText(const std::string& text, const ofTextStyle& style) const;
  // Draws one line of UTF-8 text at (x, y) placed by the style's align and
  // anchor; returns the box it takes (from the face's metrics).
  ofRectangle drawText(const std::string& text, float x, float y, const ofTextStyle& style);

  // Until the matching popClip, drawing changes only what lies inside `rect`
  // and inside every clip pushed before it.
  void pushClip(const ofRectangle& rect);
  void popClip();

  // Kept in the file where the format allows (see the header's note).
  void setTitle(const std::string& title);
  void setDescription(const std::string& description);

  // Writes the canvas to `path` in its format (the extension is not looked at
  // here) by temp + rename. "" on success, otherwise one line naming the path,
  // e.g. "cannot save out/map.png: cannot create out/map.png.tmp: No such file
  // or directory"; nothing is left at the path's temp name and an old file
  // stays as it was.
  std::string save(const std::string& path);
  // The bytes save() writes, e.g. to check them without a file.
  std::string encode();

  // The pixels as drawn, RGB; empty for a vector canvas.
  ofPixels pixels() const;

  struct State;  // cairo's objects, defined in the .cpp

 private:
  std::unique_ptr<State> state_;
  int width_ = 0;
  int height_ = 0;
  ofFigureFormat format_ = ofFigureFormat::png;
};
