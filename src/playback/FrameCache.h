#pragma once
// Decoded images kept for playback, stepping back, scrubbing and replay: one
// entry per image (a frame's image and its companion are kept apart, so that
// a video decoding frames on the way can hand them in before their companion
// exists).
//
// Implemented: least-recently-used eviction bounded in bytes; keys carry the
// side's source, the frame and the scale it was decoded for, so an image
// decoded for another view size is never shown for this one; every call is
// safe from any thread (one mutex, held only for bookkeeping, never while
// decoding).
// Limits: an image larger than the whole bound is not kept.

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
  // The image's own size: larger than width x height when it was decoded for
  // a view that shows it smaller; 0 x 0 without pixels.
  int fullWidth = 0;
  int fullHeight = 0;
  ImageProblem problem = ImageProblem::none;
  std::string message;         // one line naming the file; empty when clean
  std::string decoderMessage;  // what the codec library said, if anything
  // The problem was said once for all such frames (a video cut short, frames
  // beyond its end, a source that could not be opened): not said per frame.
  bool announced = false;
  std::size_t byteCount() const;
};

// A width and a height in image pixels; 0 x 0 for none.
struct FrameExtent {
  int width = 0;
  int height = 0;
  bool operator==(const FrameExtent& o) const { return width == o.width && height == o.height; }
};

// A frame and its companion, as shown together.
struct DecodedFrame {
  int frame = 0;
  std::shared_ptr<const DecodedImage> image;      // never null in a frame handed out
  std::shared_ptr<const DecodedImage> companion;  // never null; empty without a companion
  // The sizes the view lays the two sides out by: each image's own size, or,
  // when it shows nothing, the size its side declares (a video's size, the
  // first image of a sequence); 0 x 0 for a side without images.
  FrameExtent imageExtent;
  FrameExtent companionExtent;
};

// What an image is kept under.
struct FrameKey {
  std::uint64_t source = 0;  // identity of the side's source, chosen by the caller
  int frame = 0;
  std::uint32_t scale = 0;   // the scale decoded for (see FramePipeline), 0 for the image's own size
  bool operator==(const FrameKey& other) const {
    return source == other.source && frame == other.frame && scale == other.scale;
  }
};

struct FrameKeyHash {
  std::size_t operator()(const FrameKey& key) const {
    return std::hash<std::uint64_t>()((key.source * 0x9e3779b97f4a7c15ull) ^ static_cast<std::uint32_t>(key.frame) ^
                                      (static_cast<std::uint64_t>(key.scale) << 32));
  }
};

constexpr std::size_t kDefaultCacheBytes = std::size_t{512} << 20;

class FrameCache {
 public:
  explicit FrameCache(std::size_t byteLimit = kDefaultCacheBytes) : byteLimit_(byteLimit) {}

  // The image, marked as the most recently used; null when absent.
  std::shared_ptr<const DecodedImage> find(const FrameKey& key);
  // Whether the image is there, without touching its place in the order.
  bool contains(const FrameKey& key) const;
  // Keeps the image as the most recently used (replacing one under the same
  // key), then drops the least recently used until within the bound.
  void insert(const FrameKey& key, std::shared_ptr<const DecodedImage> image);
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
    std::shared_ptr<const DecodedImage> image;
    std::size_t bytes = 0;
  };
  void evictLocked(std::vector<std::shared_ptr<const DecodedImage>>& dropped);

  mutable std::mutex mutex_;
  std::list<Entry> order_;  // front: most recently used
  std::unordered_map<FrameKey, std::list<Entry>::iterator, FrameKeyHash> index_;
  std::size_t byteLimit_;
  std::size_t bytes_ = 0;
};
