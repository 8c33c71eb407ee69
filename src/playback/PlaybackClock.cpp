/*
 * Paces playback from times the caller passes in. The speed step and the frame rate give an
 * interval; frameShown moves the due time on by it and records the time shown, and achievedRate
 * measures the speed from those records. Playback has to call start before it asks whether a frame
 * is due, and frameShown after each frame.
 */
#include "playback/PlaybackClock.h"

#include <cmath>
#include <cstdio>

namespace {

struct Speed {
  double factor;  // 0: as fast as possible
  const char* name;
};

constexpr Speed kSpeeds[] = {{0.125, "1/8x"}, {0.25, "1/4x"}, {0.5, "1/2x"}, {1.0, "1x"},
                             {2.0, "2x"},     {4.0, "4x"},    {8.0, "8x"},   {0.0, "max"}};
constexpr int kSpeedCount = static_cast<int>(sizeof kSpeeds / sizeof kSpeeds[0]);
constexpr int kMaxStep = kSpeedCount - 1;

}  // namespace

// The default rate is set first because setFramesPerSecond leaves the old value standing when it
// refuses its argument.
PlaybackClock::PlaybackClock(double framesPerSecond) : framesPerSecond_(kDefaultFramesPerSecond), step_(kMaxStep) {
  setFramesPerSecond(framesPerSecond);
}

void PlaybackClock::slower() {
  if (step_ == 0) return;
  --step_;
  // Counted from the last frame shown, not from the old due time. At 25 fps with a frame shown at
  // 2.00, going from 1x to 1/2x moves the due time from 2.04 to 2.08. Before the first frame
  // lastShown_ is negative and due_ stays.
  if (lastShown_ >= 0.0) due_ = lastShown_ + interval();
}

void PlaybackClock::faster() {
  if (step_ == kMaxStep) return;
  ++step_;
  if (lastShown_ >= 0.0) due_ = lastShown_ + interval();
}

bool PlaybackClock::isMaxSpeed() const { return step_ == kMaxStep; }

double PlaybackClock::speedFactor() const { return kSpeeds[step_].factor; }

void PlaybackClock::setFramesPerSecond(double framesPerSecond) {
  if (std::isfinite(framesPerSecond) && framesPerSecond > 0.0) framesPerSecond_ = framesPerSecond;
}

double PlaybackClock::interval() const {
  // The factor of "max" is 0, so it must not reach the division.
  return isMaxSpeed() ? 0.0 : 1.0 / (framesPerSecond_ * kSpeeds[step_].factor);
}

void PlaybackClock::start(double now) { due_ = now; }

bool PlaybackClock::isFrameDue(double now) const { return now >= due_; }

double PlaybackClock::secondsUntilDue(double now) const { return now >= due_ ? 0.0 : due_ - now; }

void PlaybackClock::frameShown(double now) {
  lastShown_ = now;
  // Late by less than a whole interval: keep the rhythm; later than that: the
  // time lost is not made up (that would show frames in a burst), the next
  // frame comes one interval after this one.
  due_ += interval();
  // With an interval of 0.04 and a frame due at 1.00: shown at 1.03, the next is due at 1.04;
  // shown at 1.10, it is due at 1.14.
  if (due_ < now) due_ = now + interval();
  shown_.push_back(now);
  while (!shown_.empty() && shown_.front() <= now - 1.0) shown_.pop_front();
}

double PlaybackClock::achievedRate(double now) const {
  while (!shown_.empty() && shown_.front() <= now - 1.0) shown_.pop_front();
  if (shown_.size() < 2) return 0.0;
  const double span = shown_.back() - shown_.front();
  // Frames are counted by the gaps between them: 25 frames 0.04 s apart span 0.96 s, and 24 / 0.96
  // gives 25. The span is 0 when all carry the same time.
  return span > 0.0 ? static_cast<double>(shown_.size() - 1) / span : 0.0;
}

std::string PlaybackClock::text(double now, bool isPlaying) const {
  char line[64];
  if (isPlaying) {
    std::snprintf(line, sizeof line, "speed %s (%.1f fps)", kSpeeds[step_].name, achievedRate(now));
  } else if (isMaxSpeed()) {
    std::snprintf(line, sizeof line, "speed max");
  } else {
    std::snprintf(line, sizeof line, "speed %s (%.1f fps)", kSpeeds[step_].name, 1.0 / interval());
  }
  return line;
}
