#include "playback/FrameLoader.h"

#include "ofLog.h"
#include "ofUtils.h"

std::string framePath(const std::string& dataFolder, const std::string& folder, int frame,
                      const std::string& extension) {
  // An absolute folder on line 1 or 2 of CONFIG.txt is used as it is, like
  // the detection list's path on line 3.
  return ofPathInFolder(dataFolder, folder) + "/" + ofFrameNumberText(frame) + extension;
}

bool loadImageFile(const std::string& path, ofImage& image, ImageProblemLog& problems) {
  std::string decoderMessage;
  const bool decoded = image.load(path, &decoderMessage, kFrameDecoding);
  if (!decoded || !decoderMessage.empty()) problems.report(path, decoderMessage, decoded);
  return decoded;
}

void ImageProblemLog::report(const std::string& path, const std::string& decoderMessage, bool decoded) {
  if (!reported_.insert(path).second) return;
  const std::string said = decoderMessage.empty() ? std::string() : " (" + decoderMessage + ")";
  if (decoded) {
    ofLogWarning("image file " + path + " is damaged" + said + "; showing what could be decoded");
  } else if (ofFileExists(path)) {
    ofLogWarning("cannot decode image file " + path + said + "; showing nothing in its place");
  } else {
    ofLogWarning("image file missing: " + path + "; showing nothing in its place");
  }
}
