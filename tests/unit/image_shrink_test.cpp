// Images larger than the texture limit are scaled down before upload: the
// size kept within the limit, and each pixel the mean of the area it covers.
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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

// For whole-number factors the area mean is what OpenCV's INTER_AREA gives.
TEST(ImageShrink, WholeFactorsMatchTheAreaMean) {
  std::mt19937 random(7);
  for (int channels : {3, 4}) {
    for (int factor : {2, 3, 5}) {
      SCOPED_TRACE("channels " + std::to_string(channels) + ", factor " + std::to_string(factor));
      const int outW = 13, outH = 7;
      cv::Mat source(outH * factor, outW * factor, CV_8UC(channels));
      for (int i = 0; i < source.rows * source.cols * channels; ++i)
        source.data[i] = static_cast<unsigned char>(random());
      std::vector<unsigned char> out;
      ofShrinkPixels(source.data, source.cols, source.rows, channels, outW, outH, out);
      cv::Mat expected;
      cv::resize(source, expected, cv::Size(outW, outH), 0, 0, cv::INTER_AREA);
      ASSERT_EQ(out.size(), static_cast<std::size_t>(outW * outH * channels));
      for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected.data[i], 1) << "value " << i;
    }
  }
}

TEST(ImageShrink, UnevenFactorsCoverEverySourcePixel) {
  // A 5x3 grey ramp down to 2x2: columns {0,1} {2,3,4}, rows {0} {1,2}.
  const unsigned char ramp[5 * 3] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
  std::vector<unsigned char> rgb;
  for (unsigned char v : ramp) rgb.insert(rgb.end(), {v, v, v});
  std::vector<unsigned char> out;
  ofShrinkPixels(rgb.data(), 5, 3, 3, 2, 2, out);
  const unsigned char expected[4] = {5, 30, 80, 105};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i * 3], expected[i]) << "pixel " << i;
}

}  // namespace
