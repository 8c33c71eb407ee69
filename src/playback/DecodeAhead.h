#pragma once
// Worker threads that decode the images about to be shown into a FrameCache.
//
// Implemented:
//  - a job is one image (FrameKey); the caller lists the images wanted next,
//    nearest first (request), and each worker takes the first one that is
//    neither cached nor being decoded; a new list replaces the old one at once
//    (work not yet started follows the latest list only);
//  - serial sources (a video: one decoder, frames in order): at most one of
//    their images is decoded at a time, by whichever thread; a worker passes
//    over their images while one is decoding and takes an image of another
//    source instead, so the video's decoder runs from frame to frame without
//    two threads taking turns at it;
//  - images decoded on the way to another (a video's group of pictures) are
//    handed in with offer() and wake whoever waits for them;
//  - the loop thread never decodes while it only looks (waitFor): it waits, up
//    to a bound, for images the workers have in hand or will take next;
//    takeOrDecode decodes on the calling thread what nobody has in hand,
//    waiting for a decode already in flight rather than doing it twice;
//  - stop() lets each worker finish the image in hand (a decode sees the stop
//    flag and may give up) and joins them.
// Limits: an image being decoded when the list moves on is still finished and
// cached (it is valid, only perhaps not needed).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "playback/FrameCache.h"

// Decodes one image. May return null (nothing to keep); should give up (return
// null) once `stopRequested` is set, where it can.
using ImageDecodeFunction =
    std::function<std::shared_ptr<const DecodedImage>(const FrameKey& key, const std::atomic<bool>& stopRequested)>;

// True for a source whose images are decoded one at a time (see above).
using SerialSourceTest = std::function<bool(std::uint64_t source)>;

// One per hardware thread (at least one): while playing, the loop thread
// decodes nothing, it only waits, uploads and draws.
int defaultDecodeWorkerCount();

class DecodeAhead {
 public:
  DecodeAhead(FrameCache& cache, ImageDecodeFunction decode, SerialSourceTest serial,
              int workerCount = defaultDecodeWorkerCount());
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Replaces the list of images wanted next (nearest first). Never blocks on a decode.
  void request(std::vector<FrameKey> wanted);
  // Workers go idle after the images in hand.
  void pause();
  // Every image of `keys` from the cache, in order, once all are there;
  // waits up to `seconds` for them (0: only looks). Empty when not all are
  // there by then. Never decodes.
  std::vector<std::shared_ptr<const DecodedImage>> waitFor(const std::vector<FrameKey>& keys, double seconds);
  // The cached image; otherwise, once no other thread decodes it (or, for a
  // serial source, anything of its source), decodes it on the calling thread
  // and caches it. Null only when the decode gives nothing.
  std::shared_ptr<const DecodedImage> takeOrDecode(const FrameKey& key);
  // Whether the image is neither cached nor being decoded: worth keeping when
  // it comes out of a decoder on the way to another.
  bool needs(const FrameKey& key);
  // An image decoded on the way: cached, and whoever waits for it woken.
  void offer(const FrameKey& key, std::shared_ptr<const DecodedImage> image);
  // Asks the workers to stop and joins them. Idempotent; takeOrDecode still
  // works afterwards, on the calling thread.
  void stop();
  bool stopRequested() const { return stopRequested_.load(); }

  int workerCount() const { return static_cast<int>(threads_.size()); }
  // Images decoded so far by the workers and by callers of takeOrDecode.
  std::int64_t decodedByWorkers() const { return decodedByWorkers_.load(); }
  std::int64_t decodedByCallers() const { return decodedByCallers_.load(); }

 private:
  void work(int index);
  bool nextJobLocked(FrameKey& key);
  bool claimableLocked(const FrameKey& key) const;
  void claimLocked(const FrameKey& key);
  void releaseLocked(const FrameKey& key);

  FrameCache& cache_;
  ImageDecodeFunction decode_;
  SerialSourceTest serial_;
  std::mutex mutex_;
  std::condition_variable wake_;  // workers: a new list or stop
  std::condition_variable done_;  // waiters: an image came in or a decode ended
  std::vector<FrameKey> wanted_;
  std::unordered_set<FrameKey, FrameKeyHash> inFlight_;
  std::unordered_map<std::uint64_t, int> busySources_;  // serial sources with a decode in flight
  std::atomic<bool> stopRequested_{false};
  std::atomic<std::int64_t> decodedByWorkers_{0};
  std::atomic<std::int64_t> decodedByCallers_{0};
  std::vector<std::thread> threads_;
};
