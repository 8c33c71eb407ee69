#pragma once
// Writes a video whose frame n shows the number n in its stripe (see
// FrameStripe.h): the fixture of the video tests, benchmarks and demo data.

#include <optional>
#include <string>
#include <vector>

#include "FrameStripe.h"
#include "ofVideoWriter.h"

// `frames` frames of settings.width x settings.height; `seconds`, when given,
// holds each frame's presentation time (variable rate; the settings then need
// timeBaseDenominator). "" on success, else why.
inline std::string writeStripeVideo(const std::string& path, const ofVideoWriterSettings& settings, int frames,
                                    const std::vector<double>* seconds = nullptr) {
  ofVideoWriterOpening opening = ofVideoWriter::create(path, settings);
  if (!opening.ok()) return opening.message;
  const int channels = settings.input == ofVideoPixelFormat::grey ? 1 : 3;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(settings.width) * settings.height * channels);
  for (int n = 0; n < frames; ++n) {
    frame_stripe::paintTestFrame(pixels.data(), settings.width, settings.height, channels, n);
    std::optional<double> at;
    if (seconds != nullptr && n < static_cast<int>(seconds->size())) at = (*seconds)[static_cast<std::size_t>(n)];
    const std::string added = opening.writer->addFrame(pixels.data(), at);
    if (!added.empty()) return added;
  }
  return opening.writer->finish();
}
