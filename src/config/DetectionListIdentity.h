#pragma once
// The identity of a detection list: what tells whether corrections (and other
// review state tied to a list) were made on the list at hand. Taken while the
// list is read (see RunData.h), or by reading the file on its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What identifies a detection list: its content, by size and hash. The
// modification time only spares the hash: a file whose size and time are the
// recorded ones is taken as unchanged without hashing it, while a copy with a
// new time (a copy without -p, an unzip, a checkout) is hashed, and is the
// same list when its bytes are.
struct DetectionListIdentity {
  std::uint64_t size = 0;               // bytes
  std::int64_t modificationTime = 0;    // nanoseconds since the epoch
  std::uint64_t hash = 0;               // detectionListHash of the bytes

  // The same list: same size and hash, whatever the times.
  bool sameContent(const DetectionListIdentity& o) const { return size == o.size && hash == o.hash; }
  // Every field equal (the record itself, not the list it names).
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
// The same, except that a file whose size and modification time are those of
// `recorded` is not read: `recorded` is returned as it is.
std::optional<DetectionListIdentity> detectionListIdentity(const std::string& path,
                                                           const std::optional<DetectionListIdentity>& recorded,
                                                           std::string* error = nullptr);
