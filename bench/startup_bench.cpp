// Start-up on a large detection list: reading the file in text mode and
// splitting it into lines, exactly as setup does, and the memory that step
// takes at its peak.
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target startup_bench
//   run:   build-bench/startup_bench
//
// The list is generated once into a temporary folder: 30 objects a frame in the
// tracker's line format, about 100 MB, once with LF and once with CR LF line
// ends. Both are read warm, from the page cache, as after any earlier run.
//
//   BM_StartupReadDetectionList  what setup does: lines built while reading,
//                                the list hashed for its identity in the same pass
//   BM_StartupReadWithoutIdentity the same without the hash
//   BM_WholeTextThenSplit        whole text, then split (the file held twice)
//   BM_TouchFreshMemory          first touch of 100 MB of new memory alone
//
// Peak memory is measured in a forked child, so nothing the benchmark itself
// allocated or freed before counts: the child resets its high-water mark
// (/proc/self/clear_refs), runs the step once, keeps the lines alive as setup
// does, and reports VmHWM minus the resident size it started from. The
// "peak_per_file" counter is that growth divided by the file's size.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "RunLength.h"
#include "GeneratedDetections.h"
#include "config/RunConfig.h"
#include "config/RunData.h"
#include "ofFile.h"
#include "ofUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTargetBytes = 100u * 1000u * 1000u;

struct ListFile {
  fs::path folder;
  std::string name;  // relative to the data folder, as CONFIG.txt names it
  std::size_t bytes = 0;
  std::size_t lines = 0;
};

class GeneratedLists {
 public:
  GeneratedLists() {
    folder_ = fs::temp_directory_path() / ("trackreview-startup-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    lf_ = write("detections-lf.txt", "\n");
    crlf_ = write("detections-crlf.txt", "\r\n");
  }
  ~GeneratedLists() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const ListFile& lf() const { return lf_; }
  const ListFile& crlf() const { return crlf_; }
  std::string dataRoot() const { return folder_.string() + "/"; }

 private:
  ListFile write(const std::string& name, const char* lineEnd) const {
    ListFile file{folder_, name, 0, 0};
    std::ofstream out(folder_ / name, std::ios::binary);
    std::string chunk;
    for (int frame = 0; file.bytes < kTargetBytes; ++frame) {
      chunk.clear();
      appendDetectionLine(chunk, frame, lineEnd);
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      file.bytes += chunk.size();
      ++file.lines;
    }
    return file;
  }

  fs::path folder_;
  ListFile lf_, crlf_;
};

const GeneratedLists& lists() {
  static const GeneratedLists generated;
  return generated;
}

// Step 7 of setup: the list read through the data-path rule in text mode,
// cut at "\n" while it is read and hashed in the same pass for its identity,
// and the first frame from the head of the first line.
int readLines(const std::string& name, std::vector<std::string>& detectionLines, bool identify) {
  detectionLines.clear();
  const DetectionListRead read = readDetectionListLines(
      ofToDataPath(name), [&detectionLines](std::string_view line) { detectionLines.emplace_back(line); }, identify);
  benchmark::DoNotOptimize(read.identity);
  return detectionLines.empty() ? 0 : leadingFrameNumber(detectionLines.front());
}
int readAsSetupDoes(const std::string& name, std::vector<std::string>& detectionLines) {
  return readLines(name, detectionLines, true);
}
// The same without the identity: what hashing in the same pass costs.
int readWithoutIdentity(const std::string& name, std::vector<std::string>& detectionLines) {
  return readLines(name, detectionLines, false);
}

// The same lines from the whole text first, then split: the file is held
// twice at the peak. Kept as the baseline the line-by-line read replaced.
int readWholeTextThenSplit(const std::string& name, std::vector<std::string>& detectionLines) {
  ofFileContents file = ofReadRegularFile(ofToDataPath(name), SIZE_MAX);
  detectionLines = splitDetectionList(ofToTextMode(std::move(file.bytes)));
  if (detectionLines.size() > 1 && detectionLines.back().empty()) detectionLines.pop_back();
  return detectionLines.empty() ? 0 : leadingFrameNumber(detectionLines.front());
}

using ReadStep = int (*)(const std::string&, std::vector<std::string>&);

long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == field) {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

// Peak growth of the resident set, in bytes, while a fresh child process runs
// the step once; -1 when it cannot be measured.
long long peakGrowth(ReadStep step, const std::string& name) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(pipeEnds[0]);
    long long growth = -1;
    {
      ::malloc_trim(0);  // give back what the parent freed, so it is not reused unseen
      std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM back to VmRSS
      const long before = statusKilobytes("VmRSS:");
      std::vector<std::string> detectionLines;
      benchmark::DoNotOptimize(step(name, detectionLines));
      const long peak = statusKilobytes("VmHWM:");
      if (before >= 0 && peak >= 0) growth = (peak - before) * 1024LL;
      benchmark::DoNotOptimize(detectionLines.data());
    }
    const ssize_t written = ::write(pipeEnds[1], &growth, sizeof growth);
    ::_exit(written == sizeof growth ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  long long growth = -1;
  if (::read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return growth;
}

// Memory that the program has freed is handed back to the system before the
// next round (malloc_trim), so every round pays for fresh pages as a start-up
// does; on this kind of virtual machine first-touch page faults are the
// larger part of the time (see BM_TouchFreshMemory).
void runReadStep(benchmark::State& state, ReadStep step) {
  const ListFile& file = state.range(0) == 0 ? lists().lf() : lists().crlf();
  ofSetDataPathRoot(lists().dataRoot());
  const long long growth = peakGrowth(step, file.name);
  std::vector<std::string> detectionLines;
  for (auto _ : state) {
    benchmark::DoNotOptimize(step(file.name, detectionLines));
    state.PauseTiming();
    if (detectionLines.size() != file.lines) state.SkipWithError("wrong number of lines");
    std::vector<std::string>().swap(detectionLines);
    ::malloc_trim(0);
    state.ResumeTiming();
  }
  state.SetLabel(state.range(0) == 0 ? "LF" : "CR LF");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
  state.counters["file_MB"] = static_cast<double>(file.bytes) / 1e6;
  state.counters["lines"] = static_cast<double>(file.lines);
  state.counters["peak_MB"] = static_cast<double>(growth) / 1e6;
  state.counters["peak_per_file"] = static_cast<double>(growth) / static_cast<double>(file.bytes);
  ofSetDataPathRoot("data/");
}

void BM_StartupReadDetectionList(benchmark::State& state) { runReadStep(state, readAsSetupDoes); }
BENCHMARK(BM_StartupReadDetectionList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

void BM_StartupReadWithoutIdentity(benchmark::State& state) { runReadStep(state, readWithoutIdentity); }
BENCHMARK(BM_StartupReadWithoutIdentity)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

void BM_WholeTextThenSplit(benchmark::State& state) { runReadStep(state, readWholeTextThenSplit); }
BENCHMARK(BM_WholeTextThenSplit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

// The floor under both: writing 100 MB of memory that the process has never
// touched, in 4 KiB pages.
void BM_TouchFreshMemory(benchmark::State& state) {
  const std::size_t bytes = kTargetBytes;
  for (auto _ : state) {
    char* block = static_cast<char*>(std::malloc(bytes));  // large: a fresh mapping every time
    for (std::size_t i = 0; i < bytes; i += 4096) block[i] = 1;
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TouchFreshMemory)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));

}  // namespace

BENCHMARK_MAIN();
