// The review workbench in the application object, without a window: keys
// select and correct, review.json keeps the corrections across a restart,
// the threshold sliders re-classify, the go-to prompt jumps and keeps Escape.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "RecordingRenderer.h"
#include "AppHarness.h"
#include "TestSupport.h"
#include "controls/KeyTable.h"
#include "display/WorkbenchOverlay.h"
#include "ofAppRunner.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "analysis/Classification.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

// The frame range that the images on disk, the detection list and CONFIG.txt must agree on. The
// configuration gives a frame count of 67 because the last frame shown is the count minus one, 66.
constexpr int kFirst = 57;
constexpr int kLast = 66;
// The object id written in the list, not a position in trajectories(); indexOf turns it into one.
constexpr int kBikeId = 7;

// Frames 57..66 of 480 x 360 pixels (labels show only inside the frame); one
// bike (id 7) in frames 57..61 whose centres run 0, 110, .. 440 along y = 40
// through the region (path 440, box area 100), and one car (id 9) standing
// still in frames 57..66 (noise).
class WorkbenchTest : public AppHarness {
 protected:
  // Writes the whole data folder before startApp(), because the application reads its
  // configuration and list from there. A test that wants other input rewrites the file and calls
  // startApp() again.
  void SetUp() override {
    fs::create_directories(root_ / "data/frames");
    fs::create_directories(root_ / "data/masks");
    for (int f = kFirst; f <= kLast; ++f) {
      // Blue rises by 20 a frame, from 10 at frame 57 to 190 at frame 66 (OpenCV orders channels
      // blue, green, red), so no two frames are painted alike. cv::Mat takes rows first, hence 360
      // before 480.
      cv::imwrite(path("frames", f, ".jpg"), cv::Mat(360, 480, CV_8UC3, cv::Scalar(20 * (f - kFirst) + 10, 200, 30)));
      cv::imwrite(path("masks", f, ".png"), cv::Mat(360, 480, CV_8UC1, cv::Scalar(40)));
    }
    // The five lines are frame folder, companion folder, list, frame count and region. The region
    // spans x 100 to 300 and y 0 to 100, so the bike passes through it and the car at 300, 300
    // stays outside.
    write("data/CONFIG.txt", "frames\nmasks\ndetections.txt\n67\n100, 0, 200, 100\n");
    std::string list;
    for (int f = kFirst; f <= kLast; ++f) {
      list += std::to_string(f) + " : ";
      // From frame 62 on the bike has no entry and the car is alone on its line. At frame 59 the
      // line reads "59 : 7 bike 220 40 10 10, 9 car 300 300 20 20, ", each entry closed by its own
      // separator.
      if (f <= 61) list += "7 bike " + std::to_string(110 * (f - kFirst)) + " 40 10 10, ";
      list += "9 car 300 300 20 20, \n";
    }
    write("data/detections.txt", list);
    startApp();
  }
  // ofFrameNumberText pads to seven digits, so frame 57 gives data/frames/0000057.jpg.
  std::string path(const char* folder, int frame, const char* ext) const {
    return (root_ / "data" / folder / (ofFrameNumberText(frame) + ext)).string();
  }
  // The name is relative to root_, so files of the run need the data/ prefix. The temporary stream
  // is closed at the end of the statement, which puts the text on disk before the next step reads
  // it.
  void write(const char* name, const std::string& text) const { std::ofstream(root_ / name) << text; }
  // Parses with exceptions switched off, so malformed or missing text gives a discarded value
  // rather than a throw. The stream is checked with EXPECT because gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  nlohmann::json reviewJson() const {
    std::ifstream in(root_ / "data/review.json");
    EXPECT_TRUE(in.good()) << "review.json written";
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
  }
  // An unknown id records a failure and still returns 0, so the test runs on and indexes the first
  // trajectory. Asserting the number of trajectories beforehand keeps that index in range.
  std::size_t indexOf(int id) const {
    for (std::size_t i = 0; i < app_->review().trajectories().size(); ++i)
      if (app_->review().trajectories()[i].objectId == id) return i;
    ADD_FAILURE() << "no trajectory " << id;
    return 0;
  }
  void typeKeys(const std::string& keys) {
    for (char c : keys) runner_->keyPressed(c);
  }
  // Clears the recording and runs one frame, so a text left from earlier drawing cannot match. The
  // comparison is on the whole string: "car_7" and "car_7*" are different texts.
  bool drewText(const std::string& text) {
    renderer_.reset();
    runner_->frame();
    for (const DrawCommand& c : renderer_.commandsOf(DrawCommand::String))
      if (c.text == text) return true;
    return false;
  }

  // Must stay ahead of root_ and dataRoot_: members are initialised in declaration order and both
  // take their path from it. Destruction runs in reverse, so scratch_ outlives them.
  ScratchFolder scratch_;
  const fs::path root_ = scratch_.path;
  DataPathRoot dataRoot_{scratch_.folder() + "data/"};
};

// The same scene as tracker-benchmark rows: the INSPECTOR shows the selected
// track's confidence, class and visibility at the current frame.
TEST_F(WorkbenchTest, TrackerRowValuesInTheInspector) {
  std::string rows;
  // Rows go out from the last frame to the first, so the values below must be found by frame
  // number and not by position in the file. Columns are frame, id, left, top, width, height,
  // confidence, class and visibility.
  for (int f = kLast; f >= kFirst; --f) {
    if (f <= 61) rows += std::to_string(f) + ",7," + std::to_string(110 * (f - kFirst)) + ",40,10,10,0.5,4,0.75\n";
    rows += std::to_string(f) + ",9,300,300,20,20,1\n";
  }
  write("data/detections.txt", rows);
  // SetUp already started a session on the described list; this one reads the rows just written.
  startApp();
  runner_->keyPressed('p');
  ASSERT_EQ(app_->review().trajectories().size(), 2u);
  app_->loadFrame(59);
  runner_->keyPressed('k');
  ASSERT_EQ(app_->selectedTrajectory, std::optional<std::size_t>(indexOf(kBikeId)));
  EXPECT_EQ(app_->inspectorText().back(), "frame 59: conf 0.5, class 4, visibility 0.75");
  EXPECT_TRUE(drewText("frame 59: conf 0.5, class 4, visibility 0.75"));
  // The bike's last row is at frame 61. The selection survives the move to 62, and the text
  // reports the gap instead of keeping the old numbers.
  app_->loadFrame(62);
  EXPECT_EQ(app_->inspectorText().back(), "frame 62: no row");
}

TEST_F(WorkbenchTest, KeySelectsCorrectionIsSavedAndComesBackAfterARestart) {
  runner_->keyPressed('p');
  ASSERT_EQ(app_->review().trajectories().size(), 2u);
  const std::size_t bike = indexOf(kBikeId);
  ASSERT_EQ(app_->review().trajectories()[bike].category, kBike);
  ASSERT_EQ(app_->review().bikeMarkers().size(), 1u);
  // The k key chooses among tracks live at the current frame, so the test first goes to a frame
  // the bike lives in, 57 to 61.
  app_->loadFrame(59);
  runner_->keyPressed('k');  // the noise track is not live while noise is hidden
  ASSERT_EQ(app_->selectedTrajectory, std::optional<std::size_t>(bike));
  EXPECT_EQ(app_->inspectorText().at(0), "id 7");
  EXPECT_TRUE(drewText("id 7")) << "the INSPECTOR shows the selection";

  runner_->keyPressed('v');
  EXPECT_EQ(app_->review().trajectories()[bike].category, kCar);
  // The classifier's own answer is kept beside the corrected category; the u key further down
  // falls back to it.
  EXPECT_EQ(app_->review().autoCategories()[bike], kBike);
  EXPECT_TRUE(app_->review().bikeMarkers().empty()) << "markers follow the corrected category";
  EXPECT_EQ(app_->currentMarker, 0);
  EXPECT_TRUE(drewText("car_7*"));
  // No save key was pressed: making the correction wrote the file.
  nlohmann::json saved = reviewJson();
  ASSERT_EQ(saved["corrections"].size(), 1u) << saved.dump();
  EXPECT_EQ(saved["corrections"][0]["objectId"], kBikeId);
  EXPECT_EQ(saved["corrections"][0]["category"], "car");
  EXPECT_TRUE(saved.contains("detectionList")) << "the list the correction was made on";

  startApp();  // a new session on the same folder
  // The restarted session has to process the data again before there are trajectories for the
  // saved correction to apply to.
  runner_->keyPressed('p');
  const std::size_t again = indexOf(kBikeId);
  EXPECT_EQ(app_->review().trajectories()[again].category, kCar);
  EXPECT_TRUE(app_->review().corrected()[again]);
  app_->loadFrame(59);
  EXPECT_TRUE(drewText("car_7*"));

  runner_->keyPressed('k');
  runner_->keyPressed('u');  // the correction goes, in memory and in the file
  EXPECT_EQ(app_->review().trajectories()[again].category, kBike);
  EXPECT_EQ(app_->review().bikeMarkers().size(), 1u);
  EXPECT_TRUE(reviewJson()["corrections"].empty());
}

TEST_F(WorkbenchTest, NoiseIsSelectableOnlyWhenShownAndKeysWithoutSelectionDoNothing) {
  runner_->keyPressed('p');
  app_->loadFrame(64);  // only the noise track lives here
  runner_->keyPressed('b');
  EXPECT_FALSE(fs::exists(root_ / "data/review.json")) << "no selection: nothing to correct";
  // Noise is still hidden and the bike ended at 61, so k finds no candidate and leaves the
  // selection empty.
  runner_->keyPressed('k');
  EXPECT_FALSE(app_->selectedTrajectory);
  runner_->keyPressed('o');
  runner_->keyPressed('k');
  ASSERT_EQ(app_->selectedTrajectory, std::optional<std::size_t>(indexOf(9)));
  EXPECT_TRUE(drewText("noise_9"));
  // Home and End go to the ends of the selected track, which for the car are frames 57 and 66.
  runner_->keyPressed(OF_KEY_HOME);
  EXPECT_EQ(app_->currentFrame, kFirst);
  runner_->keyPressed(OF_KEY_END);
  EXPECT_EQ(app_->currentFrame, kLast);
}

TEST_F(WorkbenchTest, ClickNearATrailSelectsAClickOnNothingClearsAPanelPressKeepsIt) {
  runner_->keyPressed('p');
  app_->loadFrame(60);  // the bike's trail runs from (20, 50) to (240, 50) in the window
  runner_->frame();     // a click lands on what is on screen
  // Five pixels below the trail, which runs at y 50, so the hit needs a tolerance and not an exact
  // match.
  runner_->mousePressed(150, 55, 0);
  ASSERT_EQ(app_->selectedTrajectory, std::optional<std::size_t>(indexOf(kBikeId)));
  const ofRectangle inspector = inspectorRect();
  runner_->mousePressed(static_cast<int>(inspector.x + 10), static_cast<int>(inspector.y + 10), 0);
  EXPECT_TRUE(app_->selectedTrajectory) << "a press on a panel keeps the selection";
  // Far below the bike's trail, while the car's noise track is not shown, so nothing is near
  // enough to select.
  runner_->mousePressed(150, 300, 0);
  EXPECT_FALSE(app_->selectedTrajectory);

  runner_->keyPressed('1');  // a slot is open: clicks add vertices, never select
  // The same point that selected the bike above now becomes the first vertex of the drawing for
  // key 1, kept in drawings[0].
  runner_->mousePressed(150, 55, 0);
  EXPECT_FALSE(app_->selectedTrajectory);
  EXPECT_EQ(app_->drawings[0].size(), 1u);
}

TEST_F(WorkbenchTest, ThresholdSliderReclassifiesAtOnceKeepsTheSelectionAndSaves) {
  runner_->keyPressed('p');
  app_->loadFrame(59);
  runner_->keyPressed('k');
  const std::optional<std::size_t> selected = app_->selectedTrajectory;
  ASSERT_TRUE(selected);
  // Moves to the only bike marker, so that losing it later would leave currentMarker past the end
  // unless it is clamped.
  runner_->keyPressed('.');
  ASSERT_EQ(app_->currentMarker, 1);

  // The bike path limit dragged to its right end: 440 is no longer above it.
  ofxUISlider* slider = dynamic_cast<ofxUISlider*>(app_->optionsPanel->getWidget("BIKE PATH: "));
  // The cast gives null when no such widget exists or it is of another type; stopping here keeps
  // the next line from dereferencing it.
  ASSERT_NE(slider, nullptr);
  const ofRectangle bar = slider->getBarRect();
  const int y = static_cast<int>(bar.y + bar.height / 2);
  // The press has to land on the bar to take hold of the slider, hence one pixel inside its right
  // end. The drag then goes 50 pixels beyond, where the value must stop at the slider's maximum.
  runner_->mousePressed(static_cast<int>(bar.x + bar.width - 1), y, 0);
  runner_->mouseDragged(static_cast<int>(bar.x + bar.width + 50), y, 0);
  runner_->mouseReleased(static_cast<int>(bar.x + bar.width + 50), y, 0);

  const ClassificationLimits limits = app_->review().limits();
  EXPECT_FLOAT_EQ(limits.bikeMinPath, slider->getMax());
  // The categories the application holds must equal a fresh classification of the same measures
  // under the new limits, so none is left over from the old ones.
  EXPECT_EQ(app_->review().autoCategories(), classifyAllWithLimits(app_->review().measures(), limits));
  EXPECT_EQ(app_->review().trajectories()[indexOf(kBikeId)].category, kCar);
  EXPECT_TRUE(app_->review().bikeMarkers().empty());
  EXPECT_EQ(app_->currentMarker, 0) << "clamped to the new number of markers";
  EXPECT_EQ(app_->selectedTrajectory, selected);
  EXPECT_FLOAT_EQ(reviewJson()["thresholds"]["bikeMinPath"].get<float>(), limits.bikeMinPath);

  startApp();  // the sliders start from the saved limits
  // Fetches the widget anew from the restarted application's panel; the pointer from the earlier
  // session is not reused.
  EXPECT_FLOAT_EQ(dynamic_cast<ofxUISlider*>(app_->optionsPanel->getWidget("BIKE PATH: "))->getScaledValue(),
                  limits.bikeMinPath);
}

// A limit typed in: its keys reach the slider alone (no slot opens for "1",
// Escape does not quit), and Enter re-classifies and saves as a drag does.
TEST_F(WorkbenchTest, ThresholdTypedInTakesEveryKeyAndEnterAppliesIt) {
  runner_->keyPressed('p');
  ASSERT_EQ(app_->review().trajectories()[indexOf(kBikeId)].category, kBike);
  ofxUISlider* slider = dynamic_cast<ofxUISlider*>(app_->optionsPanel->getWidget("BIKE PATH: "));
  ASSERT_NE(slider, nullptr);
  const ofRectangle number = slider->getValueTextRect();
  const auto clickNumber = [&] {
    runner_->mousePressed(static_cast<int>(number.x + 20), static_cast<int>(number.getCenter().y), 0);
    runner_->mouseReleased(static_cast<int>(number.x + 20), static_cast<int>(number.getCenter().y), 0);
  };

  clickNumber();
  ASSERT_TRUE(slider->isTyping());
  typeKeys("1");
  runner_->keyPressed(OF_KEY_ESC);
  EXPECT_FALSE(runner_->exitRequested()) << "Escape only closed the typing";
  EXPECT_FALSE(app_->isDrawing) << "1 was typed, not the slot key";
  // Escape discards the typed digit: the limit stays at its starting value 400, under which the
  // path of 440 still makes a bike.
  EXPECT_FLOAT_EQ(app_->review().limits().bikeMinPath, 400.0f);

  clickNumber();
  typeKeys("1000 p");  // letters and the blank are ignored while typing
  runner_->keyPressed(OF_KEY_RETURN);
  EXPECT_FALSE(slider->isTyping());
  EXPECT_FLOAT_EQ(app_->review().limits().bikeMinPath, 1000.0f);
  EXPECT_FALSE(app_->isPlaying);
  EXPECT_EQ(app_->review().trajectories()[indexOf(kBikeId)].category, kCar) << "path 440 <= 1000";
  EXPECT_FLOAT_EQ(reviewJson()["thresholds"]["bikeMinPath"].get<float>(), 1000.0f);

  // Closed, the keys act again.
  runner_->keyPressed('1');
  EXPECT_TRUE(app_->isDrawing);
}

TEST_F(WorkbenchTest, GoToPromptJumpsComplainsAndKeepsEscapeFromQuitting) {
  runner_->keyPressed('g');
  ASSERT_TRUE(app_->goToPrompt.open);
  typeKeys("63");
  runner_->keyPressed(' ');  // keys go to the prompt only: no playback
  EXPECT_FALSE(app_->isPlaying);
  // A frame inside the range is taken and closes the prompt; 99 below is refused and leaves it
  // open with a message.
  runner_->keyPressed(OF_KEY_RETURN);
  EXPECT_EQ(app_->currentFrame, 63);
  EXPECT_FALSE(app_->goToPrompt.open);

  runner_->keyPressed('g');
  typeKeys("99");
  runner_->keyPressed(OF_KEY_RETURN);
  EXPECT_TRUE(app_->goToPrompt.open);
  EXPECT_EQ(app_->goToPrompt.message, "frame 99 is outside 57-66");
  EXPECT_TRUE(drewText("frame 99 is outside 57-66"));
  runner_->keyPressed(OF_KEY_ESC);
  EXPECT_FALSE(app_->goToPrompt.open);
  EXPECT_FALSE(runner_->exitRequested()) << "Escape only closed the prompt";

  // The #7 form looks a track up by id, so the data is processed first. The jump goes from frame
  // 63, where the bike is gone, to its first frame, 57.
  runner_->keyPressed('p');
  runner_->keyPressed('g');
  typeKeys("#7");
  runner_->keyPressed(OF_KEY_RETURN);
  EXPECT_EQ(app_->selectedTrajectory, std::optional<std::size_t>(indexOf(kBikeId)));
  EXPECT_EQ(app_->currentFrame, kFirst);

  runner_->keyPressed(OF_KEY_ESC);
  EXPECT_TRUE(runner_->exitRequested()) << "with no prompt open, Escape quits";
}

TEST_F(WorkbenchTest, CompanionBlendIsOneImageCallWithAlphaOverTheFrame) {
  const auto images = [this] {
    renderer_.reset();
    runner_->frame();
    return renderer_.commandsOf(DrawCommand::Image);
  };
  const std::size_t plain = images().size();
  runner_->keyPressed('m');
  const std::vector<DrawCommand> blended = images();
  // Asserted before indexing: the checks below rely on the draw order, with the frame as call 0
  // and the blend as call 2.
  ASSERT_EQ(blended.size(), plain + 1);
  const DrawCommand& over = blended[2];
  // Compares addresses: the blend must draw the application's own companion image, not a copy.
  EXPECT_EQ(over.source, &app_->companionImage);
  EXPECT_EQ(over.rect, blended[0].rect) << "laid over the frame";
  EXPECT_EQ(over.style.color.a, static_cast<int>(kCompanionBlendAlpha));
  runner_->keyPressed('m');
  EXPECT_EQ(images().size(), plain);
}

TEST(WorkbenchKeys, EachKeyHasItsActionAndCapitalsStayFree) {
  const std::pair<int, KeyAction> rows[] = {
      {'g', KeyAction::GoToPrompt},     {'m', KeyAction::ToggleBlend},       {'o', KeyAction::ToggleNoise},
      {'j', KeyAction::SelectPrevious}, {'k', KeyAction::SelectNext},        {OF_KEY_HOME, KeyAction::SelectionFirst},
      {OF_KEY_END, KeyAction::SelectionLast}, {'n', KeyAction::CorrectNoise}, {'v', KeyAction::CorrectCar},
      {'b', KeyAction::CorrectBike},    {'u', KeyAction::RemoveCorrection},
  };
  for (const auto& [key, action] : rows) EXPECT_EQ(lookupKey(key).action, action) << key;
  // The capitals of keys bound above must give no action, so the lookup has to tell case apart.
  for (int key : {'G', 'M', 'O', 'J', 'K', 'N', 'V', 'B', 'U', 'S', 'L', 'P'})
    EXPECT_EQ(lookupKey(key).action, KeyAction::None) << static_cast<char>(key);
}

}  // namespace

namespace {

// With start position 0, rfind can match only at the beginning, so this is a prefix test. Returns
// the first hit in drawing order, or an empty string, which the last check of the test below reads
// as nothing drawn.
std::string textStartingWith(RecordingRenderer& renderer, const std::string& prefix) {
  for (const DrawCommand& c : renderer.commandsOf(DrawCommand::String))
    if (c.text.rfind(prefix, 0) == 0) return c.text;
  return "";
}

TEST_F(WorkbenchTest, SlotCountsFollowTheFrameCorrectionsAndTheSwitch) {
  runner_->keyPressed('1');  // a line across the bike's path at frame x 180
  // The line runs down window x 200 from y 20 to y 90, across the trail at y 50. The second press
  // of 1 closes the slot.
  runner_->mousePressed(200, 20, 0);
  runner_->mousePressed(200, 90, 0);
  runner_->keyPressed('1');
  runner_->keyPressed('p');
  const auto countsAt = [this](int frame) {
    app_->loadFrame(frame);
    renderer_.reset();
    runner_->frame();
    return textStartingWith(renderer_, "1 ");
  };
  // At frame 58 the centre is at 110, short of the line at 180, so both directions stand at zero.
  EXPECT_EQ(countsAt(58), "1 -> 0 | <- 0");
  {
    // Readable on any ground: a dark filled box under the text, both clipped to the frame's view.
    const std::vector<DrawCommand>& all = renderer_.commands();
    std::size_t text = 0;
    while (text < all.size() && !(all[text].kind == DrawCommand::String && all[text].text.rfind("1 ", 0) == 0)) ++text;
    // Also rules out index 0, since the box is taken from the command just before the text.
    ASSERT_GT(text, 0u);
    ASSERT_LT(text, all.size());
    const DrawCommand& box = all[text - 1];
    ASSERT_EQ(box.kind, DrawCommand::Rectangle);
    EXPECT_TRUE(box.style.fill);
    EXPECT_LT(box.style.color.r, 50);
    EXPECT_GT(box.style.color.a, 150);
    EXPECT_TRUE(box.rect.inside(all[text].x, all[text].y - 1.0f));
    EXPECT_EQ(all[text].clip, std::optional<ofRectangle>(app_->viewTransform.frameRect()));
    EXPECT_EQ(box.clip, all[text].clip);
  }
  const std::string after = countsAt(59);  // centre 220 at frame 59: crossed
  EXPECT_NE(after.find("bike 1"), std::string::npos) << after;
  app_->loadFrame(59);
  runner_->keyPressed('k');
  runner_->keyPressed('v');
  // The crossing was already counted as a bike; correcting the track must move it to the cars
  // without processing the data again.
  const std::string corrected = countsAt(60);
  EXPECT_NE(corrected.find("car 1"), std::string::npos) << corrected;
  EXPECT_EQ(corrected.find("bike"), std::string::npos) << corrected;
  runner_->keyPressed('z');
  EXPECT_EQ(countsAt(60), "") << "hidden with the drawings";
}

}  // namespace
