#pragma once
// Writing video files from 8-bit pixels: for the demo data, test fixtures and
// benchmarks (the program itself never writes video).
//
// Implemented:
//  - H.264 through libx264 (in Debian's libavcodec) or MPEG-4 part 2, in an
//    MP4, MOV, MKV or AVI container chosen by the file's extension;
//  - GOP length, B-frames, open GOPs (H.264), quality or bit rate, rotation
//    metadata, the MP4 index before the data ("fast start");
//  - frames at a constant rate, or each at its own time (variable rate);
//  - `repeat`: the encoded frames written that many times in a row (closed
//    GOPs, constant rate), a long file from a short encode;
//  - written to "<file>.tmp" and renamed over the file when finished, so a
//    failed run leaves no partial video under the name.
// Limits:
//  - 4:2:0 chroma, so width and height must be even for H.264;
//  - no audio.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ofVideoReader.h"

enum class ofVideoCodec { h264, mpeg4 };

struct ofVideoWriterSettings {
  int width = 0;
  int height = 0;
  double framesPerSecond = 25.0;
  ofVideoCodec codec = ofVideoCodec::h264;
  int gopLength = 50;   // frames from one keyframe to the next
  int maxBFrames = 2;   // 0: none
  bool openGop = false; // leading B-frames of a GOP refer to the GOP before
  int quality = 23;     // H.264: constant rate factor (0 best .. 51); MPEG-4: quantiser 2 .. 31
  std::int64_t bitRate = 0;  // bits a second; 0 keeps `quality`
  std::string preset = "veryfast";  // H.264 speed/size trade-off
  int rotationDegrees = 0;   // clockwise, written as display metadata
  bool fastStart = false;    // MP4/MOV: the index before the data
  int repeat = 1;            // the encoded frames written this many times
  // Time stamps in units of 1/timeBaseDenominator seconds for addFrame's
  // `seconds`; 0: one unit per frame at framesPerSecond.
  int timeBaseDenominator = 0;
  ofVideoPixelFormat input = ofVideoPixelFormat::rgb;  // what addFrame is given
  int threads = 0;  // encoder threads; 0: the library's choice
};

class ofVideoWriter;

struct ofVideoWriterOpening {
  std::unique_ptr<ofVideoWriter> writer;
  std::string message;  // why not, naming the file; "" on success
  bool ok() const { return writer != nullptr; }
};

class ofVideoWriter {
 public:
  static ofVideoWriterOpening create(const std::string& path, const ofVideoWriterSettings& settings);
  ~ofVideoWriter();
  ofVideoWriter(const ofVideoWriter&) = delete;
  ofVideoWriter& operator=(const ofVideoWriter&) = delete;

  // Adds a frame of width x height pixels (3 bytes a pixel for rgb, 1 for
  // grey, rows packed). `seconds`: its presentation time when the rate is
  // variable (needs timeBaseDenominator); otherwise frames follow each other at
  // framesPerSecond. "" on success, else why.
  std::string addFrame(const unsigned char* pixels, std::optional<double> seconds = std::nullopt);
  // Flushes the encoder, writes the repeats and the index, renames the file
  // into place. "" on success, else why (the partial file is removed).
  std::string finish();

  // The name of the encoder in use, e.g. "libx264".
  std::string encoderName() const;

  struct State;  // the library's side; opaque outside ofVideoWriter.cpp

 private:
  ofVideoWriter();
  std::string path_;
  ofVideoWriterSettings settings_;
  std::unique_ptr<State> state_;
};
