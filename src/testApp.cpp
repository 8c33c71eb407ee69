#include "testApp.h"

#include <cmath>
#include <iostream>

#include "analysis/Classification.h"
#include "analysis/ProcessData.h"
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

testApp::testApp(RunData runData) : preloaded_(std::move(runData)) {}

testApp::~testApp() {
  // exit() normally releases the panels; this covers an object destroyed
  // without it (a test, say) so nothing leaks or stays hooked to the events.
  exit();
}

void testApp::setup() {
  currentMarker = 0;
  isPlaying = false;
  drawingSet = DrawingSet();
  showDrawings = showAnnotations = showMarkers = showTrails = true;
  drawingsFile = "gt.xml";
  sceneFont.load("arial.ttf", 12, true, false, false);

  // Loaded here unless the program loaded it already, to check it before
  // opening the window.
  RunData data = preloaded_ ? std::move(*preloaded_) : loadRunData(ofGetDataPathRoot());
  preloaded_.reset();
  if (!data.configError.empty()) ofLogError(data.configError);
  frameFolder = data.config.frameFolder;
  companionFolder = data.config.companionFolder;
  detectionListPath = data.config.detectionListPath;
  frameCount = data.config.frameCount;
  regionOfInterest = data.config.regionOfInterest;
  detectionLines = std::move(data.detectionLines);
  firstFrame = data.firstFrame;
  lastFrame = data.lastFrame;
  currentFrame = firstFrame;
  companionFrameOffset = 0;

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
  viewTransform.resetToFit();
  placePanelsBelowView();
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
  const SceneView view{frameImage,
                       companionImage,
                       regionOfInterest,
                       currentFrame,
                       currentMarker,
                       bikeMarkers.size(),
                       trajectories,
                       ShowDrawings{showDrawings},
                       ShowAnnotations{showAnnotations},
                       ShowTrails{showTrails},
                       sceneFont};
  statusText = drawScene(renderer, view, viewTransform);
  if (showDrawings) {
    // Zoomed or panned, the slots may reach past the view: keep them on the images.
    const bool clip = !viewTransform.isAtFit();
    if (clip) renderer.beginClip(viewTransform.viewRect());
    drawDrawings(renderer, drawingSet, sceneFont, viewTransform);
    if (clip) renderer.endClip();
  }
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
  loadImageFile(framePathText, frameImage, imageProblems_);
  const std::string companionPathText =
      framePath(dataFolder, companionFolder, stepFrame(frame, -companionFrameOffset), ".png");
  loadImageFile(companionPathText, companionImage, imageProblems_);
  if (timeSlider != nullptr) timeSlider->setValue(static_cast<float>(static_cast<long long>(frame) - firstFrame));
  currentFrame = frame;
  updateViewImageSizes();
}

void testApp::processData() {
  // The old lists go first, so a second run does not hold two sets at once.
  trajectories.clear();
  bikeMarkers.clear();
  ProcessDataResult result =
      runProcessData(detectionLines, firstFrame, lastFrame, regionOfInterest, ofToDataPath(detectionListPath), std::cout);
  trajectories = std::move(result.trajectories);
  bikeMarkers = std::move(result.bikeMarkers);
  reachedMarker_ = -1;
}

void testApp::toggleDrawingSlot(int slot) { ::toggleDrawingSlot(drawingSet, slot); }

void testApp::saveDrawings() { ::saveDrawings(drawings, drawingsFile); }

void testApp::loadDrawings() { ::loadDrawings(drawings, drawingsFile); }

void testApp::keyPressed(int key) {
  const KeyBinding binding = lookupKey(key);
  switch (binding.action) {
    case KeyAction::None: break;
    case KeyAction::TogglePlay: isPlaying = !isPlaying; break;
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
    case KeyAction::ToggleAnnotations: showAnnotations = !showAnnotations; break;
    case KeyAction::ToggleDrawings: showDrawings = !showDrawings; break;
    case KeyAction::ToggleMarkers: showMarkers = !showMarkers; break;
    case KeyAction::StepBack:
      currentFrame = stepFrame(currentFrame, -1);
      loadFrame(currentFrame);
      break;
    case KeyAction::StepForward:
      currentFrame = stepFrame(currentFrame, 1);
      loadFrame(currentFrame);
      break;
    case KeyAction::ResetView: viewTransform.resetToFit(); break;
    case KeyAction::RemoveLastVertex: removeLastDrawingVertex(drawingSet); break;
  }
}

void testApp::mousePressed(int x, int y, int button) {
  // Right and middle pan the view and never add a vertex.
  if (button == kPanButtonMiddle || button == kPanButtonRight) {
    if (panButton_ < 0 && viewTransform.viewRect().inside(static_cast<float>(x), static_cast<float>(y))) {
      panButton_ = button;
      panLastX_ = x;
      panLastY_ = y;
    }
    return;
  }
  // Stored as the window pixel at scale 1 (whole pixels, as a click at scale 1
  // gives), so gt.xml reads the same whatever the zoom or window size.
  const ofPoint stored = viewTransform.windowToStored(ofPoint(static_cast<float>(x), static_cast<float>(y)));
  addDrawingVertex(drawingSet, static_cast<int>(std::lround(stored.x)), static_cast<int>(std::lround(stored.y)));
}

// ---------------------------------------------------------------------------
// The view of any frame size.

void testApp::mouseDragged(int x, int y, int button) {
  if (button != panButton_) return;
  viewTransform.panBy(static_cast<float>(x - panLastX_), static_cast<float>(y - panLastY_));
  panLastX_ = x;
  panLastY_ = y;
}

void testApp::mouseReleased(int /*x*/, int /*y*/, int button) {
  if (button == panButton_) panButton_ = -1;
}

void testApp::mouseScrolled(int x, int y, float scrollY) {
  const ofPoint at(static_cast<float>(x), static_cast<float>(y));
  if (scrollY == 0.0f || !viewTransform.viewRect().inside(at.x, at.y)) return;
  if (!viewTransform.frameRect().inside(at.x, at.y) && !viewTransform.companionRect().inside(at.x, at.y)) return;
  viewTransform.zoomAbout(at, scrollY > 0.0f ? kWheelZoomStep : 1.0f / kWheelZoomStep);
}

void testApp::windowResized(int w, int h) {
  viewTransform.setWindowSize(static_cast<float>(w), static_cast<float>(h));
  placePanelsBelowView();
}

void testApp::updateViewImageSizes() {
  const auto sizeOf = [](const ofImage& image) {
    return ImageSize{static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight())};
  };
  viewTransform.setImageSizes(sizeOf(frameImage), sizeOf(companionImage));
}

void testApp::placePanelsBelowView() {
  Panels panels;
  panels.mainPanel = mainPanel;
  panels.optionsPanel = optionsPanel;
  placePanels(panels, viewTransform.panelOffsetY());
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
