#pragma once
// The two control panels, "MAIN CONTROL" and "OPTIONS", and the mapping from
// a widget's name to what its event does.

#include <string>

#include "ofxUI.h"
#include "analysis/Classification.h"

struct Panels {
  ofxUICanvas* mainPanel = nullptr;
  ofxUICanvas* optionsPanel = nullptr;
  ofxUISlider* timeSlider = nullptr;  // owned by mainPanel
  // The classification limits, side by side below OPTIONS' toggles; owned by optionsPanel.
  ofxUISlider* noisePathSlider = nullptr;
  ofxUISlider* bikePathSlider = nullptr;
  ofxUISlider* bikeAreaSlider = nullptr;
};

// The threshold sliders' names, as shown before their values.
constexpr const char* kNoisePathSliderName = "NOISE PATH: ";
constexpr const char* kBikePathSliderName = "BIKE PATH: ";
constexpr const char* kBikeAreaSliderName = "BIKE AREA: ";

// Builds both panels; the caller owns the two canvases. The time slider runs
// from 0 to lastFrame - firstFrame; the threshold sliders start at `limits`
// (each slider's range grows to take a larger value), and their numbers can be
// typed (click, type, Enter).
Panels buildPanels(int firstFrame, int lastFrame, const ClassificationLimits& limits = ClassificationLimits());

// The panels' corners in the 1300x800 window. A window of another size moves
// them down (or up) with the view's bottom edge by ViewTransform::panelOffsetY().
constexpr float kMainPanelX = 10.0f, kMainPanelY = 630.0f;
constexpr float kOptionsPanelX = 20.0f, kOptionsPanelY = 460.0f;

// Puts both panels at their 1300x800 places shifted down by `offsetY`.
void placePanels(const Panels& panels, float offsetY);

// The panels around the two canvases, their sliders found by name.
Panels panelsOf(ofxUICanvas* mainPanel, ofxUICanvas* optionsPanel);

// The panel whose slider is having its value typed, or nullptr: it takes
// every key until Enter or Escape.
ofxUICanvas* typingPanel(const Panels& panels);

// Whether (x, y) lies in `r`, edges included.
bool isWithin(const ofRectangle& r, int x, int y);
// Whether (x, y) is on MAIN CONTROL or OPTIONS.
bool isOnPanels(const Panels& panels, int x, int y);

// The limits the three threshold sliders show, `current` for any slider that is not there.
ClassificationLimits sliderLimits(const Panels& panels, const ClassificationLimits& current);
// Moves the threshold sliders to `limits` (an undo, say), raising no event.
void showLimits(const Panels& panels, const ClassificationLimits& limits);

enum class GuiAction { None, Seek, Play, ProcessData, ShowDrawings, ShowAnnotations, Thresholds };

// Widget names are compared whole and case-sensitive.
GuiAction guiActionFor(const std::string& widgetName);
