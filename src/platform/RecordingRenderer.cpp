#include "RecordingRenderer.h"

#include "ofImage.h"

void RecordingRenderer::clear(const ofColor& background) {
  DrawCommand c;
  c.kind = DrawCommand::Clear;
  c.style = style_;
  c.background = background;
  commands_.push_back(c);
}

void RecordingRenderer::drawRectangle(float x, float y, float width, float height) {
  DrawCommand c;
  c.kind = DrawCommand::Rectangle;
  c.style = style_;
  c.rect = ofRectangle(x, y, width, height);
  commands_.push_back(c);
}

void RecordingRenderer::drawLine(const ofPoint& from, const ofPoint& to) {
  DrawCommand c;
  c.kind = DrawCommand::Line;
  c.style = style_;
  c.points = {from, to};
  commands_.push_back(c);
}

void RecordingRenderer::drawPolyline(const ofPoint* points, std::size_t count, bool closed, float dx,
                                     float dy) {
  DrawCommand c;
  c.kind = DrawCommand::Polyline;
  c.style = style_;
  c.closed = closed;
  c.points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) c.points.emplace_back(points[i].x + dx, points[i].y + dy, points[i].z);
  commands_.push_back(c);
}

void RecordingRenderer::drawImage(const ofImage& image, float x, float y) {
  if (!image.isAllocated()) return;
  DrawCommand c;
  c.kind = DrawCommand::Image;
  c.style = style_;
  c.rect = ofRectangle(x, y, static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight()));
  c.source = &image;
  commands_.push_back(c);
}

void RecordingRenderer::drawImageInto(const ofImage& image, const ofRectangle& target) {
  if (!image.isAllocated()) return;
  DrawCommand c;
  c.kind = DrawCommand::Image;
  c.style = style_;
  c.rect = target;
  c.source = &image;
  commands_.push_back(c);
}

void RecordingRenderer::drawStringOutlined(const ofTrueTypeFont& font, const std::string& text, float x, float y,
                                           const ofColor& outline) {
  drawString(font, text, x, y);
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
  commands_.push_back(c);
}

std::vector<DrawCommand> RecordingRenderer::commandsOf(DrawCommand::Kind kind) const {
  std::vector<DrawCommand> out;
  for (const DrawCommand& c : commands_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

std::vector<std::pair<ofPoint, ofPoint>> RecordingRenderer::segments() const {
  std::vector<std::pair<ofPoint, ofPoint>> out;
  for (const DrawCommand& c : commands_) {
    if (c.kind == DrawCommand::Line) out.emplace_back(c.points[0], c.points[1]);
    if (c.kind != DrawCommand::Polyline || c.points.size() < 2) continue;
    for (std::size_t i = 1; i < c.points.size(); ++i) out.emplace_back(c.points[i - 1], c.points[i]);
    if (c.closed && c.points.size() > 2) out.emplace_back(c.points.back(), c.points.front());
  }
  return out;
}
