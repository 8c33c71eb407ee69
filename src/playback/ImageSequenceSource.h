#pragma once
// The frame source of an image sequence: the numbered JPEG frames and PNG
// companions of CONFIG.txt's first two lines, decoded through a FramePipeline
// (decode-ahead workers and a byte-bounded cache).

#include <cstdint>
#include <memory>

#include "playback/FramePipeline.h"
#include "playback/FrameSource.h"

// The limits of decoding the sequence's images.
struct ImageSequenceSettings {
  std::int64_t cacheMegabytes = 512;  // decoded frames kept; negative: the default
  double maxMegapixels = 64.0;        // images declaring more are not decoded; not finite or <= 0: the default
};

// The source over `folders`. Also sets the pixel limit of every image the
// program decodes (ofSetImageMaxPixels).
std::unique_ptr<FrameSource> openImageSequence(FrameSources folders, const ImageSequenceSettings& settings);
