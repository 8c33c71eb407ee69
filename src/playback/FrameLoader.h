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
// leaves both empty and returns false. What the decoder libraries print on
// the way (libpng's errors, libjpeg's "Premature end of JPEG file" for a file
// that still decodes in part) is kept off standard error and goes to
// `decoderMessage`, when given, as one line; empty when they said nothing.
bool decodeInto(const std::string& path, cv::Mat& matrix, ofImage& image,
                std::string* decoderMessage = nullptr);

class ImageProblemLog;

// decodeInto, and a missing, undecodable or damaged file reported to `problems`.
bool loadImageFile(const std::string& path, cv::Mat& matrix, ofImage& image, ImageProblemLog& problems);

// Reports each image file that cannot be shown, or only in part, once, in one
// warning line naming it, so playback over a gap in the sequence or a damaged
// file does not flood the console.
class ImageProblemLog {
 public:
  // `decoded`: the file gave an image, but the decoder complained about it.
  void report(const std::string& path, const std::string& decoderMessage = std::string(), bool decoded = false);
  std::size_t reportedCount() const { return reported_.size(); }

 private:
  std::unordered_set<std::string> reported_;
};
