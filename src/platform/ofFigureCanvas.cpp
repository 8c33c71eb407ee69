/*
 * Draws figures through cairo, into pixels in memory for PNG or into a growing byte stream for SVG
 * and PDF, and returns the finished file. The constructor sets up a surface and a context in
 * State; drawing calls use that context and quietly return when construction failed or the file is
 * finished. Traces on a raster canvas bypass the context and blend straight into the pixels, which
 * is why clips are kept both in cairo and as pixel boxes. Text on an SVG canvas is also recorded,
 * and encode appends it as an invisible layer. The first encode or save of an SVG or PDF ends its
 * drawing, while a PNG canvas can be drawn on and encoded again.
 */
#include "ofFigureCanvas.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "ofFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One text drawn, kept for the SVG text layer: the start of its baseline.
struct TextItem {
  std::string text;
  float x = 0, y = 0, size = 0;
  bool bold = false, vertical = false;
};

// A clip rectangle as whole pixel bounds [x0, x1) x [y0, y1): the pixels whose
// centre lies inside it. Traces use it; cairo clips everything else itself.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

cairo_font_face_t* makeFace(ofFontWeight weight) {
  const std::string path = ofFindSystemFont(weight);
  if (!path.empty()) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern != nullptr) {
      FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str()));
      FcPatternAddInteger(pattern, FC_INDEX, 0);
      cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
      FcPatternDestroy(pattern);
      // cairo reports a failure through the face's status rather than a null pointer, so a failed
      // face still has to be destroyed before falling back.
      if (cairo_font_face_status(face) == CAIRO_STATUS_SUCCESS) return face;
      cairo_font_face_destroy(face);
    }
  }
  // cairo's own choice of a sans-serif, through fontconfig as well.
  return cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                    weight == ofFontWeight::bold ? CAIRO_FONT_WEIGHT_BOLD
                                                                 : CAIRO_FONT_WEIGHT_NORMAL);
}

// One face per weight for the whole process (looked up once, never freed).
cairo_font_face_t* faceFor(ofFontWeight weight) {
  static cairo_font_face_t* const regular = makeFace(ofFontWeight::regular);
  static cairo_font_face_t* const bold = makeFace(ofFontWeight::bold);
  return weight == ofFontWeight::bold ? bold : regular;
}

// Write callback shared by the SVG, PDF and PNG paths. cairo delivers a file in pieces over many
// calls, so the bytes are appended; `closure` is the receiving string.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string xmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The cast to unsigned matters where char is signed: UTF-8 bytes from 0x80 up would be
      // negative, pass for control characters and turn into spaces.
      default:
        // Control characters are not allowed in XML 1.0 text.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

double channel(std::uint8_t v) { return v / 255.0; }

// Blends `color` at `alpha` (0..1, coverage included) into one xRGB pixel.
inline void blendInto(std::uint32_t& pixel, const float rgb[3], float alpha) {
  const float r = static_cast<float>((pixel >> 16) & 0xff);
  const float g = static_cast<float>((pixel >> 8) & 0xff);
  const float b = static_cast<float>(pixel & 0xff);
  // The 0.5 rounds to the nearest level: going from 255 to 0 at alpha 0.5 gives 127.5 + 0.5,
  // stored as 128. With alpha in 0..1 the result stays within 0..255 and cannot spill into the
  // neighbouring channel.
  const auto mix = [alpha](float from, float to) {
    return static_cast<std::uint32_t>(from + (to - from) * alpha + 0.5f);
  };
  pixel = (pixel & 0xff000000u) | (mix(r, rgb[0]) << 16) | (mix(g, rgb[1]) << 8) | mix(b, rgb[2]);
}

// The trace rasteriser: each segment lights, per column (or row, for steep
// segments) whose centre it passes, the two pixels nearest to it, weighted by
// distance (Wu's lines). The half-open column range [x0, x1) keeps a joint
// between two segments from being drawn twice.
struct TraceRaster {
  std::uint32_t* data;
  int stride;  // in pixels
  PixelBox clip;
  // Channels on the 0..255 scale of the pixels, unlike alpha, which runs from 0 to 1.
  float rgb[3];
  float alpha;

  void plot(int x, int y, float coverage) const {
    // The one bounds check before memory is touched: segment relies on it for the second pixel of
    // a pair, which may lie just outside the clip.
    if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1 || coverage <= 0.0f) return;
    blendInto(data[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)],
              rgb, alpha * std::min(coverage, 1.0f));
  }

  void segment(float x0, float y0, float x1, float y1) const {
    const float dx = x1 - x0, dy = y1 - y0;
    // Steep segments swap their axes, so the loop steps along the longer one and the gradient
    // stays within -1..1. Without that a near-vertical line would light one pixel pair per column
    // and show gaps.
    const bool steep = std::fabs(dy) > std::fabs(dx);
    if (steep) {
      std::swap(x0, y0);
      std::swap(x1, y1);
    }
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const float run = x1 - x0;
    // Written as a negated comparison so that NaN is rejected along with zero length; a trace with
    // non-finite points just has a gap there.
    if (!(run > 0.0f) || !std::isfinite(run) || !std::isfinite(y0) || !std::isfinite(y1)) return;
    const float gradient = (y1 - y0) / run;
    // One pixel of width across the line: a slanted line crosses each column
    // over a longer stretch, so it gets more ink per column.
    const float ink = std::sqrt(1.0f + gradient * gradient);
    const float major0 = static_cast<float>(steep ? clip.y0 : clip.x0);
    const float major1 = static_cast<float>(steep ? clip.y1 : clip.x1);
    // The margins keep clamped rows invisible: two below the clip puts both pixels of a pair
    // outside it, and so does one past its end. A tighter clamp would smear far-off parts of a
    // line along the clip's edge.
    const float minor0 = static_cast<float>(steep ? clip.x0 : clip.y0) - 2.0f;
    const float minor1 = static_cast<float>(steep ? clip.x1 : clip.y1) + 1.0f;
    // Clamped before the conversion, so far-off points stay in int range.
    const int first = static_cast<int>(std::clamp(std::ceil(x0 - 0.5f), major0, major1));
    const int last = static_cast<int>(std::clamp(std::ceil(x1 - 0.5f), major0, major1));  // exclusive
    for (int i = first; i < last; ++i) {
      // The line's height at the column's centre, shifted by half a pixel so that a whole number
      // means the centre of a row. A level line at 10.5 gives 10 and lights row 10 alone; one at
      // 11.0 gives 10.5 and splits evenly between rows 10 and 11.
      const float y = y0 + (static_cast<float>(i) + 0.5f - x0) * gradient - 0.5f;
      const float below = std::floor(y);
      const float f = y - below;
      const int j = static_cast<int>(std::clamp(below, minor0, minor1));
      if (steep) {
        plot(j, i, (1.0f - f) * ink);
        plot(j + 1, i, f * ink);
      } else {
        plot(i, j, (1.0f - f) * ink);
        plot(i, j + 1, f * ink);
      }
    }
  }
};

}  // namespace

// Everything a canvas holds behind its pointer. When construction fails, `cr` stays null and
// `error` is set, so code that touches `cr` has to check drawable() or `error` first.
struct ofFigureCanvas::State {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::string stream;   // what a vector surface has written so far
  std::string encoded;  // the finished file of a vector canvas
  bool finished = false;
  std::string error;    // why the canvas is not ok; "" when it is
  int width = 0, height = 0;
  // Each box is already cut to the one below it, so the last alone is the clip in force. There is
  // one entry per cairo_save made by pushClip.
  std::vector<PixelBox> clips;
  std::vector<TextItem> texts;
  std::string title, description;
  // The last coverage mask given, as an A8 surface.
  const std::uint8_t* maskSource = nullptr;
  int maskWidth = 0, maskHeight = 0;
  cairo_surface_t* mask = nullptr;

  ~State() {
    if (mask != nullptr) cairo_surface_destroy(mask);
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }

  // Drawing is possible: made well and not finished.
  bool drawable() const { return error.empty() && !finished; }

  void setColor(const ofColor& c) const {
    cairo_set_source_rgba(cr, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
  }
  void setLine(const ofLineStyle& line) const {
    setColor(line.color);
    cairo_set_line_width(cr, line.width);
    if (line.dashed) {
      // A single dash length serves for both stroke and gap: a width of 2 gives 8 on and 8 off.
      // The round caps set in the constructor add half a width at each end, so the visible gap is
      // 6.
      const double dash = 4.0 * line.width;
      cairo_set_dash(cr, &dash, 1, 0.0);
    } else {
      // The dash pattern stays on the context, so a solid line has to clear what an earlier dashed
      // one set.
      cairo_set_dash(cr, nullptr, 0, 0.0);
    }
  }
  void setFont(const ofTextStyle& style) const {
    cairo_set_font_face(cr, faceFor(style.weight));
    cairo_set_font_size(cr, style.size);
  }
  PixelBox pixelBounds() const { return clips.empty() ? PixelBox{0, 0, width, height} : clips.back(); }
};

std::optional<ofFigureFormat> ofFigureFormatOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a directory: "v1.2/plot" has no extension, while
  // "v1.2/plot.PNG" is a png.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return ofFigureFormat::png;
  if (ext == "svg") return ofFigureFormat::svg;
  if (ext == "pdf") return ofFigureFormat::pdf;
  return std::nullopt;
}

const char* ofFigureFormatName(ofFigureFormat format) {
  switch (format) {
    case ofFigureFormat::png: return "png";
    case ofFigureFormat::svg: return "svg";
    case ofFigureFormat::pdf: return "pdf";
  }
  return "";
}

ofFigureCanvas::ofFigureCanvas(int width, int height, ofFigureFormat format)
    : state_(std::make_unique<State>()), width_(width), height_(height), format_(format) {
  State& s = *state_;
  s.width = width;
  s.height = height;
  if (width < 1 || height < 1 || width > kMaxFigureSide || height > kMaxFigureSide) {
    s.error = "a figure of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is outside 1.." +
              std::to_string(kMaxFigureSide) + " on a side";
    return;
  }
  switch (format) {
    case ofFigureFormat::png:
      // RGB24 stores a pixel in 32 bits with the top byte unused, the layout that TraceRaster and
      // pixels() read and write directly.
      s.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
      break;
    case ofFigureFormat::svg:
      // cairo keeps the address of `stream` until the surface is finished. State lives on the
      // heap, so moving the canvas leaves that address valid; holding State by value would not.
      s.surface = cairo_svg_surface_create_for_stream(appendToString, &s.stream, width, height);
      cairo_svg_surface_set_document_unit(s.surface, CAIRO_SVG_UNIT_PX);
      break;
    case ofFigureFormat::pdf:
      s.surface = cairo_pdf_surface_create_for_stream(appendToString, &s.stream, width, height);
      break;
  }
  if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS) {
    s.error = std::string("cannot make the figure: ") + cairo_status_to_string(cairo_surface_status(s.surface));
    return;
  }
  s.cr = cairo_create(s.surface);
  // The same layout in every format: metrics unhinted.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(s.cr, options);
  cairo_font_options_destroy(options);
  cairo_set_line_join(s.cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_ROUND);
  // Starts on an opaque white page in all three formats. The white source need not be undone,
  // since drawing calls set their own.
  cairo_set_source_rgb(s.cr, 1.0, 1.0, 1.0);
  cairo_paint(s.cr);
}

// The destructor and the moves are defaulted here, where State is complete, because unique_ptr
// needs the full type to delete it.
ofFigureCanvas::~ofFigureCanvas() = default;
ofFigureCanvas::ofFigureCanvas(ofFigureCanvas&& other) noexcept = default;
ofFigureCanvas& ofFigureCanvas::operator=(ofFigureCanvas&& other) noexcept = default;

// Accepts a moved-from canvas, whose state_ is null; the drawing methods dereference state_ and
// must not be called on one.
bool ofFigureCanvas::ok() const { return state_ && state_->error.empty(); }

void ofFigureCanvas::fillRectangle(const ofRectangle& rect, const ofColor& color) {
  if (!state_->drawable()) return;
  cairo_t* cr = state_->cr;
  state_->setColor(color);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(cr);
}

void ofFigureCanvas::strokeRectangle(const ofRectangle& rect, const ofLineStyle& line) {
  if (!state_->drawable()) return;
  cairo_t* cr = state_->cr;
  state_->setLine(line);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_stroke(cr);
}

void ofFigureCanvas::strokeLine(const ofPoint& from, const ofPoint& to, const ofLineStyle& line) {
  const ofPoint points[2] = {from, to};
  strokePolyline(points, 2, false, line);
}

void ofFigureCanvas::strokePolyline(const ofPoint* points, std::size_t count, bool closed, const ofLineStyle& line) {
  if (!state_->drawable() || points == nullptr || count < 2) return;
  cairo_t* cr = state_->cr;
  state_->setLine(line);
  cairo_move_to(cr, points[0].x, points[0].y);
  for (std::size_t i = 1; i < count; ++i) cairo_line_to(cr, points[i].x, points[i].y);
  if (closed) cairo_close_path(cr);
  cairo_stroke(cr);
}

void ofFigureCanvas::fillPolygon(const ofPoint* points, std::size_t count, const ofColor& color) {
  if (!state_->drawable() || points == nullptr || count < 3) return;
  cairo_t* cr = state_->cr;
  state_->setColor(color);
  cairo_move_to(cr, points[0].x, points[0].y);
  for (std::size_t i = 1; i < count; ++i) cairo_line_to(cr, points[i].x, points[i].y);
  cairo_close_path(cr);
  // With even-odd filling, an outline that crosses itself leaves the doubly enclosed part empty,
  // such as the middle of a five-pointed star. The rule stays set on the context, but the single
  // rectangles and circles filled or clipped elsewhere look the same under either rule.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
}

void ofFigureCanvas::fillCircle(const ofPoint& center, float radius, const ofColor& color) {
  if (!state_->drawable() || !(radius > 0.0f)) return;
  cairo_t* cr = state_->cr;
  state_->setColor(color);
  // cairo_arc draws a line from the current point if there is one, and cairo_show_text in drawText
  // leaves one behind. Starting a new path keeps that stray line out of the circle.
  cairo_new_path(cr);
  cairo_arc(cr, center.x, center.y, radius, 0.0, 2.0 * kPi);
  cairo_fill(cr);
}

void ofFigureCanvas::strokeCircle(const ofPoint& center, float radius, const ofLineStyle& line) {
  if (!state_->drawable() || !(radius > 0.0f)) return;
  cairo_t* cr = state_->cr;
  state_->setLine(line);
  cairo_new_path(cr);
  cairo_arc(cr, center.x, center.y, radius, 0.0, 2.0 * kPi);
  cairo_stroke(cr);
}

void ofFigureCanvas::drawTrace(const ofPoint* points, std::size_t count, const ofColor& color) {
  State& s = *state_;
  if (!s.drawable() || points == nullptr || count < 2 || color.a == 0) return;
  // Vector files get a real path one unit wide, which scales with the figure; the direct pixel
  // route below exists for raster canvases alone.
  if (!isRaster()) {
    ofLineStyle line;
    line.color = color;
    line.width = 1.0f;
    strokePolyline(points, count, false, line);
    return;
  }
  // cairo requires a flush before its pixels are accessed directly and a mark_dirty afterwards, so
  // that pending drawing lands first and later drawing sees the changed pixels.
  cairo_surface_flush(s.surface);
  TraceRaster raster{reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s.surface)),
                     cairo_image_surface_get_stride(s.surface) / 4,
                     s.pixelBounds(),
                     {static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b)},
                     static_cast<float>(color.a) / 255.0f};
  for (std::size_t i = 1; i < count; ++i)
    raster.segment(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  cairo_surface_mark_dirty(s.surface);
}

void ofFigureCanvas::drawImage(const unsigned char* pixels, int width, int height, int channels,
                               const ofRectangle& target, bool smooth, float opacity) {
  State& s = *state_;
  // A target of zero width or height would give a scale that cannot be inverted, and cairo would
  // then keep the whole context in an error state.
  if (!s.drawable() || pixels == nullptr || width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
      target.width == 0.0f || target.height == 0.0f)
    return;
  const bool alpha = channels == 4;
  cairo_surface_t* image = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return;
  }
  unsigned char* rows = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < height; ++y) {
    // Input rows are expected without padding: row y starts at y * width * channels. The output
    // goes by cairo's own stride.
    const unsigned char* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * channels;
    auto* out = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < width; ++x, in += channels) {
      if (!alpha) {
        out[x] = 0xff000000u | (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
      } else {
        // cairo's ARGB32 is premultiplied.
        const std::uint32_t a = in[3];
        // The 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. A channel
        // of 255 gives exactly the alpha, so no channel exceeds it, as premultiplied pixels
        // require.
        const auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
        out[x] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
      }
    }
  }
  cairo_surface_mark_dirty(image);

  cairo_t* cr = s.cr;
  cairo_save(cr);
  // The clip is set in canvas coordinates, before the scaling below. It is what bounds the image:
  // cairo_paint fills the whole clip, and with repeated edge pixels it would otherwise cover the
  // rest of the canvas.
  cairo_rectangle(cr, target.x, target.y, target.width, target.height);
  cairo_clip(cr);
  cairo_translate(cr, target.x, target.y);
  // One unit now equals one image pixel: a 100-pixel-wide image in a target 50 wide is scaled by
  // 0.5.
  cairo_scale(cr, target.width / static_cast<double>(width), target.height / static_cast<double>(height));
  cairo_set_source_surface(cr, image, 0.0, 0.0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // Edge pixels repeat outwards so a scaled image does not fade at its border;
  // vector files take the image as it is.
  if (isRaster()) cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr, std::clamp(static_cast<double>(opacity), 0.0, 1.0));
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

void ofFigureCanvas::drawImage(const ofPixels& pixels, const ofRectangle& target, bool smooth, float opacity) {
  drawImage(pixels.data.data(), pixels.width, pixels.height, pixels.channels, target, smooth, opacity);
}

void ofFigureCanvas::drawMask(const std::uint8_t* coverage, int maskWidth, int maskHeight,
                              const ofRectangle& source, float x, float y, const ofColor& color) {
  State& s = *state_;
  if (!s.drawable() || coverage == nullptr || maskWidth <= 0 || maskHeight <= 0) return;
  // The A8 copy is reused while address and sizes match, so drawing many parts of one mask copies
  // it once. The bytes behind the address must therefore stay unchanged between such calls.
  if (s.mask == nullptr || s.maskSource != coverage || s.maskWidth != maskWidth || s.maskHeight != maskHeight) {
    if (s.mask != nullptr) cairo_surface_destroy(s.mask);
    s.mask = cairo_image_surface_create(CAIRO_FORMAT_A8, maskWidth, maskHeight);
    if (cairo_surface_status(s.mask) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s.mask);
      // Null makes the next call try again and keeps the destructor from releasing the surface
      // twice.
      s.mask = nullptr;
      return;
    }
    unsigned char* rows = cairo_image_surface_get_data(s.mask);
    const int stride = cairo_image_surface_get_stride(s.mask);
    // Copied row by row because cairo may pad its rows: a mask 10 wide gets a stride of 12.
    for (int row = 0; row < maskHeight; ++row)
      std::memcpy(rows + static_cast<std::size_t>(row) * stride,
                  coverage + static_cast<std::size_t>(row) * static_cast<std::size_t>(maskWidth),
                  static_cast<std::size_t>(maskWidth));
    cairo_surface_mark_dirty(s.mask);
    s.maskSource = coverage;
    s.maskWidth = maskWidth;
    s.maskHeight = maskHeight;
  }
  cairo_t* cr = s.cr;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, source.width, source.height);
  cairo_clip(cr);
  s.setColor(color);
  // Shifts the mask so that the corner of `source` lands on (x, y). With source at (40, 8) and a
  // position of (100, 50), the mask's origin goes to (60, 42), and the clip hides the rest of it.
  cairo_mask_surface(cr, s.mask, x - source.x, y - source.y);
  cairo_restore(cr);
}

ofTextExtents ofFigureCanvas::measureText(const std::string& text, const ofTextStyle& style) const {
  ofTextExtents extents;
  const State& s = *state_;
  if (!s.error.empty() || s.cr == nullptr) {
    // No surface to measure with: a rough guess keeps layouts sane.
    extents.width = 0.55f * style.size * static_cast<float>(text.size());
    extents.ascent = 0.8f * style.size;
    extents.descent = 0.2f * style.size;
    return extents;
  }
  cairo_save(s.cr);
  s.setFont(style);
  cairo_font_extents_t font;
  cairo_font_extents(s.cr, &font);
  cairo_text_extents_t ink;
  cairo_text_extents(s.cr, text.c_str(), &ink);
  cairo_restore(s.cr);
  // The advance, unlike the inked width, includes leading and trailing spaces. Ascent and descent
  // come from the font, so the height does not depend on which letters the text has.
  extents.width = static_cast<float>(ink.x_advance);
  extents.ascent = static_cast<float>(font.ascent);
  extents.descent = static_cast<float>(font.descent);
  return extents;
}

ofRectangle ofFigureCanvas::drawText(const std::string& text, float x, float y, const ofTextStyle& style) {
  // Measured before the drawable check, so layout code receives a box even for empty text or a
  // canvas that cannot draw.
  const ofTextExtents e = measureText(text, style);
  const float along = style.align == ofTextAlign::left ? 0.0f
                      : style.align == ofTextAlign::center ? -0.5f * e.width
                                                            : -e.width;
  float shift = 0.0f;  // baseline below the anchor, in the text's own direction
  switch (style.anchor) {
    case ofTextAnchor::baseline: shift = 0.0f; break;
    case ofTextAnchor::top: shift = e.ascent; break;
    // Centres the span from ascent to descent on the anchor. With ascent 8, descent 2 and y = 50,
    // the shift is 3: the baseline is at 53 and the text covers 45 to 55.
    case ofTextAnchor::middle: shift = 0.5f * (e.ascent - e.descent); break;
    case ofTextAnchor::bottom: shift = -e.descent; break;
  }
  // Turned a quarter counter-clockwise, the text's x runs up the canvas and
  // its y to the right.
  const ofRectangle box = style.vertical ? ofRectangle(x + shift - e.ascent, y - along - e.width, e.height(), e.width)
                                         : ofRectangle(x + along, y + shift - e.ascent, e.width, e.height());
  State& s = *state_;
  if (!s.drawable() || text.empty()) return box;
  cairo_t* cr = s.cr;
  cairo_save(cr);
  s.setFont(style);
  s.setColor(style.color);
  cairo_translate(cr, x, y);
  if (style.vertical) cairo_rotate(cr, -0.5 * kPi);
  cairo_move_to(cr, along, shift);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
  if (format_ == ofFigureFormat::svg) {
    TextItem item;
    item.text = text;
    // The baseline's start in canvas coordinates, matching the translate and rotate above: after
    // the quarter turn, `along` moves up the canvas and `shift` moves right.
    item.x = style.vertical ? x + shift : x + along;
    item.y = style.vertical ? y - along : y + shift;
    item.size = style.size;
    item.bold = style.weight == ofFontWeight::bold;
    item.vertical = style.vertical;
    s.texts.push_back(std::move(item));
  }
  return box;
}

void ofFigureCanvas::pushClip(const ofRectangle& rect) {
  State& s = *state_;
  if (!s.drawable()) return;
  const PixelBox outer = s.pixelBounds();
  PixelBox box;
  // A pixel counts when its centre is inside: a rectangle from 2.5 to 5.5 gives [2, 5), the pixels
  // with centres 2.5, 3.5 and 4.5.
  box.x0 = std::max(outer.x0, static_cast<int>(std::ceil(rect.getMinX() - 0.5f)));
  box.y0 = std::max(outer.y0, static_cast<int>(std::ceil(rect.getMinY() - 0.5f)));
  // The outer max turns a clip that misses its parent into an empty box: 20..30 within 0..10
  // becomes [20, 20). TraceRaster depends on this, as std::clamp needs its lower bound not above
  // its upper one.
  box.x1 = std::max(box.x0, std::min(outer.x1, static_cast<int>(std::ceil(rect.getMaxX() - 0.5f))));
  box.y1 = std::max(box.y0, std::min(outer.y1, static_cast<int>(std::ceil(rect.getMaxY() - 0.5f))));
  s.clips.push_back(box);
  cairo_save(s.cr);
  cairo_rectangle(s.cr, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(s.cr);
}

void ofFigureCanvas::popClip() {
  State& s = *state_;
  // A pop without a push is ignored; cairo_restore without a matching save would put the context
  // in an error state.
  if (!s.drawable() || s.clips.empty()) return;
  s.clips.pop_back();
  cairo_restore(s.cr);
}

void ofFigureCanvas::setTitle(const std::string& title) {
  state_->title = title;
  // A PDF takes its metadata through the open surface, so it must be set before encode. For SVG
  // the stored text is read by the first encode, and a PNG does not carry it.
  if (format_ == ofFigureFormat::pdf && state_->drawable())
    cairo_pdf_surface_set_metadata(state_->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
}

void ofFigureCanvas::setDescription(const std::string& description) {
  state_->description = description;
  if (format_ == ofFigureFormat::pdf && state_->drawable())
    cairo_pdf_surface_set_metadata(state_->surface, CAIRO_PDF_METADATA_SUBJECT, description.c_str());
}

namespace {

// cairo's SVG with the title and description first and the text layer last.
std::string withTextLayer(const std::string& svg, const std::string& title, const std::string& description,
                          const std::vector<TextItem>& texts) {
  const std::size_t open = svg.find("<svg");
  const std::size_t openEnd = open == std::string::npos ? std::string::npos : svg.find('>', open);
  const std::size_t close = svg.rfind("</svg>");
  // Output without a recognisable svg element is passed on unchanged rather than cut at a wrong
  // place.
  if (openEnd == std::string::npos || close == std::string::npos || close < openEnd) return svg;

  std::string head;
  if (!title.empty()) head += "\n<title>" + xmlEscaped(title) + "</title>";
  if (!description.empty()) head += "\n<desc>" + xmlEscaped(description) + "</desc>";

  // Zero opacity leaves the shapes cairo drew as the visible text, while the characters themselves
  // are in the file as text.
  std::string layer = "<g id=\"figure-text\" style=\"fill:#000000;fill-opacity:0;stroke:none\" "
                      "font-family=\"sans-serif\">\n";
  for (const TextItem& t : texts) {
    layer += "<text x=\"" + number(t.x) + "\" y=\"" + number(t.y) + "\" font-size=\"" + number(t.size) + "\"";
    if (t.bold) layer += " font-weight=\"bold\"";
    // Turns the text about its own start, the same quarter turn counter-clockwise that drawText
    // applied.
    if (t.vertical) layer += " transform=\"rotate(-90 " + number(t.x) + " " + number(t.y) + ")\"";
    layer += ">" + xmlEscaped(t.text) + "</text>\n";
  }
  layer += "</g>\n";

  return svg.substr(0, openEnd + 1) + head + svg.substr(openEnd + 1, close - openEnd - 1) + layer +
         svg.substr(close);
}

}  // namespace

std::string ofFigureCanvas::encode() {
  State& s = *state_;
  if (!s.error.empty()) return std::string();
  if (isRaster()) {
    std::string png;
    cairo_surface_flush(s.surface);
    const cairo_status_t status = cairo_surface_write_to_png_stream(s.surface, appendToString, &png);
    if (status != CAIRO_STATUS_SUCCESS) {
      s.error = std::string("cannot encode the figure: ") + cairo_status_to_string(status);
      return std::string();
    }
    return png;
  }
  if (!s.finished) {
    while (!s.clips.empty()) popClip();
    // Set after the clips are popped: popClip does nothing once `finished` is set, and the loop
    // above would never end.
    s.finished = true;
    // Finishing writes the remainder of the file through appendToString, so `stream` is complete
    // only after this call.
    cairo_surface_finish(s.surface);
    const cairo_status_t status = cairo_surface_status(s.surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      s.error = std::string("cannot encode the figure: ") + cairo_status_to_string(status);
      return std::string();
    }
    s.encoded = format_ == ofFigureFormat::svg ? withTextLayer(s.stream, s.title, s.description, s.texts)
                                               : std::move(s.stream);
    // Frees the raw stream, which the SVG branch only read. Later calls return `encoded` without
    // touching the surface.
    s.stream = std::string();
  }
  return s.encoded;
}

std::string ofFigureCanvas::save(const std::string& path) {
  // encode comes before the error check because it may itself set the error. Nothing is written to
  // `path` when it fails.
  const std::string bytes = encode();
  if (!state_->error.empty()) return "cannot save " + path + ": " + state_->error;
  return ofSaveFileAtomically(path, bytes);
}

ofPixels ofFigureCanvas::pixels() const {
  ofPixels out;
  const State& s = *state_;
  // A failed or vector canvas has no pixels to read, and the caller gets an ofPixels as
  // default-constructed.
  if (!s.error.empty() || !isRaster()) return out;
  cairo_surface_flush(s.surface);
  const unsigned char* rows = cairo_image_surface_get_data(s.surface);
  const int stride = cairo_image_surface_get_stride(s.surface);
  out.width = width_;
  out.height = height_;
  out.channels = 3;
  out.data.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
  unsigned char* o = out.data.data();
  for (int y = 0; y < height_; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(rows + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < width_; ++x, o += 3) {
      // The casts keep the low 8 bits, so the unused top byte drops out: 0xff336699 becomes 0x33,
      // 0x66, 0x99.
      o[0] = static_cast<unsigned char>(in[x] >> 16);
      o[1] = static_cast<unsigned char>(in[x] >> 8);
      o[2] = static_cast<unsigned char>(in[x]);
    }
  }
  return out;
}
