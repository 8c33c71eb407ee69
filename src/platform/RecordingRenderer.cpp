/*
 * Stores drawing calls as a list of commands in call order, where another renderer would paint
 * them, and offers queries over that list. Drawing methods copy the current style into a command
 * and pass it to record, which adds the clip and appends it. Offsets and scales are applied before
 * storing, so the queries return final positions. Strip batches stay one command in the list, and
 * strips() and segments() take them apart on request.
 */
#include "RecordingRenderer.h"

#include "ofImage.h"

void RecordingRenderer::clear(const ofColor& background) {
  DrawCommand c;
  c.kind = DrawCommand::Clear;
  c.style = style_;
  c.background = background;
  record(c);
}

void RecordingRenderer::drawRectangle(float x, float y, float width, float height) {
  DrawCommand c;
  c.kind = DrawCommand::Rectangle;
  c.style = style_;
  c.rect = ofRectangle(x, y, width, height);
  record(c);
}

void RecordingRenderer::drawLine(const ofPoint& from, const ofPoint& to) {
  DrawCommand c;
  c.kind = DrawCommand::Line;
  c.style = style_;
  c.points = {from, to};
  record(c);
}

void RecordingRenderer::drawPolyline(const ofPoint* points, std::size_t count, bool closed, float dx,
                                     float dy) {
  DrawCommand c;
  c.kind = DrawCommand::Polyline;
  c.style = style_;
  c.closed = closed;
  c.points.reserve(count);
  // The offset is added here and not stored, so two calls that draw the same place by different
  // offsets record equal points; z is left alone.
  for (std::size_t i = 0; i < count; ++i) c.points.emplace_back(points[i].x + dx, points[i].y + dy, points[i].z);
  record(c);
}

void RecordingRenderer::drawImage(const ofImage& image, float x, float y) {
  // An image without pixels leaves no command at all, so it does not show up in counts.
  if (!image.isAllocated()) return;
  DrawCommand c;
  c.kind = DrawCommand::Image;
  c.style = style_;
  c.rect = ofRectangle(x, y, static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight()));
  // Holds the image's address, not a copy of its pixels: it tells which image was drawn, not what
  // it contained then.
  c.source = &image;
  record(c);
}

void RecordingRenderer::drawImageInto(const ofImage& image, const ofRectangle& target) {
  if (!image.isAllocated()) return;
  DrawCommand c;
  c.kind = DrawCommand::Image;
  c.style = style_;
  c.rect = target;
  c.source = &image;
  record(c);
}

void RecordingRenderer::drawStringOutlined(const ofTrueTypeFont& font, const std::string& text, float x, float y,
                                           const ofColor& outline) {
  drawString(font, text, x, y);
  // Relies on drawString appending exactly one command, even for empty text; if it ever skipped
  // one, the outline would be put on an earlier command, or back() would be called on an empty
  // list.
  commands_.back().outlined = true;
  commands_.back().outline = outline;
}

void RecordingRenderer::drawString(const ofTrueTypeFont& font, const std::string& text, float x, float y) {
  DrawCommand c;
  c.kind = DrawCommand::String;
  c.style = style_;
  c.text = text;
  c.x = x;
  c.y = y;
  c.source = &font;
  record(c);
}

std::vector<DrawCommand> RecordingRenderer::commandsOf(DrawCommand::Kind kind) const {
  std::vector<DrawCommand> out;
  for (const DrawCommand& c : commands_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

void RecordingRenderer::record(DrawCommand c) {
  // The clip is stamped here for all kinds of command, so a drawing method that appended to the
  // list directly would lose it.
  c.clip = clip_;
  commands_.push_back(std::move(c));
}

void RecordingRenderer::drawStrips(const ofStripBatch& batch) {
  DrawCommand c;
  c.kind = DrawCommand::Strips;
  c.style = style_;
  for (const ofStripBatch::Strip& strip : batch.strips) {
    // The start index must be taken before the points are appended: strips of 3 and 4 points share
    // one array and get starts 0 and 3.
    c.strips.push_back(DrawCommand::Strip{c.points.size(), strip.count, strip.color});
    // Scale comes before offset: x 5 with scale 2 and dx 20 is stored as 30.
    for (std::size_t i = 0; i < strip.count; ++i)
      c.points.emplace_back(strip.points[i].x * batch.scale + batch.dx, strip.points[i].y * batch.scale + batch.dy,
                            strip.points[i].z);
  }
  record(std::move(c));
}

// Gives polylines and batched strips one common form, in drawing order, so a caller need not know
// which way a line was drawn. A strip takes its own colour and the batch's remaining style and
// clip.
std::vector<DrawCommand> RecordingRenderer::strips() const {
  std::vector<DrawCommand> out;
  for (const DrawCommand& c : commands_) {
    if (c.kind == DrawCommand::Polyline) out.push_back(c);
    if (c.kind != DrawCommand::Strips) continue;
    for (const DrawCommand::Strip& strip : c.strips) {
      DrawCommand one;
      one.kind = DrawCommand::Polyline;
      one.style = c.style;
      one.style.color = strip.color;
      one.clip = c.clip;
      const auto from = c.points.begin() + static_cast<std::ptrdiff_t>(strip.first);
      one.points.assign(from, from + static_cast<std::ptrdiff_t>(strip.count));
      out.push_back(std::move(one));
    }
  }
  return out;
}

std::vector<std::pair<ofPoint, ofPoint>> RecordingRenderer::segments() const {
  std::vector<std::pair<ofPoint, ofPoint>> out;
  auto addStrip = [&out](const std::vector<ofPoint>& points, std::size_t first, std::size_t count, bool closed) {
    // Four points give three segments; with no point or just one the loop does not run.
    for (std::size_t i = first + 1; i < first + count; ++i) out.emplace_back(points[i - 1], points[i]);
    // Closing needs at least three points, since with two the closing segment would be the same
    // line again, backwards.
    if (closed && count > 2) out.emplace_back(points[first + count - 1], points[first]);
  };
  for (const DrawCommand& c : commands_) {
    if (c.kind == DrawCommand::Line) out.emplace_back(c.points[0], c.points[1]);
    if (c.kind == DrawCommand::Polyline) addStrip(c.points, 0, c.points.size(), c.closed);
    // Strips are treated as open, so no segment joins a strip's last point to its first or to the
    // next strip.
    if (c.kind == DrawCommand::Strips)
      for (const DrawCommand::Strip& strip : c.strips) addStrip(c.points, strip.first, strip.count, false);
  }
  return out;
}
