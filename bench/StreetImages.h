// Images the decoding benchmarks work on, made with OpenCV: a street-like
// frame (road and sky gradient, boxes for vehicles, softened like a lens, then
// sensor noise, so JPEG has real detail to code) and a foreground mask (grey
// blobs on black with scattered speckle). Sizes of boxes and blobs follow the
// image width, as they would in footage of another resolution.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

inline cv::Mat streetFrame(int width, int height, int boxes, cv::RNG& rng) {
  const double s = width / 1280.0;
  cv::Mat frame(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    frame.row(y).setTo(cv::Scalar(90 + y * 100 / height, 100 + y * 60 / height, 110 - y * 40 / height));
  for (int i = 0; i < boxes; ++i) {
    const cv::Point corner(rng.uniform(0, width - static_cast<int>(80 * s)),
                           rng.uniform(height / 3, height - static_cast<int>(50 * s)));
    const cv::Size size(rng.uniform(static_cast<int>(20 * s), static_cast<int>(120 * s)),
                        rng.uniform(static_cast<int>(20 * s), static_cast<int>(70 * s)));
    cv::rectangle(frame, cv::Rect(corner, size),
                  cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)), cv::FILLED);
  }
  cv::GaussianBlur(frame, frame, cv::Size(5, 5), 1.5);
  cv::Mat noise(height, width, CV_16SC3);
  rng.fill(noise, cv::RNG::NORMAL, 0, 8);
  frame.convertTo(frame, CV_16SC3);
  frame += noise;
  frame.convertTo(frame, CV_8UC3);
  return frame;
}

inline cv::Mat foregroundMask(int width, int height, int blobs, int speckles, cv::RNG& rng) {
  const double s = width / 1280.0;
  cv::Mat mask = cv::Mat::zeros(height, width, CV_8UC1);
  for (int i = 0; i < blobs; ++i)
    cv::ellipse(mask, cv::Point(rng.uniform(0, width), rng.uniform(0, height)),
                cv::Size(rng.uniform(10, static_cast<int>(60 * s)), rng.uniform(10, static_cast<int>(40 * s))), 0,
                0, 360, cv::Scalar(rng.uniform(128, 256)), cv::FILLED);
  for (int i = 0; i < speckles; ++i) mask.at<uchar>(rng.uniform(0, height), rng.uniform(0, width)) = 255;
  return mask;
}
