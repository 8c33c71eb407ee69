#pragma once
// The two control panels, "MAIN CONTROL" and "OPTIONS", and the mapping from
// a widget's name to what its event does.

#include <string>

#include "ofxUI.h"

struct Panels {
  ofxUICanvas* mainPanel = nullptr;
  ofxUICanvas* optionsPanel = nullptr;
  ofxUISlider* timeSlider = nullptr;  // owned by mainPanel
};

// Builds both panels; the caller owns the two canvases. The time slider runs
// from 0 to lastFrame - firstFrame.
Panels buildPanels(int firstFrame, int lastFrame);

enum class GuiAction { None, Seek, Play, ProcessData, ShowDrawings, ShowAnnotations };

// Widget names are compared whole and case-sensitive.
GuiAction guiActionFor(const std::string& widgetName);
