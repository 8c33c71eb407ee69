// The application object end to end without a window: set-up, frame loading,
// keys, panel events and what a frame draws, driven through the loop's runner
// so the panels see input after the application, as in the real program.
#include <climits>
#include <limits>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "RecordingRenderer.h"
#include "AppHarness.h"
#include "TestSupport.h"
#include "ofAppRunner.h"
#include "ofKeys.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFirst = 57;
constexpr int kLast = 66;  // frame count 67

// A data folder with JPEG frames 57..66 of 16 x 12 pixels, each a different
// colour, and grey PNG companions, except that frame 59 has no PNG. The
// detection list has one bike in frames 57..61 (marker at 62) whose centres
// cross the region.
class AppTest : public AppHarness {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "data/frames");
    fs::create_directories(root_ / "data/masks");
    for (int f = kFirst; f <= kLast; ++f) {
      // Blue, green, red: the frames differ in their blue.
      cv::Mat frame(12, 16, CV_8UC3, cv::Scalar(20 * (f - kFirst) + 10, 200, 30));
      frame.at<cv::Vec3b>(0, 0) = cv::Vec3b(255, 0, 0);  // one pure blue pixel in a corner
      cv::imwrite(dir("frames", f, ".jpg"), frame, {cv::IMWRITE_JPEG_QUALITY, 100});
      if (f != 59) cv::imwrite(dir("masks", f, ".png"), cv::Mat(12, 16, CV_8UC1, cv::Scalar(40 + f)));
    }
    write("data/CONFIG.txt", "frames\nmasks\ndetections.txt\n67\n100, 0, 200, 100\n");
    std::string list;
    for (int f = kFirst; f <= kLast; ++f) {
      list += std::to_string(f) + " : ";
      if (f <= 61) list += "7 bike " + std::to_string(110 * (f - kFirst)) + " 40 10 10, ";
      list += "\n";
    }
    write("data/detections.txt", list);
    startApp();
  }
  std::string dir(const char* folder, int frame, const char* ext) const {
    return (root_ / "data" / folder / (ofFrameNumberText(frame) + ext)).string();
  }
  void write(const char* name, const std::string& text) const { std::ofstream(root_ / name) << text; }
  ofRectangle widget(const char* name) const {
    for (ofxUICanvas* panel : {app_->mainPanel, app_->optionsPanel})
      if (ofxUIWidget* w = panel->getWidget(name)) return w->getRect();
    ADD_FAILURE() << "no widget " << name;
    return {};
  }
  void click(const ofRectangle& r) {
    const int x = static_cast<int>(r.x + r.width / 2), y = static_cast<int>(r.y + r.height / 2);
    runner_->mouseMoved(x, y);
    runner_->mousePressed(x, y, 0);
    runner_->mouseReleased(x, y, 0);
  }
  // The blue of the frame image's pixel (8, 6) tells the frames apart.
  int frameShown() const {
    if (!app_->frameImage.isAllocated()) return -1;
    return kFirst + app_->frameImage.getPixels()[(6 * 16 + 8) * 3 + 2] / 20;
  }

  ScratchFolder scratch_;
  const fs::path root_ = scratch_.path;
  DataPathRoot dataRoot_{scratch_.folder() + "data/"};
};

TEST_F(AppTest, SetupReadsTheRangeAndShowsTheFirstFrame) {
  EXPECT_EQ(app_->firstFrame, kFirst);
  EXPECT_EQ(app_->lastFrame, kLast);
  EXPECT_EQ(app_->currentFrame, kFirst);
  EXPECT_FLOAT_EQ(app_->timeSlider->getMax(), kLast - kFirst);
  EXPECT_EQ(app_->drawings.size(), 11u);
  EXPECT_EQ(app_->drawingsFile, "gt.xml");
  EXPECT_EQ(frameShown(), kFirst);
  EXPECT_FALSE(app_->isPlaying);
}

TEST_F(AppTest, LoadFrameSwapsToRgbShowsGreyPngGreyAndStaysInTheRange) {
  app_->loadFrame(58);
  const cv::Mat decoded = cv::imread(dir("frames", 58, ".jpg"), cv::IMREAD_COLOR);
  ASSERT_EQ(app_->frameImage.getWidth(), 16);
  ASSERT_EQ(app_->frameImage.getHeight(), 12);
  const auto& px = app_->frameImage.getPixels();
  for (int i = 0; i < 16 * 12; ++i) {
    const cv::Vec3b bgr = decoded.at<cv::Vec3b>(i / 16, i % 16);
    ASSERT_EQ(px[i * 3 + 0], bgr[2]);
    ASSERT_EQ(px[i * 3 + 1], bgr[1]);
    ASSERT_EQ(px[i * 3 + 2], bgr[0]);
  }
  const auto& grey = app_->companionImage.getPixels();
  EXPECT_EQ(grey[0], 40 + 58);
  EXPECT_EQ(grey[1], 40 + 58);
  EXPECT_EQ(grey[2], 40 + 58);
  EXPECT_FLOAT_EQ(app_->timeSlider->getScaledValue(), 1.0f);

  app_->loadFrame(59);  // the PNG is missing: only the companion is empty
  EXPECT_EQ(frameShown(), 59);
  EXPECT_FALSE(app_->companionImage.isAllocated());
  EXPECT_NE(log_.find("masks: " + dir("masks", 59, ".png") + " is missing"), std::string::npos) << log_;

  // Past either end of the range: the frame at that end.
  app_->loadFrame(kLast + 3);
  EXPECT_EQ(app_->currentFrame, kLast);
  EXPECT_EQ(frameShown(), kLast);
  EXPECT_FLOAT_EQ(app_->timeSlider->getScaledValue(), kLast - kFirst);
  app_->loadFrame(-1);
  EXPECT_EQ(app_->currentFrame, kFirst);
  EXPECT_EQ(frameShown(), kFirst);
  EXPECT_FLOAT_EQ(app_->timeSlider->getScaledValue(), 0.0f);
}

TEST_F(AppTest, SpacePlaysToTheLastFrameAndStaysThere) {
  runner_->keyPressed(' ');
  ASSERT_TRUE(app_->isPlaying);
  for (int i = 0; i < 12; ++i) runner_->frame();
  EXPECT_EQ(frameShown(), kLast);
  EXPECT_EQ(app_->currentFrame, kLast);
  EXPECT_TRUE(app_->isPlaying);
  runner_->keyPressed(OF_KEY_LEFT);  // back into the range: playback goes on from there
  EXPECT_EQ(app_->currentFrame, kLast - 1);
  runner_->frame();
  EXPECT_EQ(app_->currentFrame, kLast);
  EXPECT_EQ(frameShown(), kLast);
}

// After play and pause, the status row, the slider and the image all name the
// frame on screen.
TEST_F(AppTest, AfterAPauseTheStatusRowNamesTheFrameShown) {
  runner_->keyPressed(' ');
  for (int i = 0; i < 4; ++i) runner_->frame();
  runner_->keyPressed(' ');
  renderer_.reset();
  runner_->frame();
  ASSERT_FALSE(app_->isPlaying);
  const int shown = frameShown();
  EXPECT_EQ(shown, kFirst + 4);
  EXPECT_EQ(app_->currentFrame, shown);
  EXPECT_FLOAT_EQ(app_->timeSlider->getScaledValue(), static_cast<float>(shown - kFirst));
  bool status = false;
  for (const DrawCommand& c : renderer_.commandsOf(DrawCommand::String))
    status = status || c.text == "Current frame: " + std::to_string(shown);
  EXPECT_TRUE(status);
}

TEST_F(AppTest, ArrowOverTheSliderMovesByKeyAndBySlider) {
  const ofRectangle bar = app_->timeSlider->getBarRect();
  runner_->mouseMoved(static_cast<int>(bar.x + 5), static_cast<int>(bar.y + bar.height / 2));
  // Each press in an iteration of its own (the first request of an iteration
  // is shown at once), checked once the next one shows the latest request.
  const auto press = [this](int key) {
    runner_->frame();
    runner_->keyPressed(key);
    runner_->frame();
  };
  press(OF_KEY_RIGHT);  // one by the key table, one by the slider
  EXPECT_EQ(app_->currentFrame, kFirst + 2);
  press(OF_KEY_UP);  // the slider alone
  EXPECT_EQ(app_->currentFrame, kFirst + 3);
  runner_->mouseMoved(5, 5);
  press(OF_KEY_RIGHT);
  EXPECT_EQ(app_->currentFrame, kFirst + 4);
  press(OF_KEY_DOWN);
  EXPECT_EQ(app_->currentFrame, kFirst + 4);
}

TEST_F(AppTest, DraggingTheSliderToItsEndsShowsFirstAndLastFrame) {
  const ofRectangle bar = app_->timeSlider->getBarRect();
  const int y = static_cast<int>(bar.y + bar.height / 2);
  runner_->mousePressed(static_cast<int>(bar.x + 2), y, 0);
  runner_->mouseDragged(static_cast<int>(bar.x + bar.width + 50), y, 0);
  runner_->frame();  // a drag after the press's load is shown by the next iteration
  EXPECT_EQ(app_->currentFrame, kLast);
  EXPECT_EQ(frameShown(), kLast);
  runner_->mouseDragged(static_cast<int>(bar.x - 50), y, 0);
  runner_->mouseReleased(static_cast<int>(bar.x - 50), y, 0);
  runner_->frame();
  EXPECT_EQ(app_->currentFrame, kFirst);
}

TEST_F(AppTest, PanelTogglesSetTheirSwitches) {
  runner_->keyPressed(' ');  // playing, while the play toggle still shows off
  click(widget("PLAY_MAIN_BT"));
  EXPECT_TRUE(app_->isPlaying);
  click(widget("PLAY_MAIN_BT"));
  EXPECT_FALSE(app_->isPlaying);

  runner_->keyPressed('z');
  EXPECT_FALSE(app_->showDrawings);
  click(widget("SHOW/HIDE DRAWINGS"));  // the toggle was still on: now off, and the field stays off
  EXPECT_FALSE(app_->showDrawings);
  click(widget("SHOW/HIDE DRAWINGS"));
  EXPECT_TRUE(app_->showDrawings);
  click(widget("SHOW/HIDE ANNOTATIONS"));
  EXPECT_FALSE(app_->showAnnotations);
}

TEST_F(AppTest, ProcessDataRunsOnceFromThePanelAndHidesItsToggle) {
  const ofRectangle below = widget("SHOW/HIDE DRAWINGS");
  click(widget("PROCESS DATA"));
  ASSERT_EQ(app_->review().trajectories().size(), 1u);
  EXPECT_EQ(app_->review().trajectories()[0].category, 2);
  ASSERT_EQ(app_->review().bikeMarkers().size(), 1u);
  ofxUIWidget* toggle = app_->optionsPanel->getWidget("PROCESS DATA");
  EXPECT_FALSE(toggle->isVisible());
  EXPECT_EQ(widget("SHOW/HIDE DRAWINGS"), below) << "rows below do not move up";
  click(toggle->getRect());  // hidden: no second run
  runner_->keyPressed('p');   // the key still works, and rebuilds instead of doubling
  ASSERT_EQ(app_->review().trajectories().size(), 1u);
  EXPECT_EQ(app_->review().trajectories()[0].centers.size(), 5u);
  EXPECT_EQ(app_->review().bikeMarkers().size(), 1u);
}

// The key table, one behaviour a case, each on a fresh application so one
// failure does not hide the others.
struct KeyWorld {
  testApp& app;
  ofAppRunner& runner;
  fs::path data;
};

struct KeyCase {
  const char* name;
  void (*pressAndCheck)(KeyWorld&);
};

const KeyCase kKeyCases[] = {
    {"keys_outside_the_table_upper_case_included_change_nothing",
     [](KeyWorld& w) {
       for (int key : std::initializer_list<int>{'S', 'L', 'P', 'Z', 'X', 'a', OF_KEY_UP, OF_KEY_DOWN, 300})
         w.runner.keyPressed(key);
       EXPECT_TRUE(w.app.review().trajectories().empty());
       EXPECT_FALSE(fs::exists(w.data / "gt.xml"));
       EXPECT_TRUE(w.app.showDrawings && w.app.showAnnotations && w.app.showMarkers);
       EXPECT_EQ(w.app.currentFrame, kFirst);
     }},
    {"space_z_x_c_flip_their_switch_and_flip_it_back",
     [](KeyWorld& w) {
       struct Flip {
         int key;
         bool testApp::*field;
       } flips[] = {{' ', &testApp::isPlaying}, {'z', &testApp::showDrawings}, {'x', &testApp::showAnnotations},
                    {'c', &testApp::showMarkers}};
       for (const Flip& f : flips) {
         const bool before = w.app.*f.field;
         w.runner.keyPressed(f.key);
         EXPECT_NE(w.app.*f.field, before) << static_cast<char>(f.key);
         w.runner.keyPressed(f.key);
         EXPECT_EQ(w.app.*f.field, before) << static_cast<char>(f.key);
       }
     }},
    {"f_toggles_full_screen_once",
     [](KeyWorld& w) {
       int fullscreenToggles = 0;
       ofSetFullscreenHandler([&] { ++fullscreenToggles; });
       w.runner.keyPressed('f');
       ofSetFullscreenHandler(nullptr);
       EXPECT_EQ(fullscreenToggles, 1);
     }},
    {"slot_keys_open_a_slot_and_close_it_with_its_vertex",
     [](KeyWorld& w) {
       const char slotKeys[] = {'1', '2', 'q', 'w', 'e', '3', '4', '5', '6', 'r', 't'};
       for (int slot = 0; slot < 11; ++slot) {
         w.runner.keyPressed(slotKeys[slot]);
         EXPECT_TRUE(w.app.isDrawing) << slotKeys[slot];
         EXPECT_EQ(w.app.activeDrawing, slot) << slotKeys[slot];
         w.runner.mousePressed(100 + slot, 200, 0);
         w.runner.keyPressed(slotKeys[slot]);
         EXPECT_FALSE(w.app.isDrawing) << slotKeys[slot];
         ASSERT_EQ(w.app.drawings[slot].size(), 1u) << slotKeys[slot];
         EXPECT_TRUE(w.app.drawings[slot].isClosed()) << slotKeys[slot];
       }
     }},
    {"s_saves_the_drawings_file",
     [](KeyWorld& w) {
       w.runner.keyPressed('s');
       EXPECT_TRUE(fs::exists(w.data / "gt.xml"));
     }},
    {"reopening_a_slot_clears_it_and_l_loads_it_back",
     [](KeyWorld& w) {
       w.runner.keyPressed('1');
       w.runner.mousePressed(100, 200, 0);
       w.runner.keyPressed('1');
       w.runner.keyPressed('s');
       w.runner.keyPressed('1');  // reopen slot 0: cleared
       w.runner.keyPressed('1');
       EXPECT_EQ(w.app.drawings[0].size(), 0u);
       w.runner.keyPressed('l');
       ASSERT_EQ(w.app.drawings[0].size(), 1u);
       EXPECT_EQ(w.app.drawings[0][0], ofPoint(100, 200, 0));
     }},
    {"arrows_step_one_frame_and_left_at_the_first_stays",
     [](KeyWorld& w) {
       // The current frame is the frame on screen: shown by the next iteration.
       w.runner.keyPressed(OF_KEY_RIGHT);
       w.runner.frame();
       EXPECT_EQ(w.app.currentFrame, kFirst + 1);
       w.runner.keyPressed(OF_KEY_LEFT);
       w.runner.keyPressed(OF_KEY_LEFT);
       w.runner.frame();
       EXPECT_EQ(w.app.currentFrame, kFirst);
     }},
};

// Held arrow keys: the system's key repeat delivers several presses between
// two loop iterations; only the first and then the latest are decoded.
TEST_F(AppTest, HeldArrowLoadsAtMostOneFramePerIterationAndTheLatestWins) {
  runner_->frame();
  const int loadsBefore = app_->player().framesShown();
  for (int i = 0; i < 5; ++i) runner_->keyPressed(OF_KEY_RIGHT);
  EXPECT_EQ(app_->currentFrame, kFirst + 1) << "the frame on screen; the latest waits for the next iteration";
  EXPECT_EQ(app_->player().framesShown(), loadsBefore + 1);
  EXPECT_EQ(frameShown(), kFirst + 1);
  runner_->frame();
  EXPECT_EQ(app_->player().framesShown(), loadsBefore + 2);
  EXPECT_EQ(frameShown(), kFirst + 5);
  EXPECT_FLOAT_EQ(app_->timeSlider->getScaledValue(), 5.0f);
  runner_->frame();  // nothing asked for: nothing loaded
  EXPECT_EQ(app_->player().framesShown(), loadsBefore + 2);
  for (int i = 0; i < 3; ++i) runner_->keyPressed(OF_KEY_LEFT);
  runner_->frame();
  EXPECT_EQ(frameShown(), kFirst + 2);
}

// [ and ] step the speed; the text on the status row follows, at x 420.
struct SpeedCase {
  const char* keys;
  const char* text;  // while paused
};

class AppSpeed : public AppTest, public testing::WithParamInterface<SpeedCase> {};

TEST_P(AppSpeed, KeysStepTheSpeedShownOnTheStatusRow) {
  for (const char* key = GetParam().keys; *key != '\0'; ++key) runner_->keyPressed(*key);
  EXPECT_EQ(app_->player().speedText(), GetParam().text);
  renderer_.reset();
  runner_->frame();
  bool drawn = false;
  for (const auto& command : renderer_.commands())
    if (command.text == GetParam().text) drawn = command.x == 420.0f && command.y == 450.0f;
  EXPECT_TRUE(drawn) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, AppSpeed,
                         testing::Values(SpeedCase{"", "speed max"}, SpeedCase{"]", "speed max"},
                                         SpeedCase{"[", "speed 8x (200.0 fps)"},
                                         SpeedCase{"[[[[", "speed 1x (25.0 fps)"},
                                         SpeedCase{"[[[[[[[[[", "speed 1/8x (3.1 fps)"},
                                         SpeedCase{"[[[[[[[[]", "speed 1/4x (6.2 fps)"}));

// At 1/8 of 25 fps a frame is due every 0.32 s: the loop asks to be woken
// then, not at once, and shows no frame early.
TEST_F(AppTest, SlowPlaybackAsksForTheNextIterationWhenTheFrameIsDue) {
  for (int i = 0; i < 7; ++i) runner_->keyPressed('[');
  runner_->keyPressed(' ');
  runner_->frame();
  EXPECT_EQ(frameShown(), kFirst);
  const double now = ofGetMonotonicSeconds();
  EXPECT_GT(runner_->nextRedrawAt(), now + 0.2);
  EXPECT_LT(runner_->nextRedrawAt(), now + 0.33);
  runner_->frame();
  EXPECT_EQ(app_->currentFrame, kFirst);  // the next frame is not due yet
  EXPECT_EQ(frameShown(), kFirst);
  runner_->keyPressed(' ');
  runner_->frame();
  EXPECT_EQ(runner_->nextRedrawAt(), std::numeric_limits<double>::infinity());  // paused: nothing asked
}

class AppKeys : public AppTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(AppKeys, DoWhatTheTableSays) {
  KeyWorld world{*app_, *runner_, root_ / "data"};
  GetParam().pressAndCheck(world);
}

INSTANTIATE_TEST_SUITE_P(KeyTable, AppKeys, testing::ValuesIn(kKeyCases), CaseName());

TEST_F(AppTest, MarkerKeysStepToTheBike) {
  runner_->keyPressed('.');
  EXPECT_EQ(app_->currentFrame, kFirst);  // no markers yet
  runner_->keyPressed('p');
  runner_->keyPressed('.');
  EXPECT_EQ(app_->currentFrame, kFirst + 5);
  EXPECT_EQ(app_->currentMarker, 1);
  runner_->keyPressed(',');  // a single marker: nothing
  EXPECT_EQ(app_->currentFrame, kFirst + 5);
}

TEST_F(AppTest, FrameDrawsImagesTextsAndMarkerTicksAfterThePanels) {
  runner_->keyPressed('p');
  renderer_.reset();
  runner_->frame();
  const auto& cmds = renderer_.commands();
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds.front().kind, DrawCommand::Clear);
  EXPECT_EQ(cmds.front().background, ofColor(50, 50, 50, 255));
  const auto images = renderer_.commandsOf(DrawCommand::Image);
  ASSERT_GE(images.size(), 2u);
  EXPECT_EQ(images[0].rect, ofRectangle(20, 10, 16, 12));
  EXPECT_EQ(images[1].rect, ofRectangle(16 + 40, 10, 16, 12));
  bool status = false;
  for (const DrawCommand& c : renderer_.commandsOf(DrawCommand::String))
    status = status || (c.text == "Bike detected: 0/1" && c.x == 220 && c.y == 450);
  EXPECT_TRUE(status);
  EXPECT_EQ(app_->statusText, "Bike detected: 0/1");
  // The last thing drawn is the marker tick at frame 62, over the slider.
  const ofRectangle bar = app_->timeSlider->getBarRect();
  ASSERT_EQ(cmds.back().kind, DrawCommand::Rectangle);
  EXPECT_NEAR(cmds.back().rect.x + 1, bar.x + bar.width * 5 / (kLast - kFirst), 0.01);
  EXPECT_EQ(renderer_.getStyleDepth(), 0u);

  const ofRectangle tick = cmds.back().rect;
  runner_->keyPressed('c');  // ticks hidden
  renderer_.reset();
  runner_->frame();
  EXPECT_FALSE(renderer_.commands().back().rect == tick);
}

// The view of any frame size: the panels and the status row keep their places
// relative to the view's bottom edge; at 1300x800 they are the described places.
TEST_F(AppTest, ResizingMovesPanelsAndStatusWithTheViewBottom) {
  const ofRectangle mainAt800 = app_->mainPanel->getRect();
  const ofRectangle optionsAt800 = app_->optionsPanel->getRect();
  const ofRectangle barAt800 = app_->timeSlider->getBarRect();
  EXPECT_EQ(mainAt800.x, 10);
  EXPECT_EQ(mainAt800.y, 630);
  EXPECT_EQ(optionsAt800, ofRectangle(20, 460, 460, 150));
  struct Row {
    int width, height;
    float shift;  // of every panel y, and of the status baseline from 450
  };
  const Row rows[] = {{1300, 1000, 200}, {1920, 1080, 280}, {1000, 600, -200}, {1300, 800, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    runner_->windowResized(row.width, row.height);
    EXPECT_EQ(app_->mainPanel->getRect(), ofRectangle(mainAt800.x, mainAt800.y + row.shift, mainAt800.width,
                                                      mainAt800.height));
    EXPECT_EQ(app_->optionsPanel->getRect().y, optionsAt800.y + row.shift);
    EXPECT_EQ(app_->timeSlider->getBarRect(), ofRectangle(barAt800.x, barAt800.y + row.shift, barAt800.width,
                                                          barAt800.height));
    renderer_.reset();
    runner_->frame();
    bool status = false;
    for (const DrawCommand& c : renderer_.commandsOf(DrawCommand::String))
      status = status || (c.text.rfind("Current frame: ", 0) == 0 && c.x == 20 && c.y == 450 + row.shift);
    EXPECT_TRUE(status);
    // The slider still takes presses at its new place.
    const ofRectangle bar = app_->timeSlider->getBarRect();
    click(ofRectangle(bar.x + bar.width, bar.y, 0, bar.height));
    runner_->frame();
    EXPECT_EQ(app_->currentFrame, kLast);
    click(ofRectangle(bar.x, bar.y, 0, bar.height));
    runner_->frame();
    EXPECT_EQ(app_->currentFrame, kFirst);
  }
}

TEST_F(AppTest, WheelZoomsAboutThePointerAndClicksStoreScaleOnePixels) {
  runner_->keyPressed('1');
  // Over neither image: no zoom, and no vertex.
  runner_->mouseScrolled(700, 300, 1.0f);
  EXPECT_EQ(app_->viewTransform.zoom(), 1.0f);
  // Over the frame (20..36, 10..22): the frame pixel (8, 6) stays under the pointer.
  runner_->mouseScrolled(28, 16, 1.0f);
  EXPECT_FLOAT_EQ(app_->viewTransform.zoom(), kWheelZoomStep);
  EXPECT_TRUE(app_->drawings[0].getVertices().empty()) << "wheel steps add no vertex";
  runner_->mousePressed(28, 16, 0);
  runner_->mouseReleased(28, 16, 0);
  // 5 window pixels right of it are 4 frame pixels at scale 1.25.
  runner_->mousePressed(33, 16, 0);
  runner_->mouseReleased(33, 16, 0);
  EXPECT_EQ(app_->drawings[0].getVertices(), (std::vector<ofPoint>{{28, 16, 0}, {32, 16, 0}}));

  // Right and middle presses pan while dragged and never add a vertex.
  for (int button : {2, 1}) {
    const ofPoint before = app_->viewTransform.pan();
    runner_->mousePressed(100, 100, button);
    runner_->mouseDragged(110, 95, button);
    runner_->mouseDragged(120, 90, button);
    runner_->mouseReleased(120, 90, button);
    runner_->mouseDragged(200, 200, button);  // after the release: no pan
    EXPECT_EQ(app_->viewTransform.pan(), ofPoint(before.x + 20, before.y - 10)) << "button " << button;
  }
  EXPECT_EQ(app_->drawings[0].size(), 2u);
  // Panned 40 right and 20 up: the stored place of a pixel moves with the image.
  runner_->mousePressed(68, -4, 0);
  EXPECT_EQ(app_->drawings[0][2], ofPoint(28, 16, 0));

  runner_->keyPressed(OF_KEY_BACKSPACE);
  runner_->keyPressed(OF_KEY_BACKSPACE);
  EXPECT_EQ(app_->drawings[0].getVertices(), (std::vector<ofPoint>{{28, 16, 0}}));
  runner_->keyPressed('0');
  EXPECT_TRUE(app_->viewTransform.isIdentity());
  runner_->mousePressed(40, 50, 0);
  EXPECT_EQ(app_->drawings[0][1], ofPoint(40, 50, 0)) << "back at fit, a click stores its own window pixel";
}

TEST_F(AppTest, ExitReleasesThePanelsAndUnhooksEverything) {
  EXPECT_EQ(ofEvents().draw.size(), 3u);  // two panels, then the marker ticks
  runner_->keyPressed(' ');
  runner_->shutdown();  // exit, then the object is destroyed
  app_ = nullptr;
  EXPECT_EQ(ofEvents().draw.size(), 0u);
  EXPECT_EQ(ofEvents().mousePressed.size(), 0u);
  EXPECT_EQ(ofEvents().keyPressed.size(), 0u);
}

}  // namespace
