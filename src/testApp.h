#pragma once
// The application object: all run state, and the callbacks of the loop. Each
// callback is a thin call into the logic of playback/, analysis/, display/,
// drawings/ and controls/.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Counting.h"
#include "analysis/Trajectory.h"
#include "config/RunData.h"
#include "controls/KeyTable.h"
#include "display/ViewTransform.h"
#include "drawings/Drawing.h"
#include "drawings/DrawingsFile.h"
#include "ofBaseApp.h"
#include "ofEvents.h"
#include "ofImage.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"
#include "ofxUI.h"
#include "analysis/Classification.h"
#include "review/Corrections.h"
#include "review/GoToPrompt.h"
#include "playback/Player.h"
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

  // --- Review workbench ----------------------------------------------------
  // The settings of data/review.json (limits, corrections, ...), read once in setup.
  ReviewSettings reviewSettings;
  // Parallel to `trajectories`, rebuilt by PROCESS DATA: the measures the
  // rule compares (taken once), the categories from the limits alone, and the
  // categories after the corrections in force (also written into each
  // Trajectory::category, which the scene draws by) with their "corrected" flags.
  std::vector<TrajectoryMeasures> trajectoryMeasures;
  std::vector<std::int32_t> autoCategories;
  std::vector<std::int32_t> reviewCategories;
  std::vector<bool> correctedTrajectories;
  // The corrections that apply to this detection list (reviewSettings'
  // corrections when the list is the one they were made on).
  Corrections correctionsApplied;
  std::optional<std::size_t> selectedTrajectory;  // index into `trajectories`
  bool showNoise = false;       // o: noise trajectories drawn (and selectable) too
  bool blendCompanion = false;  // m: companion laid over the frame
  GoToPrompt goToPrompt;        // g
  // Every crossing of the counting slots with the categories above, rebuilt
  // when they or the slots change; the counts on screen read it per frame.
  CrossingIndex crossingIndex;

  // Selects (or clears, with none) and leaves the frame as it is.
  void selectTrajectory(std::optional<std::size_t> index);
  // Corrects the selection to `category`, or removes its correction (none);
  // saved to review.json at once.
  void correctSelection(std::optional<std::int32_t> category);
  // Re-classifies with `limits` and saves them when they changed.
  void setThresholds(const ClassificationLimits& limits);
  // The INSPECTOR's lines for the selection (empty when nothing is selected).
  std::vector<std::string> inspectorText() const;
  // The owner of the frame shown, playback and its speed; `currentFrame` and
  // `isPlaying` mirror it.
  const Player& player() const { return *player_; }

 private:
  // --- Review workbench ----------------------------------------------------
  void prepareReview_();       // after PROCESS DATA: measures, corrections in force, categories
  void reclassify_();          // categories, markers, counts from the limits and corrections
  void refreshCounts_();       // crossings of the counting slots
  void saveReview_();          // reviewSettings to review.json, now
  void workbenchKey_(KeyAction action);

  void goToPromptKey_(int key);
  void submitGoTo_();
  void selectAt_(int x, int y);
  bool onPanel_(int x, int y) const;
  // Where frame pixels land in the window: window = origin + frame * scale.
  // The one place to change when the view gets zoom and pan.
  struct FrameMapping {
    ofPoint origin;
    float scale;
  };
  FrameMapping frameMapping_() const;
  std::optional<DetectionListIdentity> detectionListIdentity_;  // as of the last PROCESS DATA
  std::optional<ReviewFile> reviewFile_;                        // made at the first save
  bool warnedCorrections_ = false;  // the "not applied" warning is given once
  ofxUISlider* noisePathSlider_ = nullptr;
  ofxUISlider* bikePathSlider_ = nullptr;
  ofxUISlider* bikeAreaSlider_ = nullptr;

  // Bike-marker ticks along the time slider, drawn after the panels.
  void drawOverlay(ofEventArgs& args);
  int reachedMarker_ = -1;  // index of the marker a marker key reached last
  std::optional<RunData> preloaded_;

  // --- Messages, fonts, help, drawings kept on quit ----------------------
  // The fonts from the data folder, or installed stand-ins named once.
  void loadFonts();
  // A save or load's line: on standard output when it worked, as an error
  // otherwise; and on the status row.
  void reportDrawingsFileResult(const DrawingsFileResult& result);
  // Shows `text` for three seconds on the status row (see StatusNotice.h).
  void showNotice(const std::string& text);
  // Asks the loop to draw again at `seconds` (the notice clock), so a notice
  // goes away on time while nothing else changes. Empty until the loop can
  // schedule a redraw: the integrator connects it.
  void requestRedrawAt(double seconds);
  // Seconds of the clock notices are timed by.
  double noticeClock() const;
  // The help overlay, the notice and the "h: help" hint, over the scene.
  void drawMessages(ofRenderer& renderer);
  // At quit: slots changed since the last save or load go to gt.xml.unsaved.
  void keepUnsavedDrawings();

 public:
  bool helpOpen() const { return helpOpen_; }
  const std::string& noticeText() const { return noticeText_; }

 private:
  bool helpOpen_ = false;
  std::string noticeText_;
  double noticeShownAt_ = 0.0;
  // The slots as the last save or load (or the start) left them.
  std::vector<Drawing> lastSavedOrLoaded_;
  bool detectionListFound_ = false;
  std::string detectionListLineThree_;
  bool quitHandled_ = false;
  // The view of any frame size.
  void updateViewImageSizes();
  void placePanelsBelowView();
  int panButton_ = -1;  // the right or middle button dragging the view, -1 when none
  int panLastX_ = 0, panLastY_ = 0;
  // --- Playback ---
  // Shows what the player handed out (a frame, console lines, when to wake)
  // and sets the mirrors of its state: the one place `currentFrame`,
  // `isPlaying` and the TIME slider are written.
  void present_(const PlayerOutput& output);
  std::unique_ptr<Player> player_;
};
