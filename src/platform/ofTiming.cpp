/*
 * Adds up spans of time per thread name and stage in one mutex-guarded map and writes the totals
 * as a table. The first ofTimingEnabled call reads the environment variable and settles whether
 * spans are recorded; ofTimingAdd and ofTimingWriteFile ask it first and return early when the log
 * is off. Each thread keeps its own name, and threads with the same name share their totals.
 */
#include "ofTiming.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

#include "ofFile.h"

namespace {

struct Totals {
  long long count = 0;
  double seconds = 0.0;
};

struct TimingLog {
  std::mutex mutex;
  // (thread name, stage) -> totals; names keep threads of one role together.
  std::map<std::pair<std::string, std::string>, Totals> totals;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::string path;
};

TimingLog& timingLog() {
  static TimingLog log;
  return log;
}

std::atomic<int> enabledState{-1};  // -1 not looked at yet, 0 off, 1 on

thread_local std::string threadName;

const std::string& currentThreadName() {
  // Asked of the system once per thread; the answer is kept until ofSetCurrentThreadName replaces
  // it.
  if (threadName.empty()) {
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0')
      threadName = name;
    else
      threadName = "thread";
  }
  return threadName;
}

}  // namespace

void ofSetCurrentThreadName(const std::string& name) {
  threadName = name;
  // Linux allows 16 bytes including the closing null and refuses longer names, so the system gets
  // the first 15 while the table shows the full name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

bool ofTimingEnabled() {
  int state = enabledState.load(std::memory_order_relaxed);
  if (state < 0) {
    const char* path = std::getenv("TRACKREVIEW_TIMING");
    state = path != nullptr && *path != '\0' ? 1 : 0;
    if (state == 1) {
      TimingLog& log = timingLog();
      std::lock_guard<std::mutex> lock(log.mutex);
      log.path = path;
    }
    enabledState.store(state, std::memory_order_relaxed);
  }
  return state == 1;
}

void ofTimingAdd(const char* stage, double seconds) {
  if (!ofTimingEnabled()) return;
  const std::string& name = currentThreadName();
  TimingLog& log = timingLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  Totals& totals = log.totals[{name, stage}];
  ++totals.count;
  totals.seconds += seconds;
}

std::string ofTimingTable() {
  TimingLog& log = timingLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  std::ostringstream out;
  char line[256];
  std::snprintf(line, sizeof line, "seconds\t%.3f\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - log.start).count());
  out << line;
  for (const auto& [key, totals] : log.totals) {
    // The last column is the mean: 4 spans totalling 0.1 s give 1000 * 0.1 / 4 = 25.000 ms.
    std::snprintf(line, sizeof line, "%s\t%s\t%lld\t%.4f\t%.3f\n", key.first.c_str(), key.second.c_str(), totals.count,
                  totals.seconds, totals.count > 0 ? 1000.0 * totals.seconds / static_cast<double>(totals.count) : 0.0);
    out << line;
  }
  return out.str();
}

void ofTimingWriteFile() {
  if (!ofTimingEnabled()) return;
  // Copied under a lock that ends before ofTimingTable is called, since that locks the same mutex
  // and a std::mutex must not be locked twice by one thread.
  std::string path;
  {
    TimingLog& log = timingLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    path = log.path;
  }
  const std::string error = ofSaveFileAtomically(path, ofTimingTable());
  if (!error.empty()) std::fprintf(stderr, "[warning] timing log not written: %s\n", error.c_str());
}
