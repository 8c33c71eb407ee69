#pragma once
// Where the time of each frame goes, per thread: an opt-in log for measuring
// playback, off (one relaxed atomic load per record) unless the environment
// variable TRACKREVIEW_TIMING names a file when the program starts. Then every
// span adds to its thread's totals per stage (decode, convert, resize, upload,
// draw, wait, ...) and ofTimingWriteFile() writes the table there.
//
// Implemented: totals per thread name and stage (count, seconds), safe from
// any thread; threads named for the system too (ps, top and /proc show the
// name), so an outside profile tells them apart.
// Limits: totals only, no timeline; a stage's time is wall time, which
// includes time the thread waited for a core.

#include <chrono>
#include <string>

// Names the calling thread (at most 15 characters are kept by the system).
void ofSetCurrentThreadName(const std::string& name);

bool ofTimingEnabled();
// Adds `seconds` of this thread's time to `stage` (a string literal).
void ofTimingAdd(const char* stage, double seconds);
// The totals so far: one line per thread and stage,
// "thread<TAB>stage<TAB>count<TAB>seconds<TAB>mean milliseconds", after a
// header line with the seconds since the log started.
std::string ofTimingTable();
// Writes ofTimingTable() to the file TRACKREVIEW_TIMING names (when enabled).
void ofTimingWriteFile();

// Times its own life as one span of `stage` when the log is enabled.
class ofTimedSpan {
 public:
  explicit ofTimedSpan(const char* stage) : stage_(ofTimingEnabled() ? stage : nullptr) {
    if (stage_ != nullptr) start_ = std::chrono::steady_clock::now();
  }
  ~ofTimedSpan() {
    if (stage_ != nullptr)
      ofTimingAdd(stage_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
  }
  ofTimedSpan(const ofTimedSpan&) = delete;
  ofTimedSpan& operator=(const ofTimedSpan&) = delete;

 private:
  const char* stage_;
  std::chrono::steady_clock::time_point start_;
};
