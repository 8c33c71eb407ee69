/*
 * Small value types passed by copy or const reference, with nothing heavier than a vector of
 * points behind them. Float colour channels are brought into byte range on construction,
 * rectangles accept negative sizes and normalise them when asked for edges, and a polyline is an
 * ordered point list plus a closed flag. Equality is exact throughout, with no tolerance for
 * rounding.
 */
#pragma once
// Plain value types shared by every layer: colour, point, rectangle, polyline.
// No drawing here; see ofRenderer.h.

#include <cstddef>
#include <cstdint>
#include <vector>

struct ofColor {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;  // default: opaque white

  ofColor() = default;
  // Channels given as floats are truncated toward zero (and kept within 0..255).
  ofColor(float red, float green, float blue, float alpha = 255.0f)
      : r(channel(red)), g(channel(green)), b(channel(blue)), a(channel(alpha)) {}
  // Takes the bytes as they are, bypassing the float conversion.
  static ofColor fromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    ofColor c;
    c.r = r; c.g = g; c.b = b; c.a = a;
    return c;
  }
  bool operator==(const ofColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const ofColor& o) const { return !(*this == o); }

 private:
  // The range checks come before the cast because converting an out-of-range float to an integer
  // type is undefined. For example 254.9 gives 254, 300 gives 255 and -5 gives 0.
  static std::uint8_t channel(float v) {
    if (!(v > 0.0f)) return 0;  // also catches NaN
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
  }
};

struct ofPoint {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  ofPoint() = default;
  ofPoint(float px, float py, float pz = 0.0f) : x(px), y(py), z(pz) {}
  bool operator==(const ofPoint& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const ofPoint& o) const { return !(*this == o); }
};
using ofVec3f = ofPoint;

// Width and height may be negative: x = 10 with width = -4 spans 6 to 10. Equality compares the
// stored fields, so that rectangle differs from x = 6 with width = 4 although both cover the same
// span.
struct ofRectangle {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  ofRectangle() = default;
  ofRectangle(float px, float py, float w, float h) : x(px), y(py), width(w), height(h) {}

  ofPoint getCenter() const { return ofPoint(x + width * 0.5f, y + height * 0.5f, 0.0f); }
  float getArea() const { return (width < 0 ? -width : width) * (height < 0 ? -height : height); }
  float getMinX() const { return width < 0 ? x + width : x; }
  float getMaxX() const { return width < 0 ? x : x + width; }
  float getMinY() const { return height < 0 ? y + height : y; }
  float getMaxY() const { return height < 0 ? y : y + height; }
  // Strictly inside: a point on an edge is outside.
  bool inside(const ofPoint& p) const { return inside(p.x, p.y); }
  // Works on the normalised edges, so negative sizes are handled; a rectangle of zero width or
  // height contains no point.
  bool inside(float px, float py) const {
    return px > getMinX() && px < getMaxX() && py > getMinY() && py < getMaxY();
  }
  bool operator==(const ofRectangle& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

class ofPolyline {
 public:
  void addVertex(float x, float y, float z = 0.0f) { addVertex(ofPoint(x, y, z)); }
  void addVertex(const ofPoint& p) { points_.push_back(p); }
  // Also reopens the line, so a reused polyline does not inherit the closed flag.
  void clear() { points_.clear(); closed_ = false; }
  void removeLastVertex() {
    if (!points_.empty()) points_.pop_back();
  }
  void setClosed(bool closed) { closed_ = closed; }
  bool isClosed() const { return closed_; }
  std::size_t size() const { return points_.size(); }
  // No bounds check: i must be below size().
  const ofPoint& operator[](std::size_t i) const { return points_[i]; }
  const std::vector<ofPoint>& getVertices() const { return points_; }
  bool operator==(const ofPolyline& o) const { return closed_ == o.closed_ && points_ == o.points_; }

 private:
  std::vector<ofPoint> points_;
  bool closed_ = false;
};
