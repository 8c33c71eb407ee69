#pragma once
// The short notices on the status row (what a save or load did, drawings kept
// from the last session): shown for three seconds from x 620 at 1300x800.
// Whether one shows is a plain function of its text and times, so the loop can
// be asked to draw again exactly when it goes away.

#include <string>

#include "ofRenderer.h"
#include "ofTrueTypeFont.h"

constexpr double kNoticeSeconds = 3.0;
constexpr float kNoticeX = 620.0f;

// `text` while `now` is within kNoticeSeconds from `shownAt` (seconds of one
// clock), otherwise "".
std::string noticeAt(const std::string& text, double shownAt, double now);

// When the screen must be drawn again to take the notice away.
inline double noticeExpiry(double shownAt) { return shownAt + kNoticeSeconds; }

// The notice of the status row: the last text shown and when.
class StatusNotice {
 public:
  // Shows `text` from `now` on; returns when it goes away.
  double show(const std::string& text, double now) {
    text_ = text;
    shownAt_ = now;
    return noticeExpiry(now);
  }
  // The text on screen at `now` ("" once its time is over).
  std::string textAt(double now) const { return noticeAt(text_, shownAt_, now); }
  double expiry() const { return noticeExpiry(shownAt_); }
  // The last text shown, whether still on screen or not.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  double shownAt_ = 0.0;
};

// `text` as far as it fits in `width` pixels of `font`, cut at the end with
// "..." when it does not (never inside a UTF-8 character); whole when it fits.
std::string fitTextToWidth(const ofTrueTypeFont& font, const std::string& text, float width);

// The space left between a notice and what follows it on the row ("h: help").
constexpr float kNoticeGap = 12.0f;

// Draws `text` (when not empty) from x kNoticeX on the status row's baseline,
// cut to end kNoticeGap before `end` (the left edge of what follows it); the
// whole text is the caller's to put on the console.
void drawNotice(ofRenderer& renderer, const ofTrueTypeFont& font, const std::string& text, float baseline,
                float end);
