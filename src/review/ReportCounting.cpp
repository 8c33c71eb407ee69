/*
 * Settles which bins a report counts in and which frame rate it is timed by. A start time sends
 * countBinsFor through clockBinningOf, the path that uses the frame rate; without one the bins are
 * plain frame ranges. chooseFrameRate pairs a rate with words for its source, and frameRateLine
 * puts both into one console line.
 */
#include "review/ReportCounting.h"

#include <charconv>
#include <cmath>

ClockBinning clockBinningOf(const BinningRequest& request, double framesPerSecond) {
  ClockBinning clock;
  if (request.startTime) clock.start = *request.startTime;
  clock.binMinutes = request.binMinutes;
  clock.framesPerSecond = framesPerSecond;
  return clock;
}

CountBins countBinsFor(const BinningRequest& request, std::int64_t firstFrame, std::int64_t lastFrame,
                       double framesPerSecond) {
  if (request.clock()) return CountBins::clock(firstFrame, lastFrame, clockBinningOf(request, framesPerSecond));
  return CountBins::frames(firstFrame, lastFrame, request.binFrames);
}

namespace {

// Infinity is greater than zero, so the comparison alone would let it through.
bool usableRate(std::optional<double> rate) { return rate && std::isfinite(*rate) && *rate > 0.0; }

// The shortest text that reads back to the same rate: 30, 29.97, 12.5.
std::string rateText(double rate) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, rate).ptr;
  return std::string(text, end);
}

}  // namespace

FrameRateChoice chooseFrameRate(const ReviewSettings& settings, std::optional<double> sequenceRate,
                                std::optional<double> videoRate, const std::string& videoName) {
  // The flag is needed because framesPerSecond holds a default even when the file gave none, and
  // that must not outrank the sequence's or the video's rate.
  if (settings.framesPerSecondSet && usableRate(settings.framesPerSecond))
    return {settings.framesPerSecond, "playback.framesPerSecond in review.json"};
  if (usableRate(sequenceRate)) return {*sequenceRate, "frameRate in seqinfo.ini"};
  if (usableRate(videoRate)) return {*videoRate, "the video \"" + videoName + "\""};
  return {ReviewSettings().framesPerSecond, "the default of playback.framesPerSecond (set it in review.json)"};
}

std::string frameRateLine(const std::string& folder, const FrameRateChoice& rate) {
  return "trackreview-report: \"" + folder + "\": frame rate " + rateText(rate.framesPerSecond) + " per second, from " +
         rate.source;
}
