#pragma once
// Where the frames on screen come from: each frame's image and its companion,
// each read through the FrameSource of its side (a folder of numbered files, a
// file-name pattern, a video, or nothing), kept per image in a byte-bounded
// cache that worker threads fill ahead of playback. The loop thread looks for
// the frame it shows next (ready), takes the frame a request asks for (take),
// and tells the workers where playback goes (requestAhead).
//
// Implemented:
//  - the same pixels and the same problems as decoding on the loop thread;
//    problems are only described here, reporting them is the caller's (on
//    the loop thread, when the frame is shown);
//  - one image per job: an image source's files decode on every worker at
//    once; a video's frames one at a time, in order, so its decoder runs on
//    from frame to frame while playing forward (no seek), and a worker that
//    finds the video busy takes an image of the other side instead;
//  - a video seeks only where it must (a step back into another group of
//    pictures, a jump); the frames it decodes on the way that the cache can
//    use (uncached, within reach of the current frame in the direction moved)
//    are kept, so stepping back through a group decodes it once;
//  - the shown scale: below 1 every image is made at the size it is shown at
//    (a video converts at that size, an image file is averaged down on the
//    worker), so the loop thread uploads small images and resizes nothing;
//    the scale is part of the cache key;
//  - sides open in the background where that is slow (a video is probed and
//    indexed): frames are not ready until every side is open; the opening's
//    progress and its notes come back as news for the console and the status
//    row; a side that cannot be opened gives missing frames, said once;
//  - the view's sizes: each frame carries the size its sides declare (a
//    video's size, a sequence's first image, else the last image decoded), so
//    that a frame that shows nothing is laid out like its neighbours;
//  - stop() cancels an opening, stops and joins the workers (a video decode in
//    hand gives up between packets).
// Limits:
//  - the sides are fixed for the pipeline's life;
//  - with a cache too small for one frame nothing is kept: frames are then
//    decoded on the loop thread when taken.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ofImageCodec.h"
#include "playback/DecodeAhead.h"
#include "playback/FrameCache.h"
#include "playback/FrameProvider.h"
#include "playback/FrameSource.h"

// One side of the view, before it is open.
struct PipelineSide {
  // The line of CONFIG.txt as written, naming the side in messages (problems
  // are counted per group).
  std::string group;
  // Opens the side's source, giving up when `cancel` is set. Null: nothing on
  // this side (no companion).
  std::function<FrameSourceOpening(const std::atomic<bool>& cancel, const ofVideoProgressFunction& progress)> open;
  // Open on a thread of its own (a video: probed and indexed); otherwise at
  // once, in the constructor.
  bool openInBackground = false;
};

struct PipelineSettings {
  std::size_t cacheBytes = kDefaultCacheBytes;
  int workerCount = defaultDecodeWorkerCount();
  // At most this many frames are decoded ahead, fewer when the cache holds
  // fewer than twice as many.
  int framesAhead = 16;
};

// The frames from `nextFrame` on in `direction` (+1 or -1), nearest first, at
// most `count`, within first..last (both included).
std::vector<int> framesAhead(int nextFrame, int direction, int firstFrame, int lastFrame, int count);

class FramePipeline {
 public:
  FramePipeline(PipelineSide frames, PipelineSide companion, const PipelineSettings& settings);
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // The frame once both its images are in the cache, waiting up to `seconds`
  // for them (0: only looks); null when they are not. Never decodes.
  std::shared_ptr<const DecodedFrame> ready(int frame, double seconds);
  // The frame, from the cache or decoded now on the calling thread (waiting
  // for a decode of it already in flight). Null only while a side is still
  // opening.
  std::shared_ptr<const DecodedFrame> take(int frame);
  // Workers decode the frames from `nextFrame` on in `direction` (+1 or -1),
  // within first..last. Never blocks on a decode.
  void requestAhead(int nextFrame, int direction, int firstFrame, int lastFrame);
  // Images are made for this window-pixels-per-image-pixel scale from now on.
  void setShownScale(float scale);
  float shownScale() const;
  // Workers go idle after the images in hand.
  void pause();
  // Cancels an opening, stops and joins the workers; take() still works, on
  // the calling thread.
  void stop();
  // Whether every side is open (or failed to open).
  bool isOpen() const;
  // News since the last call (see FrameProvider.h). Also says, once, which
  // frames of the range lie beyond the end of a video.
  FrameNews news();
  // What one side names for frame `frame` in messages: its group and the file
  // (a video's path with the frame, e.g. "frames.mp4 frame 12").
  std::string groupOf(int side) const;
  std::string fileOf(int side, int frame) const;

  const FrameCache& cache() const { return cache_; }
  const DecodeAhead& workers() const { return ahead_; }

  // The cache key's scale for a window scale: 0 at 1 or more (own size).
  static std::uint32_t scaleKey(float scale);

 private:
  struct Side;
  static constexpr int kSides = 2;

  void openSide_(int index, const std::atomic<bool>& cancel);
  std::shared_ptr<const DecodedImage> decode_(const FrameKey& key, const std::atomic<bool>& stopRequested);
  std::shared_ptr<const DecodedFrame> assemble_(int frame, std::vector<std::shared_ptr<const DecodedImage>> images);
  std::vector<FrameKey> keysOf_(int frame) const;
  bool allOpen_() const;
  int framesAheadLocked_() const;
  bool withinReach_(int frame) const;

  FrameCache cache_;
  PipelineSettings settings_;
  std::unique_ptr<Side> sides_[kSides];
  mutable std::mutex mutex_;  // the sides' state, the request, the scale, the news
  float scale_ = 1.0f;
  int requestFrame_ = 0;
  int requestDirection_ = 1;
  int requestFirst_ = 0;
  int requestLast_ = -1;
  std::size_t bytesPerFrame_ = 0;  // both images of the last frame assembled
  bool rangeChecked_ = false;
  FrameNews news_;
  std::atomic<bool> cancelOpening_{false};
  std::thread opener_;
  DecodeAhead ahead_;  // last: its workers use everything above
};
