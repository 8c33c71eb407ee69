#include "ofImage.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

void ofQuietImageDecoder() {
  static const bool quiet = [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    return true;
  }();
  (void)quiet;
}

void ofCopySwappingRedBlue(const unsigned char* in, unsigned char* out, std::size_t count, int channels) {
  // OpenCV's conversion picks the widest vector code this processor has. Given
  // one row at a time it does not split the work across threads, which the
  // loop thread must not start.
  const int code = channels == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB;
  const int type = channels == 4 ? CV_8UC4 : CV_8UC3;
  constexpr std::size_t kRowPixels = 1 << 20;
  while (count > 0) {
    const std::size_t n = count < kRowPixels ? count : kRowPixels;
    const cv::Mat from(1, static_cast<int>(n), type, const_cast<unsigned char*>(in));
    cv::Mat to(1, static_cast<int>(n), type, out);
    cv::cvtColor(from, to, code);
    in += n * static_cast<std::size_t>(channels);
    out += n * static_cast<std::size_t>(channels);
    count -= n;
  }
}

template <>
bool ofImage_<unsigned char>::load(const std::string& path) {
  ofQuietImageDecoder();
  cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
  if (m.empty() || m.depth() != CV_8U) {
    clear();
    return false;
  }
  if (!m.isContinuous()) m = m.clone();
  switch (m.channels()) {
    case 1: setFromPixels(m.data, m.cols, m.rows, OF_IMAGE_GRAYSCALE); break;
    case 3: setFromPixels(m.data, m.cols, m.rows, OF_IMAGE_COLOR, false); break;
    case 4: setFromPixels(m.data, m.cols, m.rows, OF_IMAGE_COLOR_ALPHA, false); break;
    default: clear(); return false;
  }
  return true;
}
