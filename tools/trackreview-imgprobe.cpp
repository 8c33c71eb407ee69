// trackreview-imgprobe: small pixel questions about screenshots, for the
// end-to-end tests.
//
//   trackreview-imgprobe size IMAGE
//       prints the image's width and height as "W H"
//   trackreview-imgprobe pixel SHOT X Y
//       prints the colour at (X, Y) as "R G B"
//   trackreview-imgprobe count SHOT X Y W H R G B [TOL]
//       prints how many pixels of the rectangle are within TOL (default 0) of
//       the colour R G B in every channel
//   trackreview-imgprobe same SHOT_A SHOT_B X Y W H
//       prints how many pixels of the rectangle differ between two
//       screenshots; exit status 0 when none does
//   trackreview-imgprobe scaled SHOT X Y W H IMAGE
//       compares the rectangle with IMAGE resized to W x H by area mean (OpenCV
//       INTER_AREA), as a scaled-down image should look; prints the mean
//       absolute difference per channel value and the per cent of pixels off
//       by more than 32 in some channel, as "MEAN PERCENT". The rectangle must
//       lie inside the screenshot.
//   trackreview-imgprobe stripe SHOT X Y W H
//       reads the frame number of a frame shown in the rectangle (the whole
//       frame as drawn, at any scale) from the stripe of blocks across its top
//       (FrameStripe.h, as make-demo-data --stripe and the video fixtures draw
//       it); prints it, or exits with status 1 when the blocks are not there.
//
// Rectangles are clipped to the screenshot. Exit status 2 on bad arguments or
// an unreadable file.

#include "FrameStripe.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

int usage() {
  std::cerr << "usage: trackreview-imgprobe size IMAGE\n"
               "       trackreview-imgprobe pixel SHOT X Y\n"
               "       trackreview-imgprobe count SHOT X Y W H R G B [TOL]\n"
               "       trackreview-imgprobe same SHOT_A SHOT_B X Y W H\n"
               "       trackreview-imgprobe scaled SHOT X Y W H IMAGE\n"
               "       trackreview-imgprobe stripe SHOT X Y W H\n";
  return 2;
}

bool toInts(char** args, int n, std::vector<int>& out) {
  for (int i = 0; i < n; ++i) {
    char* end = nullptr;
    long v = std::strtol(args[i], &end, 10);
    if (*args[i] == '\0' || *end != '\0' || v < -100000 || v > 100000) return false;
    out.push_back(static_cast<int>(v));
  }
  return true;
}

bool load(const char* path, cv::Mat& img) {
  img = cv::imread(path, cv::IMREAD_COLOR);
  if (img.empty()) std::cerr << "trackreview-imgprobe: cannot decode " << path << "\n";
  return !img.empty();
}

cv::Rect clipped(const cv::Mat& img, const std::vector<int>& v, size_t at) {
  return cv::Rect(v[at], v[at + 1], v[at + 2], v[at + 3]) & cv::Rect(0, 0, img.cols, img.rows);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string what = argv[1];
  std::vector<int> v;
  cv::Mat a, b;

  if (what == "size" && argc == 3) {
    if (!load(argv[2], a)) return 2;
    std::cout << a.cols << " " << a.rows << "\n";
    return 0;
  }

  if (what == "pixel" && argc == 5 && toInts(argv + 3, 2, v)) {
    if (!load(argv[2], a)) return 2;
    if (v[0] < 0 || v[1] < 0 || v[0] >= a.cols || v[1] >= a.rows) {
      std::cerr << "trackreview-imgprobe: (" << v[0] << ", " << v[1] << ") is outside the screenshot\n";
      return 2;
    }
    const cv::Vec3b p = a.at<cv::Vec3b>(v[1], v[0]);
    std::cout << int(p[2]) << " " << int(p[1]) << " " << int(p[0]) << "\n";
    return 0;
  }

  if (what == "count" && (argc == 10 || argc == 11) && toInts(argv + 3, argc - 3, v)) {
    if (!load(argv[2], a)) return 2;
    const int tol = v.size() > 7 ? v[7] : 0;
    const cv::Rect r = clipped(a, v, 0);
    long n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) {
        const cv::Vec3b p = a.at<cv::Vec3b>(y, x);
        if (std::abs(p[2] - v[4]) <= tol && std::abs(p[1] - v[5]) <= tol && std::abs(p[0] - v[6]) <= tol) ++n;
      }
    std::cout << n << "\n";
    return 0;
  }

  if (what == "same" && argc == 8 && toInts(argv + 4, 4, v)) {
    if (!load(argv[2], a) || !load(argv[3], b)) return 2;
    if (a.size() != b.size()) {
      std::cerr << "trackreview-imgprobe: the screenshots differ in size\n";
      return 2;
    }
    const cv::Rect r = clipped(a, v, 0);
    long n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) n += a.at<cv::Vec3b>(y, x) != b.at<cv::Vec3b>(y, x);
    std::cout << n << "\n";
    return n == 0 ? 0 : 1;
  }

  if (what == "scaled" && argc == 8 && toInts(argv + 3, 4, v)) {
    if (!load(argv[2], a) || !load(argv[7], b)) return 2;
    const cv::Rect r(v[0], v[1], v[2], v[3]);
    if (r.width <= 0 || r.height <= 0 || (r & cv::Rect(0, 0, a.cols, a.rows)) != r) {
      std::cerr << "trackreview-imgprobe: the rectangle is empty or not inside the screenshot\n";
      return 2;
    }
    cv::Mat expected;
    cv::resize(b, expected, r.size(), 0, 0, cv::INTER_AREA);
    double sum = 0;
    long off = 0;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        const cv::Vec3b p = a.at<cv::Vec3b>(r.y + y, r.x + x), q = expected.at<cv::Vec3b>(y, x);
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(p[c] - q[c]);
          sum += d;
          worst = std::max(worst, d);
        }
        off += worst > 32;
      }
    const double pixels = static_cast<double>(r.width) * r.height;
    std::cout << sum / (3 * pixels) << " " << 100.0 * static_cast<double>(off) / pixels << "\n";
    return 0;
  }

  if (what == "stripe" && argc == 7 && toInts(argv + 3, 4, v)) {
    if (!load(argv[2], a)) return 2;
    const cv::Rect r(v[0], v[1], v[2], v[3]);
    if (r.width <= 0 || r.height <= 0 || (r & cv::Rect(0, 0, a.cols, a.rows)) != r) {
      std::cerr << "trackreview-imgprobe: the rectangle is empty or not inside the screenshot\n";
      return 2;
    }
    const cv::Mat region = a(r);
    const std::optional<int> number =
        frame_stripe::read(region.data, region.cols, region.rows, 3, static_cast<int>(region.step));
    if (!number) {
      std::cerr << "trackreview-imgprobe: no frame stripe in the rectangle\n";
      return 1;
    }
    std::cout << *number << "\n";
    return 0;
  }

  return usage();
}
