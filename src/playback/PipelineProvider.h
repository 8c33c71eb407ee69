#pragma once
// The player's frames through a FramePipeline: the frames and companion that
// CONFIG.txt's first two lines name (folders, file-name patterns, videos, or
// no companion), with decode-ahead workers and a byte-bounded cache.

#include <cstdint>
#include <memory>
#include <string>

#include "playback/FramePipeline.h"
#include "playback/FrameProvider.h"

// Lines 1 and 2 of CONFIG.txt and what reading them needs.
struct RunSourceLines {
  std::string dataFolder;     // with its trailing slash, e.g. "data/"
  std::string frameLine;      // line 1, as written
  std::string companionLine;  // line 2, as written ("-": no companion)
  int firstFrameNumber = 0;   // frame f of a video is its decoded frame f - firstFrameNumber
};

// The limits of decoding.
struct PipelineProviderSettings {
  std::int64_t cacheMegabytes = 512;  // decoded images kept; negative: the default
  double maxMegapixels = 64.0;        // images and video frames with more are not decoded; not finite or <= 0: the default
  int workerCount = defaultDecodeWorkerCount();
  int decoderThreads = 0;             // per video; 0: one per core
};

// The provider over `lines`: image sides open at once, videos in the
// background. Also sets the pixel limit of every image the program decodes
// (ofSetImageMaxPixels).
std::unique_ptr<FrameProvider> openFramePipeline(const RunSourceLines& lines, const PipelineProviderSettings& settings);
