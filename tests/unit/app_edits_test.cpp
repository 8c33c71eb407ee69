// Track edits and undo in the application object, driven by keys as the
// window delivers them (Ctrl+Z as control code 26 or as z with the Ctrl
// flag): the armed merge and its status row, Escape cancelling only it, split
// and delete at the shown frame, undo and redo of edits, limits and a cleared
// slot, a failed save shown in the window and cut before "h: help".
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AppHarness.h"
#include "RecordingRenderer.h"
#include "TestSupport.h"
#include "controls/KeyTable.h"
#include "controls/Panels.h"
#include "display/HelpOverlay.h"
#include "display/StatusNotice.h"
#include "ofAppRunner.h"
#include "ofKeys.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

// Frames 0..19, no images: one car moving 30 pixels a frame along y = 40
// whose id breaks from 1 to 2 at frame 10.
class AppEdits : public AppHarness {
 protected:
  void SetUp() override {
    fs::create_directories(data_);
    std::ofstream(data_ / "CONFIG.txt") << "frames\nmasks\ndetections.txt\n20\n0, 0, 600, 400\n";
    std::ofstream list(data_ / "detections.txt");
    for (int f = 0; f < 20; ++f) list << f << " : " << (f < 10 ? 1 : 2) << " car " << 30 * f << " 25 30 30, \n";
    list.close();
    startApp();
    runner_->keyPressed('p');
  }
  std::vector<std::int32_t> ids() const {
    std::vector<std::int32_t> out;
    for (const Trajectory& t : app_->review().trajectories()) out.push_back(t.objectId);
    return out;
  }
  std::optional<std::int32_t> selectedId() const {
    if (!app_->selectedTrajectory) return std::nullopt;
    return app_->review().trajectories().at(*app_->selectedTrajectory).objectId;
  }
  // The edit log in review.json, as compact JSON.
  std::string savedLog() const {
    std::ifstream in(data_ / "review.json");
    const auto doc = nlohmann::ordered_json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    return doc.is_object() && doc.contains("edits") ? doc["edits"]["log"].dump() : "";
  }
  // The strings of one drawn frame.
  std::vector<DrawCommand> drawnStrings() {
    renderer_.reset();
    runner_->frame();
    return renderer_.commandsOf(DrawCommand::String);
  }
  const DrawCommand* drawnAt(float x, float y) {
    static std::vector<DrawCommand> strings;
    strings = drawnStrings();
    for (const DrawCommand& c : strings)
      if (c.x == x && c.y == y) return &c;
    return nullptr;
  }

  ScratchFolder scratch_;
  const fs::path data_ = scratch_.path / "data";
  DataPathRoot dataRoot_{scratch_.folder() + "data/"};
};

TEST_F(AppEdits, AMergeArmedByAIsMadeByTheNextSelectionAndUndoneByCtrlZ) {
  app_->loadFrame(5);
  runner_->keyPressed('k');
  ASSERT_EQ(selectedId(), 1);
  runner_->keyPressed('a');
  const DrawCommand* row = drawnAt(kNoticeX, 450);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text, "merge 1 with: select a track, Escape cancels");

  runner_->keyPressed(OF_KEY_ESC);
  EXPECT_FALSE(runner_->exitRequested()) << "Escape only cancelled the merge";
  EXPECT_FALSE(app_->editor().mergeArmed());
  EXPECT_EQ(app_->noticeText(), "merge into 1 cancelled");

  runner_->keyPressed('a');
  app_->loadFrame(12);
  runner_->keyPressed('k');  // the only track alive here is 2: it goes into 1
  EXPECT_EQ(ids(), std::vector<std::int32_t>{1});
  EXPECT_EQ(selectedId(), 1);
  EXPECT_EQ(app_->noticeText(), "merged 2 into 1");
  EXPECT_EQ(app_->inspectorText().back(), "edits: merged 2 at 10");
  EXPECT_EQ(savedLog(), R"([{"op":"merge","keep":1,"absorb":2}])");

  // Undo and redo in each form the keys come in; with Ctrl held z is not the drawings' switch.
  struct Press {
    int key, modifiers;
    const char* notice;
    std::size_t tracks;
  };
  const Press presses[] = {
      {OF_KEY_CTRL_Z, OF_KEY_MOD_CTRL, "undo: merged 2 into 1", 2},
      {OF_KEY_CTRL_Y, OF_KEY_MOD_CTRL, "redo: merged 2 into 1", 1},
      {'z', OF_KEY_MOD_CTRL, "undo: merged 2 into 1", 2},
      {OF_KEY_CTRL_Z, OF_KEY_MOD_CTRL | OF_KEY_MOD_SHIFT, "redo: merged 2 into 1", 1},
      {OF_KEY_CTRL_Z, 0, "undo: merged 2 into 1", 2},
      {OF_KEY_CTRL_Z, OF_KEY_MOD_CTRL, "nothing to undo", 2},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.notice);
    runner_->keyPressed(p.key, p.modifiers);
    EXPECT_EQ(app_->noticeText(), p.notice);
    EXPECT_EQ(ids().size(), p.tracks);
    EXPECT_TRUE(app_->showDrawings);
  }
  EXPECT_EQ(savedLog(), "[]");
  EXPECT_EQ(selectedId(), 1) << "the selection follows its track through the list's changes";
}

TEST_F(AppEdits, GoToAnIdMergesAndAClickOnNothingKeepsTheMergeArmed) {
  app_->loadFrame(3);
  runner_->keyPressed('k');
  runner_->keyPressed('a');
  runner_->frame();
  runner_->mousePressed(600, 300, 0);  // nothing there
  EXPECT_TRUE(app_->editor().mergeArmed());
  EXPECT_EQ(selectedId(), 1);
  runner_->keyPressed('g');
  for (char c : std::string("#2")) runner_->keyPressed(c);
  runner_->keyPressed(OF_KEY_RETURN);
  EXPECT_EQ(ids(), std::vector<std::int32_t>{1});
  EXPECT_EQ(app_->currentFrame, 10) << "the go-to shows the absorbed track's first frame";
  EXPECT_FALSE(app_->editor().mergeArmed());
}

TEST_F(AppEdits, SplitAtTheShownFrameAndDeleteWithUndoAndAFreshProcessForgetsTheSteps) {
  app_->loadFrame(4);
  runner_->keyPressed('d');
  EXPECT_EQ(app_->noticeText(), "select a track first (click it, or j / k)");
  runner_->keyPressed('k');
  runner_->keyPressed('d');
  EXPECT_EQ(app_->noticeText(), "split 1 at frame 4: 3 from there on");
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{1, 3, 2}));
  EXPECT_EQ(selectedId(), 1);
  runner_->keyPressed(OF_KEY_DEL);
  EXPECT_EQ(app_->noticeText(), "deleted 1");
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{3, 2}));
  EXPECT_FALSE(app_->selectedTrajectory);
  runner_->keyPressed(OF_KEY_CTRL_Z, OF_KEY_MOD_CTRL);
  EXPECT_EQ(selectedId(), 1) << "the track brought back is selected";

  runner_->keyPressed('p');  // built again: the saved log applies, the history is gone
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{1, 3, 2}));
  runner_->keyPressed(OF_KEY_CTRL_Z, OF_KEY_MOD_CTRL);
  EXPECT_EQ(app_->noticeText(), "nothing to undo");
}

TEST_F(AppEdits, UndoTakesBackLimitsCorrectionsAndASlotClearedByItsKey) {
  // Slot 1: a line across the path at frame x 300, counted once the track is merged.
  runner_->keyPressed('1');
  runner_->mousePressed(320, 10, 0);
  runner_->mousePressed(320, 200, 0);
  runner_->keyPressed('1');
  runner_->keyPressed('1');  // a mistyped key: the gate is emptied
  EXPECT_EQ(app_->noticeText(), "slot 1 cleared (Ctrl+Z brings it back)");
  EXPECT_EQ(app_->drawings[0].size(), 0u);
  runner_->keyPressed(OF_KEY_CTRL_Z, OF_KEY_MOD_CTRL);
  EXPECT_EQ(app_->noticeText(), "undo: slot 1 cleared");
  EXPECT_EQ(app_->drawings[0].size(), 2u);
  EXPECT_FALSE(app_->isDrawing) << "closed again: the next click selects";
  EXPECT_EQ(app_->review().slots()[0].size(), 2u) << "and counts";

  const ClassificationLimits before = app_->review().limits();
  app_->setThresholds(ClassificationLimits{100, 300, 400});
  app_->setThresholds(ClassificationLimits{120, 300, 400});  // one drag: one step
  app_->loadFrame(2);
  runner_->keyPressed('k');
  runner_->keyPressed('b');
  runner_->keyPressed(OF_KEY_CTRL_Z, OF_KEY_MOD_CTRL);
  EXPECT_EQ(app_->noticeText(), "undo: 1 corrected to bike");
  EXPECT_FALSE(app_->review().isCorrected(*app_->selectedTrajectory));
  runner_->keyPressed(OF_KEY_CTRL_Z, OF_KEY_MOD_CTRL);
  EXPECT_EQ(app_->review().limits(), before);
  const Panels panels = panelsOf(app_->mainPanel, app_->optionsPanel);
  EXPECT_EQ(sliderLimits(panels, ClassificationLimits{}), before) << "the sliders show the limits again";
}

TEST_F(AppEdits, AFailedSaveIsShownAndTheRowStopsBeforeTheHelpHint) {
  fs::create_directory(data_ / "review.json.tmp");  // where the save's temporary file goes
  app_->loadFrame(2);
  runner_->keyPressed('k');
  runner_->keyPressed('v');
  const std::string notice = app_->noticeText();
  EXPECT_NE(notice.find("review file \"" + (data_ / "review.json").string() + "\": not saved"), std::string::npos)
      << notice;
  EXPECT_NE(log_.find(notice), std::string::npos) << "the whole text on the console";

  const DrawCommand* row = drawnAt(kNoticeX, 450);
  ASSERT_NE(row, nullptr);
  ASSERT_GT(app_->sceneFont.stringWidth(notice), 700.0f) << "long enough to need cutting";
  EXPECT_EQ(row->text.substr(row->text.size() - 3), "...");
  EXPECT_EQ(notice.rfind(row->text.substr(0, row->text.size() - 3), 0), 0u);
  const float hintLeft = kHelpHintRight - app_->sceneFont.stringWidth(kHelpHintText);
  EXPECT_LE(kNoticeX + app_->sceneFont.stringWidth(row->text), hintLeft - kNoticeGap);
}

TEST(EditKeys, EachKeyHasItsActionAndCtrlOnlyUndoesAndRedoes) {
  struct Row {
    int key, modifiers;
    KeyAction action;
  };
  const Row rows[] = {
      {'a', 0, KeyAction::ArmMerge},
      {'d', 0, KeyAction::SplitTrack},
      {OF_KEY_DEL, 0, KeyAction::DeleteTrack},
      {OF_KEY_DELETE, 0, KeyAction::DeleteTrack},
      {OF_KEY_CTRL_Z, OF_KEY_MOD_CTRL, KeyAction::Undo},
      {'z', OF_KEY_MOD_CTRL, KeyAction::Undo},
      {OF_KEY_CTRL_Z, OF_KEY_MOD_CTRL | OF_KEY_MOD_SHIFT, KeyAction::Redo},
      {'Z', OF_KEY_MOD_CTRL | OF_KEY_MOD_SHIFT, KeyAction::Redo},
      {OF_KEY_CTRL_Y, OF_KEY_MOD_CTRL, KeyAction::Redo},
      {'z', 0, KeyAction::ToggleDrawings},
      {'s', OF_KEY_MOD_CTRL, KeyAction::None},
      {'a', OF_KEY_MOD_CTRL, KeyAction::None},
      {'A', OF_KEY_MOD_SHIFT, KeyAction::None},
      {'D', OF_KEY_MOD_SHIFT, KeyAction::None},
  };
  for (const Row& r : rows) EXPECT_EQ(lookupKey(r.key, r.modifiers).action, r.action) << r.key << "/" << r.modifiers;
}

}  // namespace
