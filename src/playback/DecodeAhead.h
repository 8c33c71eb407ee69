#pragma once
// Worker threads that decode the frames about to be shown into a FrameCache.
//
// Implemented: cores minus one workers (at least one); each takes the nearest
// frame ahead of the current one in the playing direction that is neither
// cached nor being decoded; a new request replaces the old one at once (work
// not yet started follows the latest request only); the loop thread never
// waits except, in take(), for the very frame it asks for when a worker is
// already decoding it; stop() lets each worker finish the file in hand and
// joins them.
// Limits: a frame being decoded when the request moves on is still finished
// and cached (it is valid, only perhaps not needed).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "playback/FrameCache.h"

// Decodes one frame (both files). May return null; should check
// `stopRequested` between files and give up (return null) once it is set.
using FrameDecodeFunction =
    std::function<std::shared_ptr<const DecodedFrame>(const FrameKey& key, const std::atomic<bool>& stopRequested)>;

struct AheadRequest {
  std::uint64_t source = 0;  // folder identity, as in FrameKey
  int currentFrame = 0;      // the next frame the loop will need: decoded first
  int direction = 1;         // +1 playing forward, -1 backward
  int firstFrame = 0;        // the range that exists, both ends included
  int lastFrame = 0;
  int frameCount = 8;        // how many frames from currentFrame on to keep ready
};

// The frames a request asks for, nearest first, within the range.
std::vector<int> framesAhead(const AheadRequest& request);

// max(1, hardware threads - 1).
int defaultDecodeWorkerCount();

class DecodeAhead {
 public:
  DecodeAhead(FrameCache& cache, FrameDecodeFunction decode, int workerCount = defaultDecodeWorkerCount());
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Replaces the request. Never blocks on a decode.
  void request(const AheadRequest& request);
  // Workers go idle (after the frames in hand).
  void pause();
  // The decoded frame from the cache; if a worker is decoding it now, waits for
  // that one decode; otherwise null, and the caller decodes it itself.
  std::shared_ptr<const DecodedFrame> take(const FrameKey& key);
  // The cached frame; on a miss decodes it on the calling thread (claimed
  // meanwhile so no worker decodes it too) and caches it. When a worker is
  // decoding it, the calling thread decodes the next frame of the request
  // meanwhile (if any is left), so it returns at most one decode later than
  // the worker's. What the loop calls for the frame it shows next.
  std::shared_ptr<const DecodedFrame> takeOrDecode(const FrameKey& key);
  // Asks the workers to stop between files and joins them. Idempotent.
  void stop();

  int workerCount() const { return static_cast<int>(threads_.size()); }

 private:
  void work();
  bool nextJobLocked(FrameKey& key);
  std::shared_ptr<const DecodedFrame> decodeClaimed(const FrameKey& key);

  FrameCache& cache_;
  FrameDecodeFunction decode_;
  std::mutex mutex_;
  std::condition_variable wake_;  // workers: a new request or stop
  std::condition_variable done_;  // take(): a decode finished
  AheadRequest request_;
  bool hasRequest_ = false;
  std::unordered_set<FrameKey, FrameKeyHash> inFlight_;
  std::atomic<bool> stopRequested_{false};
  std::vector<std::thread> threads_;
};
