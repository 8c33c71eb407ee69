// Playback speed and pacing, driven by clock times given in the calls.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "playback/PlaybackClock.h"

namespace {

TEST(PlaybackClock, StepsThroughTheSpeedsAndStopsAtTheEnds) {
  PlaybackClock clock;
  EXPECT_TRUE(clock.isMaxSpeed());  // the default: one frame per loop iteration
  EXPECT_EQ(clock.text(0.0, false), "speed max");
  clock.faster();
  EXPECT_TRUE(clock.isMaxSpeed());
  const std::vector<std::string> down = {"speed 8x (200.0 fps)", "speed 4x (100.0 fps)", "speed 2x (50.0 fps)",
                                         "speed 1x (25.0 fps)",  "speed 1/2x (12.5 fps)", "speed 1/4x (6.2 fps)",
                                         "speed 1/8x (3.1 fps)", "speed 1/8x (3.1 fps)"};
  for (const std::string& text : down) {
    clock.slower();
    EXPECT_EQ(clock.text(0.0, false), text);
  }
  EXPECT_DOUBLE_EQ(clock.speedFactor(), 0.125);
  for (int i = 0; i < 7; ++i) clock.faster();
  EXPECT_TRUE(clock.isMaxSpeed());
  EXPECT_DOUBLE_EQ(clock.speedFactor(), 0.0);
}

struct PacingRow {
  const char* name;
  int slowerSteps;              // from max: 4 gives 1x
  double framesPerSecond;
  std::vector<double> loopTimes;  // when the loop checks
  std::vector<double> shown;      // when a frame is shown
};

void PrintTo(const PacingRow& row, std::ostream* os) { *os << row.name; }

class Pacing : public ::testing::TestWithParam<PacingRow> {};

TEST_P(Pacing, FramesAreShownWhenDueNeverInABurst) {
  const PacingRow& row = GetParam();
  PlaybackClock clock(row.framesPerSecond);
  for (int i = 0; i < row.slowerSteps; ++i) clock.slower();
  clock.start(row.loopTimes.front());
  std::vector<double> shown;
  for (double now : row.loopTimes) {
    if (!clock.isFrameDue(now)) {
      EXPECT_GT(clock.secondsUntilDue(now), 0.0);
      continue;
    }
    EXPECT_EQ(clock.secondsUntilDue(now), 0.0);
    clock.frameShown(now);
    shown.push_back(now);
  }
  EXPECT_EQ(shown, row.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, Pacing,
    ::testing::Values(
        // 25 fps at 1x: one frame each 0.04 s; the loop at 100 Hz shows every fourth check.
        PacingRow{"1x at 25 fps", 4, 25.0, {0.00, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09},
                  {0.00, 0.04, 0.08}},
        // Checked a little late keeps the rhythm: due at 0.04 and 0.08, not 0.045 + 0.04.
        PacingRow{"late checks keep the rhythm", 4, 25.0, {0.00, 0.045, 0.079, 0.081, 0.12}, {0.00, 0.045, 0.081, 0.12}},
        // A loop slower than the frames shows one per check, and after a stall
        // does not catch up in a burst.
        PacingRow{"no burst after a stall", 4, 25.0, {0.00, 0.50, 0.51, 0.52, 0.53, 0.545, 0.55},
                  {0.00, 0.50, 0.545}},
        PacingRow{"1/2x at 10 fps", 5, 10.0, {0.0, 0.1, 0.2, 0.3, 0.4}, {0.0, 0.2, 0.4}},
        PacingRow{"max: every check", 0, 25.0, {0.0, 0.001, 0.002, 0.5}, {0.0, 0.001, 0.002, 0.5}}));

TEST(PlaybackClock, AchievedRateAndTextWhilePlaying) {
  PlaybackClock clock(25.0);
  clock.start(0.0);
  for (int i = 0; i <= 200; ++i) clock.frameShown(i / 61.3);  // as fast as the loop goes: 61.3 a second
  const double end = 200 / 61.3;
  EXPECT_NEAR(clock.achievedRate(end), 61.3, 1e-9);
  EXPECT_EQ(clock.text(end, true), "speed max (61.3 fps)");
  EXPECT_EQ(clock.achievedRate(end + 2.0), 0.0);  // nothing shown in the last second
  EXPECT_EQ(clock.text(end + 2.0, true), "speed max (0.0 fps)");
}

TEST(PlaybackClock, ChangingSpeedCountsFromTheLastFrameShown) {
  PlaybackClock clock(25.0);
  for (int i = 0; i < 4; ++i) clock.slower();  // 1x
  clock.start(0.0);
  clock.frameShown(0.0);
  EXPECT_DOUBLE_EQ(clock.nextFrameDue(), 0.04);
  clock.slower();  // 1/2x: 0.08 s a frame
  EXPECT_DOUBLE_EQ(clock.nextFrameDue(), 0.08);
  clock.faster();
  clock.faster();  // 2x
  EXPECT_DOUBLE_EQ(clock.nextFrameDue(), 0.02);
  clock.setFramesPerSecond(0.0);  // ignored
  clock.setFramesPerSecond(-1.0);
  EXPECT_DOUBLE_EQ(clock.framesPerSecond(), 25.0);
}

}  // namespace
