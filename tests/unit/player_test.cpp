// The player without a window: which frame is shown after each request, the
// range every move stays in, requests coalesced to one decode per loop
// iteration, pacing on an injected clock, the frames asked ahead, and the
// console lines about image files.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "playback/Player.h"

namespace {

// A frame provider that decodes nothing: each frame is a record of its number,
// and every call is kept for the test to read. Frames can be held back (not
// ready yet) and the sources can be "opening".
struct ProviderLog {
  std::vector<int> taken;   // decoded on the calling thread
  std::vector<int> looked;  // asked only if ready
  struct Ahead {
    int next, direction, first, last;
    bool operator==(const Ahead& o) const {
      return next == o.next && direction == o.direction && first == o.first && last == o.last;
    }
  };
  std::vector<Ahead> ahead;
  bool stopped = false;
  std::vector<int> companionMissing;  // frames whose companion file is missing
  std::set<int> notReady;             // frames the workers have not finished
  std::string opening;                // "" once the sources are open
  std::vector<float> scales;
};

std::shared_ptr<const DecodedFrame> recordOf(int frame, const ProviderLog& log) {
  auto decoded = std::make_shared<DecodedFrame>();
  decoded->frame = frame;
  auto image = std::make_shared<DecodedImage>();
  image->width = image->height = 1;
  image->rgb.assign(3, static_cast<unsigned char>(frame));
  decoded->image = image;
  auto companion = std::make_shared<DecodedImage>();
  for (int missing : log.companionMissing)
    if (missing == frame) companion->problem = ImageProblem::missing;
  decoded->companion = companion;
  return decoded;
}

class FakeProvider : public FrameProvider {
 public:
  explicit FakeProvider(ProviderLog& log) : log_(log) {}
  std::shared_ptr<const DecodedFrame> ready(int frame, double) override {
    log_.looked.push_back(frame);
    if (!log_.opening.empty() || log_.notReady.count(frame) != 0) return nullptr;
    return recordOf(frame, log_);
  }
  std::shared_ptr<const DecodedFrame> take(int frame) override {
    if (!log_.opening.empty()) return nullptr;
    log_.taken.push_back(frame);
    return recordOf(frame, log_);
  }
  void requestAhead(int next, int direction, int first, int last) override {
    log_.ahead.push_back({next, direction, first, last});
  }
  void setShownScale(float scale) override { log_.scales.push_back(scale); }
  FrameNews news() override {
    FrameNews news;
    news.opening = log_.opening;
    return news;
  }
  void stop() override { log_.stopped = true; }
  FrameFiles filesOf(int frame) const override {
    return FrameFiles{"frames", "frames/" + std::to_string(frame) + ".jpg", "masks",
                      "masks/" + std::to_string(frame) + ".png"};
  }

 private:
  ProviderLog& log_;
};

// A player over frames first..last on a clock the test sets, showing the
// first frame as set-up does.
class PlayerTest : public testing::Test {
 protected:
  void make(int first, int last, double framesPerSecond = 25.0) {
    player_ = std::make_unique<Player>(std::make_unique<FakeProvider>(log_), PlayerRange{first, last},
                                       framesPerSecond, [this] { return now_; });
    player_->seek(first);
    shown_ = {};
    record(player_->showRequestedNow());
  }
  // The frame handed out, if any, is what the window would now show.
  void record(const PlayerOutput& out) {
    if (out.frame != nullptr) shown_.push_back(out.frame->frame);
    for (const std::string& line : out.lines) lines_.push_back(line);
    wakeAt_ = out.wakeAt;
  }
  void update() { record(player_->update()); }
  void ask() { record(player_->showRequested()); }
  int onScreen() const { return shown_.empty() ? -1 : shown_.back(); }

  ProviderLog log_;
  double now_ = 100.0;
  std::unique_ptr<Player> player_;
  std::vector<int> shown_;
  std::vector<std::string> lines_;
  std::optional<double> wakeAt_;
};

// --- Where requests go -------------------------------------------------------

struct MoveCase {
  const char* name;
  int first, last;
  // Requests, each followed by an update: 'l' left, 'r' right, a number: seek.
  std::vector<std::string> requests;
  int expected;              // the current frame afterwards, also on screen
  std::vector<int> shownAfterSetup;  // frames handed out after the first
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

const MoveCase kMoveCases[] = {
    {"left_at_the_first_frame_stays", 10, 20, {"l", "l"}, 10, {}},
    {"right_at_the_last_frame_stays", 10, 12, {"r", "r", "r", "r"}, 12, {11, 12}},
    {"arrows_inside_the_range_step_one", 10, 20, {"r", "r", "l"}, 11, {11, 12, 11}},
    {"seek_past_the_end_shows_the_last_frame", 10, 20, {"99"}, 20, {20}},
    {"seek_before_the_start_shows_the_first_frame", 10, 20, {"15", "-4"}, 10, {15, 10}},
    {"seek_to_the_current_frame_shows_it_again", 10, 20, {"10"}, 10, {10}},
    {"empty_range_holds_the_first_frame", 57, 40, {"r", "99", "l"}, 57, {57}},
};

class PlayerMoves : public PlayerTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(PlayerMoves, StayWithinTheRange) {
  const MoveCase& c = GetParam();
  make(c.first, c.last);
  for (const std::string& request : c.requests) {
    if (request == "l") player_->step(-1);
    else if (request == "r") player_->step(1);
    else player_->seek(std::stoi(request));
    ask();
    update();
  }
  EXPECT_EQ(player_->currentFrame(), c.expected);
  EXPECT_EQ(onScreen(), c.expected);
  EXPECT_EQ(std::vector<int>(shown_.begin() + 1, shown_.end()), c.shownAfterSetup);
}

INSTANTIATE_TEST_SUITE_P(Table, PlayerMoves, testing::ValuesIn(kMoveCases), CaseName());

// --- Playback ------------------------------------------------------------------

TEST_F(PlayerTest, PlaysToTheLastFrameAndStaysThereStillPlaying) {
  make(10, 12);
  player_->setPlaying(true);
  for (int i = 0; i < 5; ++i) update();
  EXPECT_EQ(shown_, (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(player_->currentFrame(), 12) << "the frame on screen, not one past it";
  EXPECT_TRUE(player_->isPlaying());
  EXPECT_TRUE(player_->isAtEnd());
  // Back into the range: playback goes on from the frame moved to.
  player_->step(-1);
  ask();
  EXPECT_FALSE(player_->isAtEnd());
  update();
  update();
  EXPECT_EQ(shown_, (std::vector<int>{10, 11, 12, 11, 12}));
}

TEST_F(PlayerTest, PauseKeepsTheFrameOnScreenAsTheCurrentFrame) {
  make(40, 339);
  player_->setPlaying(true);
  for (int i = 0; i < 6; ++i) update();
  player_->setPlaying(false);
  ask();
  const int paused = onScreen();
  EXPECT_EQ(paused, 46);
  EXPECT_EQ(player_->currentFrame(), paused);
  for (int i = 0; i < 3; ++i) update();
  EXPECT_EQ(onScreen(), paused) << "nothing new after the pause";
  EXPECT_EQ(player_->currentFrame(), paused);
  // The first step after the pause moves one from the frame on screen.
  player_->step(1);
  ask();
  EXPECT_EQ(onScreen(), paused + 1);
}

// A held arrow key delivers several presses between two loop iterations: the
// first is shown at once, the rest wait, and only the latest is decoded.
TEST_F(PlayerTest, RequestsWithinOneIterationDecodeOnceThenTheLatest) {
  make(0, 100);
  update();
  const std::size_t before = log_.taken.size();
  for (int i = 0; i < 5; ++i) {
    player_->step(1);
    ask();
  }
  EXPECT_EQ(log_.taken.size(), before + 1);
  EXPECT_EQ(onScreen(), 1);
  EXPECT_EQ(player_->currentFrame(), 1) << "the frame on screen, not the one asked for";
  update();
  EXPECT_EQ(onScreen(), 5);
  EXPECT_EQ(player_->currentFrame(), 5);
  EXPECT_EQ(log_.taken.size(), before + 2);
  update();  // nothing asked for: nothing decoded
  EXPECT_EQ(log_.taken.size(), before + 2);
  // An operation that must leave its frame on screen is shown at once anyway.
  player_->seek(7);
  ask();
  player_->seek(9);
  record(player_->showRequestedNow());
  EXPECT_EQ(onScreen(), 9);
  EXPECT_EQ(player_->framesShown(), static_cast<int>(log_.taken.size()));
}

// While playing the loop thread only looks for the next frame: a frame not
// ready leaves the last one on screen and wakes the loop at once; it is shown
// the moment it is there, and no frame is skipped.
TEST_F(PlayerTest, PlayingTheLoopThreadDecodesNothingAndShowsALateFrameWhenItComes) {
  make(0, 100);
  const std::size_t takenAtStart = log_.taken.size();
  player_->setPlaying(true);
  update();
  EXPECT_EQ(onScreen(), 1);
  log_.notReady = {2};
  update();
  EXPECT_EQ(onScreen(), 1) << "frame 2 not ready: the last frame stays";
  EXPECT_EQ(player_->currentFrame(), 1);
  ASSERT_TRUE(wakeAt_);
  EXPECT_LE(*wakeAt_, now_) << "woken at once";
  log_.notReady.clear();
  update();
  EXPECT_EQ(onScreen(), 2) << "shown as soon as it is there";
  update();
  EXPECT_EQ(shown_, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(log_.taken.size(), takenAtStart) << "nothing decoded on the loop thread while playing";
  // A step while playing is looked for the same way.
  log_.notReady = {10};
  player_->seek(10);
  ask();
  update();
  EXPECT_EQ(onScreen(), 3);
  log_.notReady.clear();
  update();
  EXPECT_EQ(onScreen(), 10);
  EXPECT_EQ(log_.taken.size(), takenAtStart);
}

// While the sources open nothing is shown and the loop comes back to look;
// the status row says what opens; the first frame comes once they are open.
TEST_F(PlayerTest, WhileTheSourcesOpenRequestsWaitAndTheSpeedTextSaysSo) {
  log_.opening = "opening frames.mkv 35%";
  make(5, 100);
  EXPECT_TRUE(shown_.empty());
  update();
  EXPECT_EQ(player_->speedText(), "opening frames.mkv 35%");
  ASSERT_TRUE(wakeAt_);
  EXPECT_GT(*wakeAt_, now_);
  EXPECT_LE(*wakeAt_, now_ + 0.2);
  player_->step(1);
  ask();
  EXPECT_TRUE(shown_.empty());
  log_.opening.clear();
  update();
  EXPECT_EQ(shown_, (std::vector<int>{6})) << "the latest request, once open";
  EXPECT_EQ(player_->speedText(), "speed max");
}

TEST_F(PlayerTest, AFrameMadeSmallerThanItIsNowShownIsAskedAgainWhilePaused) {
  make(0, 100);
  player_->setShownScale(0.25f);
  update();
  EXPECT_EQ(shown_, (std::vector<int>{0})) << "made at its own size: big enough";
  player_->step(1);
  ask();
  player_->setShownScale(0.5f);  // zoomed in: frame 1 was made for 0.25
  update();
  EXPECT_EQ(shown_, (std::vector<int>{0, 1, 1}));
  player_->setShownScale(0.3f);  // zoomed out: big enough
  update();
  EXPECT_EQ(shown_.size(), 3u);
  EXPECT_EQ(log_.scales, (std::vector<float>{0.25f, 0.5f, 0.3f}));
}

TEST_F(PlayerTest, ARequestWhilePlayingIsShownAndPlaybackGoesOnFromIt) {
  make(0, 100);
  player_->setPlaying(true);
  update();
  update();
  EXPECT_EQ(onScreen(), 2);
  player_->seek(50);
  ask();
  player_->seek(60);  // after a frame was shown in this iteration: waits
  ask();
  update();  // the request, not the next frame of playback
  EXPECT_EQ(onScreen(), 60);
  update();
  EXPECT_EQ(onScreen(), 61);
}

// --- Pacing on the injected clock ------------------------------------------------

TEST_F(PlayerTest, AtOneTimesTheRateAFrameIsShownWhenDueAndTheLoopIsWokenThen) {
  make(0, 100, 25.0);
  for (int i = 0; i < 4; ++i) player_->slower();  // max -> 8x -> 4x -> 2x -> 1x
  EXPECT_EQ(player_->speedText(), "speed 1x (25.0 fps)");
  player_->setPlaying(true);
  struct Tick {
    double at;
    int onScreen;
    double wakeAt;
  } ticks[] = {
      {100.00, 0, 100.04},  // the frame on screen counts as just shown
      {100.02, 0, 100.04},  // not due: nothing new, same wake time
      {100.04, 1, 100.08},
      {100.20, 2, 100.24},  // late by more than an interval: no burst to catch up
      {100.21, 2, 100.24},
  };
  for (const Tick& tick : ticks) {
    SCOPED_TRACE(tick.at);
    now_ = tick.at;
    update();
    EXPECT_EQ(onScreen(), tick.onScreen);
    ASSERT_TRUE(wakeAt_);
    EXPECT_NEAR(*wakeAt_, tick.wakeAt, 1e-9);
  }
  player_->setPlaying(false);
  update();
  EXPECT_FALSE(wakeAt_) << "paused: woken only by input";
}

TEST_F(PlayerTest, AtMaxSpeedEveryIterationShowsAFrameAndAtTheEndTheRateTextSettles) {
  make(0, 3);
  player_->setPlaying(true);
  for (int i = 0; i < 2; ++i) {
    update();
    ASSERT_TRUE(wakeAt_);
    EXPECT_LE(*wakeAt_, now_) << "due at once";
  }
  update();
  EXPECT_EQ(onScreen(), 3);
  // At the end: one more wake-up about a second after the last frame, then none.
  const double last = now_;
  ASSERT_TRUE(wakeAt_);
  EXPECT_NEAR(*wakeAt_, last + 1.05, 1e-9);
  now_ = last + 0.5;
  update();
  ASSERT_TRUE(wakeAt_);
  EXPECT_NEAR(*wakeAt_, last + 1.05, 1e-9);
  now_ = last + 1.2;
  update();
  EXPECT_FALSE(wakeAt_);
}

// --- Frames asked ahead ----------------------------------------------------------

TEST_F(PlayerTest, FramesAheadFollowThePlayingOrSteppingDirection) {
  make(10, 20);
  update();
  EXPECT_EQ(log_.ahead.back(), (ProviderLog::Ahead{11, 1, 10, 20})) << "paused: the way it last stepped";
  player_->step(1);
  ask();
  player_->step(-1);
  ask();
  update();
  EXPECT_EQ(log_.ahead.back(), (ProviderLog::Ahead{9, -1, 10, 20}));
  player_->setPlaying(true);
  update();
  EXPECT_EQ(log_.ahead.back(), (ProviderLog::Ahead{12, 1, 10, 20})) << "playing: from the frame after the one shown";
  player_->seek(20);
  ask();
  update();
  EXPECT_EQ(onScreen(), 20);
  // Asked for before it was taken, so workers help with it; nothing after it.
  EXPECT_EQ(log_.ahead.back(), (ProviderLog::Ahead{20, 1, 10, 20})) << "at the end nothing is ahead";
  const std::size_t asked = log_.ahead.size();
  update();
  EXPECT_EQ(log_.ahead.size(), asked);
}

// --- Lines about image files and the end of the run ------------------------------

TEST_F(PlayerTest, MissingFilesAreNamedOnceThenCountedAndSummedUpAtTheEnd) {
  log_.companionMissing = {1, 2, 3};
  make(0, 10);
  for (int i = 0; i < 3; ++i) {
    player_->step(1);
    ask();
    update();
  }
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "masks: masks/1.png is missing (more are counted, not listed)");
  const std::vector<std::string> end = player_->stop();
  EXPECT_TRUE(log_.stopped);
  EXPECT_FALSE(player_->isPlaying());
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0], "masks: 2 more frames without a PNG (3 in all)");
  EXPECT_TRUE(player_->stop().empty()) << "once";
}

}  // namespace
