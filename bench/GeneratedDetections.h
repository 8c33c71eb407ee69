// The detection list the benchmarks run on, generated: 30 objects a frame in
// the tracker's line format, "f : id kind x y w h, ...", with moving boxes,
// some fractional coordinates, and kinds "car", "bike" and now and then
// "group" (the only kind the program tells apart), as the tracker writes them;
// and the same detections as tracker-benchmark rows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "config/RunData.h"
#include "review/RunReview.h"

constexpr int kObjectsPerFrame = 30;
// Each of the 30 slots holds one object for 150 frames, then a new id takes
// it over: 30 x 100,000 / 150 = 20,000 ids over 100,000 frames. Slots are
// staggered so new ids arrive all the time, as in traffic.
constexpr int kLifeFrames = 150;

inline void appendNumber(std::string& out, int value) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", value);
  out.append(text, static_cast<std::size_t>(n));
}

// The id that slot `slot` holds at `frame`.
inline int generatedId(int frame, int slot) { return ((frame + slot * 5) / kLifeFrames) * kObjectsPerFrame + slot; }

// Appends the box of slot `s` at `frame`, "x y w h" with `separator` between.
inline void appendGeneratedBox(std::string& out, int frame, int s, char separator) {
  appendNumber(out, 10 + 4 * ((frame + s * 5) % kLifeFrames));  // moves 4 px a frame: 596 px over a life
  out += '.';
  appendNumber(out, s % 10);
  out += separator;
  appendNumber(out, 20 + 11 * s);
  out += separator;
  appendNumber(out, 12 + s % 9);  // small and large boxes: bikes and cars
  out += separator;
  appendNumber(out, 18 + 2 * (s % 13));
}

// Appends frame `frame`'s line, then `lineEnd`.
inline void appendDetectionLine(std::string& out, int frame, const char* lineEnd = "") {
  appendNumber(out, frame);
  out += " : ";
  for (int s = 0; s < kObjectsPerFrame; ++s) {
    appendNumber(out, generatedId(frame, s));
    out += s % 7 == 0 ? " group " : (s % 3 == 0 ? " bike " : " car ");
    appendGeneratedBox(out, frame, s, ' ');
    out += ", ";
  }
  out += lineEnd;
}

// The same detection as a tracker-benchmark row, as a tracker writes it:
// "frame,id,x,y,w,h,1,-1,-1,-1" and a line break. That format numbers frames
// from 1, so the described list's frame f is row frame f + 1.
inline void appendTrackerRow(std::string& out, int frame, int slot) {
  appendNumber(out, frame + 1);
  out += ',';
  appendNumber(out, generatedId(frame, slot));
  out += ',';
  appendGeneratedBox(out, frame, slot, ',');
  out += ",1,-1,-1,-1\n";
}

// The rows of frames 0..frames-1, each a (frame, slot) pair packed as
// frame * kObjectsPerFrame + slot, in an order shuffled with a fixed seed: a
// tracker's file in the worst order for reading.
inline std::vector<std::uint32_t> shuffledTrackerRows(int frames) {
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(frames) * kObjectsPerFrame);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint32_t>(i);
  // A fixed xorshift, so every build and platform shuffles alike.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t i = rows.size(); i > 1; --i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::swap(rows[i - 1], rows[state % i]);
  }
  return rows;
}

// Frames 0..frames-1 as the lines of a list file, and the empty piece after its
// final line break, as the program holds them after reading it.
inline std::vector<std::string> generatedDetectionLines(int frames) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(frames) + 1);
  for (int f = 0; f < frames; ++f) {
    lines.emplace_back();
    lines.back().reserve(kObjectsPerFrame * 28 + 12);
    appendDetectionLine(lines.back(), f);
  }
  lines.emplace_back();
  return lines;
}

// Writes the rows of frames 0..frames-1 to `path` in that shuffled order.
inline bool writeShuffledTrackerList(const std::string& path, int frames) {
  std::ofstream out(path, std::ios::binary);
  std::string text;
  for (const std::uint32_t row : shuffledTrackerRows(frames)) {
    appendTrackerRow(text, static_cast<int>(row / kObjectsPerFrame), static_cast<int>(row % kObjectsPerFrame));
    if (text.size() > (1 << 20)) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

// The run review of a list held in memory, as the window has it after
// start-up: PROCESS DATA is its process().
inline RunReview generatedRunReview(std::vector<std::string> lines, int lastFrame, const ofRectangle& region) {
  RunData run;
  run.detectionLines = std::move(lines);
  run.detectionListFound = true;
  run.detectionListPath = "generated";
  run.lastFrame = lastFrame;
  run.config.regionOfInterest = region;
  return RunReview(std::move(run), ReviewSettings(), "review.json");
}
