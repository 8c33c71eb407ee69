// trackreview-imgdiff: does a screenshot show an image file pixel for pixel?
//
//   trackreview-imgdiff SHOT.png X Y IMAGE_FILE [X Y IMAGE_FILE]...
//
// Decodes IMAGE_FILE the way trackreview does (three 8-bit channels; a grey
// file gives three equal channels, alpha is dropped) and compares it with the
// region of SHOT.png whose top-left corner is (X, Y), of the image's size.
// Prints the number of differing pixels; pixels of the region that fall
// outside the screenshot count as differing. On a difference, standard error
// says where. With several regions the count is their sum.
// Exit status: 0 identical, 1 different, 2 unreadable input.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

bool toInt(const char* text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || v < -100000 || v > 100000) return false;
  out = static_cast<int>(v);
  return true;
}

// Compares one image file with the screenshot region at (x, y); returns the
// number of differing pixels and describes them on standard error.
long compareRegion(const cv::Mat& shot, int x, int y, const char* path, const cv::Mat& image) {
  long differing = 0, outside = 0;
  int minX = image.cols, minY = image.rows, maxX = -1, maxY = -1;
  int firstX = -1, firstY = -1;
  for (int r = 0; r < image.rows; ++r)
    for (int c = 0; c < image.cols; ++c) {
      const int sx = x + c, sy = y + r;
      bool differs;
      if (sx < 0 || sy < 0 || sx >= shot.cols || sy >= shot.rows) {
        ++outside;
        differs = true;
      } else {
        differs = shot.at<cv::Vec3b>(sy, sx) != image.at<cv::Vec3b>(r, c);
      }
      if (!differs) continue;
      if (differing++ == 0) firstX = c, firstY = r;
      minX = std::min(minX, c), minY = std::min(minY, r);
      maxX = std::max(maxX, c), maxY = std::max(maxY, r);
    }
  if (differing == 0) return 0;
  std::cerr << "trackreview-imgdiff: " << path << " at " << x << "," << y << ": " << differing << " of "
            << long(image.rows) * image.cols << " pixels differ, within image rectangle " << minX << "," << minY
            << " to " << maxX << "," << maxY;
  if (outside) std::cerr << " (" << outside << " lie outside the screenshot)";
  if (firstX + x >= 0 && firstY + y >= 0 && firstX + x < shot.cols && firstY + y < shot.rows) {
    const cv::Vec3b s = shot.at<cv::Vec3b>(firstY + y, firstX + x), i = image.at<cv::Vec3b>(firstY, firstX);
    // Colours as red green blue.
    std::cerr << "; first at image " << firstX << "," << firstY << ": screen " << int(s[2]) << " " << int(s[1]) << " "
              << int(s[0]) << ", image " << int(i[2]) << " " << int(i[1]) << " " << int(i[0]);
  }
  std::cerr << "\n";
  return differing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::cerr << "usage: trackreview-imgdiff SHOT.png X Y IMAGE_FILE [X Y IMAGE_FILE]...\n";
    return 2;
  }
  const cv::Mat shot = cv::imread(argv[1], cv::IMREAD_COLOR);
  if (shot.empty()) {
    std::cerr << "trackreview-imgdiff: cannot decode " << argv[1] << "\n";
    return 2;
  }
  long differing = 0;
  for (int i = 2; i + 2 < argc; i += 3) {
    int x = 0, y = 0;
    if (!toInt(argv[i], x) || !toInt(argv[i + 1], y)) {
      std::cerr << "trackreview-imgdiff: bad position " << argv[i] << " " << argv[i + 1] << "\n";
      return 2;
    }
    const cv::Mat image = cv::imread(argv[i + 2], cv::IMREAD_COLOR);
    if (image.empty()) {
      std::cerr << "trackreview-imgdiff: cannot decode " << argv[i + 2] << "\n";
      return 2;
    }
    differing += compareRegion(shot, x, y, argv[i + 2], image);
  }
  std::cout << differing << "\n";
  return differing == 0 ? 0 : 1;
}
