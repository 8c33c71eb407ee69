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
#include "display/ViewTransform.h"
#include "drawings/DrawingEditor.h"
#include "drawings/DrawingsFile.h"
#include "ofAppRunner.h"
#include "ofLog.h"
#include "ofRenderer.h"
#include "ofUtils.h"
#include "playback/FrameLoader.h"
#include "playback/Playback.h"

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
  sceneFont.load("arial.ttf", 12, true, false, false);

  // Loaded here unless the program loaded it already, to check it before
  // opening the window.
  RunData data = preloaded_ ? std::move(*preloaded_) : loadRunData(ofGetDataPathRoot());
  preloaded_.reset();
  if (!data.configError.empty()) ofLogError(data.configError);
  {
    const ReviewLoad review = ReviewFile(ofToDataPath("review.json")).load();
    if (review.damaged) ofLogWarning(review.message);
    reviewSettings = review.settings;
  }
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
  startPlaybackEngine();
  loadFrame(currentFrame);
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
                       sceneFont};
  statusText = drawScene(renderer, view);
  if (showDrawings) drawDrawings(renderer, drawingSet, sceneFont);
  // Playback speed beside the status text, on its row.
  renderer.drawString(sceneFont, playbackSpeedText(), kSpeedTextX, ViewTransform().statusBaselineY());
}

void testApp::drawOverlay(ofEventArgs&) {
  if (!showMarkers || timeSlider == nullptr) return;
  drawMarkerTicks(ofGetCurrentRenderer(), timeSlider->getBarRect(), timeSlider->getMax(), firstFrame,
                  bikeMarkers, reachedMarker_);
}

void testApp::exit() {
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
}

void testApp::loadFrame(int frame) {
  showFrame(frame);
  if (timeSlider != nullptr) timeSlider->setValue(static_cast<float>(static_cast<long long>(frame) - firstFrame));
  currentFrame = frame;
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
      stepDirection_ = -1;
      requestFrame(currentFrame);
      break;
    case KeyAction::StepForward:
      currentFrame = stepFrame(currentFrame, 1);
      stepDirection_ = 1;
      requestFrame(currentFrame);
      break;
    case KeyAction::SlowerPlayback: slowerPlayback(); break;
    case KeyAction::FasterPlayback: fasterPlayback(); break;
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
  }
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
  FileProblem kind = FileProblem::damaged;
  std::string reason = image.decoderMessage;
  switch (image.problem) {
    case ImageProblem::none: return;
    case ImageProblem::missing: kind = FileProblem::missing; break;
    case ImageProblem::notRegularFile: kind = FileProblem::unreadable; reason = image.message; break;
    case ImageProblem::failed:
      if (image.message.rfind("cannot read ", 0) == 0) {
        kind = FileProblem::unreadable;
        reason = image.message;
      }
      break;
    case ImageProblem::damaged: break;
    case ImageProblem::refused: reason = image.message; break;
  }
  if (reason.empty()) reason = image.message;
  printLines(problemThrottle_.note(kind, folder, path, reason, ofGetMonotonicSeconds()));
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
  if (pendingFrame_ && !due) showFrame(*pendingFrame_);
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
