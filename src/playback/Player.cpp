#include "playback/Player.h"

#include <utility>

#include "playback/Playback.h"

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
  const int target = clampToRange(stepFrame(position_, delta), range_.firstFrame, range_.lastFrame);
  if (target == position_) return;  // at an end of the range: it stays
  position_ = target;
  pending_ = target;
}

void Player::seek(int frame) {
  position_ = clampToRange(frame, range_.firstFrame, range_.lastFrame);
  pending_ = position_;
}

PlayerOutput Player::showRequested() {
  PlayerOutput out;
  if (pending_ && !shownThisIteration_) show_(*pending_, clockNow_(), out);
  return out;
}

PlayerOutput Player::showRequestedNow() {
  PlayerOutput out;
  if (pending_) show_(*pending_, clockNow_(), out);
  return out;
}

PlayerOutput Player::update() {
  PlayerOutput out;
  const double now = clockNow_();
  shownThisIteration_ = false;
  if (playing_ && !wasPlaying_) {
    // The frame on screen counts as just shown: the next one is due one
    // interval from now; at "max" at once, in this iteration.
    clock_.start(now);
    if (!clock_.isMaxSpeed()) clock_.frameShown(now);
  }
  wasPlaying_ = playing_;
  const bool due = playing_ && position_ < range_.lastFrame && clock_.isFrameDue(now);
  if (pending_) {
    // A request is shown first; playback goes on from it at the next due time.
    show_(*pending_, now, out);
    if (due) clock_.frameShown(now);
  } else if (due) {
    position_ = stepFrame(position_, 1);
    show_(position_, now, out);
    clock_.frameShown(now);
    lastAdvanceAt_ = now;
  }
  if (playing_ && position_ < range_.lastFrame) {
    frames_->requestAhead(stepFrame(position_, 1), 1, range_.firstFrame, range_.lastFrame);
    out.wakeAt = clock_.nextFrameDue();
  } else if (playing_) {
    // At the end: the achieved rate on screen still falls to its final value
    // within the next second.
    if (now < lastAdvanceAt_ + 1.0) out.wakeAt = lastAdvanceAt_ + 1.05;
  } else {
    frames_->requestAhead(stepFrame(position_, stepDirection_), stepDirection_, range_.firstFrame, range_.lastFrame);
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

void Player::show_(int frame, double now, PlayerOutput& out) {
  pending_.reset();
  shownThisIteration_ = true;
  ++framesShown_;
  out.frame = frames_->take(frame);
  const FrameFiles files = frames_->filesOf(frame);
  reportProblem_(out.frame->image, files.imageGroup, files.imagePath, now, out);
  reportProblem_(out.frame->companion, files.companionGroup, files.companionPath, now, out);
}

void Player::reportProblem_(const DecodedImage& image, const std::string& group, const std::string& path, double now,
                            PlayerOutput& out) {
  // Missing and unreadable files are counted per group; anything else that
  // gives no clean image is named once per file, with the decoder's words.
  const std::optional<ImageProblemNote> note = imageProblemNote(image);
  if (!note) return;
  for (std::string& line : problems_.note(note->kind, group, path, note->reason, now))
    out.lines.push_back(std::move(line));
}
