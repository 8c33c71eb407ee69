#include "testApp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

#include "analysis/Classification.h"
#include "analysis/ProcessData.h"
#include "controls/KeyTable.h"
#include "controls/Panels.h"
#include "display/DrawingsOverlay.h"
#include "display/MarkerTicks.h"
#include "display/SceneRenderer.h"
#include "display/WorkbenchOverlay.h"
#include "display/ViewTransform.h"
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
#include "review/Selection.h"

namespace {
// Where the playback speed is drawn on the status row.
constexpr float kSpeedTextX = 420.0f;
}  // namespace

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
  {
    // The review settings: a damaged file gets one message, and the defaults.
    const ReviewLoad review = ReviewFile(ofToDataPath("review.json")).load();
    reviewSettings = review.settings;
    if (review.damaged) ofLogError(review.message);
  }

  ofSetVerticalSync(true);
  ofEnableSmoothing();

  const Panels panels = buildPanels(firstFrame, lastFrame, reviewSettings.thresholds);
  mainPanel = panels.mainPanel;
  optionsPanel = panels.optionsPanel;
  timeSlider = panels.timeSlider;
  noisePathSlider_ = panels.noisePathSlider;
  bikePathSlider_ = panels.bikePathSlider;
  bikeAreaSlider_ = panels.bikeAreaSlider;
  ofAddListener(mainPanel->newGUIEvent, this, &testApp::guiEvent);
  ofAddListener(optionsPanel->newGUIEvent, this, &testApp::guiEvent);
  // Registered after the panels, so the marker ticks are drawn over the slider.
  ofAddListener(ofEvents().draw, this, &testApp::drawOverlay);

  ofBackground(50, 50, 50, 255);
  viewTransform.resetToFit();
  placePanelsBelowView();
  startPlaybackEngine();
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

void testApp::update() { updatePlayback(); }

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
                       sceneFont,
                       ShowNoise{showNoise},
                       &correctedTrajectories,
                       selectedTrajectory ? static_cast<std::ptrdiff_t>(*selectedTrajectory) : -1,
                       blendCompanion ? kCompanionBlendAlpha : 0.0f};
  statusText = drawScene(renderer, view, viewTransform);
  if (showDrawings) {
    // Zoomed or panned, the slots may reach past the view: keep them on the images.
    const bool clip = !viewTransform.isAtFit();
    if (clip) renderer.beginClip(viewTransform.viewRect());
    drawDrawings(renderer, drawingSet, sceneFont, viewTransform);
    if (clip) renderer.endClip();
  }
  // Review workbench: counts beside the slots, the INSPECTOR, the prompt on top.
  const FrameMapping mapping = frameMapping_();
  if (showDrawings) drawSlotCounts(renderer, sceneFont, crossingIndex, drawings, currentFrame, mapping.origin, mapping.scale);
  drawInspector(renderer, sceneFont, inspectorText(), viewTransform.panelOffsetY());
  drawGoToPrompt(renderer, sceneFont, goToPrompt);
  // Playback speed beside the status text, on its row.
  renderer.drawString(sceneFont, playbackSpeedText(), kSpeedTextX, viewTransform.statusBaselineY());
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
  // Workers first: joined before anything they might read goes away.
  if (framePipeline_ != nullptr) {
    framePipeline_->stop();
    printLines(problemThrottle_.finish());
  }
  ofRemoveListener(ofEvents().draw, this, &testApp::drawOverlay);
  delete mainPanel;
  delete optionsPanel;
  mainPanel = nullptr;
  optionsPanel = nullptr;
  timeSlider = nullptr;
  noisePathSlider_ = bikePathSlider_ = bikeAreaSlider_ = nullptr;
}

void testApp::loadFrame(int frame) {
  showFrame(frame);
  if (timeSlider != nullptr) timeSlider->setValue(static_cast<float>(static_cast<long long>(frame) - firstFrame));
  currentFrame = frame;
  updateViewImageSizes();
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
  prepareReview_();
}

void testApp::toggleDrawingSlot(int slot) {
  ::toggleDrawingSlot(drawingSet, slot);
  if (!isDrawing) refreshCounts_();  // a slot was closed
}

void testApp::saveDrawings() {
  const DrawingsFileResult result = saveDrawingsFile(drawings, ofToDataPath(drawingsFile));
  reportDrawingsFileResult(result);
  if (result.ok) lastSavedOrLoaded_ = drawings;
}

void testApp::loadDrawings() {
  const DrawingsFileResult result = loadDrawingsFile(drawings, ofToDataPath(drawingsFile));
  reportDrawingsFileResult(result);
  if (result.ok) lastSavedOrLoaded_ = drawings;
  refreshCounts_();
}

void testApp::keyPressed(int key) {
  // While help is open a key only closes it; Escape then does not quit.
  if (helpOpen_) {
    helpOpen_ = false;
    markKeyHandled();
    return;
  }
  // While the go-to prompt is open, keys go to it only (not to the panels).
  if (goToPrompt.open) {
    markKeyHandled();
    goToPromptKey_(key);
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
      stepDirection_ = -1;
      requestFrame(currentFrame);
      break;
    case KeyAction::StepForward:
      currentFrame = stepFrame(currentFrame, 1);
      stepDirection_ = 1;
      requestFrame(currentFrame);
      break;
    case KeyAction::GoToPrompt:
    case KeyAction::ToggleBlend:
    case KeyAction::ToggleNoise:
    case KeyAction::SelectPrevious:
    case KeyAction::SelectNext:
    case KeyAction::SelectionFirst:
    case KeyAction::SelectionLast:
    case KeyAction::CorrectNoise:
    case KeyAction::CorrectCar:
    case KeyAction::CorrectBike:
    case KeyAction::RemoveCorrection: workbenchKey_(binding.action); break;
    case KeyAction::ResetView: viewTransform.resetToFit(); break;
    case KeyAction::RemoveLastVertex: removeLastDrawingVertex(drawingSet); break;
    case KeyAction::SlowerPlayback: slowerPlayback(); break;
    case KeyAction::FasterPlayback: fasterPlayback(); break;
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
  // With a slot open clicks add vertices, stored as the window pixel at scale 1
  // (whole pixels, as a click at scale 1 gives), so gt.xml reads the same
  // whatever the zoom or window size. Otherwise a left click selects.
  if (isDrawing) {
    const ofPoint stored = viewTransform.windowToStored(ofPoint(static_cast<float>(x), static_cast<float>(y)));
    addDrawingVertex(drawingSet, static_cast<int>(std::lround(stored.x)), static_cast<int>(std::lround(stored.y)));
    return;
  }
  if (button == 0) selectAt_(x, y);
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
      requestFrame(currentFrame);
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
    case GuiAction::Thresholds: {
      ClassificationLimits limits = reviewSettings.thresholds;
      if (noisePathSlider_ != nullptr) limits.noiseMaxPath = noisePathSlider_->getScaledValue();
      if (bikePathSlider_ != nullptr) limits.bikeMinPath = bikePathSlider_->getScaledValue();
      if (bikeAreaSlider_ != nullptr) limits.bikeMaxArea = bikeAreaSlider_->getScaledValue();
      setThresholds(limits);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Review workbench

testApp::FrameMapping testApp::frameMapping_() const {
  return {viewTransform.frameToWindow(ofPoint(0.0f, 0.0f)), viewTransform.scale()};
}

void testApp::prepareReview_() {
  // The list's identity is taken now, not at start-up, so corrections follow
  // the list that was actually processed.
  std::string error;
  const std::string listPath = ofToDataPath(detectionListPath);
  detectionListIdentity_ = detectionListIdentity(listPath, &error);
  std::string warning;
  correctionsApplied = correctionsInForce(reviewSettings, detectionListIdentity_, ofToDataPath("review.json"), warning);
  if (!warning.empty() && !warnedCorrections_) {
    ofLogWarning(warning);
    warnedCorrections_ = true;
  }
  // A rebuilt list is a new list: nothing stays selected.
  selectedTrajectory.reset();
  trajectoryMeasures = measureTrajectories(trajectories, regionOfInterest);
  reclassify_();
}

void testApp::reclassify_() {
  autoCategories = classifyAllWithLimits(trajectoryMeasures, reviewSettings.thresholds);
  reviewCategories = effectiveCategories(trajectories, autoCategories, correctionsApplied);
  correctedTrajectories.assign(trajectories.size(), false);
  for (std::size_t i = 0; i < trajectories.size() && i < reviewCategories.size(); ++i) {
    trajectories[i].category = static_cast<TrajectoryCategory>(reviewCategories[i]);
    correctedTrajectories[i] = correctionsApplied.count(trajectories[i].objectId) != 0;
  }
  bikeMarkers = bikeMarkersFor(trajectories, reviewCategories);
  currentMarker = clampMarkerIndex(currentMarker, bikeMarkers.size());
  if (reachedMarker_ >= static_cast<int>(bikeMarkers.size())) reachedMarker_ = -1;
  refreshCounts_();
}

void testApp::refreshCounts_() {
  crossingIndex = CrossingIndex(computeCrossings(trajectories, reviewCategories, drawings), drawings);
}

void testApp::saveReview_() {
  // Made at the first save and loaded once, so a file that was damaged at
  // start-up is kept as review.json.bad before it is overwritten.
  if (!reviewFile_) {
    reviewFile_.emplace(ofToDataPath("review.json"));
    reviewFile_->load();
  }
  std::string error;
  if (!reviewFile_->save(reviewSettings, error)) ofLogError(error);
}

void testApp::selectTrajectory(std::optional<std::size_t> index) {
  if (index && *index >= trajectories.size()) index.reset();
  selectedTrajectory = index;
}

void testApp::correctSelection(std::optional<std::int32_t> category) {
  if (!selectedTrajectory) return;
  const std::int32_t id = trajectories[*selectedTrajectory].objectId;
  if (category) {
    if (detectionListIdentity_ && adoptDetectionList(reviewSettings, *detectionListIdentity_))
      ofLogWarning("review file: the corrections made on another detection list are set aside in it");
    reviewSettings.corrections[id] = *category;
    correctionsApplied = reviewSettings.corrections;
  } else {
    // Only a correction in force can be removed; ones set aside stay as they are.
    if (correctionsApplied.erase(id) == 0) return;
    reviewSettings.corrections.erase(id);
  }
  reclassify_();
  saveReview_();
}

void testApp::setThresholds(const ClassificationLimits& limits) {
  if (limits == reviewSettings.thresholds) return;
  reviewSettings.thresholds = limits;
  reclassify_();
  saveReview_();
}

std::vector<std::string> testApp::inspectorText() const {
  if (!selectedTrajectory || *selectedTrajectory >= trajectories.size() ||
      *selectedTrajectory >= trajectoryMeasures.size())
    return {};
  return inspectorLines(trajectories[*selectedTrajectory], trajectoryMeasures[*selectedTrajectory],
                        reviewSettings.thresholds, correctionsApplied);
}

void testApp::workbenchKey_(KeyAction action) {
  switch (action) {
    case KeyAction::GoToPrompt:
      goToPrompt = GoToPrompt();
      goToPrompt.open = true;
      break;
    case KeyAction::ToggleBlend: blendCompanion = !blendCompanion; break;
    case KeyAction::ToggleNoise: showNoise = !showNoise; break;
    case KeyAction::SelectPrevious:
    case KeyAction::SelectNext:
      selectTrajectory(cycleSelection(trajectories, reviewCategories, currentFrame, showNoise, selectedTrajectory,
                                      action == KeyAction::SelectNext ? 1 : -1));
      break;
    case KeyAction::SelectionFirst:
    case KeyAction::SelectionLast:
      if (selectedTrajectory) {
        const Trajectory& t = trajectories[*selectedTrajectory];
        loadFrame(action == KeyAction::SelectionFirst ? t.startFrame : t.endFrame);
      }
      break;
    case KeyAction::CorrectNoise: correctSelection(kNoise); break;
    case KeyAction::CorrectCar: correctSelection(kCar); break;
    case KeyAction::CorrectBike: correctSelection(kBike); break;
    case KeyAction::RemoveCorrection: correctSelection(std::nullopt); break;
    default: break;
  }
}

void testApp::goToPromptKey_(int key) {
  switch (editGoToPrompt(goToPrompt, key)) {
    case PromptKeyResult::kEdited: break;
    case PromptKeyResult::kClosed:
      markKeyHandled();  // closing the prompt is all Escape does now
      break;
    case PromptKeyResult::kSubmit: submitGoTo_(); break;
  }
}

void testApp::submitGoTo_() {
  const GoToTarget target = parseGoToText(goToPrompt.text);
  switch (target.kind) {
    case GoToKind::kInvalid: goToPrompt.message = target.message; return;
    case GoToKind::kFrame:
      if (target.value < firstFrame || target.value > lastFrame) {
        goToPrompt.message =
            "frame " + std::to_string(target.value) + " is outside " + std::to_string(firstFrame) + "-" +
            std::to_string(lastFrame);
        return;
      }
      loadFrame(static_cast<int>(target.value));
      break;
    case GoToKind::kTrack: {
      std::optional<std::size_t> found;
      for (std::size_t i = 0; i < trajectories.size() && !found; ++i)
        if (trajectories[i].objectId == target.value) found = i;
      if (!found) {
        goToPrompt.message = trajectories.empty() ? "no tracks yet: process the data first (p)"
                                                  : "no track #" + std::to_string(target.value);
        return;
      }
      selectTrajectory(found);
      loadFrame(trajectories[*found].startFrame);
      break;
    }
  }
  goToPrompt = GoToPrompt();
}

bool testApp::onPanel_(int x, int y) const {
  const auto inside = [x, y](const ofRectangle& r) {
    return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
  };
  return (mainPanel != nullptr && inside(mainPanel->getRect())) ||
         (optionsPanel != nullptr && inside(optionsPanel->getRect())) || inside(inspectorRect(viewTransform.panelOffsetY()));
}

void testApp::selectAt_(int x, int y) {
  if (onPanel_(x, y)) return;  // presses on a panel never change the selection
  const FrameMapping mapping = frameMapping_();
  // The shapes as drawScene draws them at the current frame.
  std::vector<HitShape> shapes;
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const Trajectory& t = trajectories[i];
    if (!isLiveAt(t, t.category, currentFrame, showNoise)) continue;
    const std::size_t entries = std::min(t.frames.size(), t.centers.size());
    const auto first = t.frames.begin();
    const auto now = static_cast<std::size_t>(
        std::lower_bound(first, first + static_cast<std::ptrdiff_t>(entries), currentFrame) - first);
    HitShape shape;
    shape.trajectory = i;
    if (showTrails && now >= 2) shape.trail.assign(t.centers.begin(), t.centers.begin() + static_cast<std::ptrdiff_t>(now));
    const bool detected = now < entries && t.frames[now] == currentFrame;
    const bool inGap = !detected && now > 0 && now < entries &&
                       static_cast<std::int64_t>(currentFrame) - t.frames[now - 1] <= kGapLabelFrames;
    if (showAnnotations && (detected || inGap)) {
      const std::size_t entry = detected ? now : now - 1;
      const ofPoint& p = t.centers[entry];
      const float lx = mapping.origin.x + p.x * mapping.scale - 20.0f;
      const float ly = mapping.origin.y + p.y * mapping.scale - 20.0f;
      const std::string label = reviewLabel(t, t.category, correctedTrajectories.size() > i && correctedTrajectories[i]);
      shape.hasLabel = true;
      shape.label = ofRectangle(lx, ly - sceneFont.getAscenderHeight(), sceneFont.stringWidth(label),
                                std::max(sceneFont.getLineHeight(), 1.0f));
      if (detected && entry < t.boxes.size()) {
        const ofRectangle& box = t.boxes[entry];
        shape.hasBox = box.width != 0.0f || box.height != 0.0f;
        shape.box = box;
      }
    }
    shapes.push_back(std::move(shape));
  }
  selectTrajectory(hitTrajectory(shapes, mapping.origin, mapping.scale,
                                 ofPoint(static_cast<float>(x), static_cast<float>(y))));
}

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

void testApp::requestRedrawAt(double seconds) {
  // The loop sleeps while paused: it must wake up then so the notice goes on time.
  ofRequestRedrawAt(seconds);
}

double testApp::noticeClock() const { return ofGetMonotonicSeconds(); }

void testApp::drawMessages(ofRenderer& renderer) {
  const ViewTransform& layout = viewTransform;
  const std::string notice = noticeAt(noticeText_, noticeShownAt_, noticeClock());
  drawNotice(renderer, sceneFont, notice, layout.statusBaselineY());
  // The loop forgets timed requests made between iterations, and sleeps while
  // paused: every frame that shows the notice asks to be woken when it ends.
  if (!notice.empty()) requestRedrawAt(noticeExpiry(noticeShownAt_));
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

// --- Playback engine ---------------------------------------------------------

void testApp::startPlaybackEngine() {
  const double megapixels = std::isfinite(reviewSettings.maxMegapixels) && reviewSettings.maxMegapixels > 0
                                ? reviewSettings.maxMegapixels
                                : 64.0;
  ofSetImageMaxPixels(static_cast<std::uint64_t>(megapixels * 1e6));
  PipelineSettings settings;
  settings.limits = ofGetImageDecodeLimits();
  const std::int64_t megabytes = reviewSettings.cacheMegabytes >= 0 ? reviewSettings.cacheMegabytes : 512;
  settings.cacheBytes = static_cast<std::size_t>(megabytes) << 20;
  framePipeline_ = std::make_unique<FramePipeline>(
      FrameSources{ofGetDataPathRoot(), frameFolder, companionFolder, companionFrameOffset}, settings);
  playbackClock_ = PlaybackClock(reviewSettings.framesPerSecond);
}

void testApp::requestFrame(int frame) {
  currentFrame = frame;
  if (timeSlider != nullptr) timeSlider->setValue(static_cast<float>(static_cast<long long>(frame) - firstFrame));
  if (loadedThisIteration_) {
    pendingFrame_ = frame;
    return;
  }
  loadFrame(frame);
}

void testApp::showFrame(int frame) {
  loadedThisIteration_ = true;
  pendingFrame_.reset();
  ++frameLoadCount_;
  if (framePipeline_ == nullptr) startPlaybackEngine();
  const std::shared_ptr<const DecodedFrame> decoded = framePipeline_->take(frame);
  const std::string& dataFolder = ofGetDataPathRoot();
  const struct {
    const DecodedImage& image;
    ofImage& target;
    const std::string& folder;
    std::string path;
  } parts[] = {
      {decoded->image, frameImage, frameFolder, framePath(dataFolder, frameFolder, frame, ".jpg")},
      {decoded->companion, companionImage, companionFolder,
       framePath(dataFolder, companionFolder, stepFrame(frame, -companionFrameOffset), ".png")},
  };
  for (const auto& part : parts) {
    if (part.image.width > 0 && part.image.height > 0)
      part.target.setFromPixels(part.image.rgb.data(), part.image.width, part.image.height, OF_IMAGE_COLOR);
    else
      part.target.clear();
    reportImageProblem(part.image, part.folder, part.path);
  }
}

void testApp::reportImageProblem(const DecodedImage& image, const std::string& folder, const std::string& path) {
  if (const std::optional<ImageProblemNote> note = imageProblemNote(image))
    printLines(problemThrottle_.note(note->kind, folder, path, note->reason, ofGetMonotonicSeconds()));
}

void testApp::printLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) ofLogWarning(line);
}

void testApp::updatePlayback() {
  loadedThisIteration_ = false;
  const double now = ofGetMonotonicSeconds();
  if (isPlaying && !wasPlaying_) playbackClock_.start(now);
  wasPlaying_ = isPlaying;
  const std::optional<int> frame = frameToLoad(isPlaying, currentFrame, lastFrame);
  const bool due = frame && playbackClock_.isFrameDue(now);
  // Through loadFrame, so a frame of another size also resizes the view.
  if (pendingFrame_ && !due) loadFrame(*pendingFrame_);
  pendingFrame_.reset();
  if (due) {
    // Load first, then advance: during playback currentFrame is the next frame to show.
    loadFrame(*frame);
    currentFrame = stepFrame(currentFrame, 1);
    playbackClock_.frameShown(now);
    lastFrameShownAt_ = now;
  }
  if (frame) {
    framePipeline_->requestAhead(currentFrame, 1, firstFrame, lastFrame);
    ofRequestRedrawAt(playbackClock_.nextFrameDue());
  } else if (isPlaying) {
    // Past the last frame: the achieved rate on screen still falls to its
    // final value within the next second.
    if (now < lastFrameShownAt_ + 1.0) ofRequestRedrawAt(lastFrameShownAt_ + 1.05);
  } else {
    framePipeline_->requestAhead(stepFrame(currentFrame, stepDirection_), stepDirection_, firstFrame, lastFrame);
  }
  printLines(problemThrottle_.poll(now));
}

void testApp::slowerPlayback() { playbackClock_.slower(); }

void testApp::fasterPlayback() { playbackClock_.faster(); }

std::string testApp::playbackSpeedText() const { return playbackClock_.text(ofGetMonotonicSeconds(), isPlaying); }
