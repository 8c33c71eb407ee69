#pragma once
// Playback speed and pacing as plain state: the caller passes the time (seconds
// on a monotonic clock) into every call, so tests drive it with a table.
//
// Speeds: 1/8, 1/4, 1/2, 1, 2, 4, 8 times the sequence's frame rate, and "as
// fast as possible" (a frame every loop iteration, the default). Frames are
// never skipped: when the loop falls behind, the next frame is due at once and
// the lost time is not made up later in a burst; the text on screen then shows
// the rate achieved.

#include <deque>
#include <string>

constexpr double kDefaultFramesPerSecond = 25.0;

class PlaybackClock {
 public:
  explicit PlaybackClock(double framesPerSecond = kDefaultFramesPerSecond);

  // One step along 1/8 ... 8, max; staying put at either end. The next frame
  // becomes due one new interval after the last frame shown.
  void slower();
  void faster();
  bool isMaxSpeed() const;
  // The factor (1/8 ... 8); 0 for "as fast as possible".
  double speedFactor() const;
  void setFramesPerSecond(double framesPerSecond);  // ignored unless finite and > 0
  double framesPerSecond() const { return framesPerSecond_; }

  // Playback starts (or resumes): the next frame is due at `now`.
  void start(double now);
  bool isFrameDue(double now) const;
  // When the next frame is due; at "max" that is always the last frame shown.
  double nextFrameDue() const { return due_; }
  // Seconds until the next frame is due, 0 when due: how long the loop may sleep.
  double secondsUntilDue(double now) const;
  // A frame was shown at `now`.
  void frameShown(double now);

  // Frames shown per second over the last second before `now`; 0 with fewer
  // than two frames in it.
  double achievedRate(double now) const;
  // "speed 1x (25.0 fps)", "speed 1/8x (3.1 fps)", "speed max (61.3 fps)": the
  // rate achieved while playing, the rate aimed at (none for max) when not.
  std::string text(double now, bool isPlaying) const;

 private:
  double interval() const;

  double framesPerSecond_;
  int step_;  // index into the speed table
  double due_ = 0.0;
  double lastShown_ = -1.0;
  mutable std::deque<double> shown_;  // times within the last second
};
