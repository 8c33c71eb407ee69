#pragma once
// The application object: all run state, and the callbacks of the loop. Each
// callback is a thin call into the logic of playback/, analysis/, display/,
// drawings/ and controls/.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"
#include "config/RunData.h"
#include "drawings/Drawing.h"
#include "ofBaseApp.h"
#include "ofEvents.h"
#include "ofImage.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"
#include "ofxUI.h"
#include "playback/FrameLoader.h"
#include "playback/FramePipeline.h"
#include "playback/PlaybackClock.h"
#include "playback/ProblemThrottle.h"
#include "review/ReviewFile.h"

class testApp : public ofBaseApp {
 public:
  testApp() = default;
  // Takes the run data the caller has loaded already (see loadRunData), so
  // setup() does not read the data folder a second time.
  explicit testApp(RunData runData);
  ~testApp() override;
  // The panels are owned, and the drawing fields refer into this object.
  testApp(const testApp&) = delete;
  testApp& operator=(const testApp&) = delete;
  void setup() override;
  void update() override;
  void draw() override;
  void exit() override;
  void keyPressed(int key) override;
  void mousePressed(int x, int y, int button) override;

  void guiEvent(ofxUIEventArgs& event);
  void loadFrame(int frame);
  void processData();
  void toggleDrawingSlot(int slot);
  void saveDrawings();
  void loadDrawings();

  ofxUICanvas* mainPanel = nullptr;
  ofxUICanvas* optionsPanel = nullptr;
  ofxUISlider* timeSlider = nullptr;
  std::string frameFolder;
  std::string companionFolder;
  std::string detectionListPath;
  std::string drawingsFile;
  std::vector<std::string> detectionLines;
  bool isPlaying = false;
  int currentFrame = 0;
  int frameCount = 0;
  int firstFrame = 0;
  int lastFrame = 0;
  int companionFrameOffset = 0;
  ofImage frameImage;
  ofImage companionImage;
  bool showDrawings = true;
  bool showAnnotations = true;
  bool showMarkers = true;
  bool showTrails = true;
  // The drawing editor's state is one value; the application's three
  // long-standing field names stay, as views of it.
  DrawingSet drawingSet;
  std::vector<Drawing>& drawings = drawingSet.slots;
  bool& isDrawing = drawingSet.isDrawing;
  int& activeDrawing = drawingSet.activeDrawing;
  ofRectangle regionOfInterest;
  std::vector<Trajectory> trajectories;
  std::vector<BikeMarker> bikeMarkers;
  int currentMarker = 0;
  ofTrueTypeFont sceneFont;
  std::string statusText;
  // Settings of data/review.json, loaded once in setup.
  ReviewSettings reviewSettings;

  // --- Playback engine: speed, decode ahead, one load per loop iteration ---
  void slowerPlayback();
  void fasterPlayback();
  // The speed text on the status row ("speed max (61.3 fps)").
  std::string playbackSpeedText() const;
  // Frames decoded for the screen so far (at most one per loop iteration).
  int frameLoadCount() const { return frameLoadCount_; }

 private:
  // Bike-marker ticks along the time slider, drawn after the panels.
  void drawOverlay(ofEventArgs& args);
  int reachedMarker_ = -1;  // index of the marker a marker key reached last
  ImageProblemLog imageProblems_;
  std::optional<RunData> preloaded_;

  // --- Playback engine ---
  // A frame asked for by input: shown at once unless a frame was already
  // loaded in this loop iteration; then the latest one asked for is loaded at
  // the start of the next iteration.
  void startPlaybackEngine();
  void requestFrame(int frame);
  // Decodes (or takes from the cache) and shows one frame; reports its problems.
  void showFrame(int frame);
  void reportImageProblem(const DecodedImage& image, const std::string& folder, const std::string& path);
  void printLines(const std::vector<std::string>& lines);
  void updatePlayback();
  std::unique_ptr<FramePipeline> framePipeline_;
  PlaybackClock playbackClock_;
  ProblemThrottle problemThrottle_;
  std::optional<int> pendingFrame_;
  bool loadedThisIteration_ = false;
  bool wasPlaying_ = false;
  int stepDirection_ = 1;
  int frameLoadCount_ = 0;
  double lastFrameShownAt_ = -1e9;
};
