#pragma once
// Decoded frames kept for stepping back, scrubbing and replay.
//
// Implemented: least-recently-used eviction bounded in bytes; keys carry the
// identity of the folders the frame came from, so a decode that finishes after
// the folders changed cannot be shown for the new ones; every call is safe
// from any thread (one mutex, held only for bookkeeping, never while decoding).
// Limits: a frame larger than the whole bound is not kept.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Why an image shows nothing or only in part; mirrors the codec's status
// without its types.
enum class ImageProblem { none, damaged, refused, failed, missing, notRegularFile };

// One decoded image: red-green-blue, three bytes a pixel, rows packed.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  ImageProblem problem = ImageProblem::none;
  std::string message;         // one line naming the file; empty when clean
  std::string decoderMessage;  // what the codec library said, if anything
};

// A frame and its companion, as decoded together.
struct DecodedFrame {
  int frame = 0;
  DecodedImage image;
  DecodedImage companion;
  std::size_t byteCount() const;
};

struct FrameKey {
  std::uint64_t source = 0;  // identity of the folders, chosen by the caller
  int frame = 0;
  bool operator==(const FrameKey& other) const { return source == other.source && frame == other.frame; }
};

struct FrameKeyHash {
  std::size_t operator()(const FrameKey& key) const {
    return std::hash<std::uint64_t>()(key.source * 0x9e3779b97f4a7c15ull ^ static_cast<std::uint32_t>(key.frame));
  }
};

constexpr std::size_t kDefaultCacheBytes = std::size_t{512} << 20;

class FrameCache {
 public:
  explicit FrameCache(std::size_t byteLimit = kDefaultCacheBytes) : byteLimit_(byteLimit) {}

  // The frame, marked as the most recently used; null when absent.
  std::shared_ptr<const DecodedFrame> find(const FrameKey& key);
  // Whether the frame is there, without touching its place in the order.
  bool contains(const FrameKey& key) const;
  // Keeps the frame as the most recently used (replacing one under the same
  // key), then drops the least recently used until within the bound.
  void insert(const FrameKey& key, std::shared_ptr<const DecodedFrame> frame);
  void setByteLimit(std::size_t byteLimit);
  void clear();

  std::size_t byteCount() const;
  std::size_t byteLimit() const;
  std::size_t size() const;
  // Most recently used first.
  std::vector<FrameKey> keysByRecency() const;

 private:
  struct Entry {
    FrameKey key;
    std::shared_ptr<const DecodedFrame> frame;
    std::size_t bytes = 0;
  };
  void evictLocked(std::vector<std::shared_ptr<const DecodedFrame>>& dropped);

  mutable std::mutex mutex_;
  std::list<Entry> order_;  // front: most recently used
  std::unordered_map<FrameKey, std::list<Entry>::iterator, FrameKeyHash> index_;
  std::size_t byteLimit_;
  std::size_t bytes_ = 0;
};
