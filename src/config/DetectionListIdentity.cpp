/*
 * Computes a 64-bit hash of a byte stream and from it the identity of a list file. Bytes go
 * through update in whole stripes to the four lanes, a remainder waits in pending_, and digest
 * folds lanes, length and remainder together. The file lookup first compares size and time with a
 * recorded identity, and reads and hashes the content only when they differ.
 */
#include "config/DetectionListIdentity.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ofFile.h"

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

// bits must stay within 1 to 63, as a shift by 64 is undefined.
std::uint64_t rotateLeft(std::uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

std::uint64_t mixWord(std::uint64_t lane, std::uint64_t word) {
  lane += word * kPrime2;
  return rotateLeft(lane, 31) * kPrime1;
}

}  // namespace

void ByteHasher::consumeStripe_(const unsigned char* stripe) {
  for (int i = 0; i < 4; ++i) {
    std::uint64_t word;
    // Copied rather than cast, since a stripe inside the caller's buffer need not be aligned for
    // 64-bit access.
    std::memcpy(&word, stripe + 8 * i, 8);
    lanes_[i] = mixWord(lanes_[i], word);
  }
}

void ByteHasher::update(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  total_ += size;
  // The waiting remainder is filled up first, so stripes start at the same stream offsets however
  // the input is split: after two pieces of 20 bytes, 12 of the second complete a stripe and 8
  // wait, as with one piece of 40.
  if (pendingSize_ > 0) {
    const std::size_t take = std::min(size, sizeof pending_ - pendingSize_);
    std::memcpy(pending_ + pendingSize_, bytes, take);
    pendingSize_ += take;
    bytes += take;
    size -= take;
    // The piece is used up here; going on would hash a half-filled stripe and lose the count.
    if (pendingSize_ < sizeof pending_) return;
    consumeStripe_(pending_);
    pendingSize_ = 0;
  }
  for (; size >= sizeof pending_; bytes += sizeof pending_, size -= sizeof pending_) consumeStripe_(bytes);
  std::memcpy(pending_, bytes, size);
  pendingSize_ = size;
}

std::uint64_t ByteHasher::digest() const {
  std::uint64_t h = rotateLeft(lanes_[0], 1) + rotateLeft(lanes_[1], 7) + rotateLeft(lanes_[2], 12) +
                    rotateLeft(lanes_[3], 18);
  h ^= total_ * kPrime3;
  // Bytes past pendingSize_ are stale from earlier stripes and must not count.
  for (std::size_t i = 0; i < pendingSize_; ++i) h = (h ^ pending_[i]) * 0x100000001B3ull;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

std::uint64_t detectionListHash(const void* data, std::size_t size) {
  ByteHasher hasher;
  hasher.update(data, size);
  return hasher.digest();
}

namespace {

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

std::optional<DetectionListIdentity> detectionListIdentity(const std::string& path, std::string* error) {
  return detectionListIdentity(path, std::nullopt, error);
}

std::optional<DetectionListIdentity> detectionListIdentity(const std::string& path,
                                                           const std::optional<DetectionListIdentity>& recorded,
                                                           std::string* error) {
  const ofInputFile file(path);
  if (!file.isOpen()) {
    if (error) *error = "detection list " + inQuotes(path) + ": " + file.reason();
    return std::nullopt;
  }
  if (recorded && recorded->size == file.size() && recorded->modificationTime == file.modifiedNanoseconds())
    return recorded;
  ByteHasher hasher;
  std::vector<unsigned char> block(1 << 20);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(file.descriptor(), block.data(), block.size());
    // A signal interrupted the read before any data came, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = "detection list " + inQuotes(path) + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    hasher.update(block.data(), static_cast<std::size_t>(n));
    total += static_cast<std::uint64_t>(n);
  }
  DetectionListIdentity identity;
  // The bytes actually read, so that size and hash describe the same content.
  identity.size = total;
  identity.modificationTime = file.modifiedNanoseconds();
  identity.hash = hasher.digest();
  return identity;
}
