#include "playback/Player.h"

#include <utility>

#include "ofTiming.h"
#include "playback/Playback.h"

namespace {
// While a source opens, the loop looks again this often (the progress on the
// status row, the first frame as soon as it is there).
constexpr double kOpeningPollSeconds = 0.1;
}  // namespace

Player::Player(std::unique_ptr<FrameProvider> frames, PlayerRange range, double framesPerSecond, Clock clock)
    : frames_(std::move(frames)),
      range_(range),
      clockNow_(std::move(clock)),
      clock_(framesPerSecond),
      position_(clampToRange(range.firstFrame, range.firstFrame, range.lastFrame)) {}

Player::~Player() { stop(); }

void Player::setPlaying(bool playing) { playing_ = playing; }

void Player::step(int delta) {
  if (delta == 0) return;
  stepDirection_ = delta < 0 ? -1 : 1;
  const int from = target_();
  const int target = clampToRange(stepFrame(from, delta), range_.firstFrame, range_.lastFrame);
  if (target == from) return;  // at an end of the range: it stays
  pending_ = target;
}

void Player::seek(int frame) { pending_ = clampToRange(frame, range_.firstFrame, range_.lastFrame); }

void Player::setShownScale(float scale) {
  if (scale == shownScale_) return;
  shownScale_ = scale;
  frames_->setShownScale(scale);
  // A frame made smaller than it is now shown is made again (while playing the
  // next frames come at the new size anyway).
  if (!playing_ && !pending_ && frameScale_ < 1.0f && scale > frameScale_) pending_ = position_;
}

PlayerOutput Player::showRequested() {
  PlayerOutput out;
  if (pending_ && !shownThisIteration_) show_(*pending_, playing_ ? kPlayingWait : -1.0, clockNow_(), out);
  return out;
}

PlayerOutput Player::showRequestedNow() {
  PlayerOutput out;
  if (pending_) show_(*pending_, -1.0, clockNow_(), out);
  return out;
}

PlayerOutput Player::update() {
  PlayerOutput out;
  const double now = clockNow_();
  shownThisIteration_ = false;
  FrameNews news = frames_->news();
  for (std::string& line : news.warnings) out.lines.push_back(std::move(line));
  out.notices = std::move(news.notices);
  opening_ = std::move(news.opening);
  if (playing_ && !wasPlaying_) {
    // The frame on screen counts as just shown: the next one is due one
    // interval from now; at "max" at once, in this iteration.
    clock_.start(now);
    if (!clock_.isMaxSpeed()) clock_.frameShown(now);
  }
  wasPlaying_ = playing_;
  const bool due = playing_ && position_ < range_.lastFrame && clock_.isFrameDue(now);
  bool waiting = false;  // a frame is wanted and not there yet
  if (pending_) {
    // A request is shown first; playback goes on from it at the next due time.
    // While playing the loop only waits for it, a little.
    waiting = !show_(*pending_, playing_ ? kPlayingWait : -1.0, now, out);
    if (!waiting && due) clock_.frameShown(now);
  } else if (due) {
    if (show_(stepFrame(position_, 1), kPlayingWait, now, out)) {
      clock_.frameShown(now);
      lastAdvanceAt_ = now;
    } else {
      waiting = true;
    }
  }
  const int from = target_();
  if (playing_ && from < range_.lastFrame) {
    frames_->requestAhead(stepFrame(from, 1), 1, range_.firstFrame, range_.lastFrame);
    // Late: as soon as the loop may run again, which shows the frame the
    // moment it is there.
    out.wakeAt = waiting ? now : clock_.nextFrameDue();
  } else if (playing_) {
    // At the end: the achieved rate on screen still falls to its final value
    // within the next second.
    if (waiting) out.wakeAt = now;
    else if (now < lastAdvanceAt_ + 1.0) out.wakeAt = lastAdvanceAt_ + 1.05;
  } else {
    frames_->requestAhead(stepFrame(from, stepDirection_), stepDirection_, range_.firstFrame, range_.lastFrame);
  }
  // A source still opening: come back to show its progress and, once it is
  // open, the frame asked for.
  if (!opening_.empty() || (waiting && !playing_)) {
    const double poll = now + kOpeningPollSeconds;
    out.wakeAt = out.wakeAt ? std::min(*out.wakeAt, poll) : poll;
  }
  for (std::string& line : problems_.poll(now)) out.lines.push_back(std::move(line));
  return out;
}

std::vector<std::string> Player::stop() {
  playing_ = false;
  if (stopped_) return {};
  stopped_ = true;
  frames_->stop();
  return problems_.finish();
}

bool Player::show_(int frame, double wait, double now, PlayerOutput& out) {
  // Workers start on the frame's other image and its neighbours meanwhile.
  const int direction = playing_ ? 1 : stepDirection_;
  frames_->requestAhead(frame, direction, range_.firstFrame, range_.lastFrame);
  std::shared_ptr<const DecodedFrame> decoded = wait < 0 ? frames_->take(frame) : frames_->ready(frame, wait);
  if (decoded == nullptr) return false;
  if (pending_ && *pending_ == frame) pending_.reset();
  position_ = frame;
  frameScale_ = shownScale_;
  shownThisIteration_ = true;
  ++framesShown_;
  ofTimingAdd("shown", 0.0);  // frames handed out, for the timing log's rate
  out.frame = std::move(decoded);
  const FrameFiles files = frames_->filesOf(frame);
  reportProblem_(*out.frame->image, files.imageGroup, files.imagePath, now, out);
  reportProblem_(*out.frame->companion, files.companionGroup, files.companionPath, now, out);
  return true;
}

void Player::reportProblem_(const DecodedImage& image, const std::string& group, const std::string& path, double now,
                            PlayerOutput& out) {
  // Missing and unreadable files are counted per group; anything else that
  // gives no clean image is named once per file, with the decoder's words.
  // What was said once for all its frames (a video cut short) is not said again.
  if (image.announced) return;
  const std::optional<ImageProblemNote> note = imageProblemNote(image);
  if (!note) return;
  for (std::string& line : problems_.note(note->kind, group, path, note->reason, now))
    out.lines.push_back(std::move(line));
}
