// The map and density figures: both drawn over the frame's area, with the
// slots, a legend and a caption.
#include <algorithm>
#include <cmath>

#include "display/Figure.h"
#include "display/FigureStyle.h"

namespace {

// Limits for 8 / sqrt(tracks) in drawTracks. 100 tracks give 0.8 and 10,000 give 0.08; up to 88
// tracks the upper limit holds, and from about 17,800 the lower one keeps traces from fading out.
constexpr float kMinTraceAlpha = 0.06f, kMaxTraceAlpha = 0.85f;
const ofColor kOutside = ofColor::fromBytes(60, 60, 60);    // around a frame that does not fill the figure
const ofColor kHalo = ofColor::fromBytes(0, 0, 0, 160);     // under slot shapes, so they read on any ground

// Where the frame lies on the figure: fitted whole, centred.
struct FramePlacement {
  ofRectangle rect;  // figure pixels
  float scale = 1.0f;
  // From frame pixels to figure pixels: with scale 0.5 and rect.x 10, a point at x = 100 lands at
  // 60.
  ofPoint map(const ofPoint& p) const { return ofPoint(rect.x + p.x * scale, rect.y + p.y * scale); }
};

// The placement that backgrounds, tracks, slots and density share, so they line up. The frame size
// comes from the input, else from the background image, else from the canvas itself.
FramePlacement placeFrame(const ofFigureCanvas& canvas, const FigureInput& input) {
  float fw = static_cast<float>(input.frameWidth), fh = static_cast<float>(input.frameHeight);
  // One missing dimension discards both, so width and height come from the same source.
  if (fw <= 0.0f || fh <= 0.0f) {
    const bool hasBackground = input.background != nullptr && input.background->isAllocated();
    fw = static_cast<float>(hasBackground ? input.background->width : canvas.width());
    fh = static_cast<float>(hasBackground ? input.background->height : canvas.height());
  }
  const float cw = static_cast<float>(canvas.width()), ch = static_cast<float>(canvas.height());
  FramePlacement at;
  // The smaller ratio makes the whole frame fit. A 2000x1000 frame on a 1000x1000 canvas gets
  // scale 0.5, covers 1000x500 and starts at y = 250.
  at.scale = std::min(cw / fw, ch / fh);
  const float w = fw * at.scale, h = fh * at.scale;
  // A figure of the frame's own size maps pixels onto pixels exactly.
  at.rect = ofRectangle(std::round(0.5f * (cw - w)), std::round(0.5f * (ch - h)), w, h);
  return at;
}

void drawBackground(ofFigureCanvas& canvas, const FigureInput& input, const FramePlacement& at) {
  // The surround is filled only when the frame leaves part of the canvas uncovered.
  if (at.rect.width < static_cast<float>(canvas.width()) || at.rect.height < static_cast<float>(canvas.height()))
    canvas.fillRectangle(ofRectangle(0, 0, static_cast<float>(canvas.width()), static_cast<float>(canvas.height())),
                         kOutside);
  // The image is drawn into the frame's rectangle whatever its own size, so it may have another
  // resolution than the frame coordinates.
  if (input.background != nullptr && input.background->isAllocated())
    canvas.drawImage(*input.background, at.rect, true);
  else
    canvas.fillRectangle(at.rect, ofColor::fromBytes(128, 128, 128));
}

// A trajectory's anchor points (see anchorPath): its centres as they are, the
// bottom centres computed once.
class AnchorPoints {
 public:
  // For centres this only borrows t.centers, so the trajectory must outlive the object. points_
  // may refer to own_, which is declared first and therefore built first; a copied object would
  // still point into the original's own_, so objects are created where they are used.
  AnchorPoints(const Trajectory& t, CountingAnchor anchor)
      : own_(anchor == CountingAnchor::kCentre ? std::vector<ofPoint>() : anchorPath(t, anchor)),
        points_(anchor == CountingAnchor::kCentre ? &t.centers : &own_) {}
  std::size_t size() const { return points_->size(); }
  const ofPoint& operator[](std::size_t j) const { return (*points_)[j]; }

 private:
  std::vector<ofPoint> own_;
  const std::vector<ofPoint>* points_;
};

// The one rule for which categories count, used for the tally, the traces and the density alike,
// so the legend's numbers match what is drawn. Other categories, such as kUnclassified, are left
// out.
bool drawn(std::int32_t category, bool withNoise) {
  return category == kCar || category == kBike || (withNoise && category == kNoise);
}

struct TrackTally {
  std::int64_t car = 0, bike = 0, noise = 0;
  // Centres of the drawn tracks, counted before points are thinned out or dropped for lying
  // outside the frame.
  std::int64_t anchors = 0;
  std::int64_t total() const { return car + bike + noise; }
};

TrackTally tallyTracks(const FigureInput& input) {
  TrackTally tally;
  if (input.tracks.trajectories == nullptr) return tally;
  const std::vector<Trajectory>& all = *input.tracks.trajectories;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Goes through figureCategory, so categories supplied separately take precedence over those
    // stored in the trajectories.
    const std::int32_t c = figureCategory(input.tracks, i);
    if (!drawn(c, input.withNoise)) continue;
    (c == kCar ? tally.car : c == kBike ? tally.bike : tally.noise) += 1;
    tally.anchors += static_cast<std::int64_t>(all[i].centers.size());
  }
  return tally;
}

// Every drawn trajectory as one trace, noise under cars under bikes. Points
// closer than half a figure pixel to the last one kept are left out: they
// cannot change the picture, and a long list has millions of them.
void drawTracks(ofFigureCanvas& canvas, const FigureInput& input, const FramePlacement& at, const TrackTally& tally) {
  // Without drawn tracks there is nothing to trace, and the square root below would be zero.
  if (input.tracks.trajectories == nullptr || tally.total() == 0) return;
  const std::vector<Trajectory>& all = *input.tracks.trajectories;
  // Fainter the more tracks there are, so busy lanes stand out from lone tracks.
  const float alpha = std::clamp(8.0f / std::sqrt(static_cast<float>(tally.total())), kMinTraceAlpha, kMaxTraceAlpha);
  // One buffer for all tracks, cleared for each, to save an allocation per track.
  std::vector<ofPoint> points;
  canvas.pushClip(at.rect);
  // Goes over the whole list once per category, because the drawing order decides which category
  // lies on top.
  for (const std::int32_t pass : {static_cast<std::int32_t>(kNoise), static_cast<std::int32_t>(kCar),
                                  static_cast<std::int32_t>(kBike)}) {
    if (!drawn(pass, input.withNoise)) continue;
    ofColor color = figureCategoryColor(pass);
    // An alpha of 0.08 becomes 20 of 255.
    color.a = static_cast<std::uint8_t>(std::lround(255.0f * alpha));
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (figureCategory(input.tracks, i) != pass) continue;
      const Trajectory& t = all[i];
      points.clear();
      // Its initial value is not used for a decision: while points is empty the first point is
      // taken regardless of distance.
      ofPoint last;
      const AnchorPoints anchors(t, input.tracks.anchor);
      for (std::size_t j = 0; j < anchors.size(); ++j) {
        const ofPoint p = at.map(anchors[j]);
        const float dx = p.x - last.x, dy = p.y - last.y;
        // 0.25 is half a pixel squared, which saves the square root. The distance is measured from
        // the last point kept, not the previous one, so slow movement adds up: in straight steps
        // of 0.2 pixels, each third point is kept.
        if (points.empty() || dx * dx + dy * dy >= 0.25f) {
          points.push_back(p);
          last = p;
        } else if (j + 1 == anchors.size()) {
          // The final point is kept however close it is, so the trace ends where the track ends.
          points.push_back(p);
        }
      }
      canvas.drawTrace(points.data(), points.size(), color);
    }
  }
  // Matches the pushClip above; without it the slots and legend would be clipped to the frame as
  // well.
  canvas.popClip();
}

std::vector<ofPoint> mappedVertices(const FigureSlot& slot, const FramePlacement& at) {
  std::vector<ofPoint> points;
  for (const ofPoint& v : slot.vertices) points.push_back(at.map(v));
  return points;
}

ofColor readableBorder(ofColor c) {
  // The channels add up as int, so there is no wrap at 255. (255, 255, 100) sums to 610 and is
  // replaced by grey, (255, 200, 100) with 555 is kept.
  if (c.r + c.g + c.b > 600) return ofColor::fromBytes(90, 90, 90);
  return c;
}

// A filled arrow from `from` to `to` with a head of `head` pixels, in
// `color` over a dark halo.
void drawArrow(ofFigureCanvas& canvas, const ofPoint& from, const ofPoint& to, float width, float head,
               const ofColor& color) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Without length there is no direction to divide by. Written as a negation so that a NaN length
  // returns too.
  if (!(length > 0.0f)) return;
  const float ux = dx / length, uy = dy / length;
  // The shaft stops at the base of the head, so its square end does not show beside the tip.
  const ofPoint base(to.x - ux * head, to.y - uy * head);
  // (-uy, ux) is perpendicular to the arrow. The base corners lie 0.6 heads to either side, so a
  // head of 10 is 12 wide.
  const ofPoint tri[3] = {to, ofPoint(base.x - uy * head * 0.6f, base.y + ux * head * 0.6f),
                          ofPoint(base.x + uy * head * 0.6f, base.y - ux * head * 0.6f)};
  ofLineStyle halo;
  halo.color = kHalo;
  // One extra pixel on each side. Shaft and head both get their halo before either is coloured,
  // otherwise the halo of the head would darken the end of the shaft.
  halo.width = width + 2.0f;
  canvas.strokeLine(from, base, halo);
  canvas.strokePolyline(tri, 3, true, halo);
  ofLineStyle shaft;
  shaft.color = color;
  shaft.width = width;
  canvas.strokeLine(from, base, shaft);
  canvas.fillPolygon(tri, 3, color);
}

// The slot's shape, its direction mark (a line's forward arrow at its
// midpoint, a zone's "in" at its vertex mean) and its key on a badge at the
// first vertex.
void drawSlotShape(ofFigureCanvas& canvas, const FigureSlot& slot, const FramePlacement& at, float unit) {
  const std::vector<ofPoint> points = mappedVertices(slot, at);
  // A single vertex gives neither a line nor an area, so the slot is left out, badge included.
  if (points.size() < 2) return;
  const ofColor color = figureSlotColor(slot.index);
  // A zone with only two vertices is drawn as an open line with an arrow. The flag also serves as
  // the "closed" argument of both outlines.
  const bool zone = slot.kind == FigureSlotKind::zone && points.size() >= 3;
  if (zone) {
    ofColor fill = color;
    fill.a = 40;
    canvas.fillPolygon(points.data(), points.size(), fill);
  }
  ofLineStyle halo;
  halo.color = kHalo;
  halo.width = 0.45f * unit;
  canvas.strokePolyline(points.data(), points.size(), zone, halo);
  ofLineStyle line;
  line.color = color;
  line.width = 0.25f * unit;
  canvas.strokePolyline(points.data(), points.size(), zone, line);

  if (!zone) {
    // Only the first two vertices set the arrow, even if a line has more.
    const ofPoint& a = points[0];
    const ofPoint& b = points[1];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
      // Right of a -> b on the screen (y down) is the forward side.
      const ofPoint mid(0.5f * (a.x + b.x), 0.5f * (a.y + b.y));
      // Turning (dx, dy) to (-dy, dx) points to the right when y grows downwards. A line going
      // straight up, (0, -10), gives (1, 0). The division by length makes the arrow 2.2 units long
      // whatever the length of the line.
      const ofPoint tip(mid.x - dy / length * 2.2f * unit, mid.y + dx / length * 2.2f * unit);
      drawArrow(canvas, mid, tip, 0.22f * unit, 0.8f * unit, color);
    }
  } else {
    // Averages the corners, not the area, so it is drawn towards the side with more vertices.
    // Dividing inside the loop spares a second step.
    ofPoint mean;
    for (const ofPoint& p : points) {
      mean.x += p.x / static_cast<float>(points.size());
      mean.y += p.y / static_cast<float>(points.size());
    }
    ofTextStyle style = figureTextStyle(1.1f * unit, ofFontWeight::bold, color);
    style.align = ofTextAlign::center;
    style.anchor = ofTextAnchor::middle;
    // Measured first, so the dark plate under the word can be sized to it; both are centred on the
    // same point.
    const ofTextExtents e = canvas.measureText("in", style);
    canvas.fillRectangle(ofRectangle(mean.x - 0.5f * e.width - 0.25f * unit, mean.y - 0.5f * e.height() - 0.1f * unit,
                                     e.width + 0.5f * unit, e.height() + 0.2f * unit),
                         ofColor::fromBytes(0, 0, 0, 150));
    canvas.drawText("in", mean.x, mean.y, style);
  }

  const float radius = 0.75f * unit;
  // Drawn after the shape, so the badge covers the outline at the first vertex. The larger dark
  // disc leaves a one-pixel rim.
  canvas.fillCircle(points[0], radius + 1.0f, kHalo);
  canvas.fillCircle(points[0], radius, color);
  ofTextStyle key = figureTextStyle(unit, ofFontWeight::bold);
  key.align = ofTextAlign::center;
  key.anchor = ofTextAnchor::middle;
  canvas.drawText(slot.key, points[0].x, points[0].y, key);
}

float overlapArea(const ofRectangle& a, const ofRectangle& b) {
  const float w = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
  const float h = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
  // Both sides have to be positive: for boxes apart in both directions, w = -2 and h = -3 would
  // multiply to an overlap of 6. Boxes that only touch give exactly 0.
  return w > 0.0f && h > 0.0f ? w * h : 0.0f;
}

// The first place beside the slot (right, left, below, above, then the
// corners) that is free of `taken` (the boxes already placed and the slots'
// own shapes), else the least covered one; kept inside `area`.
ofRectangle placeLabel(const ofRectangle& size, const std::vector<ofPoint>& points, const ofRectangle& area,
                       const std::vector<ofRectangle>& taken, float gap) {
  // Needs at least one point; drawMapFigure skips slots with fewer than two.
  float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (const ofPoint& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const float cx = 0.5f * (minX + maxX), cy = 0.5f * (minY + maxY);
  // Positions are top-left corners, so places to the left and above subtract the label's own size
  // as well as the gap.
  const float right = maxX + gap, left = minX - gap - size.width;
  const float below = maxY + gap, above = minY - gap - size.height;
  // The order is the preference, since the search below stops at the first free place.
  const ofPoint corners[8] = {ofPoint(right, cy - 0.5f * size.height), ofPoint(left, cy - 0.5f * size.height),
                              ofPoint(cx - 0.5f * size.width, below),  ofPoint(cx - 0.5f * size.width, above),
                              ofPoint(right, above),                    ofPoint(right, below),
                              ofPoint(left, above),                     ofPoint(left, below)};
  ofRectangle best;
  // A negative cover means that no candidate has been looked at yet, so the first one is accepted
  // in any case.
  float bestCover = -1.0f;
  for (const ofPoint& c : corners) {
    ofRectangle r(c.x, c.y, size.width, size.height);
    // The inner max matters for a label wider than the area: std::clamp requires its upper bound
    // not to be below its lower one. Such a label then starts at the left edge.
    r.x = std::clamp(r.x, area.x, std::max(area.x, area.getMaxX() - r.width));
    r.y = std::clamp(r.y, area.y, std::max(area.y, area.getMaxY() - r.height));
    float cover = 0.0f;
    // Measured after the clamp, because moving a label inside the area can push it onto the slot.
    // Where taken boxes overlap each other, the shared part counts for each of them.
    for (const ofRectangle& t : taken) cover += overlapArea(r, t);
    // Strictly less, so the earlier and preferred place wins a tie.
    if (bestCover < 0.0f || cover < bestCover) {
      best = r;
      bestCover = cover;
    }
    // An exact comparison is enough here, as overlapArea returns 0 itself for boxes that do not
    // meet.
    if (cover == 0.0f) break;
  }
  return best;
}

// The legend in the top-left corner: the category traces with their number
// of tracks, then how the slots show their direction. Returns its box.
ofRectangle drawMapLegend(ofFigureCanvas& canvas, const FigureInput& input, const TrackTally& tally, float unit,
                          bool slots) {
  // A local type, so the texts can be measured before the box is drawn and the rows painted.
  struct Row {
    std::string text;
    std::int32_t category;  // a trace swatch; -2: a line with its arrow; -3: a zone
  };
  std::vector<Row> rows = {{"car: " + std::to_string(tally.car) + " tracks", kCar},
                           {"bike: " + std::to_string(tally.bike) + " tracks", kBike}};
  if (input.withNoise) rows.push_back({"noise: " + std::to_string(tally.noise) + " tracks", kNoise});
  if (slots) {
    rows.push_back({"counting line, arrow to its forward side", -2});
    rows.push_back({"counting zone, \"in\" inside it", -3});
  }
  const ofTextStyle style = figureTextStyle(unit);
  float textWidth = 0.0f;
  for (const Row& r : rows) textWidth = std::max(textWidth, canvas.measureText(r.text, style).width);
  const float row = 1.5f * unit, swatch = 2.4f * unit, pad = 0.6f * unit;
  // Three pads across: before the swatch, between swatch and text, and after the text.
  const ofRectangle box(unit, unit, pad * 3.0f + swatch + textWidth, pad * 2.0f + row * static_cast<float>(rows.size()));
  canvas.fillRectangle(box, ofColor::fromBytes(255, 255, 255, 225));
  ofLineStyle outline;
  outline.color = ofColor::fromBytes(90, 90, 90);
  canvas.strokeRectangle(box, outline);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float y = box.y + pad + (static_cast<float>(i) + 0.5f) * row;
    const float x0 = box.x + pad, x1 = x0 + swatch;
    ofLineStyle sample;
    sample.width = 0.3f * unit;
    // Tells real categories from the two codes for slot rows. It relies on kCar and kBike being no
    // lower than kNoise, and on kNoise being above -2.
    if (rows[i].category >= kNoise) {
      sample.color = figureCategoryColor(rows[i].category);
      canvas.strokeLine(ofPoint(x0, y), ofPoint(x1, y), sample);
    } else if (rows[i].category == -2) {
      sample.color = ofColor::fromBytes(60, 60, 60);
      // The sample line sits below the row's middle so that its arrow, pointing up, stays within
      // the row.
      canvas.strokeLine(ofPoint(x0, y + 0.45f * unit), ofPoint(x1, y + 0.45f * unit), sample);
      drawArrow(canvas, ofPoint(0.5f * (x0 + x1), y + 0.45f * unit), ofPoint(0.5f * (x0 + x1), y - 0.6f * unit),
                0.18f * unit, 0.5f * unit, ofColor::fromBytes(60, 60, 60));
    } else {
      const ofRectangle zone(x0, y - 0.5f * unit, swatch, unit);
      canvas.fillRectangle(zone, ofColor::fromBytes(60, 60, 60, 40));
      sample.color = ofColor::fromBytes(60, 60, 60);
      canvas.strokeRectangle(zone, sample);
    }
    ofTextStyle text = style;
    text.anchor = ofTextAnchor::middle;
    canvas.drawText(rows[i].text, x1 + pad, y, text);
  }
  // drawMapFigure keeps the count labels clear of this box.
  return box;
}

std::string anchorWords(CountingAnchor anchor) {
  return anchor == CountingAnchor::kBottomCentre ? "anchor: bottom centre of the box" : "anchor: box centre";
}

// CSV with four rows per slot, two categories by two directions, zero counts included.
std::string slotCountsDescription(const FigureInput& input) {
  std::string text = "slot,key,name,kind,category,direction,count\n";
  for (const FigureSlot& s : input.slots)
    for (int c = 0; c < 2; ++c)
      for (int d = 0; d < 2; ++d)
        text += std::to_string(s.index) + "," + s.key + "," + s.name + "," +
                (s.kind == FigureSlotKind::line ? "line" : "zone") + "," + (c == kFigureCar ? "car" : "bike") + "," +
                figureDirectionWord(s.kind, d) + "," + std::to_string(s.total[c][d]) + "\n";
  return text;
}

void drawSlots(ofFigureCanvas& canvas, const FigureInput& input, const FramePlacement& at, float unit) {
  for (const FigureSlot& slot : input.slots) drawSlotShape(canvas, slot, at, unit);
}

// Three box blurs in a row approach a Gaussian of `sigma`: the widths of
// the three boxes (odd).
std::array<int, 3> boxWidthsFor(float sigma) {
  // The box width w for which three passes have the variance of the Gaussian: 3 * (w * w - 1) / 12
  // = sigma * sigma. It is seldom an odd integer, so the two odd widths around it are mixed.
  const float ideal = std::sqrt(12.0f * sigma * sigma / 3.0f + 1.0f);
  int lower = static_cast<int>(std::floor(ideal));
  // Odd boxes have a middle cell, so the blur does not shift the picture.
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  // How many of the three boxes take the smaller width. For sigma 2 the ideal is 4.12, lower is 3
  // and upper 5; m = -24 / -16 = 1.5 rounds to 2, giving 3, 3, 5. For sigma 1 the result is 1, 1,
  // 3.
  const float m = (12.0f * sigma * sigma - 3.0f * lower * lower - 12.0f * lower - 9.0f) / (-4.0f * lower - 4.0f);
  const int smaller = static_cast<int>(std::lround(m));
  return {smaller > 0 ? lower : upper, smaller > 1 ? lower : upper, smaller > 2 ? lower : upper};
}

// One box pass along rows (step 1) or columns (step width); outside counts as 0.
void boxBlur(std::vector<float>& grid, std::vector<float>& scratch, int width, int height, int box, bool rows) {
  // Keeps a running sum along each line, so the cost does not depend on the box width. The box
  // must be odd for the window of radius cells on each side to match the divisor.
  const int radius = box / 2;
  const int lines = rows ? height : width, length = rows ? width : height;
  const std::size_t step = rows ? 1 : static_cast<std::size_t>(width);
  const float norm = 1.0f / static_cast<float>(box);
  scratch.resize(static_cast<std::size_t>(length));
  for (int l = 0; l < lines; ++l) {
    const std::size_t start = rows ? static_cast<std::size_t>(l) * static_cast<std::size_t>(width)
                                   : static_cast<std::size_t>(l);
    // The pass writes into grid, yet cells already overwritten must later leave the sum with their
    // old value, hence the copy of the line.
    for (int i = 0; i < length; ++i) scratch[static_cast<std::size_t>(i)] = grid[start + static_cast<std::size_t>(i) * step];
    // A double, to keep rounding errors small while values are added and taken away along a long
    // line.
    double sum = 0.0;
    // The window of cell 0 reaches from 0 to radius, or to the end of a shorter line.
    for (int i = 0; i <= std::min(radius, length - 1); ++i) sum += scratch[static_cast<std::size_t>(i)];
    for (int i = 0; i < length; ++i) {
      grid[start + static_cast<std::size_t>(i) * step] = static_cast<float>(sum) * norm;
      const int enter = i + radius + 1, leave = i - radius;
      if (enter < length) sum += scratch[static_cast<std::size_t>(enter)];
      if (leave >= 0) sum -= scratch[static_cast<std::size_t>(leave)];
    }
  }
}

// The density scale spans three decades below the highest value; less is
// not drawn.
constexpr double kDensityDecades = 3.0;

// Maps the maximum to 1, a tenth of it to 0.667 and a thousandth to 0; smaller values turn
// negative, which drawDensityFigure takes as "leave transparent". Zero has no logarithm and
// returns -1 for the same reason.
float densityScaleAt(float value, float maxValue) {
  if (!(value > 0.0f) || !(maxValue > 0.0f)) return -1.0f;
  return static_cast<float>(1.0 + std::log10(static_cast<double>(value) / maxValue) / kDensityDecades);
}

std::string densityTickText(double v) {
  // Three significant digits fit easily: 0.05 stays "0.05", 1234 becomes "1.23e+03".
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

// The colour bar of the density figure under the legend: log scale over the
// three decades below the highest value, ticks at powers of ten and the top.
void drawDensityScale(ofFigureCanvas& canvas, const ofRectangle& below, float maxValue, float unit) {
  const float width = 14.0f * unit, height = 0.9f * unit;
  const float pad = 0.6f * unit;
  ofTextStyle title = figureTextStyle(unit);
  title.anchor = ofTextAnchor::top;
  const std::string heading = "anchors per pixel (blurred, log scale)";
  // A unit of space on each side of the bar, because the tick texts are centred on its ends and
  // would otherwise stick out of the box.
  const float inner = std::max(width + 2.0f * unit, canvas.measureText(heading, title).width);
  const ofRectangle box(below.x, below.getMaxY() + 0.5f * unit, inner + 2.0f * pad, height + 4.6f * unit);
  canvas.fillRectangle(box, ofColor::fromBytes(255, 255, 255, 225));
  ofLineStyle outline;
  outline.color = ofColor::fromBytes(90, 90, 90);
  canvas.strokeRectangle(box, outline);
  canvas.drawText(heading, box.x + pad, box.y + pad, title);
  const float barX = box.x + pad + unit, barY = box.y + pad + 1.6f * unit;
  const int steps = 64;
  // The colours run evenly along the bar; the logarithm is in the tick positions, which use the
  // same densityScaleAt as the picture.
  for (int i = 0; i < steps; ++i)
    canvas.fillRectangle(ofRectangle(barX + width * static_cast<float>(i) / steps, barY, width / steps + 0.5f, height),
                         viridisColor((static_cast<float>(i) + 0.5f) / steps));
  ofTextStyle tick = figureTextStyle(0.85f * unit);
  tick.align = ofTextAlign::center;
  tick.anchor = ofTextAnchor::top;
  ofLineStyle mark;
  mark.color = ofColor::fromBytes(0, 0, 0);
  std::vector<double> values;
  // Needs a positive maximum for the logarithm on the next line; drawDensityFigure calls this only
  // then.
  const double lowest = maxValue * std::pow(10.0, -kDensityDecades);
  // Starts at the first power of ten inside the scale. For a maximum of 2 the ticks are 0.01, 0.1
  // and 1, then 2 itself. The factor 0.7 drops a power that would crowd the top text: for 12, the
  // 10 is left out.
  for (double v = std::pow(10.0, std::ceil(std::log10(lowest))); v < maxValue * 0.7; v *= 10.0) values.push_back(v);
  values.push_back(static_cast<double>(maxValue));
  for (const double v : values) {
    const float x = barX + width * densityScaleAt(static_cast<float>(v), maxValue);
    canvas.strokeLine(ofPoint(x, barY + height), ofPoint(x, barY + height + 0.3f * unit), mark);
    canvas.drawText(densityTickText(v), x, barY + height + 0.4f * unit, tick);
  }
}

}  // namespace

// The separate category list wins over the category stored in the trajectory. It may be shorter
// than the trajectories, as each index beyond it falls back on its own; an index beyond both is
// kUnclassified.
std::int32_t figureCategory(const FigureTracks& tracks, std::size_t i) {
  if (i < tracks.categories.size()) return tracks.categories[i];
  if (tracks.trajectories != nullptr && i < tracks.trajectories->size()) return (*tracks.trajectories)[i].category;
  return kUnclassified;
}

// Paints from back to front: background, tracks, slot shapes, legend and caption, then the count
// labels. The labels need the boxes of the legend and caption, so those two have to be drawn
// first.
void drawMapFigure(ofFigureCanvas& canvas, const FigureInput& input) {
  const float unit = figureTextSize(canvas);
  const FramePlacement at = placeFrame(canvas, input);
  const TrackTally tally = tallyTracks(input);
  drawBackground(canvas, input, at);
  drawTracks(canvas, input, at, tally);
  drawSlots(canvas, input, at, unit);

  const ofRectangle legend = drawMapLegend(canvas, input, tally, unit, !input.slots.empty());
  const std::string caption = input.sequence + "  \u00b7  " + figureFrameRange(input.firstFrame, input.lastFrame) +
                              "  \u00b7  " + anchorWords(input.tracks.anchor);
  const ofRectangle band = drawCaptionBand(canvas, caption, unit);

  // The count boxes last, placed around each other, the slots, the legend and the caption.
  std::vector<ofRectangle> taken = {legend, band};
  // The bounds of the slots are all entered before the first label is placed, so a label also
  // avoids slots further down the list.
  for (const FigureSlot& slot : input.slots) {
    const std::vector<ofPoint> points = mappedVertices(slot, at);
    if (points.empty()) continue;
    // Starts as an empty box at the first vertex and grows to hold the others. x0 and y0 are found
    // first because the new size is measured from them.
    ofRectangle bounds(points[0].x, points[0].y, 0.0f, 0.0f);
    for (const ofPoint& p : points) {
      const float x0 = std::min(bounds.x, p.x), y0 = std::min(bounds.y, p.y);
      bounds = ofRectangle(x0, y0, std::max(bounds.getMaxX(), p.x) - x0, std::max(bounds.getMaxY(), p.y) - y0);
    }
    const float margin = 0.6f * unit;  // the line's width and its key badge
    taken.push_back(ofRectangle(bounds.x - margin, bounds.y - margin, bounds.width + 2.0f * margin,
                                bounds.height + 2.0f * margin));
  }
  // Ends at the top of the caption band, so labels are not moved onto it.
  const ofRectangle area(0.0f, 0.0f, static_cast<float>(canvas.width()), band.y);
  for (const FigureSlot& slot : input.slots) {
    const std::vector<ofPoint> points = mappedVertices(slot, at);
    // The same limit as in drawSlotShape: a slot without a shape gets no label.
    if (points.size() < 2) continue;
    LabelBox box;
    box.textSize = unit;
    box.lines = {figureSlotTitle(slot), figureCountLine(slot.kind, 0, slot.total),
                 figureCountLine(slot.kind, 1, slot.total)};
    const ofRectangle rect = placeLabel(measureLabelBox(canvas, box), points, area, taken, 1.2f * unit);
    drawLabelBox(canvas, box, rect, readableBorder(figureSlotColor(slot.index)));
    // Makes the labels that follow avoid this one, so earlier slots get the better places.
    taken.push_back(rect);
  }
  // Noise tracks do not count here: with noise alone on the map the note still appears.
  if (tally.car + tally.bike == 0) drawFigureNote(canvas, at.rect, kNoCountedTracks);

  canvas.setTitle("Trajectory map: " + input.sequence + ", " + figureFrameRange(input.firstFrame, input.lastFrame));
  // The numbers of the figure as text: track totals first, then the rows per slot.
  canvas.setDescription("tracks,car," + std::to_string(tally.car) + "\ntracks,bike," + std::to_string(tally.bike) +
                        (input.withNoise ? "\ntracks,noise," + std::to_string(tally.noise) : std::string()) + "\n" +
                        slotCountsDescription(input));
}

// Counts the anchors falling in each grid cell, then blurs the counts. The grid may have another
// size than the frame. With sigma 0 the plain counts are returned, and with a size that is not
// positive the result is empty.
std::vector<float> anchorDensity(const FigureTracks& tracks, bool withNoise, int frameWidth, int frameHeight,
                                 int width, int height, float sigma) {
  std::vector<float> grid;
  if (width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0) return grid;
  grid.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f);
  if (tracks.trajectories != nullptr) {
    const std::vector<Trajectory>& all = *tracks.trajectories;
    const float sx = static_cast<float>(width) / static_cast<float>(frameWidth);
    const float sy = static_cast<float>(height) / static_cast<float>(frameHeight);
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!drawn(figureCategory(tracks, i), withNoise)) continue;
      const AnchorPoints anchors(all[i], tracks.anchor);
      for (std::size_t j = 0; j < anchors.size(); ++j) {
        const ofPoint& p = anchors[j];
        // Written as a negated "inside" test so that NaN coordinates are skipped too; converting
        // those to int would be undefined.
        if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < static_cast<float>(frameWidth) &&
              p.y < static_cast<float>(frameHeight)))
          continue;
        // With a frame 1920 wide and a grid of 960, x = 101 falls in cell 50. The min catches a
        // product just under the right edge that rounds up to width.
        const int cx = std::min(width - 1, static_cast<int>(p.x * sx));
        const int cy = std::min(height - 1, static_cast<int>(p.y * sy));
        grid[static_cast<std::size_t>(cy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(cx)] += 1.0f;
      }
    }
  }
  if (sigma > 0.0f) {
    std::vector<float> scratch;
    for (const int box : boxWidthsFor(sigma)) {
      // A box of one cell changes nothing; small sigmas yield such boxes, two of them for sigma 1.
      if (box <= 1) continue;
      // A pass along the rows followed by one along the columns equals a square box blur at far
      // less cost.
      boxBlur(grid, scratch, width, height, box, true);
      boxBlur(grid, scratch, width, height, box, false);
    }
  }
  return grid;
}

// Lays the blurred anchor counts over the background as a half-transparent image, then adds slots,
// legend, scale and caption. The tracks themselves are not drawn.
void drawDensityFigure(ofFigureCanvas& canvas, const FigureInput& input) {
  const float unit = figureTextSize(canvas);
  const FramePlacement at = placeFrame(canvas, input);
  const TrackTally tally = tallyTracks(input);
  drawBackground(canvas, input, at);

  // One grid cell per figure pixel, which is why the result can be labelled as anchors per pixel.
  // At least one cell, however small the frame's rectangle is.
  const int gw = std::max(1, static_cast<int>(std::lround(at.rect.width)));
  const int gh = std::max(1, static_cast<int>(std::lround(at.rect.height)));
  // When the input gives no width, dividing by the scale recovers the one placeFrame settled on,
  // so anchors and background still agree.
  const int fw = input.frameWidth > 0 ? input.frameWidth : static_cast<int>(std::lround(at.rect.width / at.scale));
  const int fh = input.frameHeight > 0 ? input.frameHeight : static_cast<int>(std::lround(at.rect.height / at.scale));
  // The blur grows with the picture: 4.32 for a short side of 1080, and the minimum of 1 for sides
  // up to 250.
  const float sigma = std::max(1.0f, 0.004f * static_cast<float>(std::min(gw, gh)));
  const std::vector<float> grid = anchorDensity(input.tracks, input.withNoise, fw, fh, gw, gh, sigma);
  // The maximum of an empty grid must not be dereferenced. Zero then skips both the overlay and
  // its scale.
  const float maxValue = grid.empty() ? 0.0f : *std::max_element(grid.begin(), grid.end());
  if (maxValue > 0.0f) {
    // Log scale, and transparent below it, so the road shows.
    std::vector<unsigned char> rgba(grid.size() * 4, 0);
    for (std::size_t i = 0; i < grid.size(); ++i) {
      const float t = densityScaleAt(grid[i], maxValue);
      // The pixel keeps the zeros it was created with and stays fully transparent.
      if (t < 0.0f) continue;
      const ofColor c = viridisColor(t);
      rgba[i * 4] = c.r;
      rgba[i * 4 + 1] = c.g;
      rgba[i * 4 + 2] = c.b;
      // Opacity rises with density: 59 of 255 at the low end of the scale, and the full 235 from
      // the middle upwards.
      rgba[i * 4 + 3] = static_cast<unsigned char>(std::lround(235.0f * std::min(1.0f, 0.25f + 1.5f * t)));
    }
    // Uses the rounded grid size instead of the frame's exact one, so each cell covers one pixel.
    canvas.drawImage(rgba.data(), gw, gh, 4, ofRectangle(at.rect.x, at.rect.y, static_cast<float>(gw),
                                                         static_cast<float>(gh)),
                     false);
  }
  // Slots are drawn after the overlay so it does not tint them, and a little smaller than on the
  // map.
  drawSlots(canvas, input, at, 0.8f * unit);

  LabelBox legend;
  legend.textSize = unit;
  legend.boldFirstLine = true;
  legend.lines = {"Where the anchors were", std::to_string(tally.anchors) + " anchors of " +
                                                std::to_string(tally.total()) + " tracks (car " +
                                                std::to_string(tally.car) + ", bike " + std::to_string(tally.bike) +
                                                (input.withNoise ? ", noise " + std::to_string(tally.noise) : "") + ")"};
  // Only the size is taken from the measurement; the corner is set by hand below.
  ofRectangle box = measureLabelBox(canvas, legend);
  box.x = unit;
  box.y = unit;
  drawLabelBox(canvas, legend, box, ofColor::fromBytes(90, 90, 90));
  // Hangs below the legend box, so it needs the final position of that box.
  if (maxValue > 0.0f) drawDensityScale(canvas, box, maxValue, unit);
  drawCaptionBand(canvas,
                  input.sequence + "  \u00b7  " + figureFrameRange(input.firstFrame, input.lastFrame) + "  \u00b7  " +
                      anchorWords(input.tracks.anchor),
                  unit);
  if (tally.car + tally.bike == 0) drawFigureNote(canvas, at.rect, kNoCountedTracks);

  canvas.setTitle("Anchor density: " + input.sequence + ", " + figureFrameRange(input.firstFrame, input.lastFrame));
  char peak[64];
  // The largest float has 39 digits before the point, so the text fits in 64 characters.
  std::snprintf(peak, sizeof peak, "%.3f", static_cast<double>(maxValue));
  canvas.setDescription("anchors," + std::to_string(tally.anchors) + "\ntracks,car," + std::to_string(tally.car) +
                        "\ntracks,bike," + std::to_string(tally.bike) + "\npeak_per_pixel," + peak + "\n");
}
