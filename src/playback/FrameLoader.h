#pragma once
// Turning a frame number into its two image files and decoded pixels.

#include <string>

#include <opencv2/core.hpp>

#include "ofImage.h"

// dataFolder + folder + "/" + the frame number as "%07d" + extension, e.g.
// "data/frames/0000042.jpg". `dataFolder` keeps its trailing slash.
std::string framePath(const std::string& dataFolder, const std::string& folder, int frame,
                      const std::string& extension);

// Decodes `path` as three 8-bit channels (blue-green-red) into `matrix` and
// copies it into `image` as red-green-blue. A missing or undecodable file
// leaves both empty, without a message.
void decodeInto(const std::string& path, cv::Mat& matrix, ofImage& image);
