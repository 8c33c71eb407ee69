#pragma once
// The background of the map and density figures: the per-pixel median of
// frames spread over the sequence, which leaves the road and drops the
// traffic moving over it. Plain functions over decoded pixels; reading the
// frames is the caller's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ofImage.h"

// Frames sampled for the median, and the fewest that make a median worth
// taking: with fewer, the first frame read is the background as it is.
constexpr int kBackgroundFrames = 50;
constexpr int kMinMedianFrames = 3;

// The decoded frames a background may hold at once, and how many frames of
// `frameBytes` each that allows: kBackgroundFrames (fifty 1080p frames take
// 311 MB), fewer for larger frames, never fewer than kMinMedianFrames.
constexpr std::size_t kBackgroundMaxBytes = std::size_t{512} << 20;
int backgroundFrameCount(std::size_t frameBytes, std::size_t maxBytes = kBackgroundMaxBytes);

// The frames to sample from first..last (both included): `count` frame
// numbers spread evenly, the first and the last frame among them, ascending
// and distinct; every frame when the range holds no more than `count`.
// Empty when last < first or count < 1.
std::vector<std::int32_t> backgroundFrameNumbers(std::int32_t firstFrame, std::int32_t lastFrame,
                                                 int count = kBackgroundFrames);

// Per value (each channel of each pixel) the median of `frames`, which must
// all have the size and channel count of the first; for an even count the
// mean of the two middle values, rounded half up. Empty for no frames. Fast
// enough for 50 1080p frames in less time than decoding them takes.
ofPixels medianPixels(const std::vector<const ofPixels*>& frames);

// One sampled frame as the caller could read it: nullptr or empty pixels when
// it could not be read.
struct BackgroundFrame {
  std::int32_t frame = 0;
  const ofPixels* pixels = nullptr;
};

struct FigureBackground {
  ofPixels pixels;    // RGB; plain grey when no frame could be read
  int framesUsed = 0;
  // One line for the console when the background is not the median of every
  // frame sampled, e.g. "background: 3 of 50 sampled frames could not be read
  // (first: frame 1234); the median of the other 47 is used"; "" otherwise.
  std::string note;
};

// The plain background when nothing could be read.
const ofColor kPlainBackground = ofColor::fromBytes(128, 128, 128);

// The background from the sampled frames: the median of those that could be
// read (frames of another size than the first read are left out too); the
// first one read when fewer than kMinMedianFrames could; a plain
// `fallbackWidth` x `fallbackHeight` grey when none could (at least 1x1).
FigureBackground makeFigureBackground(const std::vector<BackgroundFrame>& frames, int fallbackWidth,
                                      int fallbackHeight);
