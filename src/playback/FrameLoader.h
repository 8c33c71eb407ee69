#pragma once
// Turning a frame number into its image files, and a decoded image into the
// image the window draws. Decoding itself is the platform's.

#include <string>

#include "ofImage.h"
#include "playback/FrameCache.h"

// `folder` inside `dataFolder` (ofPathInFolder: an absolute `folder` as it
// is), then "/", the frame number as "%07d" and `extension`, e.g.
// "data/frames/0000042.jpg".
std::string framePath(const std::string& dataFolder, const std::string& folder, int frame,
                      const std::string& extension);

// `target` shows `image`: its pixels, or nothing when it gave none.
void showDecodedImage(const DecodedImage& image, ofImage& target);
