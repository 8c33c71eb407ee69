// The order of the loop's calls into the application and the listeners of
// ofEvents(), driven without a window.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "ofAppRunner.h"
#include "ofEvents.h"

namespace {

using Log = std::vector<std::string>;

// Logs the clear among the callbacks, so its place in the frame shows.
class LoggingRenderer : public RecordingRenderer {
 public:
  explicit LoggingRenderer(Log& log) : log_(log) {}
  // Passes the call on after logging it, so the clear is also among the recorded commands, where
  // its colour can be checked.
  void clear(const ofColor& background) override {
    log_.push_back("clear");
    RecordingRenderer::clear(background);
  }

 private:
  Log& log_;
};

class FakeApp : public ofBaseApp {
 public:
  // Takes a reference to the pointer because the application is made before its runner. The
  // pointer is still null here and is read only when a key arrives.
  FakeApp(Log& log, const ofAppRunner* const& runner) : log_(log), runner_(runner) {}
  ~FakeApp() override { log_.push_back("app destroyed"); }
  void setup() override {
    log_.push_back("app setup");
    // Set once, here; each later frame is expected to clear to this colour.
    ofBackground(50, 50, 50);
  }
  void update() override { log_.push_back("app update"); }
  void draw() override { log_.push_back("app draw"); }
  void exit() override { log_.push_back("app exit"); }
  void keyPressed(int key) override { logKey("app keyPressed", key); }
  void keyReleased(int key) override { log_.push_back("app keyReleased " + std::to_string(key)); }
  // A move has no button, and -1 makes logMouse leave the number out.
  void mouseMoved(int x, int y) override { logMouse("app mouseMoved", x, y, -1); }
  void mouseDragged(int x, int y, int button) override { logMouse("app mouseDragged", x, y, button); }
  void mousePressed(int x, int y, int button) override { logMouse("app mousePressed", x, y, button); }
  void mouseReleased(int x, int y, int button) override { logMouse("app mouseReleased", x, y, button); }
  void mouseScrolled(int x, int y, float scrollY) override {
    // The cast drops any fraction, so only whole wheel steps such as -1.0f are logged exactly.
    log_.push_back("app mouseScrolled " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(static_cast<int>(scrollY)));
  }
  void windowResized(int w, int h) override {
    log_.push_back("app windowResized " + std::to_string(w) + " " + std::to_string(h));
  }

 private:
  // The runner must not consider Escape handled while the application still
  // sees it, so the application records what the runner says at that point.
  void logKey(const std::string& what, int key) {
    log_.push_back(what + " " + std::to_string(key) + (runner_->exitRequested() ? " exit requested" : ""));
  }
  void logMouse(const std::string& what, int x, int y, int button) {
    log_.push_back(what + " " + std::to_string(x) + " " + std::to_string(y) +
                   (button >= 0 ? " " + std::to_string(button) : ""));
  }
  Log& log_;
  const ofAppRunner* const& runner_;
};

// What the widget kit does: listens on ofEvents().
class Listener {
 public:
  // One handler serves the four mouse events and tells them apart by the type in the arguments.
  Listener(Log& log, const ofAppRunner* const& runner) : log_(log), runner_(runner) {
    ofCoreEvents& e = ofEvents();
    ofAddListener(e.update, this, &Listener::onUpdate);
    ofAddListener(e.draw, this, &Listener::onDraw);
    ofAddListener(e.keyPressed, this, &Listener::onKeyPressed);
    ofAddListener(e.keyReleased, this, &Listener::onKeyReleased);
    ofAddListener(e.mouseMoved, this, &Listener::onMouse);
    ofAddListener(e.mouseDragged, this, &Listener::onMouse);
    ofAddListener(e.mousePressed, this, &Listener::onMouse);
    ofAddListener(e.mouseReleased, this, &Listener::onMouse);
  }
  // ofEvents() outlives each test, so a listener left registered would be called after its
  // destruction by the next test. The loops are split by argument type because a braced list needs
  // pointers of one type.
  ~Listener() {
    ofCoreEvents& e = ofEvents();
    for (auto* ev : {&e.update, &e.draw}) ev->remove(this);
    for (auto* ev : {&e.keyPressed, &e.keyReleased}) ev->remove(this);
    for (auto* ev : {&e.mouseMoved, &e.mouseDragged, &e.mousePressed, &e.mouseReleased}) ev->remove(this);
  }

 private:
  void onUpdate(ofEventArgs&) { log_.push_back("listener update"); }
  void onDraw(ofEventArgs&) { log_.push_back("listener draw"); }
  void onKeyPressed(ofKeyEventArgs& a) {
    // The suffix appears if the runner already reports the exit while the listeners are being
    // called, which the Escape test rules out.
    log_.push_back("listener keyPressed " + std::to_string(a.key) +
                   (runner_->exitRequested() ? " exit requested" : ""));
  }
  void onKeyReleased(ofKeyEventArgs& a) { log_.push_back("listener keyReleased " + std::to_string(a.key)); }
  void onMouse(ofMouseEventArgs& a) {
    // Indexed by the event's type, so the order here must stay that of the enum in
    // ofMouseEventArgs.
    static const char* const kNames[] = {"mousePressed", "mouseMoved", "mouseReleased", "mouseDragged"};
    log_.push_back(std::string("listener ") + kNames[a.type] + " " + std::to_string(static_cast<int>(a.x)) + " " +
                   std::to_string(static_cast<int>(a.y)) +
                   (a.type == ofMouseEventArgs::Moved ? "" : " " + std::to_string(a.button)));
  }
  Log& log_;
  const ofAppRunner* const& runner_;
};

class RunnerTest : public ::testing::Test {
 protected:
  // The listener gets a reference to runnerPtr_, which is still null at this point and is filled
  // in below.
  RunnerTest() : renderer_(log_), listener_(log_, runnerPtr_) {
    ofSetCurrentRenderer(&renderer_);
    // The runner owns the application from here on and destroys it in shutdown().
    runner_ = std::make_unique<ofAppRunner>(new FakeApp(log_, runnerPtr_), renderer_);
    // Must be set before any key is sent, since both key handlers dereference it.
    runnerPtr_ = runner_.get();
    runner_->setup();
    // Drops what setup() logged, so each test starts from an empty log.
    log_.clear();
  }
  ~RunnerTest() override {
    // Destroying the runner still runs the application's exit() and destructor, so it comes first,
    // while the renderer is current and the log is alive.
    runner_.reset();
    ofSetCurrentRenderer(nullptr);
  }

  // Declared first and so destroyed last: the renderer, the listener and the application all hold
  // references to it.
  Log log_;
  LoggingRenderer renderer_;
  const ofAppRunner* runnerPtr_ = nullptr;
  Listener listener_;
  std::unique_ptr<ofAppRunner> runner_;
};

TEST_F(RunnerTest, FrameUpdatesClearsToTheBackgroundThenDraws) {
  // The second round shows that the order and the background hold without another setup().
  for (int frame = 0; frame < 2; ++frame) {
    runner_->frame();
    EXPECT_EQ(log_, (Log{"app update", "listener update", "clear", "app draw", "listener draw"}));
    log_.clear();
  }
  const std::vector<DrawCommand> clears = renderer_.commandsOf(DrawCommand::Clear);
  ASSERT_EQ(clears.size(), 2u);
  for (const DrawCommand& c : clears) EXPECT_EQ(c.background, ofColor(50, 50, 50, 255));
}

// Every input reaches the application first, then the listeners, with the
// same arguments.
TEST_F(RunnerTest, InputGoesToTheApplicationBeforeTheListeners) {
  struct Row {
    const char* name;
    std::function<void(ofAppRunner&)> send;
    Log expected;
  };
  // The wheel and resize rows name the application alone because Listener does not register for
  // those events. The move row has no button on either side.
  const std::vector<Row> rows = {
      {"character key", [](ofAppRunner& r) { r.keyPressed('p'); },
       {"app keyPressed 112", "listener keyPressed 112"}},
      {"right arrow", [](ofAppRunner& r) { r.keyPressed(OF_KEY_RIGHT); },
       {"app keyPressed 358", "listener keyPressed 358"}},
      {"key release", [](ofAppRunner& r) { r.keyReleased(OF_KEY_LEFT); },
       {"app keyReleased 356", "listener keyReleased 356"}},
      {"mouse press", [](ofAppRunner& r) { r.mousePressed(100, 60, 0); },
       {"app mousePressed 100 60 0", "listener mousePressed 100 60 0"}},
      {"mouse drag", [](ofAppRunner& r) { r.mouseDragged(101, 61, 2); },
       {"app mouseDragged 101 61 2", "listener mouseDragged 101 61 2"}},
      {"mouse release", [](ofAppRunner& r) { r.mouseReleased(102, 62, 0); },
       {"app mouseReleased 102 62 0", "listener mouseReleased 102 62 0"}},
      {"mouse move", [](ofAppRunner& r) { r.mouseMoved(5, 7); },
       {"app mouseMoved 5 7", "listener mouseMoved 5 7"}},
      {"wheel step", [](ofAppRunner& r) { r.mouseScrolled(300, 200, -1.0f); }, {"app mouseScrolled 300 200 -1"}},
      {"window resize", [](ofAppRunner& r) { r.windowResized(1300, 800); }, {"app windowResized 1300 800"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    log_.clear();
    row.send(*runner_);
    EXPECT_EQ(log_, row.expected);
    // None of these inputs, ordinary keys included, may end the loop.
    EXPECT_FALSE(runner_->exitRequested());
  }
}

TEST_F(RunnerTest, EscapeEndsTheLoopOnlyAfterBothHaveSeenIt) {
  runner_->keyPressed('q');
  EXPECT_FALSE(runner_->exitRequested());
  log_.clear();
  runner_->keyPressed(OF_KEY_ESC);
  // Had the runner set its request before either call, that entry would read "27 exit requested"
  // and the comparison would fail.
  EXPECT_EQ(log_, (Log{"app keyPressed 27", "listener keyPressed 27"}));
  EXPECT_TRUE(runner_->exitRequested());
}

TEST_F(RunnerTest, ShutdownRunsExitOnceThenDestroysTheApplication) {
  runner_->frame();
  log_.clear();
  runner_->shutdown();
  EXPECT_EQ(log_, (Log{"app exit", "app destroyed"}));
  log_.clear();
  // Neither a second shutdown nor the destructor after it may run exit() again or delete the
  // application twice; either would add to the log.
  runner_->shutdown();
  runner_.reset();
  EXPECT_TRUE(log_.empty());
}

// After shutdown the application is gone: nothing may reach it, nor the
// listeners, nor the renderer.
TEST_F(RunnerTest, NothingArrivesAfterShutdown) {
  runner_->shutdown();
  log_.clear();
  // Log and renderer both start over after the shutdown, so anything the calls below let through
  // would show.
  renderer_.reset();
  // A frame is tried as well as each kind of input, since it would otherwise clear the renderer
  // and log the updates and draws.
  runner_->frame();
  runner_->keyPressed('a');
  runner_->keyPressed(OF_KEY_ESC);
  runner_->keyReleased('a');
  runner_->mousePressed(1, 2, 0);
  runner_->mouseDragged(1, 2, 0);
  runner_->mouseReleased(1, 2, 0);
  runner_->mouseMoved(1, 2);
  runner_->mouseScrolled(1, 2, 1.0f);
  runner_->windowResized(10, 10);
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(renderer_.commands().empty());
}

// Works without the fixture, so the log also holds "app setup" and no listener entries.
TEST(RunnerLifetime, DestroyingTheRunnerShutsTheApplicationDown) {
  Log log;
  RecordingRenderer renderer;
  const ofAppRunner* runnerPtr = nullptr;
  {
    // The inner scope ends the runner while the log and renderer still exist. With no call to
    // shutdown(), the exit and the destruction logged can come only from its destructor.
    ofAppRunner runner(new FakeApp(log, runnerPtr), renderer);
    runnerPtr = &runner;
    runner.setup();
  }
  EXPECT_EQ(log, (Log{"app setup", "app exit", "app destroyed"}));
}

}  // namespace
