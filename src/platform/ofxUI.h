#pragma once
// Our small widget kit: panels (ofxUICanvas) holding spacers, labels, toggles
// and horizontal sliders, laid out in rows, drawn through the renderer and fed
// by the application-wide mouse and key events.
//
// Implemented: placement below / to the right of the last widget, fit-to-widgets,
// per-panel widget events, slider mouse and arrow-key input, a slider's value
// typed in (for sliders made typeable), hidden widgets, shared fonts (one load
// per size and file per process while panels exist).
// Not implemented: scrolling, free text input, widget removal, nested panels.
//
// Layout in window pixels (kPadding = 4):
//   first widget at the panel's top-left corner plus (4, 4);
//   "down":  x = panel x + 4, y = bottom of the last widget + 4;
//   "right": x = right edge of the last widget + 4, y = top of the last widget;
//   fit:     panel grows or shrinks to the widgets' outer edges plus 4.
// A slider's rectangle is its bar plus, under it, a 2 px gap and one line of the
// small font with "NAME value"; getBarRect() is the bar alone, getValueTextRect()
// that line (as wide as the bar).
//
// Typing a value: a press on the value line of a typeable slider opens it for
// typing (the line shows "NAME " and what is typed). Digits, one decimal point
// and a leading minus sign (when the range has negative values) are taken, up
// to kTypedValueMaxLength characters; Backspace or Delete takes the last one
// back; other keys are ignored. Enter sets the value typed, clamped to the
// range, and reports the slider (empty or unreadable text changes nothing).
// Escape, or a press anywhere else, closes it unchanged. While a slider is
// typing, its panel takes every key (the application hands them over: see
// ofxUICanvas::isTyping).

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ofEvents.h"
#include "ofImage.h"
#include "ofRenderer.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"

enum { OFX_UI_FONT_LARGE = 0, OFX_UI_FONT_MEDIUM = 1, OFX_UI_FONT_SMALL = 2 };

enum ofxUIWidgetColorType {
  OFX_UI_WIDGET_COLOR_BACK,            // the widget's background rectangle
  OFX_UI_WIDGET_COLOR_FILL,            // toggle "on", slider's filled part, text
  OFX_UI_WIDGET_COLOR_FILL_HIGHLIGHT,  // the same while pressed
  OFX_UI_WIDGET_COLOR_OUTLINE          // frame of toggles and sliders
};

enum ofxUIWidgetType {
  OFX_UI_WIDGET_SPACER,
  OFX_UI_WIDGET_LABEL,
  OFX_UI_WIDGET_TOGGLE,
  OFX_UI_WIDGET_IMAGETOGGLE,
  OFX_UI_WIDGET_LABELTOGGLE,
  OFX_UI_WIDGET_SLIDER_H
};

constexpr float OFX_UI_PADDING = 4.0f;
constexpr float OFX_UI_BUTTON_HEIGHT = 16.0f;
constexpr float OFX_UI_SLIDER_TEXT_GAP = 2.0f;

// The kit's font at the three label sizes. When the file is missing the fonts
// stay unloaded, nothing is drawn for text, and sizes come from the point size
// so that layout still works.
class ofxUIFontSet {
 public:
  static constexpr const char* kFontFile = "GUI/NewMedia Fett.ttf";
  static constexpr int kPointSizes[3] = {10, 8, 6};

  // Loads the three sizes of `name` (data-path rule). Panels share one set per
  // resolved path for as long as any of them holds it.
  static std::shared_ptr<const ofxUIFontSet> shared(const std::string& name = kFontFile);
  explicit ofxUIFontSet(const std::string& name);

  // The font file canvases made from now on use (data-path rule; an absolute
  // path as given): kFontFile until the application picks a stand-in.
  static void setPanelFontFile(const std::string& name);
  static const std::string& panelFontFile();

  const ofTrueTypeFont& font(int size) const { return fonts_[index(size)]; }
  bool isLoaded(int size) const { return fonts_[index(size)].isLoaded(); }
  float lineHeight(int size) const;
  float ascender(int size) const;
  float descender(int size) const;  // negative, below the baseline
  float stringWidth(int size, const std::string& text) const;
  // Whole pixels that hold one line with its ascenders and descenders.
  float textHeight(int size) const;

 private:
  static int index(int size) { return size < 0 || size > 2 ? OFX_UI_FONT_MEDIUM : size; }
  std::array<ofTrueTypeFont, 3> fonts_;
};

class ofxUICanvas;

class ofxUIWidget {
 public:
  virtual ~ofxUIWidget();
  ofxUIWidget(const ofxUIWidget&) = delete;
  ofxUIWidget& operator=(const ofxUIWidget&) = delete;

  const std::string& getName() const { return name_; }
  ofxUIWidgetType getKind() const { return kind_; }
  ofRectangle getRect() const { return rect_; }  // window pixels
  ofxUICanvas* getCanvas() const { return canvas_; }

  bool isVisible() const { return visible_; }
  void setVisible(bool visible) { visible_ = visible; }
  void toggleVisible() { visible_ = !visible_; }

  ofColor getColor(ofxUIWidgetColorType type) const;
  void setColor(ofxUIWidgetColorType type, const ofColor& color);
  ofColor getColorBack() const { return getColor(OFX_UI_WIDGET_COLOR_BACK); }
  void setColorBack(const ofColor& color) { setColor(OFX_UI_WIDGET_COLOR_BACK, color); }

  // Whether a window point is on the part of the widget that takes the mouse
  // (edges included). Always false for a hidden widget.
  virtual bool hitTest(float x, float y) const;

  virtual void draw(ofRenderer& renderer, const ofxUIFontSet& fonts) const;

 protected:
  ofxUIWidget(ofxUIWidgetType kind, const std::string& name, float width, float height);

  // Called when the widget joins a panel, before it is placed: widgets whose
  // size depends on the font or on the panel width settle it here.
  virtual void fitSize(const ofxUIFontSet& fonts, float rowWidth);

  // Input from the panel; true when the widget changed and should report.
  virtual bool pressed(float x, float y);
  virtual bool dragged(float x, float y);
  virtual bool released(float x, float y);
  virtual bool arrowKey(int key);

  void drawBack(ofRenderer& renderer) const;

  ofRectangle rect_;
  std::array<ofColor, 4> colors_;

 private:
  friend class ofxUICanvas;
  ofxUIWidgetType kind_;
  std::string name_;
  bool visible_ = true;
  ofxUICanvas* canvas_ = nullptr;
};

class ofxUISpacer : public ofxUIWidget {
 public:
  // A width of 0 takes the panel's row (its width less the padding on both sides).
  ofxUISpacer(float width, float height);
  void draw(ofRenderer& renderer, const ofxUIFontSet& fonts) const override;
  bool hitTest(float, float) const override { return false; }

 protected:
  void fitSize(const ofxUIFontSet& fonts, float rowWidth) override;
};

class ofxUILabel : public ofxUIWidget {
 public:
  // The label's name is its text; its size is the text's width and one line of
  // the font.
  ofxUILabel(const std::string& text, int size);
  const std::string& getLabel() const { return text_; }
  int getSize() const { return size_; }
  void draw(ofRenderer& renderer, const ofxUIFontSet& fonts) const override;
  bool hitTest(float, float) const override { return false; }

 protected:
  void fitSize(const ofxUIFontSet& fonts, float rowWidth) override;

 private:
  std::string text_;
  int size_;
};

class ofxUIToggle : public ofxUIWidget {
 public:
  ofxUIToggle(const std::string& name, bool value, float width, float height);
  bool getValue() const { return value_; }
  void setValue(bool value) { value_ = value; }
  void draw(ofRenderer& renderer, const ofxUIFontSet& fonts) const override;

 protected:
  ofxUIToggle(ofxUIWidgetType kind, const std::string& name, bool value, float width, float height);
  bool pressed(float x, float y) override;
  void drawState(ofRenderer& renderer) const;

 private:
  bool value_;
};

class ofxUIImageToggle : public ofxUIToggle {
 public:
  // The image is resampled once to the widget's size. Without the file a play
  // symbol (a right-pointing triangle) is drawn in its place. The name is not
  // drawn; `size` is kept for its label size.
  ofxUIImageToggle(float w, float h, bool value, const std::string& imagePath, const std::string& name,
                   int size = OFX_UI_FONT_SMALL);
  const ofImage& getImage() const { return image_; }
  void draw(ofRenderer& renderer, const ofxUIFontSet& fonts) const override;

 private:
  ofImage image_;
};

class ofxUILabelToggle : public ofxUIToggle {
 public:
  // width 0: the panel's row; height 0: the standard button height.
  ofxUILabelToggle(const std::string& name, bool value, float width = 0, float height = 0,
                   int size = OFX_UI_FONT_MEDIUM, bool justifyLeft = false);
  void draw(ofRenderer& renderer, const ofxUIFontSet& fonts) const override;

 protected:
  void fitSize(const ofxUIFontSet& fonts, float rowWidth) override;

 private:
  int size_;
  bool justifyLeft_;
};

constexpr std::size_t kTypedValueMaxLength = 12;

// What a key did to a value being typed.
enum class ofxUITypedKey { editing, set, closed };

class ofxUISlider : public ofxUIWidget {
 public:
  // w x h is the bar; the text line under it adds to the widget's height.
  // A maximum below the minimum is allowed: values are then kept within
  // [max, min] and the bar maps its left end to `min` as usual.
  ofxUISlider(const std::string& name, float min, float max, float value, float w, float h);
  void setIncrement(float increment) { increment_ = increment; }
  float getIncrement() const { return increment_; }
  float getScaledValue() const { return value_; }
  float getValue() const;            // position along the bar, 0..1
  void setValue(float scaled);       // clamps; raises no event
  float getMin() const { return min_; }
  float getMax() const { return max_; }
  ofRectangle getBarRect() const;
  bool hitTest(float x, float y) const override;  // the bar only
  void draw(ofRenderer& renderer, const ofxUIFontSet& fonts) const override;
  std::string getValueText() const;  // "NAME value", as drawn under the bar
  ofRectangle getValueTextRect() const;

  // Typing a value (see the top of this file).
  void setTypeable(bool typeable) { typeable_ = typeable; }
  bool isTypeable() const { return typeable_; }
  bool isTyping() const { return typing_; }
  const std::string& getTypedText() const { return typed_; }
  void beginTyping();
  void cancelTyping();
  // One key while typing; `set` means the value was set from the text (and
  // may be the one it had), `closed` that typing ended without a change.
  ofxUITypedKey typeKey(int key);

 protected:
  void fitSize(const ofxUIFontSet& fonts, float rowWidth) override;
  bool pressed(float x, float y) override;
  bool dragged(float x, float y) override;
  bool released(float x, float y) override;
  bool arrowKey(int key) override;

 private:
  float clamp(float v) const;
  void setFromPointer(float x);
  float min_, max_, value_;
  float increment_ = 1.0f;
  float barWidth_, barHeight_;
  float textHeight_ = 0.0f;
  bool dragging_ = false;
  bool typeable_ = false;
  bool typing_ = false;
  std::string typed_;
};

struct ofxUIEventArgs {
  ofxUIWidget* widget = nullptr;
  std::string getName() const { return widget != nullptr ? widget->getName() : std::string(); }
  ofxUIToggle* getToggle() const { return dynamic_cast<ofxUIToggle*>(widget); }
  ofxUISlider* getSlider() const { return dynamic_cast<ofxUISlider*>(widget); }
};

class ofxUICanvas {
 public:
  ofxUICanvas(float x, float y, float w, float h);
  ~ofxUICanvas();  // deletes its widgets and leaves the application events
  ofxUICanvas(const ofxUICanvas&) = delete;
  ofxUICanvas& operator=(const ofxUICanvas&) = delete;

  // A spacer across the panel less the padding on both sides, below the last widget.
  ofxUISpacer* addSpacer(float height);
  // The panel takes ownership. Returns the widget (nullptr stays nullptr).
  ofxUIWidget* addWidgetDown(ofxUIWidget* widget);
  ofxUIWidget* addWidgetRight(ofxUIWidget* widget);

  void autoSizeToFitWidgets();
  ofColor getColorBack() const { return colorBack_; }
  void setColorBack(const ofColor& color) { colorBack_ = color; }
  // Sets the colour on every widget now on the panel; later widgets still get
  // the panel's defaults.
  void setWidgetColor(ofxUIWidgetColorType type, const ofColor& color);
  ofColor getDefaultWidgetColor(ofxUIWidgetColorType type) const;

  ofRectangle getRect() const { return rect_; }
  // Moves the panel's corner to (x, y); its widgets move with it and keep
  // their places inside it.
  void setPosition(float x, float y);
  const std::vector<ofxUIWidget*>& getWidgets() const { return widgets_; }
  ofxUIWidget* getWidget(const std::string& name) const;  // first of that name, or nullptr
  const ofxUIFontSet& getFonts() const { return *fonts_; }

  ofEvent<ofxUIEventArgs> newGUIEvent;

  // Input and drawing; the application events call these, tests may call them
  // directly. The mouse functions return whether a widget took the input.
  void draw(ofRenderer& renderer) const;
  bool mousePressed(float x, float y, int button);
  bool mouseDragged(float x, float y, int button);
  bool mouseReleased(float x, float y, int button);
  void mouseMoved(float x, float y);
  // While a slider is typing, every key goes to it (and true is returned);
  // otherwise the arrow keys go to the slider under the pointer.
  bool keyPressed(int key);

  // A slider of this panel is typing its value: the application gives it
  // every key, Escape included, instead of acting on them itself.
  bool isTyping() const { return typingSlider() != nullptr; }
  ofxUISlider* typingSlider() const;

 private:
  ofxUIWidget* add(ofxUIWidget* widget, bool right);
  void report(ofxUIWidget* widget);

  void onDraw(ofEventArgs&);
  void onMousePressed(ofMouseEventArgs& a) { mousePressed(a.x, a.y, a.button); }
  void onMouseDragged(ofMouseEventArgs& a) { mouseDragged(a.x, a.y, a.button); }
  void onMouseReleased(ofMouseEventArgs& a) { mouseReleased(a.x, a.y, a.button); }
  void onMouseMoved(ofMouseEventArgs& a) { mouseMoved(a.x, a.y); }
  void onKeyPressed(ofKeyEventArgs& a) { keyPressed(a.key); }

  ofRectangle rect_;
  ofColor colorBack_;
  std::array<ofColor, 4> defaultWidgetColors_;
  std::shared_ptr<const ofxUIFontSet> fonts_;
  std::vector<ofxUIWidget*> widgets_;
  ofxUIWidget* active_ = nullptr;  // widget that took the last press, until release
  float pointerX_ = -1e9f, pointerY_ = -1e9f;
};
