#include "testApp.h"

#include <chrono>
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
#include "drawings/UnsavedDrawings.h"
#include "display/HelpOverlay.h"
#include "display/StatusNotice.h"
#include "display/ViewTransform.h"
#include "ofAppRunner.h"
#include "ofFontLookup.h"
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
  loadFonts();

  // Loaded here unless the program loaded it already, to check it before
  // opening the window.
  RunData data = preloaded_ ? std::move(*preloaded_) : loadRunData(ofGetDataPathRoot());
  preloaded_.reset();
  if (!data.configError.empty()) ofLogError(data.configError);
  for (const std::string& warning : data.warnings) ofLogWarning(warning);
  detectionListFound_ = data.detectionListFound;
  detectionListLineThree_ = data.config.detectionListPath;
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
  loadFrame(currentFrame);

  // Drawings kept by the last session's quit: say how to get them back.
  quitHandled_ = false;
  helpOpen_ = false;
  noticeText_.clear();
  lastSavedOrLoaded_ = drawings;
  const UnsavedNotice unsaved = checkUnsavedDrawings(ofToDataPath(drawingsFile));
  if (!unsaved.empty()) {
    ofLogWarning(unsaved.consoleLine);
    showNotice(unsaved.screenText);
  }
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
  statusText = drawScene(renderer, view);
  if (showDrawings) drawDrawings(renderer, drawingSet, sceneFont);
  drawMessages(renderer);
}

void testApp::drawOverlay(ofEventArgs&) {
  if (!showMarkers || timeSlider == nullptr) return;
  drawMarkerTicks(ofGetCurrentRenderer(), timeSlider->getBarRect(), timeSlider->getMax(), firstFrame,
                  bikeMarkers, reachedMarker_);
}

void testApp::exit() {
  keepUnsavedDrawings();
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
}

void testApp::processData() {
  if (!detectionListFound_) {
    // Counting every frame as a missing line would blame the list's content.
    trajectories.clear();
    bikeMarkers.clear();
    reachedMarker_ = -1;
    ofLogWarning() << kNoDetectionList << " (\"" << detectionListLineThree_
                   << "\" on line 3 of CONFIG.txt could not be read)";
    return;
  }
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

void testApp::saveDrawings() {
  const DrawingsFileResult result = saveDrawingsFile(drawings, ofToDataPath(drawingsFile));
  reportDrawingsFileResult(result);
  if (result.ok) lastSavedOrLoaded_ = drawings;
}

void testApp::loadDrawings() {
  const DrawingsFileResult result = loadDrawingsFile(drawings, ofToDataPath(drawingsFile));
  reportDrawingsFileResult(result);
  if (result.ok) lastSavedOrLoaded_ = drawings;
}

void testApp::keyPressed(int key) {
  // While help is open a key only closes it; Escape then does not quit.
  if (helpOpen_) {
    helpOpen_ = false;
    markKeyHandled();
    return;
  }
  const KeyBinding binding = lookupKey(key);
  switch (binding.action) {
    case KeyAction::None: break;
    case KeyAction::ToggleHelp: helpOpen_ = true; break;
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
  }
}

void testApp::mousePressed(int x, int y, int /*button*/) {
  addDrawingVertex(drawingSet, x, y);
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

// ---------------------------------------------------------------------------
// Messages, fonts, help, drawings kept on quit

void testApp::loadFonts() {
  // A data folder without its fonts still shows text, in an installed face.
  // The loaders apply the data-path rule themselves: the data folder's own
  // file goes by its name, a stand-in by its (absolute) path.
  auto chosen = [](const std::string& name, ofFontWeight weight) {
    const ofFontChoice choice = ofChooseFont(ofToDataPath(name), weight);
    if (!choice.notice.empty()) ofLog(OF_LOG_NOTICE, choice.notice);
    return choice.path.empty() || choice.path == ofToDataPath(name) ? name : choice.path;
  };
  sceneFont.load(chosen("arial.ttf", ofFontWeight::regular), 12, true, false, false);
  ofxUIFontSet::setPanelFontFile(chosen(ofxUIFontSet::kFontFile, ofFontWeight::bold));
}

void testApp::reportDrawingsFileResult(const DrawingsFileResult& result) {
  // Success is news, not a problem: it goes with the program's other output,
  // so standard error keeps only what went wrong.
  if (result.ok) {
    std::cout << result.message << std::endl;
  } else {
    ofLogError(result.message);
  }
  showNotice(result.message);
}

void testApp::showNotice(const std::string& text) {
  noticeText_ = text;
  noticeShownAt_ = noticeClock();
  requestRedrawAt(noticeExpiry(noticeShownAt_));
}

void testApp::requestRedrawAt(double /*seconds*/) {
  // The loop draws every frame today; once it idles while paused it must wake
  // up at `seconds` so the notice disappears on time.
}

double testApp::noticeClock() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void testApp::drawMessages(ofRenderer& renderer) {
  const ViewTransform layout;
  drawNotice(renderer, sceneFont, noticeAt(noticeText_, noticeShownAt_, noticeClock()), layout.statusBaselineY());
  drawHelpHint(renderer, sceneFont, layout.viewRect().x + layout.viewRect().width, layout.statusBaselineY());
  if (helpOpen_) drawHelpOverlay(renderer, sceneFont, layout.viewRect());
}

void testApp::keepUnsavedDrawings() {
  if (quitHandled_ || drawingsFile.empty()) return;
  quitHandled_ = true;
  ofxXmlSettings xml;
  const std::string line = saveDrawingsOnQuit(xml, drawings, lastSavedOrLoaded_, ofToDataPath(drawingsFile));
  if (!line.empty()) ofLogWarning(line);
}
