#pragma once
// The player's frames through a FramePipeline: the frame and companion files of
// CONFIG.txt's first two lines decoded together, with decode-ahead workers and
// a byte-bounded cache.

#include <cstdint>
#include <memory>

#include "playback/FramePipeline.h"
#include "playback/FrameProvider.h"

// The limits of decoding the images.
struct PipelineProviderSettings {
  std::int64_t cacheMegabytes = 512;  // decoded frames kept; negative: the default
  double maxMegapixels = 64.0;        // images declaring more are not decoded; not finite or <= 0: the default
};

// The provider over `folders`. Also sets the pixel limit of every image the
// program decodes (ofSetImageMaxPixels).
std::unique_ptr<FrameProvider> openFramePipeline(FrameSources folders, const PipelineProviderSettings& settings);
