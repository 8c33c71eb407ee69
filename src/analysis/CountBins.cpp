/*
 * Divides a range of frames into consecutive bins by arithmetic alone. The two factories settle
 * how many frames a bin holds and how many bins there are; after that boundary() gives the offset
 * at which a bin starts. A bin ends one frame before the next boundary, so neighbours neither
 * overlap nor leave a gap. The find methods go the other way, from a bin's limits to its index:
 * frames by searching the boundaries, times by dividing by the bin length.
 */
#include "analysis/CountBins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kMinFramesPerSecond = 0.01;
constexpr double kMaxFramesPerSecond = 1000.0;
constexpr std::int64_t kMaxBinMinutes = 366 * 24 * 60;

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::string clockBinningProblem(const ClockBinning& clock) {
  // A NaN rate would pass both range comparisons, hence the separate test for a finite value.
  if (!std::isfinite(clock.framesPerSecond) || clock.framesPerSecond < kMinFramesPerSecond ||
      clock.framesPerSecond > kMaxFramesPerSecond)
    return "the frame rate " + numberText(clock.framesPerSecond) + " is not 0.01 to 1000 frames per second";
  if (clock.binMinutes < 1 || clock.binMinutes > kMaxBinMinutes)
    return "bins of " + std::to_string(clock.binMinutes) + " minutes: give 1 to " + std::to_string(kMaxBinMinutes);
  // Both values can be in range and still fail together: 0.01 frames per second for 1 minute is
  // 0.6 of a frame, while 2 minutes give 1.2 and pass.
  if (clock.framesPerSecond * 60.0 * static_cast<double>(clock.binMinutes) < 1.0)
    return "bins of " + std::to_string(clock.binMinutes) + " minutes at " + numberText(clock.framesPerSecond) +
           " frames per second hold no whole frame";
  return std::string();
}

double CountBin::seconds(double framesPerSecond) const {
  return static_cast<double>(lastFrame - firstFrame + 1) / framesPerSecond;
}

std::string clockColumns(const CountBin& bin) {
  return ',' + formatLocalDateTime(bin.timeStart) + ',' + formatLocalDateTime(bin.timeEnd) + ',' +
         (bin.partial ? '1' : '0');
}

CountBins CountBins::frames(std::int64_t firstFrame, std::int64_t lastFrame, std::int64_t binFrames) {
  CountBins bins;
  if (lastFrame < firstFrame) return bins;
  bins.firstFrame_ = firstFrame;
  bins.lastFrame_ = lastFrame;
  const std::int64_t span = lastFrame - firstFrame;  // frames after the first
  // A size beyond the range shrinks to the range, so that single bin is not marked partial. Frames
  // 0..9 by 4 give 9 / 4 + 1 = 3 bins: 0-3, 4-7 and a partial 8-9.
  bins.binFrames_ = binFrames <= 0 || binFrames > span ? span + 1 : binFrames;
  bins.count_ = span / bins.binFrames_ + 1;
  return bins;
}

CountBins CountBins::clock(std::int64_t firstFrame, std::int64_t lastFrame, const ClockBinning& clock) {
  CountBins bins;
  ClockBinning within = clock;
  // std::clamp hands a NaN back unchanged, so it has to be replaced first.
  if (!std::isfinite(within.framesPerSecond)) within.framesPerSecond = 25.0;
  within.framesPerSecond = std::clamp(within.framesPerSecond, kMinFramesPerSecond, kMaxFramesPerSecond);
  within.binMinutes = std::clamp<std::int64_t>(within.binMinutes, 1, kMaxBinMinutes);
  bins.clock_ = within;
  // Below one frame per bin, two boundaries could fall on the same frame and leave a bin empty.
  bins.clockFrames_ = std::max(1.0, within.framesPerSecond * 60.0 * static_cast<double>(within.binMinutes));
  if (lastFrame < firstFrame) return bins;
  bins.firstFrame_ = firstFrame;
  bins.lastFrame_ = lastFrame;
  const std::int64_t span = lastFrame - firstFrame;
  // The bins whose first frame lies in the range; the estimate is exact but
  // for rounding at a boundary, which the two loops settle.
  std::int64_t count = static_cast<std::int64_t>(static_cast<double>(span) / bins.clockFrames_) + 1;
  while (bins.boundary(count) <= span) ++count;
  while (count > 1 && bins.boundary(count - 1) > span) --count;
  // Here boundary(count - 1) <= span < boundary(count), so the last bin holds at least one frame.
  bins.count_ = count;
  return bins;
}

std::int64_t CountBins::boundary(std::int64_t k) const {
  if (!clock_) return k * binFrames_;
  // The first frame whose time is at or after the bin's start. A boundary
  // that is a whole frame in exact arithmetic may come out a hair above it
  // (29.97 x 900 = 26972.999...), so a tiny relative margin is allowed.
  const double exact = static_cast<double>(k) * clockFrames_;
  // Rounding up gives bins of uneven length when clockFrames_ is not whole: 1.2 frames per bin
  // puts the boundaries at 0, 2, 3, 4, 5, 6.
  return static_cast<std::int64_t>(std::ceil(exact - 1e-12 * std::max(1.0, exact)));
}

CountBin CountBins::operator[](std::int64_t k) const {
  CountBin bin;
  const std::int64_t span = lastFrame_ - firstFrame_;
  const std::int64_t next = boundary(k + 1);
  bin.firstFrame = firstFrame_ + boundary(k);
  bin.lastFrame = firstFrame_ + std::min(next - 1, span);
  bin.partial = next - 1 > span;
  if (clock_) {
    const std::int64_t length = clock_->binMinutes * kMicrosecondsPerMinute;
    bin.timeStart = LocalDateTime{clock_->start.microseconds + k * length};
    bin.timeEnd = LocalDateTime{bin.timeStart.microseconds + length};
  }
  return bin;
}

std::optional<std::int64_t> CountBins::findFrames(std::int64_t first, std::int64_t last) const {
  if (count_ == 0 || first < firstFrame_ || first > lastFrame_) return std::nullopt;
  // The last bin starting at or before `first`, by bisection over the boundaries.
  std::int64_t low = 0, high = count_ - 1;
  // Bin 0 starts at firstFrame_, so an answer exists. The midpoint rounds up because low = mid
  // would otherwise repeat forever once high is low + 1.
  while (low < high) {
    const std::int64_t mid = low + (high - low + 1) / 2;
    if (firstFrame_ + boundary(mid) <= first)
      low = mid;
    else
      high = mid - 1;
  }
  // A partial bin is found by its shortened end: in 0..9 by 4, 8 to 9 matches and 8 to 11 does
  // not.
  const CountBin bin = (*this)[low];
  if (bin.firstFrame != first || bin.lastFrame != last) return std::nullopt;
  return low;
}

std::optional<std::int64_t> CountBins::findTimes(LocalDateTime start, LocalDateTime end) const {
  if (!clock_ || count_ == 0) return std::nullopt;
  const std::int64_t length = clock_->binMinutes * kMicrosecondsPerMinute;
  const std::int64_t offset = start.microseconds - clock_->start.microseconds;
  // With 15-minute bins from 07:00, 07:30 to 07:45 is bin 2, while 07:10 leaves a remainder and
  // matches nothing. A partial bin is found by its full times.
  if (offset < 0 || offset % length != 0 || end.microseconds - start.microseconds != length) return std::nullopt;
  const std::int64_t k = offset / length;
  if (k >= count_) return std::nullopt;
  return k;
}
