#include "playback/DecodeAhead.h"

#include <algorithm>
#include <climits>

std::vector<int> framesAhead(const AheadRequest& request) {
  std::vector<int> frames;
  const int step = request.direction < 0 ? -1 : 1;
  long long frame = request.currentFrame;
  for (int i = 0; i < request.frameCount; ++i, frame += step) {
    if (frame < request.firstFrame || frame > request.lastFrame) break;
    frames.push_back(static_cast<int>(frame));
  }
  return frames;
}

int defaultDecodeWorkerCount() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(1, cores - 1);
}

DecodeAhead::DecodeAhead(FrameCache& cache, FrameDecodeFunction decode, int workerCount)
    : cache_(cache), decode_(std::move(decode)) {
  workerCount = std::max(1, workerCount);
  for (int i = 0; i < workerCount; ++i) threads_.emplace_back([this] { work(); });
}

DecodeAhead::~DecodeAhead() { stop(); }

void DecodeAhead::request(const AheadRequest& request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    request_ = request;
    hasRequest_ = true;
  }
  wake_.notify_all();
}

void DecodeAhead::pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  hasRequest_ = false;
}

std::shared_ptr<const DecodedFrame> DecodeAhead::take(const FrameKey& key) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return inFlight_.count(key) == 0; });
  return cache_.find(key);
}

std::shared_ptr<const DecodedFrame> DecodeAhead::decodeClaimed(const FrameKey& key) {
  const auto release = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    inFlight_.erase(key);
    done_.notify_all();
  };
  // Frames decoded on the loop thread are decoded to the end, even while stopping.
  const std::atomic<bool> keepGoing{false};
  std::shared_ptr<const DecodedFrame> frame;
  try {
    frame = decode_(key, keepGoing);
  } catch (...) {
    release();
    throw;
  }
  if (frame != nullptr) cache_.insert(key, frame);
  release();
  return frame;
}

std::shared_ptr<const DecodedFrame> DecodeAhead::takeOrDecode(const FrameKey& key) {
  for (;;) {
    FrameKey help;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (auto cached = cache_.find(key)) return cached;
      if (inFlight_.count(key) == 0) {
        inFlight_.insert(key);
        help = key;
      } else if (nextJobLocked(help)) {
        // A worker has the frame in hand: rather than idle, the calling thread
        // decodes the next one ahead (this is what makes a pool of cores - 1
        // workers use every core at full speed).
        inFlight_.insert(help);
      } else {
        done_.wait(lock, [&] { return inFlight_.count(key) == 0; });
        continue;
      }
    }
    std::shared_ptr<const DecodedFrame> frame = decodeClaimed(help);
    if (help == key) return frame;
  }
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
  if (!hasRequest_) return false;
  for (int frame : framesAhead(request_)) {
    const FrameKey candidate{request_.source, frame};
    if (inFlight_.count(candidate) == 0 && !cache_.contains(candidate)) {
      key = candidate;
      return true;
    }
  }
  return false;
}

void DecodeAhead::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    FrameKey key;
    wake_.wait(lock, [&] { return stopRequested_ || nextJobLocked(key); });
    if (stopRequested_) return;
    inFlight_.insert(key);
    lock.unlock();
    std::shared_ptr<const DecodedFrame> frame;
    try {
      frame = decode_(key, stopRequested_);
    } catch (...) {
      // The loop thread decodes the frame itself on a miss and reports it there.
      frame = nullptr;
    }
    if (frame != nullptr && !stopRequested_) cache_.insert(key, std::move(frame));
    frame = nullptr;
    lock.lock();
    inFlight_.erase(key);
    done_.notify_all();
  }
}
