#pragma once
// A frame number written into a frame's pixels, and read back: sixteen black
// or white blocks across the top eighth of the frame, the most significant bit
// first (white is 1). Blocks this large survive lossy video coding, scaling
// and a screenshot, so a test can tell exactly which frame is shown.
// Used by make-demo-data --video, trackreview-imgprobe stripe, the unit tests
// and the benchmarks.

#include <algorithm>
#include <cstdint>
#include <optional>

namespace frame_stripe {

constexpr int kBits = 16;
constexpr int kLargest = (1 << kBits) - 1;

inline int stripeHeight(int height) { return std::max(2, height / 8); }

// Paints the stripe for `number` (taken modulo 2^16) over the top rows of an
// image of `channels` bytes a pixel (1 grey, 3 colour), rows packed.
inline void draw(unsigned char* pixels, int width, int height, int channels, int number) {
  const int rows = std::min(height, stripeHeight(height));
  for (int y = 0; y < rows; ++y) {
    unsigned char* row = pixels + static_cast<std::size_t>(y) * width * channels;
    for (int x = 0; x < width; ++x) {
      const int bit = x * kBits / width;
      const bool white = ((number >> (kBits - 1 - bit)) & 1) != 0;
      for (int c = 0; c < channels; ++c) row[x * channels + c] = white ? 235 : 20;
    }
  }
}

// A test frame: a picture that changes from frame to frame (a moving
// gradient and a moving square, so a video encoder has motion to predict)
// under the stripe.
inline void paintTestFrame(unsigned char* pixels, int width, int height, int channels, int number) {
  const int square = std::max(4, std::min(width, height) / 5);
  const int sx = (number * 3) % std::max(1, width - square);
  const int sy = stripeHeight(height) + (number * 2) % std::max(1, height - stripeHeight(height) - square);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * channels;
      const bool inSquare = x >= sx && x < sx + square && y >= sy && y < sy + square;
      const int base = (x + y + number * 4) % 160 + 48;
      const unsigned char v[3] = {static_cast<unsigned char>(inSquare ? 230 : base),
                                  static_cast<unsigned char>(inSquare ? 60 : (base * 3 / 4)),
                                  static_cast<unsigned char>(inSquare ? 40 : (255 - base))};
      if (channels == 1) {
        p[0] = v[0];
      } else {
        for (int c = 0; c < channels && c < 3; ++c) p[c] = v[c];
      }
    }
  }
  draw(pixels, width, height, channels, number);
}

// The number in the stripe of an image whose top edge is the frame's top edge
// (the frame itself, or a rectangle of a screenshot where it is shown at any
// scale). `stride` is bytes a row (0: packed). None when a block is neither
// clearly black nor clearly white (not a stripe, or the wrong place).
inline std::optional<int> read(const unsigned char* pixels, int width, int height, int channels, int stride = 0) {
  if (width < kBits || height < 8 || channels < 1) return std::nullopt;
  if (stride == 0) stride = width * channels;
  const int rows = stripeHeight(height);
  const int y0 = rows / 4, y1 = std::max(y0 + 1, rows * 3 / 4);
  int number = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    const int left = bit * width / kBits, right = (bit + 1) * width / kBits;
    const int x0 = left + (right - left) / 4, x1 = std::max(x0 + 1, left + (right - left) * 3 / 4);
    long sum = 0, count = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * channels;
        int value = 0;
        for (int c = 0; c < std::min(channels, 3); ++c) value += p[c];
        sum += value / std::min(channels, 3);
        ++count;
      }
    }
    const long mean = sum / std::max(1L, count);
    if (mean > 64 && mean < 192) return std::nullopt;
    number = (number << 1) | (mean >= 192 ? 1 : 0);
  }
  return number;
}

}  // namespace frame_stripe
