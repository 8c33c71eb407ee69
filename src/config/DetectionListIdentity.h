#pragma once
// The identity of a detection list: what tells whether corrections (and other
// review state tied to a list) were made on the list at hand. Taken while the
// list is read (see RunData.h), or by reading the file on its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What identifies a detection list: a list edited, replaced or regenerated
// changes at least one of these.
struct DetectionListIdentity {
  std::uint64_t size = 0;               // bytes
  std::int64_t modificationTime = 0;    // nanoseconds since the epoch
  std::uint64_t hash = 0;               // detectionListHash of the bytes

  bool operator==(const DetectionListIdentity& o) const {
    return size == o.size && modificationTime == o.modificationTime && hash == o.hash;
  }
  bool operator!=(const DetectionListIdentity& o) const { return !(*this == o); }
};

// A fast 64-bit hash of a byte stream, fed in pieces of any size (the result
// does not depend on how the bytes were split). Four independent lanes of
// multiply-rotate rounds over 32-byte stripes, so it runs near memory speed.
class ByteHasher {
 public:
  void update(const void* data, std::size_t size);
  std::uint64_t digest() const;

 private:
  void consumeStripe_(const unsigned char* stripe);
  std::uint64_t lanes_[4] = {0x9E3779B185EBCA87ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                             0x85EBCA77C2B2AE63ull};
  unsigned char pending_[32] = {};
  std::size_t pendingSize_ = 0;
  std::uint64_t total_ = 0;
};

std::uint64_t detectionListHash(const void* data, std::size_t size);

// Size, modification time and hash of the file at `path` (read in blocks), or
// none with `error` set when it cannot be read.
std::optional<DetectionListIdentity> detectionListIdentity(const std::string& path, std::string* error = nullptr);
