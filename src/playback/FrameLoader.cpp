#include "playback/FrameLoader.h"

#include <opencv2/imgcodecs.hpp>

#include "ofUtils.h"

std::string framePath(const std::string& dataFolder, const std::string& folder, int frame,
                      const std::string& extension) {
  return dataFolder + folder + "/" + ofFrameNumberText(frame) + extension;
}

void decodeInto(const std::string& path, cv::Mat& matrix, ofImage& image) {
  matrix = cv::imread(path, cv::IMREAD_COLOR);
  if (!matrix.empty() && !matrix.isContinuous()) matrix = matrix.clone();
  image.setFromPixels(matrix.empty() ? nullptr : matrix.data, matrix.cols, matrix.rows, OF_IMAGE_COLOR,
                      false);
}
