#pragma once
// The player: the one owner of which frame is shown, whether playback runs,
// its speed and pacing, and the frames asked of the frame provider. Keys and
// widgets ask it (play, pause, step, seek, slower, faster); the window asks it
// for the frame to upload, the console lines about image files and when to be
// woken next, once per loop iteration (update) and after each request
// (showRequested), and reads the current frame from it.
//
// Implemented:
//  - the current frame is the frame on screen: the last frame handed out is
//    currentFrame(); a frame asked for counts once it is handed out;
//  - every move stays within firstFrame..lastFrame: a seek is clamped into
//    it, a step at either end stays where it is, playback stops advancing at
//    lastFrame and stays playing there ("at end"); a move back into the range
//    while playing goes on playing from the frame moved to;
//  - pacing by PlaybackClock: while playing, one frame per due time, the frame
//    on screen when playback starts counting as just shown;
//  - at most one frame decoded per loop iteration for requests: the first
//    request of an iteration is shown at once, later ones wait for the next
//    iteration, where only the latest is shown (a held arrow key never queues
//    stale frames);
//  - while playing the loop thread decodes nothing: the next frame is shown
//    when the provider has it ready, waiting for it at most kPlayingWait
//    (then the last frame stays and the loop comes back at once); a frame
//    that comes late is shown as soon as it is there, never held for a later
//    display slot; frames are never skipped;
//  - the frames ahead in the playing or last stepping direction are asked of
//    the provider (before a frame is taken, so workers help with it), so
//    decode-ahead workers can have them ready;
//  - while the provider's sources open, requests wait (the loop polls), and
//    the status row's speed text says what is opening;
//  - missing and unreadable image files are counted by a ProblemThrottle, and
//    damaged ones named once each: the lines come back with the frame.
// Limits:
//  - one frame provider for the player's life.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "playback/FrameProvider.h"
#include "playback/PlaybackClock.h"
#include "playback/ProblemThrottle.h"

// The frames that exist, both ends included.
struct PlayerRange {
  int firstFrame = 0;
  int lastFrame = 0;
};

// What the window does after asking the player.
struct PlayerOutput {
  // A frame to show now (upload its images); null when the screen keeps its frame.
  std::shared_ptr<const DecodedFrame> frame;
  // Console lines about image files and sources (warnings), usually none.
  std::vector<std::string> lines;
  // Console lines about a slow opening's progress (notices).
  std::vector<std::string> notices;
  // When the loop should run next, on the player's clock (at or before now:
  // as soon as pacing allows); none: only on input or a window event.
  std::optional<double> wakeAt;
};

// How long, at most, the loop waits for the next frame of playback before it
// draws the last one again (input waits that long at most while playing, and
// only when frames come slower than four a second).
constexpr double kPlayingWait = 0.25;

class Player {
 public:
  // Seconds on a clock that never jumps (ofGetMonotonicSeconds in the program).
  using Clock = std::function<double()>;

  // Starts paused at range.firstFrame; nothing is shown until asked
  // (seek, then showRequestedNow, at set-up).
  Player(std::unique_ptr<FrameProvider> frames, PlayerRange range, double framesPerSecond, Clock clock);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // --- Requests -------------------------------------------------------------
  void setPlaying(bool playing);
  void togglePlaying() { setPlaying(!playing_); }
  // One frame back (delta < 0) or forward; at the end of the range it stays.
  // Also sets the direction the frames ahead are decoded in while paused.
  void step(int delta);
  // Frame `frame`, clamped into the range; asked again even when it is the
  // current frame (the slider sends the frame it stands on).
  void seek(int frame);
  // Window pixels per image pixel: frames are made for it from now on; while
  // paused, a frame on screen made smaller than now shown is asked again.
  void setShownScale(float scale);
  // One step along the speeds 1/8x ... 8x, max (see PlaybackClock).
  void slower() { clock_.slower(); }
  void faster() { clock_.faster(); }

  // --- The loop -------------------------------------------------------------
  // The start of a loop iteration: the frame asked for since the last one,
  // or the next frame of playback when it is due; the frames ahead asked of
  // the provider; when to wake next.
  PlayerOutput update();
  // After a request: the frame asked for, at once unless a frame was already
  // shown in this iteration (then update() shows the latest one asked for).
  PlayerOutput showRequested();
  // The same, shown now in any case: for an operation that must leave the
  // frame on screen when it returns (loadFrame).
  PlayerOutput showRequestedNow();
  // At the end of the run: the provider's workers stopped and joined, playback
  // stopped; the summary lines still owed. Requests still work afterwards,
  // decoding on the calling thread.
  std::vector<std::string> stop();

  // --- Questions ------------------------------------------------------------
  int currentFrame() const { return position_; }
  bool isPlaying() const { return playing_; }
  // Playing with nothing left to advance to: the current frame is lastFrame.
  bool isAtEnd() const { return playing_ && !pending_ && position_ >= range_.lastFrame; }
  PlayerRange range() const { return range_; }
  // Frames handed out to be shown so far.
  int framesShown() const { return framesShown_; }
  // "speed max", "speed 1/2x (12.5 fps)", ... as on the status row; while a
  // source opens, what is opening ("opening frames.mkv 35%").
  std::string speedText() const { return opening_.empty() ? clock_.text(clockNow_(), playing_) : opening_; }
  const PlaybackClock& clock() const { return clock_; }

 private:
  // Hands frame `frame` out when the provider has it: waiting up to `wait`
  // seconds, or (wait < 0) taking it, decoded here if need be. False when it
  // is not there (yet).
  bool show_(int frame, double wait, double now, PlayerOutput& out);
  int target_() const { return pending_ ? *pending_ : position_; }
  void reportProblem_(const DecodedImage& image, const std::string& group, const std::string& path, double now,
                      PlayerOutput& out);

  std::unique_ptr<FrameProvider> frames_;
  PlayerRange range_;
  Clock clockNow_;
  PlaybackClock clock_;
  ProblemThrottle problems_;
  int position_;                     // the frame on screen
  std::optional<int> pending_;       // asked for, not yet shown
  bool shownThisIteration_ = false;
  bool playing_ = false;
  bool wasPlaying_ = false;          // as of the last update
  int stepDirection_ = 1;
  int framesShown_ = 0;
  double lastAdvanceAt_ = -1e9;      // when playback last showed a new frame
  bool stopped_ = false;
  float shownScale_ = 1.0f;          // the scale frames are made for
  float frameScale_ = 1.0f;          // the scale the frame on screen was made for
  std::string opening_;              // what the provider says is opening
};
