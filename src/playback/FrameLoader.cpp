#include "playback/FrameLoader.h"

#include <opencv2/imgcodecs.hpp>

#include "ofLog.h"

#include "ofUtils.h"

std::string framePath(const std::string& dataFolder, const std::string& folder, int frame,
                      const std::string& extension) {
  return dataFolder + folder + "/" + ofFrameNumberText(frame) + extension;
}

bool decodeInto(const std::string& path, cv::Mat& matrix, ofImage& image) {
  ofQuietImageDecoder();
  matrix = cv::imread(path, cv::IMREAD_COLOR);
  if (!matrix.empty() && !matrix.isContinuous()) matrix = matrix.clone();
  image.setFromPixels(matrix.empty() ? nullptr : matrix.data, matrix.cols, matrix.rows, OF_IMAGE_COLOR,
                      false);
  return !matrix.empty();
}

void ImageProblemLog::report(const std::string& path) {
  if (!reported_.insert(path).second) return;
  if (ofFileExists(path)) {
    ofLogWarning("cannot decode image file " + path + "; showing nothing in its place");
  } else {
    ofLogWarning("image file missing: " + path + "; showing nothing in its place");
  }
}
