#pragma once
// The keyframe index of a video: every packet of its video stream in decode
// order, and from it every frame in presentation order with the keyframe to
// start decoding from so that decoding forward yields exactly that frame.
// Plain data and plain functions: no codec library here, so the seek rules
// are tested on tables of packets.
//
// Implemented:
//  - frame n is the n-th frame in presentation order (sorted by presentation
//    time stamp), counted from 0; packets the container marks as not shown
//    (before an edit list's start) are decoded but are no frame;
//  - B-frames and open GOPs: a frame's start is the latest keyframe at or
//    before it in decode order whose own presentation time is not after the
//    frame's, so the leading B-frames of an open GOP start from the keyframe
//    before (their references come from the previous GOP);
//  - a stream with decode times only (AVI) has its frames counted from their
//    GOP's keyframe: decoding from a keyframe gives the GOP's frames in
//    presentation order (closed GOPs, as AVI writers make them);
//  - a stream whose packets lack usable time stamps (missing or repeated
//    times) has its frames counted from the start of the stream;
//  - the cache file: binary, keyed by the video's size, modification time and
//    a hash of its first and last MB, with a checksum over everything; a
//    damaged, short, long or mismatching file is refused with the reason, and
//    the frames are always rebuilt from the packets read back.
// Limits:
//  - 32 bytes a packet and 16 a frame in memory (an hour at 25 fps: 4.3 MB);
//  - counted frames assume every packet gives one frame: a damaged packet
//    there shifts the count until the next keyframe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ofRegularFileReader;

constexpr std::int64_t kVideoNoTimestamp = INT64_MIN;

// One packet of the video stream, in decode order.
struct ofVideoPacket {
  std::int64_t pts = kVideoNoTimestamp;  // presentation time, stream time base
  std::int64_t dts = kVideoNoTimestamp;  // decode time
  std::int64_t pos = -1;                 // byte offset in the file; -1 unknown
  std::int32_t size = 0;                 // bytes
  bool keyframe = false;
  bool discard = false;                  // decoded, never shown (edit list)
  bool operator==(const ofVideoPacket& o) const {
    return pts == o.pts && dts == o.dts && pos == o.pos && size == o.size && keyframe == o.keyframe &&
           discard == o.discard;
  }
};

// How a decoded frame is told apart from the others.
enum class ofVideoFrameOrder {
  timestamps,      // by its presentation time stamp
  keyframeCounts,  // by counting the frames decoded since its keyframe
  startCounts,     // by counting the frames decoded since the start
};

// One frame, in presentation order.
struct ofVideoIndexFrame {
  std::int64_t pts = kVideoNoTimestamp;
  std::int32_t packet = 0;      // its packet, decode order
  std::int32_t seekPacket = 0;  // the keyframe packet to start decoding from
};

struct ofVideoIndex {
  std::vector<ofVideoPacket> packets;     // decode order
  std::vector<ofVideoIndexFrame> frames;  // presentation order
  int timeBaseNumerator = 1;
  int timeBaseDenominator = 25;
  ofVideoFrameOrder order = ofVideoFrameOrder::timestamps;

  std::int64_t frameCount() const { return static_cast<std::int64_t>(frames.size()); }
  // The frame with this presentation time, or -1 (order timestamps only).
  std::int64_t frameOfTimestamp(std::int64_t pts) const;
  // How many frames come before the first frame of `packet` in decode order:
  // the number of the first frame out of the decoder after a seek to that
  // keyframe (counted orders).
  std::int64_t framesBeforePacket(std::int32_t packet) const;
  // Frames per second over the whole stream (frames / span of time stamps);
  // 0 when it cannot be told (fewer than two frames, no time stamps).
  double averageFrameRate() const;
};

// Builds the frames from `packets` (decode order). Takes the packets over.
ofVideoIndex ofMakeVideoIndex(std::vector<ofVideoPacket> packets, int timeBaseNumerator, int timeBaseDenominator);

// What ties a cache file to one version of a video.
struct ofVideoIndexKey {
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t headTailHash = 0;  // of the first and the last MB
  bool operator==(const ofVideoIndexKey& o) const {
    return size == o.size && modifiedNanoseconds == o.modifiedNanoseconds && headTailHash == o.headTailHash;
  }
  bool operator!=(const ofVideoIndexKey& o) const { return !(*this == o); }
};

// The key of an open file (reads at most 2 MB). None, with the reason in
// `error`, when the reads fail.
std::optional<ofVideoIndexKey> ofVideoIndexKeyOf(const ofRegularFileReader& file, std::string* error = nullptr);
// The key of bytes in memory (modification time 0).
ofVideoIndexKey ofVideoIndexKeyOf(std::string_view bytes);

// The cache file's bytes.
std::string ofSerializeVideoIndex(const ofVideoIndex& index, const ofVideoIndexKey& key);

// The index stored in `bytes` when they are a whole, undamaged cache file for
// `key`; otherwise none, with why in `reason` ("it was made for another version
// of the video", "its checksum does not match", ...). Never allocates more than
// the bytes given suggest.
std::optional<ofVideoIndex> ofParseVideoIndex(std::string_view bytes, const ofVideoIndexKey& key,
                                              std::string* reason = nullptr);
