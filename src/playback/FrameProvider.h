#pragma once
// Where the frames on screen come from, as the player sees it: a frame and
// its companion decoded together by frame number, decoded ahead in the
// background where the provider can, and the files behind a frame named for
// messages. The FramePipeline over the two sides' files is the one provider
// (PipelineProvider.h); whatever each side is read from (numbered files, a
// video) stays behind it, so the player does not change with it.

#include <cstdint>
#include <memory>
#include <string>

#include "playback/FrameCache.h"

// The files behind one frame, to name in console lines: each image's group
// (the folder as CONFIG.txt names it; problems are counted per group) and path.
struct FrameFiles {
  std::string imageGroup;
  std::string imagePath;
  std::string companionGroup;
  std::string companionPath;
};

class FrameProvider {
 public:
  virtual ~FrameProvider() = default;
  // Frame `frame`, ready or decoded now on the calling thread. Never null.
  virtual std::shared_ptr<const DecodedFrame> take(int frame) = 0;
  // The frames from `nextFrame` on in `direction` (+1 or -1), within
  // firstFrame..lastFrame, are the ones asked for next: decode them ahead if
  // the source can. Never blocks on a decode.
  virtual void requestAhead(int nextFrame, int direction, int firstFrame, int lastFrame) = 0;
  // Stops decoding in the background and waits for it; take() still works.
  virtual void stop() = 0;
  virtual FrameFiles filesOf(int frame) const = 0;
};
