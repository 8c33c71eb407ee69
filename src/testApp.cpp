#include "testApp.h"

#include <iostream>

#include "analysis/Classification.h"
#include "analysis/ProcessData.h"
#include "config/RunConfig.h"
#include "controls/KeyTable.h"
#include "controls/Panels.h"
#include "display/DrawingsOverlay.h"
#include "display/MarkerTicks.h"
#include "display/SceneRenderer.h"
#include "drawings/DrawingEditor.h"
#include "drawings/DrawingsFile.h"
#include "ofAppRunner.h"
#include "ofLog.h"
#include "ofRenderer.h"
#include "ofUtils.h"
#include "playback/FrameLoader.h"
#include "playback/Playback.h"

testApp::~testApp() {
  // exit() normally releases the panels; this covers an object destroyed
  // without it (a test, say) so nothing leaks or stays hooked to the events.
  exit();
}

void testApp::setup() {
  currentMarker = 0;
  isPlaying = false;
  isDrawing = false;
  showDrawings = showAnnotations = showMarkers = showTrails = true;
  drawings.assign(kDrawingSlotCount, Drawing());
  drawingsFile = "gt.xml";
  sceneFont.load("arial.ttf", 12, true, false, false);

  RunConfig config;
  std::string error;
  if (!loadRunConfig(ofGetDataPathRoot(), config, error)) ofLogError(error);
  frameFolder = config.frameFolder;
  companionFolder = config.companionFolder;
  detectionListPath = config.detectionListPath;
  frameCount = config.frameCount;
  regionOfInterest = config.regionOfInterest;

  companionFrameOffset = 0;
  firstFrame = 0;
  lastFrame = lastFrameOf(frameCount);
  currentFrame = 0;

  detectionLines = readDetectionList(detectionListPath);
  if (!detectionLines.empty()) {
    firstFrame = leadingFrameNumber(detectionLines.front());
    currentFrame = firstFrame;
  }

  ofSetVerticalSync(true);
  ofEnableSmoothing();

  const Panels panels = buildPanels(firstFrame, lastFrame);
  mainPanel = panels.mainPanel;
  optionsPanel = panels.optionsPanel;
  timeSlider = panels.timeSlider;
  ofAddListener(mainPanel->newGUIEvent, this, &testApp::guiEvent);
  ofAddListener(optionsPanel->newGUIEvent, this, &testApp::guiEvent);
  // Registered after the panels, so the marker ticks are drawn over the slider.
  ofAddListener(ofEvents().draw, this, &testApp::drawOverlay);

  ofBackground(50, 50, 50, 255);
  loadFrame(currentFrame);
}

void testApp::update() {
  if (const std::optional<int> frame = frameToLoad(isPlaying, currentFrame, lastFrame)) {
    // Load first, then advance: during playback currentFrame is the next frame to show.
    loadFrame(*frame);
    currentFrame = stepFrame(currentFrame, 1);
  }
}

void testApp::draw() {
  ofRenderer& renderer = ofGetCurrentRenderer();
  const SceneView view{frameImage,      companionImage, regionOfInterest, currentFrame,
                       currentMarker,   bikeMarkers.size(), trajectories, showDrawings,
                       showAnnotations, showTrails,     sceneFont};
  statusText = drawScene(renderer, view);
  if (showDrawings) drawDrawings(renderer, drawings, isDrawing, activeDrawing, sceneFont);
}

void testApp::drawOverlay(ofEventArgs&) {
  if (!showMarkers || timeSlider == nullptr) return;
  drawMarkerTicks(ofGetCurrentRenderer(), timeSlider->getBarRect(), timeSlider->getMax(), firstFrame,
                  bikeMarkers, reachedMarker_);
}

void testApp::exit() {
  isPlaying = false;
  ofRemoveListener(ofEvents().draw, this, &testApp::drawOverlay);
  delete mainPanel;
  delete optionsPanel;
  mainPanel = nullptr;
  optionsPanel = nullptr;
  timeSlider = nullptr;
}

void testApp::loadFrame(int frame) {
  const std::string& dataFolder = ofGetDataPathRoot();
  const std::string framePathText = framePath(dataFolder, frameFolder, frame, ".jpg");
  loadImageFile(framePathText, frameMatrix, frameImage, imageProblems_);
  const std::string companionPathText =
      framePath(dataFolder, companionFolder, stepFrame(frame, -companionFrameOffset), ".png");
  loadImageFile(companionPathText, companionMatrix, companionImage, imageProblems_);
  if (timeSlider != nullptr) timeSlider->setValue(static_cast<float>(static_cast<long long>(frame) - firstFrame));
  currentFrame = frame;
}

void testApp::processData() {
  runProcessData(detectionLines, firstFrame, lastFrame, regionOfInterest, ofToDataPath(detectionListPath),
                 trajectories, bikeMarkers, std::cout);
  reachedMarker_ = -1;
}

void testApp::toggleDrawingSlot(int slot) { ::toggleDrawingSlot(drawings, isDrawing, activeDrawing, slot); }

void testApp::saveDrawings() { ::saveDrawings(drawingsXml, drawings, drawingsFile); }

void testApp::loadDrawings() { ::loadDrawings(drawingsXml, drawings, drawingsFile); }

void testApp::keyPressed(int key) {
  const KeyBinding binding = lookupKey(key);
  switch (binding.action) {
    case KeyAction::None: break;
    case KeyAction::TogglePlay: isPlaying = flipped(isPlaying); break;
    case KeyAction::PreviousMarker:
    case KeyAction::NextMarker: {
      const MarkerStep step = binding.action == KeyAction::NextMarker
                                  ? nextMarkerStep(bikeMarkers, currentFrame)
                                  : previousMarkerStep(bikeMarkers, currentFrame);
      if (step.moved) {
        loadFrame(step.frame);
        currentMarker = step.marker;
        reachedMarker_ = binding.action == KeyAction::NextMarker ? step.marker - 1 : step.marker;
      }
      break;
    }
    case KeyAction::DrawingSlot: toggleDrawingSlot(binding.slot); break;
    case KeyAction::ToggleFullscreen: ofToggleFullscreen(); break;
    case KeyAction::LoadDrawings: loadDrawings(); break;
    case KeyAction::ProcessData: processData(); break;
    case KeyAction::SaveDrawings: saveDrawings(); break;
    case KeyAction::ToggleAnnotations: showAnnotations = flipped(showAnnotations); break;
    case KeyAction::ToggleDrawings: showDrawings = flipped(showDrawings); break;
    case KeyAction::ToggleMarkers: showMarkers = flipped(showMarkers); break;
    case KeyAction::StepBack:
      currentFrame = stepFrame(currentFrame, -1);
      loadFrame(currentFrame);
      break;
    case KeyAction::StepForward:
      currentFrame = stepFrame(currentFrame, 1);
      loadFrame(currentFrame);
      break;
  }
}

void testApp::mousePressed(int x, int y, int /*button*/) {
  addDrawingVertex(drawings, isDrawing, activeDrawing, x, y);
}

void testApp::guiEvent(ofxUIEventArgs& event) {
  switch (guiActionFor(event.getName())) {
    case GuiAction::None: break;
    case GuiAction::Seek:
      currentFrame = frameAtSliderValue(timeSlider->getScaledValue(), firstFrame);
      loadFrame(currentFrame);
      break;
    case GuiAction::Play: isPlaying = event.getToggle()->getValue(); break;
    case GuiAction::ProcessData:
      if (event.getToggle()->getValue()) {
        processData();
        event.widget->toggleVisible();
      }
      break;
    case GuiAction::ShowDrawings: showDrawings = event.getToggle()->getValue(); break;
    case GuiAction::ShowAnnotations: showAnnotations = event.getToggle()->getValue(); break;
  }
}
