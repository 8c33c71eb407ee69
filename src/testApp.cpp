#include "testApp.h"

#include <cmath>
#include <iostream>

#include "analysis/Classification.h"
#include "controls/Panels.h"
#include "display/HelpOverlay.h"
#include "display/MarkerTicks.h"
#include "display/Snapshot.h"
#include "display/WorkbenchOverlay.h"
#include "drawings/UnsavedDrawings.h"
#include "ofAppRunner.h"
#include "ofFontLookup.h"
#include "ofLog.h"
#include "ofRenderer.h"
#include "ofUtils.h"
#include "playback/FrameLoader.h"
#include "playback/PipelineProvider.h"
#include "playback/Playback.h"
#include "playback/RunSources.h"
#include "review/ReviewStart.h"
#include "review/Selection.h"

namespace {
// Where the playback speed is drawn on the status row.
constexpr float kSpeedTextX = 420.0f;
}  // namespace

testApp::testApp(RunData runData, StartOptions start) : preloaded_(std::move(runData)), start_(start) {}

RunData testApp::loadRun(const std::string& dataFolder, const std::optional<std::string>& tracks) {
  RunDataOptions options;
  options.tracks = tracks;
  options.countSourceFrames = countSourceFrames;
  options.firstFrameNumber = ReviewFile(ofPathInFolder(dataFolder, "review.json")).load().settings.firstFrameNumber;
  return loadRunData(dataFolder, options);
}

testApp::~testApp() {
  // exit() normally releases the panels; this covers an object destroyed
  // without it (a test, say) so nothing leaks or stays hooked to the events.
  exit();
}

void testApp::setup() {
  currentMarker = 0;
  drawingSet = DrawingSet();
  showDrawings = showAnnotations = showMarkers = showTrails = true;
  drawingsFile = "gt.xml";
  loadFonts();

  // Loaded here unless the program loaded it already, to check it before
  // opening the window.
  RunData data = preloaded_ ? std::move(*preloaded_) : loadRun(ofGetDataPathRoot(), std::nullopt);
  preloaded_.reset();
  if (!data.configError.empty()) ofLogError(data.configError);
  for (const std::string& note : data.notes) ofLogNotice() << note;
  for (const std::string& warning : data.warnings) ofLogWarning(warning);
  firstFrame = data.firstFrame;
  lastFrame = data.lastFrame;
  const RunSourceLines sources{ofGetDataPathRoot(), data.config.frameFolder, data.config.companionFolder,
                               data.firstFrameNumber};
  // The review settings: a damaged file gets one message, and the defaults.
  ReviewStart start = startReview(std::move(data), ofToDataPath("review.json"));
  for (const std::string& line : start.errors) ofLogError(line);
  for (const std::string& line : start.warnings) ofLogWarning(line);
  review_ = std::move(start.review);
  review_.setSlots(drawings);

  ofSetVerticalSync(true);
  ofEnableSmoothing();

  const Panels panels = buildPanels(firstFrame, lastFrame, review_.limits());
  mainPanel = panels.mainPanel;
  optionsPanel = panels.optionsPanel;
  timeSlider = panels.timeSlider;
  ofAddListener(mainPanel->newGUIEvent, this, &testApp::guiEvent);
  ofAddListener(optionsPanel->newGUIEvent, this, &testApp::guiEvent);
  // Registered after the panels, so the marker ticks are drawn over the slider.
  ofAddListener(ofEvents().draw, this, &testApp::drawOverlay);

  ofBackground(50, 50, 50, 255);
  viewTransform.resetToFit();
  placePanels(panels, viewTransform.panelOffsetY());
  PipelineProviderSettings images;
  images.cacheMegabytes = start.settings.cacheMegabytes;
  images.maxMegapixels = start.settings.maxMegapixels;
  player_ = std::make_unique<Player>(openFramePipeline(sources, images), PlayerRange{firstFrame, lastFrame},
                                     start.framesPerSecond, ofGetMonotonicSeconds);
  loadFrame(firstFrame);
  if (start_.resume) {  // nothing saved yet is no error here: the slots start empty
    processData();
    if (ofFileExists(ofToDataPath(drawingsFile))) loadDrawings();
    else ofLogNotice() << "--resume: no " << ofToDataPath(drawingsFile) << " to load: the drawing slots start empty";
  }

  // Drawings kept by the last session's quit: say how to get them back.
  quitHandled_ = false;
  helpOpen_ = false;
  lastSavedOrLoaded_ = drawings;
  const UnsavedNotice unsaved = checkUnsavedDrawings(ofToDataPath(drawingsFile));
  if (!unsaved.empty()) {
    ofLogWarning(unsaved.consoleLine);
    showNotice(unsaved.screenText);
  }
}

void testApp::update() {
  player_->setShownScale(viewTransform.scale());
  present_(player_->update());
}

void testApp::draw() {
  ofRenderer& renderer = ofGetCurrentRenderer();
  drawn_ = drawView(renderer, viewTransform);
  statusText = drawn_.statusText;
  // Review workbench: the INSPECTOR, the prompt on top.
  drawInspector(renderer, sceneFont, inspectorText(), viewTransform.panelOffsetY());
  drawGoToPrompt(renderer, sceneFont, goToPrompt);
  // Playback speed beside the status text, on its row.
  renderer.drawString(sceneFont, player_->speedText(), kSpeedTextX, viewTransform.statusBaselineY());
  drawMessages(renderer);
}

DrawnScene testApp::drawView(ofRenderer& renderer, const ViewTransform& transform) const {
  const SceneView view{frameImage, companionImage, review_.run().config.regionOfInterest, currentFrame, currentMarker,
                       review_.bikeMarkers().size(), review_.trajectories(), ShowDrawings{showDrawings},
                       ShowAnnotations{showAnnotations}, ShowTrails{showTrails}, sceneFont, ShowNoise{showNoise},
                       &review_.corrected(), selectedTrajectory ? static_cast<std::ptrdiff_t>(*selectedTrajectory) : -1,
                       blendCompanion ? kCompanionBlendAlpha : 0.0f, pointer_};
  DrawnScene drawn = drawScene(renderer, view, transform);
  if (showDrawings)
    drawSlotsWithCounts(renderer, sceneFont, drawingSet, review_.counts(), review_.slotNames(), currentFrame, transform);
  return drawn;
}

void testApp::saveSnapshot() {
  const SnapshotSaved saved = saveViewSnapshot(
      imageSizeOf(frameImage), imageSizeOf(companionImage),
      [this](ofRenderer& renderer, const ViewTransform& transform) { drawView(renderer, transform); },
      ofToDataPath(""), currentFrame);
  reportDrawingsFileResult(DrawingsFileResult{saved.error.empty(), snapshotNotice(saved)});
}

void testApp::drawOverlay(ofEventArgs&) {
  if (!showMarkers || timeSlider == nullptr) return;
  drawMarkerTicks(ofGetCurrentRenderer(), timeSlider->getBarRect(), timeSlider->getMax(), firstFrame,
                  review_.bikeMarkers(), reachedMarker_);
}

void testApp::exit() {
  keepUnsavedDrawings();
  // Playback stops and the workers are joined before anything they might read goes away.
  if (player_ != nullptr) {
    for (const std::string& line : player_->stop()) ofLogWarning(line);
    present_(PlayerOutput());
  }
  ofRemoveListener(ofEvents().draw, this, &testApp::drawOverlay);
  delete mainPanel;
  delete optionsPanel;
  mainPanel = nullptr;
  optionsPanel = nullptr;
  timeSlider = nullptr;
}

void testApp::loadFrame(int frame) {
  player_->seek(frame);
  present_(player_->showRequestedNow());
}

void testApp::processData() {
  for (const std::string& line : review_.process(std::cout).warnings()) ofLogWarning(line);
  // A rebuilt list is a new list: nothing stays selected, no marker is reached,
  // no earlier step can be undone.
  reachedMarker_ = -1;
  editorDid_(editor_.clear());
}

void testApp::toggleDrawingSlot(int slot) { editorDid_(editor_.toggleSlot(slot)); }

void testApp::saveDrawings() {
  const DrawingsFileResult result = saveDrawingsFile(drawings, ofToDataPath(drawingsFile));
  reportDrawingsFileResult(result);
  if (result.ok) lastSavedOrLoaded_ = drawings;
}

void testApp::loadDrawings() {
  DrawingsFileLoad loaded = loadDrawingsFile(drawings, ofToDataPath(drawingsFile));
  if (!loaded.warning.empty()) ofLogWarning(loaded.warning);
  reportDrawingsFileResult(loaded.result);
  if (loaded.result.ok) {
    editor_.replaceSlots(std::move(loaded.slots), loaded.result.message);
    lastSavedOrLoaded_ = drawings;
  }
  review_.setSlots(drawings);
}

void testApp::keyPressed(int key) {
  // A slider's number being typed takes every key (Enter sets it, Escape cancels).
  if (ofxUICanvas* typing = typingPanel(panelsOf(mainPanel, optionsPanel))) {
    markKeyHandled();
    typing->keyPressed(key);
    return;
  }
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
  // While a merge is armed Escape only cancels it.
  if (key == OF_KEY_ESC && editor_.mergeArmed()) {
    markKeyHandled();
    editorDid_(editor_.cancelMerge());
    return;
  }
  const KeyBinding binding = lookupKey(key, ofGetKeyModifiers());
  switch (binding.action) {
    case KeyAction::None: break;
    case KeyAction::ToggleHelp: helpOpen_ = true; break;
    case KeyAction::TogglePlay:
      player_->togglePlaying();
      present_(player_->showRequested());
      break;
    case KeyAction::PreviousMarker:
    case KeyAction::NextMarker: markerKey_(binding.action == KeyAction::NextMarker); break;
    case KeyAction::DrawingSlot: toggleDrawingSlot(binding.slot); break;
    case KeyAction::ToggleFullscreen: ofToggleFullscreen(); break;
    case KeyAction::LoadDrawings: loadDrawings(); break;
    case KeyAction::ProcessData: processData(); break;
    case KeyAction::SaveDrawings: saveDrawings(); break;
    case KeyAction::ToggleAnnotations: showAnnotations = !showAnnotations; break;
    case KeyAction::ToggleDrawings: showDrawings = !showDrawings; break;
    case KeyAction::ToggleMarkers: showMarkers = !showMarkers; break;
    case KeyAction::StepBack:
    case KeyAction::StepForward:
      player_->step(binding.action == KeyAction::StepBack ? -1 : 1);
      present_(player_->showRequested());
      break;
    case KeyAction::ResetView: viewTransform.resetToFit(); break;
    case KeyAction::RemoveLastVertex: editor_.removeLastVertex(); break;
    case KeyAction::SlowerPlayback: player_->slower(); break;
    case KeyAction::FasterPlayback: player_->faster(); break;
    case KeyAction::Snapshot: saveSnapshot(); break;
    default: workbenchKey_(binding.action); break;
  }
}

void testApp::markerKey_(bool next) {
  const std::vector<BikeMarker>& markers = review_.bikeMarkers();
  const MarkerStep step = next ? nextMarkerStep(markers, currentFrame) : previousMarkerStep(markers, currentFrame);
  if (!step.moved) return;
  loadFrame(step.frame);
  currentMarker = step.marker;
  reachedMarker_ = next ? step.marker - 1 : step.marker;
}

void testApp::mousePressed(int x, int y, int button) {
  // Right and middle pan the view and never add a vertex.
  if (pan_.press(button, x, y, viewTransform)) return;
  // With a slot open clicks add vertices, stored as the window pixel at scale 1
  // (whole pixels, as a click at scale 1 gives), so gt.xml reads the same
  // whatever the zoom or window size. Otherwise a left click selects.
  if (isDrawing) {
    const ofPoint stored = viewTransform.windowToStored(ofPoint(static_cast<float>(x), static_cast<float>(y)));
    editor_.addVertex(static_cast<int>(std::lround(stored.x)), static_cast<int>(std::lround(stored.y)));
    return;
  }
  if (button == 0) selectAt_(x, y);
}

void testApp::mouseDragged(int x, int y, int button) { pan_.drag(button, x, y, viewTransform); }

void testApp::mouseReleased(int /*x*/, int /*y*/, int button) { pan_.release(button); }

void testApp::mouseScrolled(int x, int y, float scrollY) {
  const ofPoint at(static_cast<float>(x), static_cast<float>(y));
  if (scrollY == 0.0f || !viewTransform.viewRect().inside(at.x, at.y)) return;
  if (!viewTransform.frameRect().inside(at.x, at.y) && !viewTransform.companionRect().inside(at.x, at.y)) return;
  viewTransform.zoomAbout(at, scrollY > 0.0f ? kWheelZoomStep : 1.0f / kWheelZoomStep);
}

void testApp::windowResized(int w, int h) {
  viewTransform.setWindowSize(static_cast<float>(w), static_cast<float>(h));
  placePanels(panelsOf(mainPanel, optionsPanel), viewTransform.panelOffsetY());
}

void testApp::updateViewImageSizes(const DecodedFrame& frame) {
  const auto sizeOf = [](const FrameExtent& extent) {
    return ImageSize{static_cast<float>(extent.width), static_cast<float>(extent.height)};
  };
  viewTransform.setImageSizes(sizeOf(frame.imageExtent), sizeOf(frame.companionExtent));
}

void testApp::guiEvent(ofxUIEventArgs& event) {
  switch (guiActionFor(event.getName())) {
    case GuiAction::None: break;
    case GuiAction::Seek:
      player_->seek(frameAtSliderValue(timeSlider->getScaledValue(), firstFrame));
      present_(player_->showRequested());
      break;
    case GuiAction::Play:
      player_->setPlaying(event.getToggle()->getValue());
      present_(player_->showRequested());
      break;
    case GuiAction::ProcessData:
      if (event.getToggle()->getValue()) {
        processData();
        event.widget->toggleVisible();
      }
      break;
    case GuiAction::ShowDrawings: showDrawings = event.getToggle()->getValue(); break;
    case GuiAction::ShowAnnotations: showAnnotations = event.getToggle()->getValue(); break;
    case GuiAction::Thresholds: setThresholds(sliderLimits(panelsOf(mainPanel, optionsPanel), review_.limits())); break;
  }
}

// --- Review workbench ------------------------------------------------------------

void testApp::editorDid_(const EditorOutcome& outcome) {
  for (const std::string& line : outcome.warnings) ofLogWarning(line);
  if (!outcome.notice.empty()) std::cout << outcome.notice << std::endl;
  if (!outcome.saveError.empty()) ofLogError(outcome.saveError);
  if (!outcome.shown().empty()) showNotice(outcome.shown());
  if (outcome.listChanged) {
    selectedTrajectory = outcome.select ? review_.findTrack(*outcome.select) : std::nullopt;
    drawn_ = DrawnScene();
  }
  if (outcome.limitsChanged) showLimits(panelsOf(mainPanel, optionsPanel), review_.limits());
  const std::size_t markers = review_.bikeMarkers().size();
  currentMarker = clampMarkerIndex(currentMarker, markers);
  if (reachedMarker_ >= static_cast<int>(markers)) reachedMarker_ = -1;
}

void testApp::selectTrajectory(std::optional<std::size_t> index) {
  if (index && *index >= review_.trajectories().size()) index.reset();
  if (editor_.mergeArmed()) {
    if (index) editorDid_(editor_.mergeWith(*index));
    return;
  }
  selectedTrajectory = index;
}

void testApp::correctSelection(std::optional<std::int32_t> category) {
  editorDid_(editor_.correct(selectedTrajectory, category));
}

void testApp::setThresholds(const ClassificationLimits& limits) { editorDid_(editor_.setLimits(limits)); }

std::vector<std::string> testApp::inspectorText() const {
  if (!selectedTrajectory) return {};
  std::vector<std::string> lines = review_.inspectorText(*selectedTrajectory);  // + a tracker row's values:
  if (auto row = entryAttributesLine(review_.trajectories()[*selectedTrajectory], currentFrame)) lines.push_back(*row);
  return lines;
}

void testApp::workbenchKey_(KeyAction action) {
  switch (action) {
    case KeyAction::GoToPrompt:
      goToPrompt = GoToPrompt();
      goToPrompt.open = true;
      goToPrompt.namingSlot = isDrawing ? activeDrawing : -1;
      break;
    case KeyAction::ToggleBlend:
      if (namesNoCompanion(review_.run().config.companionFolder)) showNotice("m: no companion to lay over the frame");
      else blendCompanion = !blendCompanion;
      break;
    case KeyAction::ToggleNoise: showNoise = !showNoise; break;
    case KeyAction::SelectPrevious:
    case KeyAction::SelectNext:
      selectTrajectory(cycleSelection(review_.trajectories(), review_.categories(), currentFrame, showNoise,
                                      selectedTrajectory, action == KeyAction::SelectNext ? 1 : -1));
      break;
    case KeyAction::SelectionFirst:
    case KeyAction::SelectionLast:
      if (selectedTrajectory) {
        const Trajectory& t = review_.trajectories()[*selectedTrajectory];
        loadFrame(action == KeyAction::SelectionFirst ? t.startFrame : t.endFrame);
      }
      break;
    case KeyAction::CorrectNoise: correctSelection(kNoise); break;
    case KeyAction::CorrectCar: correctSelection(kCar); break;
    case KeyAction::CorrectBike: correctSelection(kBike); break;
    case KeyAction::RemoveCorrection: correctSelection(std::nullopt); break;
    case KeyAction::ArmMerge: editorDid_(editor_.armMerge(selectedTrajectory)); break;
    case KeyAction::SplitTrack: editorDid_(editor_.split(selectedTrajectory, currentFrame)); break;
    case KeyAction::DeleteTrack: editorDid_(editor_.remove(selectedTrajectory)); break;
    case KeyAction::Undo: editorDid_(editor_.undo(selectedTrajectory)); break;
    case KeyAction::Redo: editorDid_(editor_.redo(selectedTrajectory)); break;
    default: break;
  }
}

void testApp::goToPromptKey_(int key) {
  // Escape only closes the prompt: the key is marked handled, so it does not quit.
  if (editGoToPrompt(goToPrompt, key) != PromptKeyResult::kSubmit) return;
  const GoToAction action = resolveGoTo(goToPrompt.text, firstFrame, lastFrame, review_.trajectories());
  goToPrompt.message = action.message;
  if (action.slotName && goToPrompt.namingSlot >= 0) {
    const ReviewChange change = review_.setSlotName(goToPrompt.namingSlot, *action.slotName);
    showNotice(change.saveError.empty() ? slotNamedText(goToPrompt.namingSlot, *action.slotName) : change.saveError);
    goToPrompt = GoToPrompt();
  }
  if (!action.frame) return;
  if (action.track) selectTrajectory(action.track);
  loadFrame(*action.frame);
  goToPrompt = GoToPrompt();
}

void testApp::selectAt_(int x, int y) {
  // Presses on a panel never change the selection.
  if (isOnPanels(panelsOf(mainPanel, optionsPanel), x, y) || isWithin(inspectorRect(viewTransform.panelOffsetY()), x, y))
    return;
  // What the last frame drew is what the click landed on.
  selectTrajectory(hitDrawnTrack(drawn_, ofPoint(static_cast<float>(x), static_cast<float>(y))));
}

// --- Messages, fonts, help, drawings kept on quit --------------------------------

void testApp::loadFonts() {
  // A data folder without its fonts still shows text, in an installed face.
  sceneFont.load(ofDataFontOrStandIn("arial.ttf", ofFontWeight::regular), 12, true, false, false);
  ofxUIFontSet::setPanelFontFile(ofDataFontOrStandIn(ofxUIFontSet::kFontFile, ofFontWeight::bold));
}

void testApp::reportDrawingsFileResult(const DrawingsFileResult& result) {
  // Success is news, not a problem: it goes with the program's other output,
  // so standard error keeps only what went wrong.
  if (result.ok) std::cout << result.message << std::endl;
  else ofLogError(result.message);
  showNotice(result.message);
}

void testApp::showNotice(const std::string& text) {
  // The loop sleeps while paused: it must wake up then so the notice goes on time.
  ofRequestRedrawAt(notice_.show(text, ofGetMonotonicSeconds()));
}

void testApp::drawMessages(ofRenderer& renderer) {
  const ViewTransform& layout = viewTransform;
  const std::string notice = notice_.textAt(ofGetMonotonicSeconds());
  // The loop forgets timed requests made between iterations, and sleeps while
  // paused: every frame that shows the notice asks to be woken when it ends.
  if (!notice.empty()) ofRequestRedrawAt(notice_.expiry());
  // An armed merge says so for as long as it is armed; the text stops short of "h: help".
  const float right = layout.viewRect().x + layout.viewRect().width;
  drawNotice(renderer, sceneFont, editor_.mergeArmed() ? editor_.armedText() : notice, layout.statusBaselineY(),
             right - sceneFont.stringWidth(kHelpHintText));
  drawHelpHint(renderer, sceneFont, right, layout.statusBaselineY());
  if (helpOpen_) drawHelpOverlay(renderer, sceneFont, layout.viewRect());
}

void testApp::keepUnsavedDrawings() {
  if (quitHandled_ || drawingsFile.empty()) return;
  quitHandled_ = true;
  const std::string line = saveDrawingsOnQuit(drawings, lastSavedOrLoaded_, ofToDataPath(drawingsFile));
  if (!line.empty()) ofLogWarning(line);
}

// --- Playback ----------------------------------------------------------------------

void testApp::present_(const PlayerOutput& output) {
  if (output.frame != nullptr) {
    showDecodedImage(*output.frame->image, frameImage);
    showDecodedImage(*output.frame->companion, companionImage);
    // A frame of another size changes the view.
    updateViewImageSizes(*output.frame);
  }
  for (const std::string& line : output.lines) ofLogWarning(line);
  for (const std::string& line : output.notices) ofLog(OF_LOG_NOTICE, line);
  if (output.wakeAt) ofRequestRedrawAt(*output.wakeAt);
  currentFrame = player_->currentFrame();
  isPlaying = player_->isPlaying();
  if (timeSlider != nullptr)
    timeSlider->setValue(static_cast<float>(static_cast<long long>(currentFrame) - firstFrame));
}
