#include "controls/Panels.h"

#include "config/RunConfig.h"

Panels buildPanels(int firstFrame, int lastFrame) {
  Panels p;
  p.mainPanel = new ofxUICanvas(kMainPanelX, kMainPanelY, 1000, 100);
  p.mainPanel->addSpacer(1);
  p.mainPanel->addWidgetDown(new ofxUILabel("MAIN CONTROL", OFX_UI_FONT_MEDIUM));
  p.mainPanel->addWidgetDown(new ofxUIImageToggle(22, 18, false, "GUI/play.png", "PLAY_MAIN_BT", OFX_UI_FONT_SMALL));
  p.timeSlider = new ofxUISlider("TIME: ", 0.0f, sliderMaximum(firstFrame, lastFrame), 0.0f, 960, 16);
  p.timeSlider->setIncrement(1.0f);
  p.mainPanel->addWidgetRight(p.timeSlider);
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
  return p;
}

void placePanels(const Panels& panels, float offsetY) {
  if (panels.mainPanel != nullptr) panels.mainPanel->setPosition(kMainPanelX, kMainPanelY + offsetY);
  if (panels.optionsPanel != nullptr) panels.optionsPanel->setPosition(kOptionsPanelX, kOptionsPanelY + offsetY);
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
  };
  for (const Row& r : kRows)
    if (widgetName == r.name) return r.action;
  return GuiAction::None;
}
