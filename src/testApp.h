#pragma once
// The application object: all run state, and the callbacks of the loop. Each
// callback is a thin call into the logic of playback/, analysis/, display/,
// drawings/ and controls/.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/Trajectory.h"
#include "drawings/Drawing.h"
#include "ofBaseApp.h"
#include "ofEvents.h"
#include "ofImage.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"
#include "ofxUI.h"
#include "ofxXmlSettings.h"
#include "playback/FrameLoader.h"

class testApp : public ofBaseApp {
 public:
  ~testApp() override;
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
  cv::Mat frameMatrix;
  cv::Mat companionMatrix;
  ofxXmlSettings drawingsXml;
  bool showDrawings = true;
  bool showAnnotations = true;
  bool showMarkers = true;
  bool showTrails = true;
  bool isDrawing = false;
  int activeDrawing = 0;
  std::vector<Drawing> drawings;
  ofRectangle regionOfInterest;
  std::vector<Trajectory> trajectories;
  std::vector<BikeMarker> bikeMarkers;
  int currentMarker = 0;
  ofTrueTypeFont sceneFont;
  std::string statusText;

 private:
  // Bike-marker ticks along the time slider, drawn after the panels.
  void drawOverlay(ofEventArgs& args);
  int reachedMarker_ = -1;  // index of the marker a marker key reached last
  ImageProblemLog imageProblems_;
};
