#include "ofImage.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

void ofQuietImageDecoder() {
  static const bool quiet = [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    return true;
  }();
  (void)quiet;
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
