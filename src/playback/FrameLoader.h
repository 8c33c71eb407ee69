#pragma once
// Turning a frame number into its two image files, and reporting the files
// that cannot be shown. Decoding itself is the platform's (ofImage::load).

#include <string>
#include <unordered_set>

#include "ofImage.h"

// dataFolder + folder + "/" + the frame number as "%07d" + extension, e.g.
// "data/frames/0000042.jpg". `dataFolder` keeps its trailing slash. An absolute
// `folder` is used without `dataFolder`.
std::string framePath(const std::string& dataFolder, const std::string& folder, int frame,
                      const std::string& extension);

// Frames and companions are shown as three channels: an alpha channel in a
// companion file is dropped, as it always was.
constexpr ofImageLoadSettings kFrameDecoding{false};

class ImageProblemLog;

// Decodes `path` into `image` (see ofImage::load, with kFrameDecoding); a
// missing, undecodable or damaged file is reported to `problems`.
bool loadImageFile(const std::string& path, ofImage& image, ImageProblemLog& problems);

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
