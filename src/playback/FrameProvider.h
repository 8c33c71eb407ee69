#pragma once
// Where the frames on screen come from, as the player sees it: a frame and
// its companion by frame number, decoded ahead in the background where the
// provider can, and the files behind a frame named for messages. The
// FramePipeline over the two sides' sources is the one provider
// (PipelineProvider.h); whatever each side is read from (numbered files, a
// video) stays behind it, so the player does not change with it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/FrameCache.h"

// The files behind one frame, to name in console lines: each side's group
// (the line of CONFIG.txt as written; problems are counted per group) and what
// the frame is read from.
struct FrameFiles {
  std::string imageGroup;
  std::string imagePath;
  std::string companionGroup;
  std::string companionPath;
};

// What a provider has to say since it was last asked.
struct FrameNews {
  std::vector<std::string> warnings;  // problems and notes of opening the sources, one line each
  std::vector<std::string> notices;   // progress of a slow opening, for the console
  // While a source opens: what the status row says, e.g. "opening frames.mkv 35%"; "" otherwise.
  std::string opening;
};

class FrameProvider {
 public:
  virtual ~FrameProvider() = default;
  // Frame `frame` once it is ready, waiting up to `seconds` for it (0: only
  // looks); null when it is not. Does not decode on the calling thread (unless
  // the provider keeps nothing ahead).
  virtual std::shared_ptr<const DecodedFrame> ready(int frame, double seconds) = 0;
  // Frame `frame`, ready or decoded now on the calling thread. Null only while
  // a source is still opening.
  virtual std::shared_ptr<const DecodedFrame> take(int frame) = 0;
  // The frames from `nextFrame` on in `direction` (+1 or -1), within
  // firstFrame..lastFrame, are the ones asked for next: decode them ahead if
  // the source can. Never blocks on a decode.
  virtual void requestAhead(int nextFrame, int direction, int firstFrame, int lastFrame) = 0;
  // Window pixels per image pixel from now on: images may be made at the size
  // they are shown at.
  virtual void setShownScale(float scale) = 0;
  // News since the last call.
  virtual FrameNews news() = 0;
  // Stops decoding in the background and waits for it; take() still works.
  virtual void stop() = 0;
  virtual FrameFiles filesOf(int frame) const = 0;
};
