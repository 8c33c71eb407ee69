// The detection list the benchmarks run on, generated: 30 objects a frame in
// the tracker's line format, "f : id kind x y w h, ...", with moving boxes,
// some fractional coordinates, and kinds "car", "bike" and now and then
// "group" (the only kind the program tells apart), as the tracker writes them.
#pragma once

#include <cstdio>
#include <string>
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

// Appends frame `frame`'s line, then `lineEnd`.
inline void appendDetectionLine(std::string& out, int frame, const char* lineEnd = "") {
  appendNumber(out, frame);
  out += " : ";
  for (int s = 0; s < kObjectsPerFrame; ++s) {
    appendNumber(out, generatedId(frame, s));
    out += s % 7 == 0 ? " group " : (s % 3 == 0 ? " bike " : " car ");
    appendNumber(out, 10 + 4 * ((frame + s * 5) % kLifeFrames));  // moves 4 px a frame: 596 px over a life
    out += '.';
    appendNumber(out, s % 10);
    out += ' ';
    appendNumber(out, 20 + 11 * s);
    out += ' ';
    appendNumber(out, 12 + s % 9);  // small and large boxes: bikes and cars
    out += ' ';
    appendNumber(out, 18 + 2 * (s % 13));
    out += ", ";
  }
  out += lineEnd;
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
