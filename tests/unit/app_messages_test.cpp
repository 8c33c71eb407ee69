// The application's messages, help and quit, driven through the loop's runner
// as the window drives it: help open and close rules, Escape, what save and
// load say, drawings kept on quit and the notice at the next start, and a run
// without its detection list.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "RecordingRenderer.h"
#include "AppHarness.h"
#include "TestSupport.h"
#include "display/HelpOverlay.h"
#include "display/StatusNotice.h"
#include "ofAppRunner.h"
#include "ofKeys.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

// Opens slot 0, adds two vertices, closes it.
void drawSlotZero(ofAppRunner& runner) {
  runner.keyPressed('1');
  runner.mousePressed(100, 100, 0);
  runner.mousePressed(200, 150, 0);
  runner.keyPressed('1');
}

// A data folder with a configuration and a detection list but no images or
// fonts: the messages need neither.
class AppMessages : public AppHarness {
 protected:
  void SetUp() override {
    fs::create_directories(data_);
    write("CONFIG.txt", "frames\nmasks\ndetections.txt\n14\n0, 0, 100, 100\n");
    write("detections.txt", "10 : 7 car 5 5 4 4, \n11 : \n12 : \n13 : \n");
    startApp();
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(data_ / name, std::ios::binary | std::ios::trunc) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(data_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void drawSlot() { drawSlotZero(*runner_); }
  std::string gt() const { return (data_ / "gt.xml").string(); }

  ScratchFolder scratch_;
  const fs::path data_ = scratch_.path / "data";
  DataPathRoot dataRoot_{scratch_.folder() + "data/"};
};

// While help is open any key only closes it: the key then does nothing else,
// and Escape does not end the program. Once it is closed, Escape quits.
TEST_F(AppMessages, HelpClosesOnAnyKeyAndThatKeyDoesNothingElse) {
  struct Row {
    const char* name;
    int key;
  };
  const Row rows[] = {{"h", 'h'}, {"escape", OF_KEY_ESC}, {"space", ' '}, {"slot", '1'},
                      {"right", OF_KEY_RIGHT}, {"unbound", 'y'}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const int frame = app_->currentFrame;
    runner_->keyPressed('h');
    ASSERT_TRUE(app_->helpOpen());
    runner_->keyPressed(r.key);
    EXPECT_FALSE(app_->helpOpen());
    EXPECT_FALSE(runner_->exitRequested());
    EXPECT_FALSE(app_->isPlaying);
    EXPECT_FALSE(app_->isDrawing);
    EXPECT_EQ(app_->currentFrame, frame);
  }
  runner_->keyPressed(OF_KEY_ESC);
  EXPECT_TRUE(runner_->exitRequested());
}

TEST_F(AppMessages, HelpIsDrawnOverTheViewAndTheHintAlways) {
  auto texts = [this] {
    renderer_.reset();
    runner_->frame();
    std::vector<std::string> out;
    for (const DrawCommand& c : renderer_.commandsOf(DrawCommand::String)) out.push_back(c.text);
    return out;
  };
  auto has = [](const std::vector<std::string>& all, const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
  };
  EXPECT_TRUE(has(texts(), kHelpHintText));
  EXPECT_FALSE(has(texts(), kHelpTitle));
  runner_->keyPressed('h');
  const std::vector<std::string> open = texts();
  EXPECT_TRUE(has(open, kHelpTitle));
  EXPECT_TRUE(has(open, "help on / off"));
}

// Save and load say what they did on the console and on the status row.
TEST_F(AppMessages, SaveAndLoadSayWhatTheyDid) {
  drawSlot();
  log_.clear();
  testing::internal::CaptureStdout();
  runner_->keyPressed('s');
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string saved = "saved 11 slots (2 vertices) to " + gt();
  EXPECT_EQ(app_->noticeText(), saved);
  EXPECT_EQ(out, saved + "\n");
  EXPECT_EQ(log_, "") << "success is no error";
  renderer_.reset();
  runner_->frame();
  bool shown = false;
  for (const DrawCommand& c : renderer_.commandsOf(DrawCommand::String))
    shown = shown || (c.text == saved && c.x == kNoticeX && c.y == 450);
  EXPECT_TRUE(shown);

  runner_->keyPressed('l');
  EXPECT_EQ(app_->noticeText(), "loaded 11 slots from " + gt());

  fs::remove(gt());
  runner_->keyPressed('l');
  EXPECT_EQ(app_->noticeText(), "Setting file did not load correctly. " + gt() + ": No such file or directory");
  EXPECT_NE(log_.find("[error] Setting file did not load correctly. " + gt()), std::string::npos) << log_;
}

TEST(StatusNotice, ShowsForThreeSecondsFromWhenItWasShown) {
  const struct Row {
    double now;
    bool shown;
  } rows[] = {{9.0, false}, {10.0, true}, {11.5, true}, {12.999, true}, {13.0, false}, {100.0, false}};
  for (const Row& r : rows) EXPECT_EQ(noticeAt("saved", 10.0, r.now), r.shown ? "saved" : "") << r.now;
  EXPECT_EQ(noticeAt("", 10.0, 11.0), "");
  EXPECT_DOUBLE_EQ(noticeExpiry(10.0), 13.0);
}

// Slots changed since the last save or load go to gt.xml.unsaved on quit;
// gt.xml stays as it was. No change, no file.
TEST_F(AppMessages, ChangedDrawingsAreKeptOnQuitBesideTheFile) {
  struct Row {
    const char* name;
    std::function<void(ofAppRunner&)> act;
    bool kept;
  };
  const Row rows[] = {
      {"untouched", [](ofAppRunner&) {}, false},
      {"drawn", [](ofAppRunner& r) { drawSlotZero(r); }, true},
      {"drawn_then_saved",
       [](ofAppRunner& r) {
         drawSlotZero(r);
         r.keyPressed('s');
       },
       false},
      {"saved_then_drawn_more",
       [](ofAppRunner& r) {
         r.keyPressed('s');
         drawSlotZero(r);
       },
       true},
      {"open_slot_still_drawing",
       [](ofAppRunner& r) {
         r.keyPressed('2');
         r.mousePressed(10, 10, 0);
       },
       true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(data_ / "gt.xml.unsaved");
    write("gt.xml", "as the user saved it");
    startApp();
    r.act(*runner_);
    const std::string before = read("gt.xml");
    log_.clear();
    runner_->keyPressed(OF_KEY_ESC);
    ASSERT_TRUE(runner_->exitRequested());
    runner_->shutdown();
    EXPECT_EQ(read("gt.xml"), before);
    EXPECT_EQ(fs::exists(data_ / "gt.xml.unsaved"), r.kept);
    EXPECT_EQ(log_.find("gt.xml.unsaved") != std::string::npos, r.kept) << log_;
  }
  // What was kept loads back as the slots that were drawn.
  fs::rename(data_ / "gt.xml.unsaved", data_ / "gt.xml");
  startApp();
  runner_->keyPressed('l');
  EXPECT_EQ(app_->drawings[1].size(), 1u);
}

// At start-up an unsaved file newer than gt.xml is announced once on the
// console and on the status row, saying how to get it back.
TEST_F(AppMessages, StartTellsHowToGetUnsavedDrawingsBack) {
  drawSlot();
  runner_->shutdown();
  ASSERT_TRUE(fs::exists(data_ / "gt.xml.unsaved"));
  log_.clear();
  startApp();
  EXPECT_NE(log_.find("gt.xml.unsaved"), std::string::npos) << log_;
  EXPECT_NE(log_.find("rename"), std::string::npos) << log_;
  EXPECT_NE(app_->noticeText().find("rename it to gt.xml"), std::string::npos) << app_->noticeText();

  // Once gt.xml is newer (saved since), nothing is said.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  runner_->keyPressed('s');
  runner_->shutdown();
  log_.clear();
  startApp();
  EXPECT_EQ(log_.find("gt.xml.unsaved"), std::string::npos) << log_;
  EXPECT_EQ(app_->noticeText(), "");
}

// A list that is not there is named at start-up; PROCESS DATA then says so
// instead of counting every frame as a missing line.
TEST_F(AppMessages, MissingListIsNamedAndProcessDataSaysNoList) {
  write("CONFIG.txt", "frames\nmasks\ndetections.txt \n14\n0, 0, 100, 100\n");
  log_.clear();
  startApp();
  EXPECT_NE(log_.find("detection list \"detections.txt \" (line 3 of CONFIG.txt): cannot read"), std::string::npos)
      << log_;
  log_.clear();
  runner_->keyPressed('p');
  EXPECT_NE(log_.find("PROCESS DATA: no detection list"), std::string::npos) << log_;
  EXPECT_EQ(log_.find("missing after"), std::string::npos) << log_;
  EXPECT_TRUE(app_->review().trajectories().empty());
}

// A list ending in a line break: the range that reaches the empty piece after
// it reports a missing line, never a malformed one.
TEST_F(AppMessages, FinalLineBreakIsNoMalformedLine) {
  write("CONFIG.txt", "frames\nmasks\ndetections.txt\n15\n0, 0, 100, 100\n");
  startApp();
  log_.clear();
  runner_->keyPressed('p');
  EXPECT_EQ(log_.find("without \" : \""), std::string::npos) << log_;
  EXPECT_NE(log_.find("1 line missing after the end of the list"), std::string::npos) << log_;
}

// Without fonts in the data folder, installed ones stand in, named once each.
TEST_F(AppMessages, MissingFontsAreReplacedAndNamed) {
  EXPECT_TRUE(app_->sceneFont.isLoaded());
  EXPECT_NE(log_.find("arial.ttf is missing: using "), std::string::npos) << log_;
  EXPECT_NE(log_.find("NewMedia Fett.ttf is missing: using "), std::string::npos) << log_;
  EXPECT_TRUE(app_->mainPanel->getFonts().isLoaded(OFX_UI_FONT_MEDIUM));
}

}  // namespace
