/*
 * Builds a table of a video's shown frames from its packet list, recording for each frame the
 * packet decoding should start from, and stores that packet list as a checksummed cache blob.
 * ofMakeVideoIndex picks one of three ways to identify frames, and the lookup methods depend on
 * the sort order that choice leaves behind. Serialising writes just the packets, time base and
 * key; parsing checks the blob and runs ofMakeVideoIndex again, so frames are derived, not stored.
 * The key, made from file size, modification time and a hash of the head and tail, ties a blob to
 * one state of the video.
 */
#include "ofVideoIndex.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "ofFile.h"

namespace {

// A chain of keyframes longer than this between a frame and the keyframe it
// can start from means time stamps no encoder writes: start from the first.
constexpr int kMaxKeyframeWalk = 64;

constexpr char kMagic[8] = {'T', 'R', 'V', 'I', 'N', 'D', 'E', 'X'};
// Raise this whenever the byte layout changes, so that blobs in the old layout are refused.
constexpr std::uint32_t kVersion = 1;
// In order: magic, version, file size, modification time, head and tail hash, time base numerator
// and denominator, packet count. That is 52 bytes, and the parser's literal offsets 8, 12, 20, 28,
// 36 and 40 follow from it.
constexpr std::size_t kHeaderBytes = 8 + 4 + 8 + 8 + 8 + 4 + 4 + 8;
// Presentation time, decode time, position, size and one flag byte: 29 bytes.
constexpr std::size_t kPacketBytes = 8 + 8 + 8 + 4 + 1;
constexpr std::size_t kChecksumBytes = 8;
// One mebibyte is hashed at each end of the video, so making a key stays cheap for huge files.
constexpr std::size_t kKeyBlockBytes = std::size_t{1} << 20;

// Eight bytes a step, each mixed by a multiply and a rotation: fast enough for
// a cache file of a day's index, and any changed byte changes the result.
class Hash64 {
 public:
  void update(const void* data, std::size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      // memcpy because the data may start at any address, aligned or not.
      std::memcpy(&word, bytes + i, 8);
      mix(word);
    }
    std::uint64_t tail = 0;
    for (std::size_t k = 0; i < size; ++i, ++k) tail |= static_cast<std::uint64_t>(bytes[i]) << (8 * k);
    // The tail fills at most 56 bits, so its byte count fits above it at bit 59. This tells a
    // short tail from the same tail followed by zero bytes.
    mix(tail ^ (static_cast<std::uint64_t>(size & 7) << 59));
    length_ += size;
  }
  // Works on a copy of the state, so it can be called without disturbing later updates. The shifts
  // and multiplies spread each bit of the state across the result.
  std::uint64_t digest() const {
    std::uint64_t h = state_ ^ length_;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
  }

 private:
  void mix(std::uint64_t word) {
    state_ ^= word * 0x9E3779B97F4A7C15ull;
    state_ = (state_ << 31) | (state_ >> 33);
    state_ *= 0xC2B2AE3D27D4EB4Full;
  }
  std::uint64_t state_ = 0x27D4EB2F165667C5ull;
  std::uint64_t length_ = 0;
};

// Writes the lowest byte first whatever the machine's byte order; `get` reverses it. Signed fields
// are passed through an unsigned type and cast back on reading, so negative values survive.
void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Does no bounds check: the caller has to make sure at + bytes lies within the input.
std::uint64_t get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

}  // namespace

// A binary search for an exact match, returning the frame number or -1. It relies on
// ofMakeVideoIndex leaving the frames sorted by strictly increasing time in this order.
std::int64_t ofVideoIndex::frameOfTimestamp(std::int64_t pts) const {
  if (order != ofVideoFrameOrder::timestamps) return -1;
  const auto found = std::lower_bound(frames.begin(), frames.end(), pts,
                                      [](const ofVideoIndexFrame& f, std::int64_t t) { return f.pts < t; });
  if (found == frames.end() || found->pts != pts) return -1;
  return found - frames.begin();
}

// Counts the shown frames that come before `packet` in decode order. With packets 0, 1 and 2 where
// 1 is discarded, packet 2 gives 1. The search needs frames sorted by packet, which does not hold
// in timestamps order, hence the -1.
std::int64_t ofVideoIndex::framesBeforePacket(std::int32_t packet) const {
  if (order == ofVideoFrameOrder::timestamps) return -1;
  const auto found = std::lower_bound(frames.begin(), frames.end(), packet,
                                      [](const ofVideoIndexFrame& f, std::int32_t p) { return f.packet < p; });
  return found - frames.begin();
}

double ofVideoIndex::averageFrameRate() const {
  // With startCounts the pts fields are plain counters, not times, so no rate can be derived.
  if (order == ofVideoFrameOrder::startCounts || frames.size() < 2 || timeBaseNumerator <= 0 || timeBaseDenominator <= 0) return 0.0;
  const double span = static_cast<double>(frames.back().pts - frames.front().pts) * timeBaseNumerator /
                      timeBaseDenominator;
  // N frames span N - 1 intervals: times 0, 512 and 1024 in a 1/12800 base cover 0.08 s, and 2 /
  // 0.08 gives 25.
  return span > 0.0 ? static_cast<double>(frames.size() - 1) / span : 0.0;
}

// Chooses the frame order, lists the shown packets as frames, then finds where decoding must start
// for each one. Discarded packets get no frame but stay in the list, so packet numbers keep
// matching the stream and a discarded keyframe can still be a starting point.
ofVideoIndex ofMakeVideoIndex(std::vector<ofVideoPacket> packets, int timeBaseNumerator, int timeBaseDenominator) {
  ofVideoIndex index;
  index.packets = std::move(packets);
  index.timeBaseNumerator = timeBaseNumerator;
  index.timeBaseDenominator = timeBaseDenominator;
  const std::vector<ofVideoPacket>& all = index.packets;
  // The index's own numbers are 32-bit; a stream with more packets than that
  // keeps its first 2^31 - 1.
  const std::size_t count = std::min<std::size_t>(all.size(), INT32_MAX);

  // Presentation times where every shown packet has one; decode times only
  // (AVI) put the frames in decode order, counted from their keyframe.
  bool allPts = true, allDts = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (all[i].discard) continue;
    allPts = allPts && all[i].pts != kVideoNoTimestamp;
    allDts = allDts && all[i].dts != kVideoNoTimestamp;
  }
  index.order = allPts ? ofVideoFrameOrder::timestamps
                       : allDts ? ofVideoFrameOrder::keyframeCounts : ofVideoFrameOrder::startCounts;

  for (std::size_t i = 0; i < count; ++i) {
    if (all[i].discard) continue;
    ofVideoIndexFrame frame;
    // Without usable times the frame's own ordinal serves as its pts.
    frame.pts = allPts ? all[i].pts : allDts ? all[i].dts : static_cast<std::int64_t>(index.frames.size());
    frame.packet = static_cast<std::int32_t>(i);
    index.frames.push_back(frame);
  }
  if (index.order == ofVideoFrameOrder::timestamps) {
    std::stable_sort(index.frames.begin(), index.frames.end(),
                     [](const ofVideoIndexFrame& a, const ofVideoIndexFrame& b) { return a.pts < b.pts; });
    // After sorting, equal times are neighbours, so one pass finds them. One repeat is enough to
    // give up on times for the whole stream: decode order is restored and the pts values become 0,
    // 1, 2 and so on.
    for (std::size_t i = 1; i < index.frames.size(); ++i) {
      if (index.frames[i].pts != index.frames[i - 1].pts) continue;
      // Repeated time stamps cannot tell frames apart: count from the start.
      index.order = ofVideoFrameOrder::startCounts;
      std::sort(index.frames.begin(), index.frames.end(),
                [](const ofVideoIndexFrame& a, const ofVideoIndexFrame& b) { return a.packet < b.packet; });
      for (std::size_t k = 0; k < index.frames.size(); ++k) index.frames[k].pts = static_cast<std::int64_t>(k);
      break;
    }
  }

  // A position counted from the start is only known when decoding begins at the first packet.
  if (index.order == ofVideoFrameOrder::startCounts) {
    for (ofVideoIndexFrame& frame : index.frames) frame.seekPacket = 0;
    return index;
  }

  // The latest keyframe at or before each packet (decode order), -1 for none.
  std::vector<std::int32_t> lastKey(count, -1);
  std::int32_t firstKey = -1;
  for (std::size_t i = 0; i < count; ++i) {
    if (all[i].keyframe) {
      lastKey[i] = static_cast<std::int32_t>(i);
      if (firstKey < 0) firstKey = static_cast<std::int32_t>(i);
    } else {
      // Carries the previous answer forward, so the table takes one pass. Packets before the first
      // keyframe keep -1.
      lastKey[i] = i > 0 ? lastKey[i - 1] : -1;
    }
  }
  if (index.order == ofVideoFrameOrder::keyframeCounts) {
    // Frames ahead of the first keyframe have none to start from and use packet 0.
    for (ofVideoIndexFrame& frame : index.frames) frame.seekPacket = std::max<std::int32_t>(lastKey[frame.packet], 0);
    return index;
  }
  // A keyframe's own presentation time (a keyframe marked as not shown may
  // lack one: its decode time stands in).
  auto keyTime = [&](std::int32_t k) { return all[k].pts != kVideoNoTimestamp ? all[k].pts : all[k].dts; };
  for (ofVideoIndexFrame& frame : index.frames) {
    std::int32_t k = lastKey[frame.packet];
    // Leading frames of an open GOP are shown before their keyframe and refer
    // to the GOP before: start one keyframe earlier, as often as needed.
    int walked = 0;
    // Say keyframes sit at packet 0 with time 0 and packet 10 with time 12, and packet 11 has time
    // 10. The walk starts at 10, sees 12 > 10, steps to lastKey[9] = 0 and stops there.
    while (k >= 0 && keyTime(k) > frame.pts) {
      // Looking up k - 1 gives the keyframe strictly before k, so k shrinks at each step and the
      // loop ends.
      k = k > 0 ? lastKey[k - 1] : -1;
      if (++walked > kMaxKeyframeWalk) {
        k = firstKey;
        break;
      }
    }
    // -1 means no keyframe is early enough, so decoding starts at the first packet.
    frame.seekPacket = k >= 0 ? k : 0;
  }
  return index;
}

// Returns nothing when a read fails, with `error` handed to readAt for the cause. The result has
// to agree with the in-memory overload below in size and hash for the same content.
std::optional<ofVideoIndexKey> ofVideoIndexKeyOf(const ofRegularFileReader& file, std::string* error) {
  ofVideoIndexKey key;
  key.size = file.identity().size;
  key.modifiedNanoseconds = file.identity().modifiedNanoseconds;
  Hash64 hash;
  std::string block(static_cast<std::size_t>(std::min<std::uint64_t>(key.size, kKeyBlockBytes)), '\0');
  // A file no longer than one block has tailStart 0, so it is hashed whole twice; the in-memory
  // overload does the same. Files between one and two blocks have overlapping ends.
  const std::uint64_t tailStart = key.size > kKeyBlockBytes ? key.size - kKeyBlockBytes : 0;
  for (std::uint64_t start : {std::uint64_t{0}, tailStart}) {
    std::size_t have = 0;
    // A read may return fewer bytes than asked for, so it repeats until the block is full or the
    // file ends.
    while (have < block.size()) {
      const std::int64_t got = file.readAt(start + have, &block[have], block.size() - have, error);
      if (got < 0) return std::nullopt;
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
    }
    hash.update(block.data(), have);
  }
  key.headTailHash = hash.digest();
  return key;
}

// Bytes in memory have no modification time, so that field keeps its default. Compared with a key
// made from a file, the whole keys match only if that field agrees as well.
ofVideoIndexKey ofVideoIndexKeyOf(std::string_view bytes) {
  ofVideoIndexKey key;
  key.size = bytes.size();
  Hash64 hash;
  const std::size_t head = std::min(bytes.size(), kKeyBlockBytes);
  hash.update(bytes.data(), head);
  hash.update(bytes.data() + (bytes.size() - head), head);
  key.headTailHash = hash.digest();
  return key;
}

// Takes the packets from the index but the key from the caller, who must pass the key of the video
// those packets were read from.
std::string ofSerializeVideoIndex(const ofVideoIndex& index, const ofVideoIndexKey& key) {
  std::string out;
  out.reserve(kHeaderBytes + index.packets.size() * kPacketBytes + kChecksumBytes);
  out.append(kMagic, sizeof kMagic);
  put(out, kVersion, 4);
  put(out, key.size, 8);
  put(out, static_cast<std::uint64_t>(key.modifiedNanoseconds), 8);
  put(out, key.headTailHash, 8);
  put(out, static_cast<std::uint32_t>(index.timeBaseNumerator), 4);
  put(out, static_cast<std::uint32_t>(index.timeBaseDenominator), 4);
  put(out, index.packets.size(), 8);
  for (const ofVideoPacket& p : index.packets) {
    put(out, static_cast<std::uint64_t>(p.pts), 8);
    put(out, static_cast<std::uint64_t>(p.dts), 8);
    put(out, static_cast<std::uint64_t>(p.pos), 8);
    put(out, static_cast<std::uint32_t>(p.size), 4);
    // Bit 0 marks a keyframe, bit 1 a discarded packet; the parser refuses values above 3.
    put(out, (p.keyframe ? 1u : 0u) | (p.discard ? 2u : 0u), 1);
  }
  // Covers everything written so far, so it must be computed before its own eight bytes are
  // appended. The parser hashes the same range in one call.
  Hash64 checksum;
  checksum.update(out.data(), out.size());
  put(out, checksum.digest(), 8);
  return out;
}

// Returns an index only if each check passes; otherwise `reason`, when given, receives the cause.
// The order matters: the minimum length comes before any field is read, the version before the
// layout is relied on, and the checksum before the stored values are used.
std::optional<ofVideoIndex> ofParseVideoIndex(std::string_view bytes, const ofVideoIndexKey& key,
                                              std::string* reason) {
  auto refuse = [&](const char* why) -> std::optional<ofVideoIndex> {
    if (reason != nullptr) *reason = why;
    return std::nullopt;
  };
  if (bytes.size() < kHeaderBytes + kChecksumBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return refuse("it is not a keyframe index");
  if (get(bytes, 8, 4) != kVersion) return refuse("it was written by another version of the program");
  const std::uint64_t packetCount = get(bytes, kHeaderBytes - 8, 8);
  // The count must match the length exactly, so nothing is allocated on a
  // count the bytes do not back.
  const std::uint64_t body = bytes.size() - kHeaderBytes - kChecksumBytes;
  // The division test comes first so that the product cannot overflow. Three packets need a body
  // of 87 bytes, 147 with header and checksum.
  if (packetCount > body / kPacketBytes || packetCount * kPacketBytes != body)
    return refuse("its length does not match its packet count");
  Hash64 checksum;
  checksum.update(bytes.data(), bytes.size() - kChecksumBytes);
  if (checksum.digest() != get(bytes, bytes.size() - kChecksumBytes, 8)) return refuse("its checksum does not match");
  ofVideoIndexKey stored;
  stored.size = get(bytes, 12, 8);
  stored.modifiedNanoseconds = static_cast<std::int64_t>(get(bytes, 20, 8));
  stored.headTailHash = get(bytes, 28, 8);
  // Size, modification time or content hash may differ here; the blob itself is intact but belongs
  // to another state of the video.
  if (stored != key) return refuse("it was made for another version of the video");
  const auto numerator = static_cast<std::int32_t>(get(bytes, 36, 4));
  const auto denominator = static_cast<std::int32_t>(get(bytes, 40, 4));
  if (numerator <= 0 || denominator <= 0) return refuse("its time base is not positive");

  std::vector<ofVideoPacket> packets(static_cast<std::size_t>(packetCount));
  std::size_t at = kHeaderBytes;
  for (ofVideoPacket& p : packets) {
    p.pts = static_cast<std::int64_t>(get(bytes, at, 8));
    p.dts = static_cast<std::int64_t>(get(bytes, at + 8, 8));
    p.pos = static_cast<std::int64_t>(get(bytes, at + 16, 8));
    p.size = static_cast<std::int32_t>(get(bytes, at + 24, 4));
    const std::uint64_t flags = get(bytes, at + 28, 1);
    if (flags > 3) return refuse("a packet has unknown flags");
    p.keyframe = (flags & 1) != 0;
    p.discard = (flags & 2) != 0;
    at += kPacketBytes;
  }
  // Frames, order and seek packets are worked out afresh, so a change to those rules takes effect
  // on existing blobs without a new version number.
  return ofMakeVideoIndex(std::move(packets), numerator, denominator);
}
