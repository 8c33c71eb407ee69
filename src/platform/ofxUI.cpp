// The widget kit's layout, drawing and input: each widget lays itself out in
// window pixels, draws through the renderer, and turns the application-wide
// mouse and key events into its panel's widget events (see ofxUI.h).
#include "ofxUI.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "ofKeys.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {

const ofColor kDefaultPanelBack = ofColor(0, 0, 0, 100);
const ofColor kTypingBack = ofColor(0, 0, 0, 220);  // behind a slider's value being typed
// Indexed directly by ofxUIWidgetColorType, so the order here must follow that enum: back, fill,
// fill highlight, outline.
const std::array<ofColor, 4> kDefaultWidgetColors = {
    ofColor(0, 0, 0, 100),        // back
    ofColor(255, 255, 255, 200),  // fill
    ofColor(255, 255, 255, 255),  // fill highlight
    ofColor(255, 255, 255, 100),  // outline
};

// Size-based stand-ins for a font that did not load, so panels keep their shape:
// roughly a bold sans at 96 dpi, per point of size.
constexpr float kFallbackLineFactor = 1.5f;
// With the descender factor below, ascender minus descender comes to 1.2 + 0.3 = 1.5 per point,
// the same as the line factor, so both measures compared in textHeight() agree when the font is
// missing.
constexpr float kFallbackAscenderFactor = 1.2f;
constexpr float kFallbackDescenderFactor = -0.3f;
constexpr float kFallbackCharFactor = 0.8f;

// Edges included: a press on the last pixel of a bar must still reach its end.
bool closedInside(const ofRectangle& r, float x, float y) {
  return x >= r.getMinX() && x <= r.getMaxX() && y >= r.getMinY() && y <= r.getMaxY();
}

void fillRect(ofRenderer& r, const ofRectangle& rect, const ofColor& color) {
  r.setFill(true);
  r.setColor(color);
  r.drawRectangle(rect.x, rect.y, rect.width, rect.height);
}

// Fill mode is renderer state that outlives the call, so it is switched back on at the end;
// otherwise whatever is drawn next would inherit outline mode.
void outlineRect(ofRenderer& r, const ofRectangle& rect, const ofColor& color) {
  r.setFill(false);
  r.setColor(color);
  r.drawRectangle(rect.x, rect.y, rect.width, rect.height);
  r.setFill(true);
}

// Nearest-neighbour resample, done once at load: the renderer draws images at
// their own size only.
void resampleTo(ofImage& image, int width, int height) {
  if (!image.isAllocated() || width <= 0 || height <= 0) return;
  if (image.getWidth() == width && image.getHeight() == height) return;
  const int channels = image.getNumChannels();
  const int srcW = image.getWidth();
  const int srcH = image.getHeight();
  const std::vector<unsigned char>& src = image.getPixels();
  // A separate buffer is needed because `src` refers to the image's own pixels, which must stay
  // intact until the last one has been read.
  std::vector<unsigned char> out(static_cast<std::size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    // Samples at pixel centres: shrinking 4 rows to 2 reads rows 1 and 3 (0.5 * 4 / 2 = 1, 1.5 * 4
    // / 2 = 3), enlarging 2 to 4 reads 0, 0, 1, 1. The min() keeps a float rounded up at the far
    // edge inside the source.
    const int sy = std::min(srcH - 1, static_cast<int>((y + 0.5f) * srcH / height));
    for (int x = 0; x < width; ++x) {
      const int sx = std::min(srcW - 1, static_cast<int>((x + 0.5f) * srcW / width));
      const unsigned char* p = &src[(static_cast<std::size_t>(sy) * srcW + sx) * channels];
      std::copy(p, p + channels, &out[(static_cast<std::size_t>(y) * width + x) * channels]);
    }
  }
  image.setFromPixels(out.data(), width, height, channels == 4 ? OF_IMAGE_COLOR_ALPHA : OF_IMAGE_COLOR);
}

}  // namespace

// ---------------------------------------------------------------------------
// Fonts

std::shared_ptr<const ofxUIFontSet> ofxUIFontSet::shared(const std::string& name) {
  // Weak pointers let the fonts go with the last panel that holds them. An expired entry stays in
  // the map, its lock() gives null, and the next request loads the set again under the same key.
  static std::map<std::string, std::weak_ptr<const ofxUIFontSet>> cache;
  const std::string key = ofToDataPath(name);
  std::shared_ptr<const ofxUIFontSet> set = cache[key].lock();
  if (!set) {
    set = std::make_shared<const ofxUIFontSet>(name);
    cache[key] = set;
  }
  return set;
}

namespace {
std::string& panelFontFileSetting() {
  // Created on first use, so the file can be set or read from another file's static initialisers
  // without depending on their order.
  static std::string file = ofxUIFontSet::kFontFile;
  return file;
}
}  // namespace

void ofxUIFontSet::setPanelFontFile(const std::string& name) { panelFontFileSetting() = name; }
const std::string& ofxUIFontSet::panelFontFile() { return panelFontFileSetting(); }

ofxUIFontSet::ofxUIFontSet(const std::string& name) {
  bool all = true;
  // load() stands left of && so that it runs for all three sizes even after one has failed; the
  // other way round, the first failure would skip the rest.
  for (int i = 0; i < 3; ++i) all = fonts_[i].load(name, kPointSizes[i]) && all;
  if (!all) ofLogWarning() << "ofxUI: could not load font \"" << name << "\"; panel text will not show";
}

// An out-of-range size is measured as the medium one, because index() maps it there; font() does
// the same, so the measure and the font drawn stay in step.
float ofxUIFontSet::lineHeight(int size) const {
  const ofTrueTypeFont& f = font(size);
  if (f.isLoaded()) return f.getLineHeight();
  return kPointSizes[index(size)] * kFallbackLineFactor;
}

float ofxUIFontSet::ascender(int size) const {
  const ofTrueTypeFont& f = font(size);
  if (f.isLoaded()) return f.getAscenderHeight();
  return kPointSizes[index(size)] * kFallbackAscenderFactor;
}

float ofxUIFontSet::descender(int size) const {
  const ofTrueTypeFont& f = font(size);
  if (f.isLoaded()) return f.getDescenderHeight();
  return kPointSizes[index(size)] * kFallbackDescenderFactor;
}

// Takes the larger of the two measures, since a font's line height may be less than its ascender
// and descender together, then rounds up so that slider text lines and labels have whole-pixel
// heights.
float ofxUIFontSet::textHeight(int size) const {
  return std::ceil(std::max(lineHeight(size), ascender(size) - descender(size)));
}

float ofxUIFontSet::stringWidth(int size, const std::string& text) const {
  const ofTrueTypeFont& f = font(size);
  if (f.isLoaded()) return f.stringWidth(text);
  // Counts bytes, not characters: "Play" in the medium size is 4 * 8 * 0.8 = 25.6 px wide, and a
  // UTF-8 letter of two bytes counts twice.
  return kPointSizes[index(size)] * kFallbackCharFactor * static_cast<float>(text.size());
}

// ---------------------------------------------------------------------------
// Widget base

ofxUIWidget::ofxUIWidget(ofxUIWidgetType kind, const std::string& name, float width, float height)
    : rect_(0, 0, width, height), colors_(kDefaultWidgetColors), kind_(kind), name_(name) {}

ofxUIWidget::~ofxUIWidget() = default;

ofColor ofxUIWidget::getColor(ofxUIWidgetColorType type) const { return colors_[type]; }

void ofxUIWidget::setColor(ofxUIWidgetColorType type, const ofColor& color) { colors_[type] = color; }

bool ofxUIWidget::hitTest(float x, float y) const { return visible_ && closedInside(rect_, x, y); }

void ofxUIWidget::draw(ofRenderer& renderer, const ofxUIFontSet&) const { drawBack(renderer); }

void ofxUIWidget::drawBack(ofRenderer& renderer) const {
  fillRect(renderer, rect_, colors_[OFX_UI_WIDGET_COLOR_BACK]);
}

// The defaults suit a passive widget: it keeps the size it was built with, and false from an input
// handler tells the panel there is nothing to report.
void ofxUIWidget::fitSize(const ofxUIFontSet&, float) {}
bool ofxUIWidget::pressed(float, float) { return false; }
bool ofxUIWidget::dragged(float, float) { return false; }
bool ofxUIWidget::released(float, float) { return false; }
bool ofxUIWidget::arrowKey(int) { return false; }

// ---------------------------------------------------------------------------
// Spacer and label

ofxUISpacer::ofxUISpacer(float width, float height) : ofxUIWidget(OFX_UI_WIDGET_SPACER, "SPACER", width, height) {}

// Settled once, when the widget joins the panel. A later autoSizeToFitWidgets() changes the
// panel's width but does not stretch or shrink the spacer.
void ofxUISpacer::fitSize(const ofxUIFontSet&, float rowWidth) {
  if (rect_.width <= 0) rect_.width = rowWidth;
}

void ofxUISpacer::draw(ofRenderer& renderer, const ofxUIFontSet&) const { drawBack(renderer); }

ofxUILabel::ofxUILabel(const std::string& text, int size)
    : ofxUIWidget(OFX_UI_WIDGET_LABEL, text, 0, 0), text_(text), size_(size) {}

void ofxUILabel::fitSize(const ofxUIFontSet& fonts, float) {
  rect_.width = std::ceil(fonts.stringWidth(size_, text_));
  rect_.height = fonts.textHeight(size_);
}

void ofxUILabel::draw(ofRenderer& renderer, const ofxUIFontSet& fonts) const {
  drawBack(renderer);
  renderer.setColor(colors_[OFX_UI_WIDGET_COLOR_FILL]);
  // drawString() takes the baseline, so the ascender is added to bring the top of the text to the
  // top of the rectangle.
  renderer.drawString(fonts.font(size_), text_, rect_.x, rect_.y + fonts.ascender(size_));
}

// ---------------------------------------------------------------------------
// Toggles

ofxUIToggle::ofxUIToggle(const std::string& name, bool value, float width, float height)
    : ofxUIToggle(OFX_UI_WIDGET_TOGGLE, name, value, width, height) {}

ofxUIToggle::ofxUIToggle(ofxUIWidgetType kind, const std::string& name, bool value, float width, float height)
    : ofxUIWidget(kind, name, width, height), value_(value) {}

// Flips on the press itself. The release falls through to the base class, which returns false, so
// one click reports once.
bool ofxUIToggle::pressed(float, float) {
  value_ = !value_;
  return true;
}

void ofxUIToggle::drawState(ofRenderer& renderer) const {
  drawBack(renderer);
  if (value_) fillRect(renderer, rect_, colors_[OFX_UI_WIDGET_COLOR_FILL]);
}

void ofxUIToggle::draw(ofRenderer& renderer, const ofxUIFontSet&) const {
  drawState(renderer);
  outlineRect(renderer, rect_, colors_[OFX_UI_WIDGET_COLOR_OUTLINE]);
}

ofxUIImageToggle::ofxUIImageToggle(float w, float h, bool value, const std::string& imagePath,
                                   const std::string& name, int)
    : ofxUIToggle(OFX_UI_WIDGET_IMAGETOGGLE, name, value, w, h) {
  const std::string path = ofToDataPath(imagePath);
  // A missing file and one that fails to load end the same way, with the triangle. Resampling
  // happens here, at the widget's rounded size, because draw() cannot scale.
  if (ofFileExists(path) && image_.load(path)) {
    resampleTo(image_, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
  } else {
    ofLogNotice() << "ofxUI: no image \"" << imagePath << "\" for " << name << ": a play symbol is drawn instead";
  }
}

void ofxUIImageToggle::draw(ofRenderer& renderer, const ofxUIFontSet&) const {
  drawState(renderer);
  renderer.setColor(ofColor(255, 255, 255, 255));
  if (image_.isAllocated()) {
    renderer.drawImage(image_, rect_.x, rect_.y);
  } else {
    // A filled triangle pointing right, one vertical line per pixel column,
    // centred in the button: the renderer has no filled polygon.
    const float height = std::floor(rect_.height * 0.6f);
    const float width = std::floor(height * 0.87f);
    const float left = rect_.x + std::floor((rect_.width - width) * 0.5f);
    const float middle = rect_.y + rect_.height * 0.5f;
    for (float dx = 0.0f; dx <= width; dx += 1.0f) {
      // Half the line's length falls evenly from height / 2 at the left edge to 0 at the tip: 9.5,
      // 4.75 and 0 at columns 0, 8 and 16 of the 32 px button. The 0.5 added to x puts each line
      // on the centre of its pixel column.
      const float half = height * 0.5f * (1.0f - dx / width);
      renderer.drawLine(ofPoint(left + dx + 0.5f, middle - half), ofPoint(left + dx + 0.5f, middle + half));
    }
  }
  outlineRect(renderer, rect_, colors_[OFX_UI_WIDGET_COLOR_OUTLINE]);
}

ofxUILabelToggle::ofxUILabelToggle(const std::string& name, bool value, float width, float height, int size,
                                   bool justifyLeft)
    : ofxUIToggle(OFX_UI_WIDGET_LABELTOGGLE, name, value, width, height > 0 ? height : OFX_UI_BUTTON_HEIGHT),
      size_(size),
      justifyLeft_(justifyLeft) {}

void ofxUILabelToggle::fitSize(const ofxUIFontSet&, float rowWidth) {
  if (rect_.width <= 0) rect_.width = rowWidth;
}

void ofxUILabelToggle::draw(ofRenderer& renderer, const ofxUIFontSet& fonts) const {
  drawState(renderer);
  const float textWidth = fonts.stringWidth(size_, getName());
  // Text wider than the button gets a negative offset when centred and sticks out on both sides;
  // nothing clips or shortens it here.
  const float x = justifyLeft_ ? rect_.x + OFX_UI_PADDING : rect_.x + std::floor((rect_.width - textWidth) * 0.5f);
  // Centres the span from ascender to descender. The descender is negative, so with a height of
  // 16, an ascender of 9.6 and a descender of -2.4 the baseline is floor(23.2 / 2) = 11 px below
  // the top.
  const float baseline =
      rect_.y + std::floor((rect_.height + fonts.ascender(size_) + fonts.descender(size_)) * 0.5f);
  // On, the text takes the back colour (opaque) so it stays readable on the fill.
  ofColor text = colors_[OFX_UI_WIDGET_COLOR_FILL];
  if (getValue()) {
    text = colors_[OFX_UI_WIDGET_COLOR_BACK];
    text.a = 255;
  }
  renderer.setColor(text);
  renderer.drawString(fonts.font(size_), getName(), x, baseline);
  outlineRect(renderer, rect_, colors_[OFX_UI_WIDGET_COLOR_OUTLINE]);
}

// ---------------------------------------------------------------------------
// Slider

ofxUISlider::ofxUISlider(const std::string& name, float min, float max, float value, float w, float h)
    : ofxUIWidget(OFX_UI_WIDGET_SLIDER_H, name, w, h), min_(min), max_(max), value_(0), barWidth_(w), barHeight_(h) {
  // Goes through clamp() so that a starting value outside the range is pulled in: 5 in a range of
  // 0 to 1 starts at 1.
  value_ = clamp(value);
}

// Each later change of value_ passes through here too, whether from code, pointer, arrow key or
// typing, so the value stays within the range. The limits are sorted first because max_ may lie
// below min_.
float ofxUISlider::clamp(float v) const {
  const float lo = std::min(min_, max_);
  const float hi = std::max(min_, max_);
  if (!(v >= lo)) return lo;  // also NaN
  if (v > hi) return hi;
  return v;
}

// An empty range would divide by zero, so it reads as 0. A reversed range works without a special
// case: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
float ofxUISlider::getValue() const {
  if (max_ == min_) return 0.0f;
  return (value_ - min_) / (max_ - min_);
}

void ofxUISlider::setValue(float scaled) { value_ = clamp(scaled); }

// Built from the bar's own size, since rect_ also covers the text line once fitSize() has run.
ofRectangle ofxUISlider::getBarRect() const { return ofRectangle(rect_.x, rect_.y, barWidth_, barHeight_); }

bool ofxUISlider::hitTest(float x, float y) const { return isVisible() && closedInside(getBarRect(), x, y); }

// The height of the text line is known only from here on; until the slider joins a panel,
// textHeight_ is 0 and getValueTextRect() has no height. A 10 px bar with a 9 px text line makes
// the widget 10 + 2 + 9 = 21 high.
void ofxUISlider::fitSize(const ofxUIFontSet& fonts, float) {
  textHeight_ = fonts.textHeight(OFX_UI_FONT_SMALL);
  rect_.width = barWidth_;
  rect_.height = barHeight_ + OFX_UI_SLIDER_TEXT_GAP + textHeight_;
}

ofRectangle ofxUISlider::getValueTextRect() const {
  return ofRectangle(rect_.x, rect_.y + barHeight_ + OFX_UI_SLIDER_TEXT_GAP, barWidth_, textHeight_);
}

// Starts from an empty line and leaves value_ alone, so cancelling has nothing to restore. Ending
// the drag keeps a later release from moving the value to the pointer.
void ofxUISlider::beginTyping() {
  typing_ = true;
  typed_.clear();
  dragging_ = false;
}

void ofxUISlider::cancelTyping() {
  typing_ = false;
  typed_.clear();
}

// Keys that are refused while typing still return `editing`, so the panel treats them as taken and
// they do not reach other widgets.
ofxUITypedKey ofxUISlider::typeKey(int key) {
  if (!typing_) return ofxUITypedKey::closed;
  if (key == OF_KEY_ESC) {
    cancelTyping();
    return ofxUITypedKey::closed;
  }
  if (key == OF_KEY_RETURN) {
    // The whole text must be a number; anything else (".", "-", nothing) leaves the value.
    const std::string text = typed_;
    // The text was copied first because this call clears typed_. Typing is over from here on,
    // whether or not the number turns out to be usable.
    cancelTyping();
    char* end = nullptr;
    const double v = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    // `end` must reach the end of the text: "1." and "-.5" are read whole, while "-" and "." leave
    // it at the start and are refused.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) return ofxUITypedKey::closed;
    // Typing 25 into a range of 0 to 10 sets 10 and still counts as set, so the panel reports it.
    value_ = clamp(static_cast<float>(v));
    return ofxUITypedKey::set;
  }
  if (key == OF_KEY_BACKSPACE || key == OF_KEY_DEL) {
    if (!typed_.empty()) typed_.pop_back();
    return ofxUITypedKey::editing;
  }
  // Checked after Enter, Escape and Backspace, so a full line can still be confirmed, dropped or
  // shortened.
  if (typed_.size() >= kTypedValueMaxLength) return ofxUITypedKey::editing;
  const bool negativeAllowed = std::min(min_, max_) < 0.0f;
  if ((key >= '0' && key <= '9') || (key == '.' && typed_.find('.') == std::string::npos) ||
      (key == '-' && typed_.empty() && negativeAllowed))
    typed_ += static_cast<char>(key);
  return ofxUITypedKey::editing;
}

void ofxUISlider::setFromPointer(float x) {
  const ofRectangle bar = getBarRect();
  // On a bar from x = 104, 200 px wide, with a range of 0 to 10, a pointer at 154 gives 2.5. The
  // last argument holds positions beyond either end at that end's value, which matters when a drag
  // leaves the bar.
  value_ = clamp(ofMap(x, bar.x, bar.x + bar.width, min_, max_, true));
}

// Returns true even if the value comes out the same, so listeners hear of each press on the bar.
bool ofxUISlider::pressed(float x, float) {
  dragging_ = true;
  setFromPointer(x);
  return true;
}

bool ofxUISlider::dragged(float x, float) {
  if (!dragging_) return false;
  setFromPointer(x);
  return true;
}

// The release also takes the pointer's position, so the final value matches where the button was
// let go even if no drag event came from there.
bool ofxUISlider::released(float x, float) {
  if (!dragging_) return false;
  dragging_ = false;
  setFromPointer(x);
  return true;
}

// The step is in the slider's own units, not pixels, and up or right always adds it. On a reversed
// range that makes the filled part shorter. A key pressed at the limit still returns true and is
// reported.
bool ofxUISlider::arrowKey(int key) {
  float step;
  switch (key) {
    case OF_KEY_UP:
    case OF_KEY_RIGHT:
      step = increment_;
      break;
    case OF_KEY_LEFT:
    case OF_KEY_DOWN:
      step = -increment_;
      break;
    default:
      return false;
  }
  value_ = clamp(value_ + step);
  return true;
}

std::string ofxUISlider::getValueText() const {
  // Room enough for any float: the largest prints as 39 digits, plus a sign, ".00" and the closing
  // zero, 44 bytes in all.
  char number[64];
  std::snprintf(number, sizeof number, "%.2f", static_cast<double>(value_));
  // Name and number are joined as they are, so a space between them has to be part of the name.
  return getName() + number;
}

void ofxUISlider::draw(ofRenderer& renderer, const ofxUIFontSet& fonts) const {
  const ofRectangle bar = getBarRect();
  // Only the bar gets the background, not the whole widget rectangle; the text line under it stays
  // clear until a value is typed.
  fillRect(renderer, bar, colors_[OFX_UI_WIDGET_COLOR_BACK]);
  const ofColor fill = colors_[dragging_ ? OFX_UI_WIDGET_COLOR_FILL_HIGHLIGHT : OFX_UI_WIDGET_COLOR_FILL];
  const float filled = bar.width * getValue();
  if (filled > 0) fillRect(renderer, ofRectangle(bar.x, bar.y, filled, bar.height), fill);
  outlineRect(renderer, bar, colors_[OFX_UI_WIDGET_COLOR_OUTLINE]);
  const float textTop = bar.y + bar.height + OFX_UI_SLIDER_TEXT_GAP;
  std::string text = getValueText();
  if (typing_) {
    // The line being typed stands out: a dark ground, the text and a cursor.
    fillRect(renderer, getValueTextRect(), kTypingBack);
    outlineRect(renderer, getValueTextRect(), colors_[OFX_UI_WIDGET_COLOR_FILL_HIGHLIGHT]);
    text = getName() + typed_ + "_";
  }
  renderer.setColor(colors_[typing_ ? OFX_UI_WIDGET_COLOR_FILL_HIGHLIGHT : OFX_UI_WIDGET_COLOR_FILL]);
  renderer.drawString(fonts.font(OFX_UI_FONT_SMALL), text, bar.x, textTop + fonts.ascender(OFX_UI_FONT_SMALL));
}

// ---------------------------------------------------------------------------
// Canvas

ofxUICanvas::ofxUICanvas(float x, float y, float w, float h)
    : rect_(x, y, w, h), colorBack_(kDefaultPanelBack), defaultWidgetColors_(kDefaultWidgetColors),
      fonts_(ofxUIFontSet::shared(ofxUIFontSet::panelFontFile())) {
  // The listeners are bound to this object's address, which is why a panel cannot be copied and
  // why the destructor has to remove each of them.
  ofCoreEvents& events = ofEvents();
  ofAddListener(events.draw, this, &ofxUICanvas::onDraw);
  ofAddListener(events.mousePressed, this, &ofxUICanvas::onMousePressed);
  ofAddListener(events.mouseDragged, this, &ofxUICanvas::onMouseDragged);
  ofAddListener(events.mouseReleased, this, &ofxUICanvas::onMouseReleased);
  ofAddListener(events.mouseMoved, this, &ofxUICanvas::onMouseMoved);
  ofAddListener(events.keyPressed, this, &ofxUICanvas::onKeyPressed);
}

// Listeners go first, so no application event can reach the panel once its widgets are being
// deleted.
ofxUICanvas::~ofxUICanvas() {
  ofCoreEvents& events = ofEvents();
  ofRemoveListener(events.draw, this, &ofxUICanvas::onDraw);
  ofRemoveListener(events.mousePressed, this, &ofxUICanvas::onMousePressed);
  ofRemoveListener(events.mouseDragged, this, &ofxUICanvas::onMouseDragged);
  ofRemoveListener(events.mouseReleased, this, &ofxUICanvas::onMouseReleased);
  ofRemoveListener(events.mouseMoved, this, &ofxUICanvas::onMouseMoved);
  ofRemoveListener(events.keyPressed, this, &ofxUICanvas::onKeyPressed);
  for (ofxUIWidget* w : widgets_) delete w;
}

ofxUISpacer* ofxUICanvas::addSpacer(float height) {
  auto* spacer = new ofxUISpacer(rect_.width - 2 * OFX_UI_PADDING, height);
  add(spacer, false);
  return spacer;
}

ofxUIWidget* ofxUICanvas::addWidgetDown(ofxUIWidget* widget) { return add(widget, false); }

ofxUIWidget* ofxUICanvas::addWidgetRight(ofxUIWidget* widget) { return add(widget, true); }

// The order matters: fitSize() must settle the size before the widget becomes the "last" one that
// the next is placed against. In a panel at x = 10, 100 px wide, the row is 92 px, the first
// widget starts at 14 and, if 30 px wide, a second one to its right starts at 48.
ofxUIWidget* ofxUICanvas::add(ofxUIWidget* widget, bool right) {
  if (widget == nullptr) return nullptr;
  assert(widget->canvas_ == nullptr && "a widget belongs to one panel");
  widget->canvas_ = this;
  // Replaces any colours set before the widget was added, so a widget's own colours have to be set
  // afterwards.
  widget->colors_ = defaultWidgetColors_;
  widget->fitSize(*fonts_, rect_.width - 2 * OFX_UI_PADDING);
  if (widgets_.empty()) {
    widget->rect_.x = rect_.x + OFX_UI_PADDING;
    widget->rect_.y = rect_.y + OFX_UI_PADDING;
  } else {
    const ofRectangle last = widgets_.back()->rect_;
    if (right) {
      widget->rect_.x = last.x + last.width + OFX_UI_PADDING;
      widget->rect_.y = last.y;
    } else {
      widget->rect_.x = rect_.x + OFX_UI_PADDING;
      // Measured from the last widget alone: after a row of several, the next row starts under the
      // rightmost one, however tall the others are.
      widget->rect_.y = last.y + last.height + OFX_UI_PADDING;
    }
  }
  widgets_.push_back(widget);
  return widget;
}

void ofxUICanvas::setPosition(float x, float y) {
  // The shift has to be taken before rect_ is overwritten. Widgets hold window coordinates, not
  // offsets in the panel, so each must be moved as well.
  const float dx = x - rect_.x, dy = y - rect_.y;
  rect_.x = x;
  rect_.y = y;
  for (ofxUIWidget* w : widgets_) {
    w->rect_.x += dx;
    w->rect_.y += dy;
  }
}

// The top-left corner stays put and only width and height change. A full-row spacer holds the
// panel at its width: in a 200 px panel it is 192 wide, and 4 + 192 + 4 gives 200 again.
void ofxUICanvas::autoSizeToFitWidgets() {
  if (widgets_.empty()) return;
  float right = rect_.x;
  float bottom = rect_.y;
  // Hidden widgets keep their place, so they count too.
  for (const ofxUIWidget* w : widgets_) {
    right = std::max(right, w->rect_.getMaxX());
    bottom = std::max(bottom, w->rect_.getMaxY());
  }
  rect_.width = right + OFX_UI_PADDING - rect_.x;
  rect_.height = bottom + OFX_UI_PADDING - rect_.y;
}

void ofxUICanvas::setWidgetColor(ofxUIWidgetColorType type, const ofColor& color) {
  for (ofxUIWidget* w : widgets_) w->setColor(type, color);
}

ofColor ofxUICanvas::getDefaultWidgetColor(ofxUIWidgetColorType type) const { return defaultWidgetColors_[type]; }

ofxUIWidget* ofxUICanvas::getWidget(const std::string& name) const {
  for (ofxUIWidget* w : widgets_)
    if (w->getName() == name) return w;
  return nullptr;
}

// Only input handling leads here. setValue() on a toggle or slider does not, so a listener may
// call it without setting off another event.
void ofxUICanvas::report(ofxUIWidget* widget) {
  ofxUIEventArgs args;
  args.widget = widget;
  newGUIEvent.notify(args);
}

void ofxUICanvas::draw(ofRenderer& renderer) const {
  // Widgets change colour and fill mode as they draw; the saved style keeps that from leaking into
  // whatever the application draws next.
  renderer.pushStyle();
  fillRect(renderer, rect_, colorBack_);
  // Drawn in the order they were added, so a later widget covers an earlier one, while a press
  // goes to the earliest one that is hit.
  for (const ofxUIWidget* w : widgets_)
    if (w->isVisible()) w->draw(renderer, *fonts_);
  renderer.popStyle();
}

void ofxUICanvas::onDraw(ofEventArgs&) { draw(ofGetCurrentRenderer()); }

// Looks the slider up on each call rather than keeping a pointer, so the slider's own flag is the
// only record. mousePressed() closes the open one before it opens another.
ofxUISlider* ofxUICanvas::typingSlider() const {
  for (ofxUIWidget* w : widgets_) {
    auto* slider = dynamic_cast<ofxUISlider*>(w);
    if (slider != nullptr && slider->isTyping()) return slider;
  }
  return nullptr;
}

bool ofxUICanvas::mousePressed(float x, float y, int) {
  pointerX_ = x;
  pointerY_ = y;
  // A press anywhere but on the value being typed closes it unchanged.
  if (ofxUISlider* typing = typingSlider()) {
    if (closedInside(typing->getValueTextRect(), x, y)) return true;
    // The press is not used up by closing the line: it goes on below and may switch a toggle or
    // open another slider's value with the same click.
    typing->cancelTyping();
  }
  // By index: a listener may add widgets while it is notified.
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    // The pointer is copied out because a widget added by a listener can make the vector
    // reallocate; the widgets themselves do not move.
    ofxUIWidget* w = widgets_[i];
    auto* slider = dynamic_cast<ofxUISlider*>(w);
    if (slider != nullptr && slider->isVisible() && slider->isTypeable() &&
        closedInside(slider->getValueTextRect(), x, y)) {
      // Returns without making the slider active_, so the press that opens the line does not start
      // a drag.
      slider->beginTyping();
      return true;
    }
    if (!w->hitTest(x, y)) continue;
    // Set before the widget is told, so drags and the release go to it even once the pointer has
    // left its rectangle.
    active_ = w;
    if (w->pressed(x, y)) report(w);
    return true;
  }
  return false;
}

bool ofxUICanvas::mouseDragged(float x, float y, int) {
  pointerX_ = x;
  pointerY_ = y;
  if (active_ == nullptr) return false;
  if (active_->dragged(x, y)) report(active_);
  return true;
}

bool ofxUICanvas::mouseReleased(float x, float y, int) {
  pointerX_ = x;
  pointerY_ = y;
  if (active_ == nullptr) return false;
  ofxUIWidget* w = active_;
  // Cleared before the widget reports, so a listener runs with the gesture already finished.
  active_ = nullptr;
  if (w->released(x, y)) report(w);
  return true;
}

void ofxUICanvas::mouseMoved(float x, float y) {
  pointerX_ = x;
  pointerY_ = y;
}

bool ofxUICanvas::keyPressed(int key) {
  // Comes before the search under the pointer, so a slider being typed gets the key wherever the
  // mouse is.
  if (ofxUISlider* typing = typingSlider()) {
    if (typing->typeKey(key) == ofxUITypedKey::set) report(typing);
    return true;
  }
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    ofxUIWidget* w = widgets_[i];
    // Until the first mouse event the stored pointer lies far outside any normal window position,
    // so arrow keys find no widget there. One that is hit but ignores the key, such as a toggle,
    // lets the search go on.
    if (!w->hitTest(pointerX_, pointerY_)) continue;
    if (w->arrowKey(key)) {
      report(w);
      return true;
    }
  }
  return false;
}
