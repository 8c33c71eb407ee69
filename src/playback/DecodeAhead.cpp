#include "playback/DecodeAhead.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "ofTiming.h"

int defaultDecodeWorkerCount() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(1, cores);
}

DecodeAhead::DecodeAhead(FrameCache& cache, ImageDecodeFunction decode, SerialSourceTest serial, int workerCount)
    : cache_(cache), decode_(std::move(decode)), serial_(std::move(serial)) {
  workerCount = std::max(1, workerCount);
  for (int i = 0; i < workerCount; ++i) threads_.emplace_back([this, i] { work(i); });
}

DecodeAhead::~DecodeAhead() { stop(); }

void DecodeAhead::request(std::vector<FrameKey> wanted) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_ = std::move(wanted);
  }
  wake_.notify_all();
}

void DecodeAhead::pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  wanted_.clear();
}

std::vector<std::shared_ptr<const DecodedImage>> DecodeAhead::waitFor(const std::vector<FrameKey>& keys,
                                                                      double seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, seconds)));
  std::vector<std::shared_ptr<const DecodedImage>> found(keys.size());
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    bool all = true;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (found[i] == nullptr) found[i] = cache_.find(keys[i]);
      all = all && found[i] != nullptr;
    }
    if (all) return found;
    if (done_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last look: an image may have come in with the timeout.
      for (std::size_t i = 0; i < keys.size(); ++i)
        if (found[i] == nullptr && (found[i] = cache_.find(keys[i])) == nullptr) return {};
      return found;
    }
  }
}

bool DecodeAhead::claimableLocked(const FrameKey& key) const {
  if (inFlight_.count(key) != 0) return false;
  return !(serial_ && serial_(key.source) && busySources_.count(key.source) != 0);
}

void DecodeAhead::claimLocked(const FrameKey& key) {
  inFlight_.insert(key);
  if (serial_ && serial_(key.source)) ++busySources_[key.source];
}

void DecodeAhead::releaseLocked(const FrameKey& key) {
  inFlight_.erase(key);
  const auto busy = busySources_.find(key.source);
  if (busy != busySources_.end() && --busy->second <= 0) busySources_.erase(busy);
}

std::shared_ptr<const DecodedImage> DecodeAhead::takeOrDecode(const FrameKey& key) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (auto cached = cache_.find(key)) return cached;
      if (claimableLocked(key)) break;
      done_.wait(lock);
    }
    claimLocked(key);
  }
  // Decoded to the end, even while stopping: the caller shows it.
  const std::atomic<bool> keepGoing{false};
  std::shared_ptr<const DecodedImage> image;
  try {
    image = decode_(key, keepGoing);
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    releaseLocked(key);
    done_.notify_all();
    throw;
  }
  ++decodedByCallers_;
  if (image != nullptr) cache_.insert(key, image);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    releaseLocked(key);
  }
  done_.notify_all();
  // A worker that passed over this source's images may take one now.
  wake_.notify_all();
  return image;
}

bool DecodeAhead::needs(const FrameKey& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  return inFlight_.count(key) == 0 && !cache_.contains(key);
}

void DecodeAhead::offer(const FrameKey& key, std::shared_ptr<const DecodedImage> image) {
  if (image == nullptr) return;
  cache_.insert(key, std::move(image));
  {
    // Taken so that a waiter between its look and its wait cannot miss the news.
    std::lock_guard<std::mutex> lock(mutex_);
  }
  done_.notify_all();
}

void DecodeAhead::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

bool DecodeAhead::nextJobLocked(FrameKey& key) {
  for (const FrameKey& candidate : wanted_) {
    if (!claimableLocked(candidate) || cache_.contains(candidate)) continue;
    key = candidate;
    return true;
  }
  return false;
}

void DecodeAhead::work(int index) {
  ofSetCurrentThreadName("decode-" + std::to_string(index + 1));
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    FrameKey key;
    wake_.wait(lock, [&] { return stopRequested_ || nextJobLocked(key); });
    if (stopRequested_) return;
    claimLocked(key);
    lock.unlock();
    std::shared_ptr<const DecodedImage> image;
    try {
      image = decode_(key, stopRequested_);
    } catch (...) {
      // The loop thread decodes the image itself when it needs it, and says
      // what went wrong there.
      image = nullptr;
    }
    ++decodedByWorkers_;
    if (image != nullptr && !stopRequested_) cache_.insert(key, std::move(image));
    image = nullptr;
    lock.lock();
    releaseLocked(key);
    // Not kept (the cache holds no frame of that size, or nothing decoded):
    // taking it again until the next request would decode it over and over,
    // and the loop thread waiting to decode it itself would never get a turn.
    if (!cache_.contains(key)) wanted_.erase(std::remove(wanted_.begin(), wanted_.end(), key), wanted_.end());
    done_.notify_all();
    // Another worker may have passed over this source's images meanwhile.
    if (serial_ && serial_(key.source)) wake_.notify_all();
  }
}
