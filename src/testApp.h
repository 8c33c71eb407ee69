#pragma once
// The application object: the callbacks of the loop and the state of the
// window. Each callback hands over to an owner: the player (frame shown,
// playback, speed), the run review (trajectories, classes, corrections,
// markers, counts), the scene (what is drawn and where), the drawing editor,
// the panels and the key table.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/RunData.h"
#include "controls/KeyTable.h"
#include "display/SceneRenderer.h"
#include "display/StatusNotice.h"
#include "display/ViewTransform.h"
#include "drawings/Drawing.h"
#include "drawings/DrawingsFile.h"
#include "ofBaseApp.h"
#include "ofEvents.h"
#include "ofImage.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"
#include "ofxUI.h"
#include "playback/Player.h"
#include "review/GoToPrompt.h"
#include "review/ReviewEditor.h"
#include "review/RunReview.h"

// How the program was asked to start (its command line).
struct StartOptions {
  bool resume = false;  // --resume: PROCESS DATA and a load of gt.xml at start
};

class testApp : public ofBaseApp {
 public:
  testApp() = default;
  // Takes the run data the caller has loaded already (see loadRun), so
  // setup() does not read the data folder a second time.
  explicit testApp(RunData runData, StartOptions start = StartOptions());
  // CONFIG.txt (or seqinfo.ini) and the detection list of `dataFolder` as the
  // program reads them: `tracks` (--tracks FILE) instead of the list named
  // there, line 4's "auto" counted from the frames' source, review.json's
  // source.firstFrameNumber in force.
  static RunData loadRun(const std::string& dataFolder, const std::optional<std::string>& tracks);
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
  // In a crowd the labels nearest the pointer are the ones shown.
  void mouseMoved(int x, int y) override { pointer_ = ofPoint(static_cast<float>(x), static_cast<float>(y)); }
  void windowResized(int w, int h) override;

  void guiEvent(ofxUIEventArgs& event);
  // Shows `frame` (kept within the range) before it returns.
  void loadFrame(int frame);
  void processData();
  void toggleDrawingSlot(int slot);
  void saveDrawings();
  void loadDrawings();
  // What the view shows (frame, companion, overlays, drawings and their
  // counts) placed by `transform`: the window draws it, and so does a snapshot.
  DrawnScene drawView(ofRenderer& renderer, const ViewTransform& transform) const;
  // Key i: the view at the frame's own size to data/snapshots/frame_NNNNNNN.png.
  void saveSnapshot();

  ofxUICanvas* mainPanel = nullptr;
  ofxUICanvas* optionsPanel = nullptr;
  ofxUISlider* timeSlider = nullptr;
  std::string drawingsFile;
  // Mirrors of the player's state, set in one place (present_).
  bool isPlaying = false;
  int currentFrame = 0;
  // The run's frame range, from the run data at set-up.
  int firstFrame = 0;
  int lastFrame = 0;
  ofImage frameImage;
  ofImage companionImage;
  bool showDrawings = true;
  bool showAnnotations = true;
  bool showMarkers = true;
  bool showTrails = true;
  // The drawing editor's state is one value; the application's three field
  // names are views of it.
  DrawingSet drawingSet;
  std::vector<Drawing>& drawings = drawingSet.slots;
  bool& isDrawing = drawingSet.isDrawing;
  int& activeDrawing = drawingSet.activeDrawing;
  int currentMarker = 0;
  ofTrueTypeFont sceneFont;
  std::string statusText;
  // Where the images go in the window, zoomed and panned; drawings are stored
  // in its scale-1 window pixels.
  ViewTransform viewTransform;

  // --- Review workbench ----------------------------------------------------
  std::optional<std::size_t> selectedTrajectory;  // index into the run review's trajectories
  bool showNoise = false;       // o: noise trajectories drawn (and selectable) too
  bool blendCompanion = false;  // m: companion laid over the frame
  GoToPrompt goToPrompt;        // g

  // Selects (or clears, with none) and leaves the frame as it is. While a
  // merge is armed, a track selected is merged into the armed one instead,
  // and none changes nothing.
  void selectTrajectory(std::optional<std::size_t> index);
  // Corrects the selection to `category`, or removes its correction (none);
  // saved to review.json at once.
  void correctSelection(std::optional<std::int32_t> category);
  // Re-classifies with `limits` and saves them when they changed.
  void setThresholds(const ClassificationLimits& limits);
  // The INSPECTOR's lines for the selection (empty when nothing is selected).
  std::vector<std::string> inspectorText() const;

  // The owners, for reading.
  const Player& player() const { return *player_; }
  const RunReview& review() const { return review_; }
  const ReviewEditor& editor() const { return editor_; }
  const DrawnScene& drawnScene() const { return drawn_; }  // what the last draw() drew of the tracks
  bool helpOpen() const { return helpOpen_; }
  const std::string& noticeText() const { return notice_.text(); }

 private:
  // Shows what the player handed out (a frame, console lines, when to wake)
  // and sets the mirrors of its state: the one place `currentFrame`,
  // `isPlaying` and the TIME slider are written.
  void present_(const PlayerOutput& output);
  // A change of the review or the drawings: its console lines and notice,
  // the selection found again after a change of the list, the sliders after
  // an undone limit, and the marker indices kept within the markers there now.
  void editorDid_(const EditorOutcome& outcome);
  void markerKey_(bool next);
  void workbenchKey_(KeyAction action);
  void goToPromptKey_(int key);
  void selectAt_(int x, int y);
  // Bike-marker ticks along the time slider, drawn after the panels.
  void drawOverlay(ofEventArgs& args);
  // The fonts from the data folder, or installed stand-ins named once.
  void loadFonts();
  // A save or load's line: on standard output when it worked, as an error
  // otherwise; and on the status row.
  void reportDrawingsFileResult(const DrawingsFileResult& result);
  // Shows `text` for three seconds on the status row; the loop is woken when
  // it goes.
  void showNotice(const std::string& text);
  // The help overlay, the notice and the "h: help" hint, over the scene.
  void drawMessages(ofRenderer& renderer);
  // At quit: slots changed since the last save or load go to gt.xml.unsaved.
  void keepUnsavedDrawings();
  // The view lays the images out by the sizes the frame declares (so a frame
  // that shows nothing keeps its neighbours' layout).
  void updateViewImageSizes(const DecodedFrame& frame);

  std::unique_ptr<Player> player_;
  RunReview review_;
  // The reviewer's changes with their undo history; refers to review_ and drawingSet.
  ReviewEditor editor_{review_, drawingSet};
  std::optional<RunData> preloaded_;
  StartOptions start_;
  // What the last frame drew of the tracks, where selection clicks land.
  DrawnScene drawn_;
  int reachedMarker_ = -1;  // index of the marker a marker key reached last
  bool helpOpen_ = false;
  StatusNotice notice_;
  // The slots as the last save or load (or the start) left them.
  std::vector<Drawing> lastSavedOrLoaded_;
  bool quitHandled_ = false;
  PanDrag pan_;  // the right or middle button dragging the view
  std::optional<ofPoint> pointer_;  // where the mouse pointer last moved
};
