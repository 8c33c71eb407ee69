// Images are scaled down before upload when larger than the texture limit or
// drawn smaller than their size: the size kept within the limit, and each
// pixel the mean of the area it covers, fractions of pixels weighted.
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "ofImage.h"

namespace {

TEST(ImageShrink, SizeKeepsTheAspectWithinTheLimit) {
  struct Row {
    int width, height, maxSide, fitWidth, fitHeight;
  };
  const Row rows[] = {
      {1920, 1080, 16384, 1920, 1080},  // fits: unchanged
      {16384, 16384, 16384, 16384, 16384},
      {20000, 3000, 16384, 16384, 2457},
      {3000, 20000, 8192, 1228, 8192},
      {40000, 1, 4096, 4096, 1},  // never below one pixel
      {640, 480, 0, 640, 480},    // no known limit: unchanged
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height) + " in " + std::to_string(r.maxSide));
    int w = 0, h = 0;
    ofSizeWithin(r.width, r.height, r.maxSide, w, h);
    EXPECT_EQ(w, r.fitWidth);
    EXPECT_EQ(h, r.fitHeight);
  }
}

// For whole-number factors every output pixel is the plain mean of its block.
TEST(ImageShrink, WholeFactorsGiveTheMeanOfEachBlock) {
  std::mt19937 random(7);
  for (int channels : {3, 4}) {
    for (int factor : {2, 3, 5}) {
      SCOPED_TRACE("channels " + std::to_string(channels) + ", factor " + std::to_string(factor));
      const int outW = 13, outH = 7;
      cv::Mat source(outH * factor, outW * factor, CV_8UC(channels));
      for (int i = 0; i < source.rows * source.cols * channels; ++i)
        source.data[i] = static_cast<unsigned char>(random());
      std::vector<unsigned char> out;
      ofResizePixelsArea(source.data, source.cols, source.rows, channels, outW, outH, out);
      ASSERT_EQ(out.size(), static_cast<std::size_t>(outW * outH * channels));
      for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x)
          for (int c = 0; c < channels; ++c) {
            int sum = 0;
            for (int dy = 0; dy < factor; ++dy)
              for (int dx = 0; dx < factor; ++dx)
                sum += source.data[((y * factor + dy) * source.cols + x * factor + dx) * channels + c];
            const double mean = static_cast<double>(sum) / (factor * factor);
            ASSERT_NEAR(out[static_cast<std::size_t>((y * outW + x) * channels + c)], mean, 0.5 + 1e-9)
                << "pixel " << x << "," << y << " channel " << c;
          }
    }
  }
}

TEST(ImageShrink, UnevenFactorsWeighThePixelsTheyCutByTheirShare) {
  // A 5x3 grey ramp down to 2x2: each output pixel covers 2.5 x 1.5 source
  // pixels, the middle column and row split between two outputs.
  const unsigned char ramp[5 * 3] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
  std::vector<unsigned char> rgb;
  for (unsigned char v : ramp) rgb.insert(rgb.end(), {v, v, v});
  std::vector<unsigned char> out;
  ofResizePixelsArea(rgb.data(), 5, 3, 3, 2, 2, out);
  // (0 + 10 + 20/2 + (50 + 60 + 70/2) / 2) / 3.75 = 24.7, and so on.
  const unsigned char expected[4] = {25, 49, 91, 115};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i * 3], expected[i], 1) << "pixel " << i;
  // A plain colour stays that colour at any size.
  const std::vector<unsigned char> plain(7 * 5 * 4, 200);
  ofResizePixelsArea(plain.data(), 7, 5, 4, 3, 2, out);
  EXPECT_EQ(out, std::vector<unsigned char>(3 * 2 * 4, 200));
  // Nothing to read or nothing to write: an empty output of the asked size.
  ofResizePixelsArea(nullptr, 0, 0, 3, 2, 2, out);
  EXPECT_EQ(out, std::vector<unsigned char>(2 * 2 * 3, 0));
}

}  // namespace
