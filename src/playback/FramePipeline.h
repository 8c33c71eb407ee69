#pragma once
// Where the frames on screen come from: each frame's JPEG and companion PNG
// decoded together, through a byte-bounded cache that worker threads fill
// ahead of playback. The loop thread asks for the frame it shows (take) and
// tells the workers where playback goes next (requestAhead).
//
// Implemented:
//  - the same pixels and the same problems as decoding on the loop thread;
//    problems are only described here, reporting them is the caller's (on
//    the loop thread, when the frame is shown);
//  - an image refused (over the pixel limit) or undecodable is remembered by
//    path, size and modification time and not decoded again while it stays the
//    same file; nothing of its pixels is kept;
//  - stop() stops and joins the workers (each finishes the file in hand).
// Limits:
//  - the sources (folders, companion offset) are fixed for the pipeline's life.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ofFile.h"
#include "ofImageCodec.h"
#include "playback/DecodeAhead.h"
#include "playback/FrameCache.h"

// Remembered outcomes of images that gave no pixels for a reason other than
// being missing. Safe from any thread.
class RememberedRefusals {
 public:
  // The outcome remembered for this version of the file, if any (no pixels).
  bool find(const std::string& path, const ofFileIdentity& identity, DecodedImage& outcome) const;
  void remember(const std::string& path, const ofFileIdentity& identity, const DecodedImage& outcome);
  std::size_t size() const;

 private:
  struct Entry {
    ofFileIdentity identity;
    ImageProblem problem = ImageProblem::failed;
    std::string message;
    std::string decoderMessage;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

// Decodes one image file, unless `refusals` remembers this version of it as
// refused or failed; new refusals and failures are remembered.
DecodedImage decodeImage(const std::string& path, const ofDecodeLimits& limits, RememberedRefusals& refusals);

struct FrameSources {
  std::string dataFolder;  // with its trailing slash
  std::string frameFolder;
  std::string companionFolder;
  int companionFrameOffset = 0;
};

// The two files of frame `frame` in `sources`: the frame's JPEG and its
// companion PNG (frame number minus the companion offset).
struct SequenceFramePaths {
  std::string image;
  std::string companion;
};
SequenceFramePaths sequenceFramePaths(const FrameSources& sources, int frame);

struct PipelineSettings {
  std::size_t cacheBytes = kDefaultCacheBytes;
  ofDecodeLimits limits;
  int workerCount = defaultDecodeWorkerCount();
  int framesAhead = 8;
};

class FramePipeline {
 public:
  FramePipeline(FrameSources sources, const PipelineSettings& settings);
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // The frame, from the cache or decoded now on the calling thread. Never null.
  std::shared_ptr<const DecodedFrame> take(int frame);
  // Workers decode the frames from `nextFrame` on in `direction` (+1 or -1),
  // within first..last. Never blocks on a decode.
  void requestAhead(int nextFrame, int direction, int firstFrame, int lastFrame);
  // Workers go idle after the files in hand.
  void pause();
  // Stops and joins the workers; take() still works, on the calling thread.
  void stop();

  // Decodes both files of a frame, as the workers and take() do.
  std::shared_ptr<const DecodedFrame> decodeFrame(int frame, const std::atomic<bool>* stopRequested) ;

  const FrameCache& cache() const { return cache_; }
  const RememberedRefusals& refusals() const { return refusals_; }

 private:
  static constexpr std::uint64_t kSource = 1;

  FrameSources sources_;
  ofDecodeLimits limits_;
  int framesAhead_;
  FrameCache cache_;
  RememberedRefusals refusals_;
  DecodeAhead ahead_;
};
