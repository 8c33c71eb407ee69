#pragma once
// The bins counts and flows are reported in: frame bins (a number of frames
// each) or clock bins (a number of minutes each, given the clock time of the
// first frame and a frame rate).
//
// Frame bins hold `binFrames` frames from the first frame; the last one ends
// at the last frame. Clock bins are aligned to the start time: bin k holds the
// frames whose time, start + (frame - first) / rate, lies in
// [start + k * minutes, start + (k + 1) * minutes). A bin that the end of the
// range cuts short is partial; its times stay the full bin's, so the rows read
// 07:00-07:15, 07:15-07:30 ... as a count sheet does.
//
// The bins are computed when asked for, never stored: a range of two billion
// one-frame bins costs no memory.

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/ClockTime.h"

struct ClockBinning {
  LocalDateTime start;  // the clock time of the first frame
  std::int64_t binMinutes = 15;
  double framesPerSecond = 25.0;
};

// The limits of a clock binning: a frame rate from 0.01 to 1000 frames per
// second and bins of 1 minute to 366 days, holding at least one frame each.
// "" when `clock` is within them, else a message for the user.
std::string clockBinningProblem(const ClockBinning& clock);

struct CountBin {
  std::int64_t firstFrame = 0;
  std::int64_t lastFrame = 0;  // included
  bool partial = false;        // cut short by the end of the range
  LocalDateTime timeStart;     // clock bins only: the bin's start, included
  LocalDateTime timeEnd;       // and end, not included

  // The bin's length in seconds at `framesPerSecond`: its frames over the rate.
  double seconds(double framesPerSecond) const;
};

// The columns a report row of a clock bin ends with, and their values:
// ",time_start,time_end,partial" and e.g. ",2026-03-14T07:00:00,2026-03-14T07:15:00,0".
constexpr const char* kClockColumnNames = ",time_start,time_end,partial";
std::string clockColumns(const CountBin& bin);

class CountBins {
 public:
  // No bins.
  CountBins() = default;
  // Bins of `binFrames` frames over firstFrame..lastFrame; `binFrames` <= 0
  // gives one bin. None when lastFrame < firstFrame.
  static CountBins frames(std::int64_t firstFrame, std::int64_t lastFrame, std::int64_t binFrames);
  // Clock bins over firstFrame..lastFrame. A binning outside the limits of
  // clockBinningProblem is brought within them (the caller is expected to
  // have refused it with that message).
  static CountBins clock(std::int64_t firstFrame, std::int64_t lastFrame, const ClockBinning& clock);

  bool hasClock() const { return clock_.has_value(); }
  std::int64_t size() const { return count_; }
  // Bin k, 0 <= k < size().
  CountBin operator[](std::int64_t k) const;

  // The bin that runs exactly from `first` to `last` (frames), if there is one.
  std::optional<std::int64_t> findFrames(std::int64_t first, std::int64_t last) const;
  // The clock bin that runs exactly from `start` to `end`, if there is one.
  std::optional<std::int64_t> findTimes(LocalDateTime start, LocalDateTime end) const;

 private:
  // Offset from firstFrame_ of bin k's first frame.
  std::int64_t boundary(std::int64_t k) const;

  std::int64_t firstFrame_ = 0;
  std::int64_t lastFrame_ = -1;
  std::int64_t count_ = 0;
  std::int64_t binFrames_ = 0;  // frame bins
  double clockFrames_ = 0;      // clock bins: frames per bin, not always whole
  std::optional<ClockBinning> clock_;
};
