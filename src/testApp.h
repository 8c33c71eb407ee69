#pragma once
// The application object: all run state, and the callbacks of the loop. Each
// callback is a thin call into the logic of playback/, analysis/, display/,
// drawings/ and controls/.

#include <optional>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"
#include "config/RunData.h"
#include "display/ViewTransform.h"
#include "drawings/Drawing.h"
#include "ofBaseApp.h"
#include "ofEvents.h"
#include "ofImage.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"
#include "ofxUI.h"
#include "playback/FrameLoader.h"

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
  // The view of any frame size: wheel zoom, right/middle drag pan, resizing.
  void mouseDragged(int x, int y, int button) override;
  void mouseReleased(int x, int y, int button) override;
  void mouseScrolled(int x, int y, float scrollY) override;
  void windowResized(int w, int h) override;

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
  // Where the images go in the window, zoomed and panned; drawings are stored
  // in its scale-1 window pixels.
  ViewTransform viewTransform;

 private:
  // Bike-marker ticks along the time slider, drawn after the panels.
  void drawOverlay(ofEventArgs& args);
  int reachedMarker_ = -1;  // index of the marker a marker key reached last
  ImageProblemLog imageProblems_;
  std::optional<RunData> preloaded_;

  // The view of any frame size.
  void updateViewImageSizes();
  void placePanelsBelowView();
  int panButton_ = -1;  // the right or middle button dragging the view, -1 when none
  int panLastX_ = 0, panLastY_ = 0;
};
