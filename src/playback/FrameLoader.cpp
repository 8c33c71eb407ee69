#include "playback/FrameLoader.h"

#include "ofUtils.h"

std::string framePath(const std::string& dataFolder, const std::string& folder, int frame,
                      const std::string& extension) {
  // An absolute folder on line 1 or 2 of CONFIG.txt is used as it is, like
  // the detection list's path on line 3.
  return ofPathInFolder(dataFolder, folder) + "/" + ofFrameNumberText(frame) + extension;
}

void showDecodedImage(const DecodedImage& image, ofImage& target) {
  if (image.width > 0 && image.height > 0)
    target.setFromPixels(image.rgb.data(), image.width, image.height, OF_IMAGE_COLOR);
  else
    target.clear();
}
