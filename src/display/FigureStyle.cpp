/*
 * Shared drawing helpers that keep figures alike in colour, text size, labels and axis ticks.
 * Lengths derive from a text size, itself scaled from the canvas, so layouts grow with the figure.
 * A label is measured first, the resulting rectangle is moved into place, and only then is it
 * drawn; both steps use the same padding, line spacing and bold rule and must change together. The
 * functions keep no state between calls.
 */
#include "display/FigureStyle.h"

#include <algorithm>
#include <cmath>

#include "display/DrawingsOverlay.h"

namespace {

const ofColor kCarColor = ofColor::fromBytes(86, 180, 233);    // Okabe-Ito sky blue
const ofColor kBikeColor = ofColor::fromBytes(230, 159, 0);    // Okabe-Ito orange
const ofColor kNoiseColor = ofColor::fromBytes(153, 153, 153);

// viridis at 0, 1/8, ..., 1.
const std::uint8_t kViridis[9][3] = {{68, 1, 84},    {72, 40, 120},  {62, 74, 137},
                                     {49, 104, 142}, {38, 130, 142}, {31, 158, 137},
                                     {53, 183, 121}, {109, 205, 89}, {253, 231, 37}};

constexpr float kBoxPadding = 0.45f;  // of the text size
constexpr float kLineSpacing = 1.25f;

}  // namespace

ofColor figureCategoryColor(std::int32_t category) {
  if (category == kCar) return kCarColor;
  if (category == kBike) return kBikeColor;
  // Any value other than the two known categories falls through to grey.
  return kNoiseColor;
}

ofColor viridisColor(float t) {
  // Written as a negated test so that NaN also becomes 0; a plain t <= 0 would let it through to
  // the integer cast.
  if (!(t > 0.0f)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  const float at = t * 8.0f;
  // Capping at 7 keeps i + 1 inside the table: t = 1 gives at = 8, i = 7, f = 1, which is exactly
  // the last colour.
  const int i = std::min(7, static_cast<int>(at));
  const float f = at - static_cast<float>(i);
  const auto mix = [&](int c) {
    // The bytes promote to int, so a falling channel gives a negative difference. For t = 0.3, i =
    // 2 and f = 0.4, so red is 62 - 13 * 0.4 = 56.8, rounded to 57.
    return static_cast<std::uint8_t>(std::lround(kViridis[i][c] + (kViridis[i + 1][c] - kViridis[i][c]) * f));
  };
  return ofColor::fromBytes(mix(0), mix(1), mix(2));
}

float figureTextSize(const ofFigureCanvas& canvas) {
  const float shorter = static_cast<float>(std::min(canvas.width(), canvas.height()));
  // The floor takes over below about 667 px: a shorter side of 600 would give 9 and yields 10.
  return std::max(10.0f, 15.0f * shorter / 1000.0f);
}

ofTextStyle figureTextStyle(float size, ofFontWeight weight, ofColor color) {
  ofTextStyle style;
  style.size = size;
  style.weight = weight;
  style.color = color;
  return style;
}

ofRectangle measureLabelBox(const ofFigureCanvas& canvas, const LabelBox& box) {
  float width = 0.0f;
  for (std::size_t i = 0; i < box.lines.size(); ++i) {
    // Bold text can be wider, so each line is measured in the weight it is drawn with.
    const bool bold = i == 0 && box.boldFirstLine;
    width = std::max(width, canvas.measureText(box.lines[i], figureTextStyle(box.textSize, bold ? ofFontWeight::bold
                                                                                              : ofFontWeight::regular))
                                .width);
  }
  const float pad = kBoxPadding * box.textSize;
  const float height = static_cast<float>(box.lines.size()) * box.textSize * kLineSpacing;
  // The origin is a placeholder for the caller to set. Two lines at size 20 give a height of 50 +
  // 2 * 9 = 68.
  return ofRectangle(0.0f, 0.0f, width + 2.0f * pad, height + 2.0f * pad);
}

void drawLabelBox(ofFigureCanvas& canvas, const LabelBox& box, const ofRectangle& rect, const ofColor& border) {
  canvas.fillRectangle(rect, ofColor::fromBytes(255, 255, 255, 225));
  ofLineStyle outline;
  outline.color = border;
  outline.width = std::max(1.0f, box.textSize / 10.0f);
  canvas.strokeRectangle(rect, outline);
  const float pad = kBoxPadding * box.textSize;
  for (std::size_t i = 0; i < box.lines.size(); ++i) {
    const bool bold = i == 0 && box.boldFirstLine;
    ofTextStyle style = figureTextStyle(box.textSize, bold ? ofFontWeight::bold : ofFontWeight::regular);
    style.anchor = ofTextAnchor::middle;
    // The half step puts y at the middle of the line's slot, matching the middle anchor.
    const float y = rect.y + pad + (static_cast<float>(i) + 0.5f) * box.textSize * kLineSpacing;
    canvas.drawText(box.lines[i], rect.x + pad, y, style);
  }
}

void drawFigureNote(ofFigureCanvas& canvas, const ofRectangle& area, const std::string& text) {
  LabelBox note;
  note.lines = {text};
  note.boldFirstLine = false;
  note.textSize = 1.6f * figureTextSize(canvas);
  ofRectangle rect = measureLabelBox(canvas, note);
  // If the note is larger than the area the offset turns negative, and it overhangs equally on
  // both sides.
  rect.x = area.x + 0.5f * (area.width - rect.width);
  rect.y = area.y + 0.5f * (area.height - rect.height);
  drawLabelBox(canvas, note, rect, ofColor::fromBytes(80, 80, 80));
}

std::vector<std::int64_t> countTicks(std::int64_t max, int target) {
  // Keeps the logarithm below finite; a maximum of 0 still gives the ticks 0 and 1.
  if (max < 1) max = 1;
  target = std::max(target, 2);
  const double raw = static_cast<double>(max) / target;
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  // Takes the first round step not below raw. For max 87 and target 5, raw is 17.4 and power 10,
  // so the step is 20 and the ticks run 0 to 100.
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= raw) break;
  }
  // Small counts give fractional steps: max 1 with target 5 has step 0.2, which rounds to 0, and
  // the loop below would never end without the minimum of 1.
  const auto whole = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(step)));
  std::vector<std::int64_t> ticks;
  for (std::int64_t v = 0;; v += whole) {
    ticks.push_back(v);
    // Tested after the push, so the last tick reaches or passes max.
    if (v >= max) break;
  }
  return ticks;
}

std::string figureSlotTitle(const FigureSlot& slot) {
  std::string title = slot.key + " (slot " + std::to_string(slot.index) + ")";
  if (!slot.name.empty()) title += " " + slot.name;
  return title;
}

const char* figureDirectionWord(FigureSlotKind kind, int direction) {
  if (kind == FigureSlotKind::line) return direction == 0 ? "forward" : "backward";
  return direction == 0 ? "in" : "out";
}

std::string figureCountLine(FigureSlotKind kind, int direction, const FigureCounts& counts) {
  // The direction picks both the word and the second index into counts, so it must be a valid
  // index there.
  return std::string(figureDirectionWord(kind, direction)) + ": car " + std::to_string(counts[kFigureCar][direction]) +
         ", bike " + std::to_string(counts[kFigureBike][direction]);
}

std::string figureFrameRange(std::int32_t first, std::int32_t last) {
  return "frames " + std::to_string(first) + "\u2013" + std::to_string(last);
}

ofColor figureSlotColor(int index) { return drawingSlotColor(index); }

ofRectangle drawCaptionBand(ofFigureCanvas& canvas, const std::string& text, float textSize) {
  const float height = 2.0f * textSize;
  const ofRectangle band(0.0f, static_cast<float>(canvas.height()) - height, static_cast<float>(canvas.width()),
                         height);
  canvas.fillRectangle(band, ofColor::fromBytes(0, 0, 0, 170));
  ofTextStyle style = figureTextStyle(textSize, ofFontWeight::regular, ofColor::fromBytes(255, 255, 255));
  style.anchor = ofTextAnchor::middle;
  // With the band twice the text size, half its height centres the line vertically.
  canvas.drawText(text, 0.6f * textSize, band.y + 0.5f * height, style);
  return band;
}
