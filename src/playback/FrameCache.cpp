/*
 * Keeps decoded images in a recency list with a hash index into it, under one mutex, and drops the
 * least recently used once their summed bytes pass a bound. List, index and bytes_ change together
 * under the lock, so each entry has one index slot and its recorded size is in the sum.
 */
#include "playback/FrameCache.h"

std::size_t DecodedImage::byteCount() const {
  // Counts capacity, not size, since that is what stays allocated. The struct itself counts too,
  // so an image without pixels still has a cost.
  return sizeof(DecodedImage) + rgb.capacity() + message.capacity() + decoderMessage.capacity();
}

std::shared_ptr<const DecodedImage> FrameCache::find(const FrameKey& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // Splicing relinks the node without copying it, so the iterators in index_ stay valid.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->image;
}

bool FrameCache::contains(const FrameKey& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index_.count(key) != 0;
}

void FrameCache::insert(const FrameKey& key, std::shared_ptr<const DecodedImage> image) {
  if (image == nullptr) return;
  const std::size_t bytes = image->byteCount();
  // Images are let go outside the lock: freeing megabytes takes a while.
  std::vector<std::shared_ptr<const DecodedImage>> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = index_.find(key);
  if (it != index_.end()) {
    bytes_ -= it->second->bytes;
    dropped.push_back(std::move(it->second->image));
    order_.erase(it->second);
    index_.erase(it);
  }
  // Checked only after the old image under this key is gone, so a refused replacement leaves no
  // stale one behind.
  if (bytes > byteLimit_) return;
  order_.push_front(Entry{key, std::move(image), bytes});
  index_[key] = order_.begin();
  bytes_ += bytes;
  evictLocked(dropped);
}

void FrameCache::evictLocked(std::vector<std::shared_ptr<const DecodedImage>>& dropped) {
  while (bytes_ > byteLimit_ && !order_.empty()) {
    bytes_ -= order_.back().bytes;
    dropped.push_back(std::move(order_.back().image));
    // The key is read from the list node, so this must come before pop_back.
    index_.erase(order_.back().key);
    order_.pop_back();
  }
}

void FrameCache::setByteLimit(std::size_t byteLimit) {
  std::vector<std::shared_ptr<const DecodedImage>> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  byteLimit_ = byteLimit;
  evictLocked(dropped);
}

void FrameCache::clear() {
  // Declared before the lock, so the swapped-out images are freed after it is released.
  std::list<Entry> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  dropped.swap(order_);
  index_.clear();
  bytes_ = 0;
}

std::size_t FrameCache::byteCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

std::size_t FrameCache::byteLimit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return byteLimit_;
}

std::size_t FrameCache::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return order_.size();
}

std::vector<FrameKey> FrameCache::keysByRecency() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<FrameKey> keys;
  for (const Entry& entry : order_) keys.push_back(entry.key);
  return keys;
}
