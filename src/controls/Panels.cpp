/*
 * Creates the two control canvases, finds their sliders again by name, and turns widget state and
 * names into classification limits and actions. The literal widget names tie the parts together:
 * buildPanels assigns them, panelsOf looks sliders up by them and guiActionFor maps them to
 * actions, so a rename must reach all three. sliderLimits and showLimits carry the three limits
 * out of and into the bars, skipping null sliders.
 */
#include "controls/Panels.h"

#include <algorithm>

#include "config/RunConfig.h"

namespace {

// Three sliders in one row fill the panel's width; their ranges reach well
// past the defaults, for cameras mounted higher or lower.
constexpr float kThresholdBarWidth = 144.0f;
constexpr float kThresholdBarHeight = 10.0f;

// The range stretches to hold the starting value: a rangeMax of 1000 with a value of 1500 gives a
// bar of 0..1500, so a large limit starts at its own number. The slider is allocated here and
// belongs to the canvas it is added to.
ofxUISlider* thresholdSlider(const char* name, float rangeMax, float value) {
  auto* slider = new ofxUISlider(name, 0.0f, std::max(rangeMax, value), value, kThresholdBarWidth, kThresholdBarHeight);
  slider->setIncrement(1.0f);
  // Dragging moves a limit by several units a pixel: its number can be typed.
  slider->setTypeable(true);
  return slider;
}

}  // namespace

Panels buildPanels(int firstFrame, int lastFrame, const ClassificationLimits& limits) {
  Panels p;
  p.mainPanel = new ofxUICanvas(kMainPanelX, kMainPanelY, 1000, 100);
  p.mainPanel->addSpacer(1);
  p.mainPanel->addWidgetDown(new ofxUILabel("MAIN CONTROL", OFX_UI_FONT_MEDIUM));
  p.mainPanel->addWidgetDown(new ofxUIImageToggle(22, 18, false, "GUI/play.png", "PLAY_MAIN_BT", OFX_UI_FONT_SMALL));
  // The bar holds offsets from firstFrame, not frame numbers: frames 100..400 run from 0 to 300.
  p.timeSlider = new ofxUISlider("TIME: ", 0.0f, sliderMaximum(firstFrame, lastFrame), 0.0f, 960, 16);
  p.timeSlider->setIncrement(1.0f);
  p.mainPanel->addWidgetRight(p.timeSlider);
  // Has to follow the last widget added, as the fit covers what the canvas holds by then. The
  // options panel is not fitted here and is created at 460 by 150.
  p.mainPanel->autoSizeToFitWidgets();
  p.mainPanel->setColorBack(ofColor(50, 50, 50, 100));
  p.mainPanel->setWidgetColor(OFX_UI_WIDGET_COLOR_BACK, ofColor(255, 255, 255, 100));

  p.optionsPanel = new ofxUICanvas(kOptionsPanelX, kOptionsPanelY, 460, 150);
  p.optionsPanel->addSpacer(1);
  p.optionsPanel->addWidgetDown(new ofxUILabel("OPTIONS", OFX_UI_FONT_MEDIUM));
  p.optionsPanel->setColorBack(ofColor(80, 80, 80, 100));
  p.optionsPanel->setWidgetColor(OFX_UI_WIDGET_COLOR_BACK, ofColor(255, 255, 255, 100));
  p.optionsPanel->addWidgetDown(new ofxUILabelToggle("PROCESS DATA", false, 0, 0, OFX_UI_FONT_MEDIUM, false));
  p.optionsPanel->addWidgetDown(new ofxUILabelToggle("SHOW/HIDE DRAWINGS", true, 0, 0, OFX_UI_FONT_MEDIUM, false));
  p.optionsPanel->addWidgetDown(new ofxUILabelToggle("SHOW/HIDE ANNOTATIONS", true, 0, 0, OFX_UI_FONT_MEDIUM, false));
  // Review workbench: the classification limits, inside the panel's height.
  p.noisePathSlider = thresholdSlider(kNoisePathSliderName, 1000.0f, limits.noiseMaxPath);
  p.bikePathSlider = thresholdSlider(kBikePathSliderName, 2000.0f, limits.bikeMinPath);
  p.bikeAreaSlider = thresholdSlider(kBikeAreaSliderName, 3000.0f, limits.bikeMaxArea);
  // The first bar opens a new row and the other two go to its right. Three bars of 144 take 432 of
  // the panel's 460 pixels, leaving 28 for the gaps, so a wider bar would not fit.
  p.optionsPanel->addWidgetDown(p.noisePathSlider);
  p.optionsPanel->addWidgetRight(p.bikePathSlider);
  p.optionsPanel->addWidgetRight(p.bikeAreaSlider);
  return p;
}

// Positions are computed from the fixed corners, not from where the panels are now, so repeated
// calls do not add up: an offset of 50 puts the main panel at y 680 however often it is applied.
void placePanels(const Panels& panels, float offsetY) {
  if (panels.mainPanel != nullptr) panels.mainPanel->setPosition(kMainPanelX, kMainPanelY + offsetY);
  if (panels.optionsPanel != nullptr) panels.optionsPanel->setPosition(kOptionsPanelX, kOptionsPanelY + offsetY);
}

Panels panelsOf(ofxUICanvas* mainPanel, ofxUICanvas* optionsPanel) {
  Panels p;
  p.mainPanel = mainPanel;
  p.optionsPanel = optionsPanel;
  const auto slider = [](ofxUICanvas* panel, const char* name) {
    // The cast gives null for a widget that is not a slider, so a name clash cannot yield a
    // pointer of the wrong type.
    return panel == nullptr ? nullptr : dynamic_cast<ofxUISlider*>(panel->getWidget(name));
  };
  p.timeSlider = slider(mainPanel, "TIME: ");
  p.noisePathSlider = slider(optionsPanel, kNoisePathSliderName);
  p.bikePathSlider = slider(optionsPanel, kBikePathSliderName);
  p.bikeAreaSlider = slider(optionsPanel, kBikeAreaSliderName);
  return p;
}

ofxUICanvas* typingPanel(const Panels& panels) {
  for (ofxUICanvas* panel : {panels.mainPanel, panels.optionsPanel})
    if (panel != nullptr && panel->isTyping()) return panel;
  return nullptr;
}

bool isWithin(const ofRectangle& r, int x, int y) {
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

bool isOnPanels(const Panels& panels, int x, int y) {
  return (panels.mainPanel != nullptr && isWithin(panels.mainPanel->getRect(), x, y)) ||
         (panels.optionsPanel != nullptr && isWithin(panels.optionsPanel->getRect(), x, y));
}

ClassificationLimits sliderLimits(const Panels& panels, const ClassificationLimits& current) {
  ClassificationLimits limits = current;
  if (panels.noisePathSlider != nullptr) limits.noiseMaxPath = panels.noisePathSlider->getScaledValue();
  if (panels.bikePathSlider != nullptr) limits.bikeMinPath = panels.bikePathSlider->getScaledValue();
  if (panels.bikeAreaSlider != nullptr) limits.bikeMaxArea = panels.bikeAreaSlider->getScaledValue();
  return limits;
}

void showLimits(const Panels& panels, const ClassificationLimits& limits) {
  // These slider and limit pairs must match the ones in sliderLimits, or a limit shown on one bar
  // would be read back as another.
  if (panels.noisePathSlider != nullptr) panels.noisePathSlider->setValue(limits.noiseMaxPath);
  if (panels.bikePathSlider != nullptr) panels.bikePathSlider->setValue(limits.bikeMinPath);
  if (panels.bikeAreaSlider != nullptr) panels.bikeAreaSlider->setValue(limits.bikeMaxArea);
}

GuiAction guiActionFor(const std::string& widgetName) {
  struct Row {
    const char* name;
    GuiAction action;
  };
  static const Row kRows[] = {
      {"TIME: ", GuiAction::Seek},
      {"PLAY_MAIN_BT", GuiAction::Play},
      {"PROCESS DATA", GuiAction::ProcessData},
      {"SHOW/HIDE DRAWINGS", GuiAction::ShowDrawings},
      {"SHOW/HIDE ANNOTATIONS", GuiAction::ShowAnnotations},
      {kNoisePathSliderName, GuiAction::Thresholds},
      {kBikePathSliderName, GuiAction::Thresholds},
      {kBikeAreaSliderName, GuiAction::Thresholds},
  };
  // The match includes the colon and trailing space, so "TIME: " seeks while "TIME" gives None.
  // The three threshold sliders share one action, which does not tell which bar moved;
  // sliderLimits reads all three together.
  for (const Row& r : kRows)
    if (widgetName == r.name) return r.action;
  return GuiAction::None;
}
