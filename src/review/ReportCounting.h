#pragma once
// What the report's counting flags ask of one run: the bins its counts,
// flows and comparison are given in, and the frame rate that turns frames
// into clock time and counts into hourly flows, with where that rate came from.

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/ClockTime.h"
#include "analysis/CountBins.h"
#include "review/ReviewFile.h"

// The bins asked for: --bin-frames N, or --start-time ISO with --bin-minutes N,
// or neither (one bin over the whole range).
struct BinningRequest {
  std::int64_t binFrames = 0;              // 0: not given
  std::optional<LocalDateTime> startTime;  // clock bins when given
  std::int64_t binMinutes = 0;             // with startTime
  bool clock() const { return startTime.has_value(); }
};

// The bins over firstFrame..lastFrame: clock bins at `framesPerSecond` when
// the request has a start time, else frame bins.
CountBins countBinsFor(const BinningRequest& request, std::int64_t firstFrame, std::int64_t lastFrame,
                       double framesPerSecond);

// The clock binning a request stands for at `framesPerSecond`.
ClockBinning clockBinningOf(const BinningRequest& request, double framesPerSecond);

// A frame rate and the words that name its source for the console, e.g.
// "playback.framesPerSecond in review.json".
struct FrameRateChoice {
  double framesPerSecond = 25.0;
  std::string source;
};

// The rate counts are timed by, the first of: playback.framesPerSecond when
// the review file sets it; the sequence's frameRate (seqinfo.ini); the
// video's own rate (`videoName` names it); the default of
// playback.framesPerSecond. A rate that is not a positive number is passed
// over.
FrameRateChoice chooseFrameRate(const ReviewSettings& settings, std::optional<double> sequenceRate,
                                std::optional<double> videoRate, const std::string& videoName = "");

// The console line naming the rate, e.g.
// `trackreview-report: "day1": frame rate 30 per second, from frameRate in seqinfo.ini`.
std::string frameRateLine(const std::string& folder, const FrameRateChoice& rate);
