#pragma once
// Turning a frame number into its two image files and decoded pixels.

#include <string>
#include <unordered_set>

#include <opencv2/core.hpp>

#include "ofImage.h"

// dataFolder + folder + "/" + the frame number as "%07d" + extension, e.g.
// "data/frames/0000042.jpg". `dataFolder` keeps its trailing slash.
std::string framePath(const std::string& dataFolder, const std::string& folder, int frame,
                      const std::string& extension);

// Decodes `path` as three 8-bit channels (blue-green-red) into `matrix` and
// copies it into `image` as red-green-blue. A missing or undecodable file
// leaves both empty and returns false.
bool decodeInto(const std::string& path, cv::Mat& matrix, ofImage& image);

// Reports each image file that cannot be shown once, in one warning line, so
// playback over a gap in the sequence does not flood the console.
class ImageProblemLog {
 public:
  void report(const std::string& path);
  std::size_t reportedCount() const { return reported_.size(); }

 private:
  std::unordered_set<std::string> reported_;
};
