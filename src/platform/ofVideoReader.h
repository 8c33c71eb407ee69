#pragma once
// Reading a video file frame by frame, exactly: frame n is the n-th frame in
// presentation order, counted from 0, whatever the GOP structure.
//
// Implemented:
//  - files (regular files only, read through our own I/O, so a FIFO or device
//    never blocks) and bytes in memory; MP4/MOV, MKV, AVI and whatever else the
//    installed FFmpeg reads;
//  - the keyframe index (see ofVideoIndex.h): for MP4/MOV from the
//    container's sample tables (one pass over the packets that reads no
//    sample bytes), otherwise by one pass over the packets without decoding;
//    cancellable, with progress; cached as a small file keyed by the video's
//    size, modification time and a hash of its first and last MB, written by
//    temp + rename; a damaged or mismatching cache file is rebuilt, an
//    unwritable folder keeps the index in memory with one note;
//  - decodeFrame(n): continues forward when n is ahead of the decoder within
//    reach (its GOP already started), otherwise seeks to the keyframe packet of
//    n and decodes forward; frames decoded on the way can be handed out (to
//    fill a cache) so a step back into a GOP costs one GOP decode for all of it;
//  - output as 8-bit RGB or grey (luma, full range), at the video's size or
//    scaled down (area average) to a smaller size: one conversion per frame
//    handed out, at the size asked;
//  - frame-threaded decoding (threads settable) for sequential playback;
//  - bad input: not a video, no video stream, zero frames, over the pixel
//    limit (checked before decoding, and again on every frame), a file cut
//    short (the frames past the cut are missing; one note at open), a damaged
//    packet (that frame is missing, the next keyframe's GOP is clean), a frame
//    asked beyond the end (missing). Every loop is bounded; the library's own
//    allocations are capped and its console output is kept off standard error
//    (its last words go into the messages).
// Limits:
//  - one reader is used by one thread at a time (it is not locked inside);
//    separate readers, of the same file or not, run in parallel freely;
//  - rotation metadata is reported, frames are given as stored;
//  - a stream without usable time stamps is read by counting frames decoded
//    from the start (exact, slow for far frames; one note says so).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ofImageCodec.h"
#include "ofVideoIndex.h"

enum class ofVideoPixelFormat { rgb, grey };

// How frames are handed out.
struct ofVideoOutput {
  ofVideoPixelFormat format = ofVideoPixelFormat::rgb;
  // 0 x 0: the video's own size. Otherwise the frame is scaled to this size
  // (meant for a smaller one: the size it is shown at).
  int width = 0;
  int height = 0;
  // Set (by another thread) to give the decode up between packets: the frame
  // then comes back missing with "cancelled" in its message.
  const std::atomic<bool>* cancel = nullptr;
};

enum class ofVideoFrameProblem {
  none,     // decoded cleanly
  missing,  // no such frame in the file (cut short, damaged packet, beyond the end)
  refused,  // over the pixel limit
};

struct ofVideoFrame {
  std::int64_t frame = -1;  // presentation index
  int width = 0;
  int height = 0;
  int channels = 0;                   // 3 (rgb) or 1 (grey); 0 without pixels
  std::vector<unsigned char> pixels;  // rows packed, top to bottom
  ofVideoFrameProblem problem = ofVideoFrameProblem::missing;
  std::string message;  // one line naming the file and the frame when there is a problem
  // Missing because it lies outside what the file holds (before 0, past the
  // last frame, or past the cut of a file cut short; the open said so once),
  // not because its own bytes are damaged.
  bool outsideFile = false;
  bool hasPixels() const { return problem == ofVideoFrameProblem::none; }
};

struct ofVideoInfo {
  int width = 0;
  int height = 0;
  std::int64_t frameCount = 0;    // exact, from the index
  double framesPerSecond = 0.0;   // average over the stream (variable rate: still frame n is the n-th)
  int rotationDegrees = 0;        // from the display matrix, as stored (0 when none)
  std::string codecName;          // "h264", "hevc", "mpeg4", ...
  std::string containerName;      // "mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", "avi", ...
  bool fastSeek = true;           // false: far frames are found by decoding from the start
  bool indexFromCache = false;    // the index was read from its cache file
};

struct ofVideoIndexProgress {
  std::uint64_t bytesRead = 0;   // position reached in the file
  std::uint64_t bytesTotal = 0;  // the file's size
  std::int64_t packets = 0;      // packets of the video stream seen so far
};
// Called now and then during an index pass; returning false cancels the open.
using ofVideoProgressFunction = std::function<bool(const ofVideoIndexProgress&)>;

struct ofVideoReaderSettings {
  ofDecodeLimits limits;  // the pixel limit applies to every frame
  // Where the keyframe index is cached: "" for "<video path>.index" beside the
  // video; "-" for no cache file at all. Ignored for memory input.
  std::string indexPath;
  int decoderThreads = 0;  // 0: one per core (at most 8); 1: no threads
  ofVideoProgressFunction progress;
  const std::atomic<bool>* cancel = nullptr;  // set to cancel an open in progress
  // MP4/MOV: take the packets' places and times from the container's tables
  // without reading their bytes. False reads every packet (to check the
  // tables' reading against).
  bool skimContainerIndex = true;
};

enum class ofVideoOpenError {
  none,
  unreadable,     // missing, not a regular file, no permission (the file message says which)
  notVideo,       // the library cannot read it as a container
  noVideoStream,  // a container without a video stream
  noDecoder,      // the codec is not available
  noFrames,       // a video stream with zero frames
  refused,        // over the pixel limit
  cancelled,      // cancel flag or progress callback
};

class ofVideoReader;

struct ofVideoOpenResult {
  std::unique_ptr<ofVideoReader> reader;  // null when error is not none
  ofVideoOpenError error = ofVideoOpenError::none;
  // One line naming the file and the library's reason, e.g. "cannot open video
  // data/a.mp4: Invalid data found when processing input"; "" on success.
  std::string message;
  // One line each, for the console: the index cache could not be written, the
  // file is cut short, rotation metadata, no usable time stamps.
  std::vector<std::string> notes;
  bool ok() const { return reader != nullptr; }
};

// Frames decoded on the way to the one asked for (and the one right after a
// frame found missing). `wants` is asked first, so frames nobody needs are
// never converted; `take` receives the converted frame.
struct ofVideoFramesOnTheWay {
  std::function<bool(std::int64_t frame)> wants;
  std::function<void(ofVideoFrame&& frame)> take;
};

class ofVideoReader {
 public:
  // Opens a file: probes it and loads (or builds and caches) its index.
  static ofVideoOpenResult open(const std::string& path, const ofVideoReaderSettings& settings = {});
  // Opens bytes in memory (copied); `name` stands for the file in messages.
  // No cache file.
  static ofVideoOpenResult openMemory(std::string bytes, const std::string& name,
                                      const ofVideoReaderSettings& settings = {});
  // A second reader of the same video sharing this one's index (no new index
  // pass, no cache file read); for a second thread.
  ofVideoOpenResult reopen() const;

  ~ofVideoReader();
  ofVideoReader(const ofVideoReader&) = delete;
  ofVideoReader& operator=(const ofVideoReader&) = delete;

  const ofVideoInfo& info() const { return info_; }
  const ofVideoIndex& index() const { return *index_; }
  const std::string& name() const { return name_; }

  // Decodes frame n (0-based, presentation order). A frame outside 0 .. count-1,
  // past the cut of a short file or whose packet is damaged comes back missing
  // with its message. Never throws.
  ofVideoFrame decodeFrame(std::int64_t n, const ofVideoOutput& output = {},
                           const ofVideoFramesOnTheWay* onTheWay = nullptr);

  // What the reader did so far, for tests and benchmarks.
  struct Counters {
    std::int64_t seeks = 0;            // jumps to a keyframe
    std::int64_t packetsDecoded = 0;   // packets given to the decoder
    std::int64_t framesConverted = 0;  // colour conversions
  };
  const Counters& counters() const { return counters_; }

  // The library's side of a reader; opaque outside ofVideoReader.cpp.
  struct State;

 private:
  ofVideoReader();
  static ofVideoOpenResult openSource(std::shared_ptr<const void> source, const std::string& name,
                                      const ofVideoReaderSettings& settings,
                                      std::shared_ptr<const ofVideoIndex> index);

  std::string name_;
  ofVideoReaderSettings settings_;
  ofVideoInfo info_;
  std::shared_ptr<const ofVideoIndex> index_;
  std::unique_ptr<State> state_;
  Counters counters_;
};

// The short name of the installed H.264 decoder and library version, for a
// report line, e.g. "libavcodec 59.37.100".
std::string ofVideoLibraryVersion();
