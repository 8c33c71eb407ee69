// PROCESS DATA on a long generated detection list: building with the id index
// and classification, against the building that finds each id by a scan of
// the trajectory list.
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target analysis_bench
//   run:   build-bench/analysis_bench [--full-baseline]
//
// The full list is 100,000 frames of 30 objects (3 million detections, about
// 20,000 ids). The scan costs a pass over all trajectories created so far for
// every detection, so its per-detection time grows with the length of the run;
// it is measured on shorter prefixes (the whole list with --full-baseline,
// about half a minute), beside the index on the same lines, and the "speedup"
// counter gives the ratio by CPU time.
//
// BM_ProcessDataFirstRun times the first run of a fresh process: its Time is
// the child's wall time, cpu_ms and page_faults are the child's (the CPU
// column is the parent's and means nothing there). BM_ProcessData is the
// steady state of repeated runs.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>

#include "RunLength.h"
#include "GeneratedDetections.h"
#include "analysis/DetectionLine.h"
#include "analysis/ProcessData.h"
#include "analysis/TrajectoryBuilder.h"

namespace {

constexpr int kFullFrames = 100000;

struct GeneratedList {
  std::vector<std::string> lines;
  std::size_t ids = 0;
};

const GeneratedList& fullList() {
  static const GeneratedList list = [] {
    GeneratedList g;
    g.lines.reserve(kFullFrames + 1);
    std::unordered_set<int> ids;
    for (int f = 0; f < kFullFrames; ++f) {
      std::string line;
      line.reserve(kObjectsPerFrame * 28 + 12);
      appendDetectionLine(line, f);
      for (int s = 0; s < kObjectsPerFrame; ++s) ids.insert(generatedId(f, s));
      g.lines.push_back(std::move(line));
    }
    g.lines.emplace_back();  // the list ends with a line break
    g.ids = ids.size();
    return g;
  }();
  return list;
}

// The first `frames` lines of the full list.
std::vector<std::string> prefix(int frames) {
  const GeneratedList& full = fullList();
  return std::vector<std::string>(full.lines.begin(), full.lines.begin() + frames);
}

void setDetectionCounters(benchmark::State& state, std::int64_t detections) {
  state.SetItemsProcessed(state.iterations() * detections);
  state.counters["detections"] = static_cast<double>(detections);
  state.counters["per_detection"] = benchmark::Counter(
      static_cast<double>(detections), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const ofRectangle kRegion(100, 0, 400, 400);

// CPU time of this thread: the ratio below stays meaningful on a shared,
// busy machine, where wall time depends on the neighbours.
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The first PROCESS DATA of a session writes ~100 MB of lists into memory the
// process has never touched, and pays the kernel for every new page; later
// runs reuse the freed memory. This measures that first run in a fresh copy
// of this program (started with --first-run-child), one per iteration.
struct FirstRun {
  double wall = 0, cpu = 0, faults = 0;
};

FirstRun measureFirstRun() {
  RunReview review = generatedRunReview(fullList().lines, kFullFrames - 1, kRegion);
  std::ostream nowhere(nullptr);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const double wall = wallSeconds(), start = cpuSeconds();
  review.process(nowhere);
  FirstRun run;
  run.wall = wallSeconds() - wall;
  run.cpu = cpuSeconds() - start;
  getrusage(RUSAGE_SELF, &after);
  run.faults = static_cast<double>(after.ru_minflt - before.ru_minflt);
  return run;
}

void BM_ProcessDataFirstRun(benchmark::State& state) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    state.SkipWithError("cannot find this program");
    return;
  }
  const std::string command = std::string("exec '") + self + "' --first-run-child";
  FirstRun total;
  for (auto _ : state) {
    FirstRun run;
    FILE* child = popen(command.c_str(), "r");
    const bool ok = child != nullptr && std::fscanf(child, "%lf %lf %lf", &run.wall, &run.cpu, &run.faults) == 3;
    if (child != nullptr) pclose(child);
    if (!ok) {
      state.SkipWithError("the child run failed");
      break;
    }
    state.SetIterationTime(run.wall);
    total.cpu += run.cpu;
    total.faults += run.faults;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = total.cpu / runs * 1e3;
  state.counters["page_faults"] = total.faults / runs;
}
BENCHMARK(BM_ProcessDataFirstRun)->UseManualTime()->Iterations(benchIterations(3))->Unit(benchmark::kMillisecond);

// PROCESS DATA as the window runs it: building, measuring, classifying once,
// the markers and the (here empty) counts.
void BM_ProcessData(benchmark::State& state) {
  static RunReview review = generatedRunReview(fullList().lines, kFullFrames - 1, kRegion);
  std::ostream nowhere(nullptr);
  for (auto _ : state) {
    review.process(nowhere);  // the old lists are freed first, as in the window
    benchmark::DoNotOptimize(review.trajectories().data());
  }
  setDetectionCounters(state, static_cast<std::int64_t>(kFullFrames) * kObjectsPerFrame);
  state.counters["ids"] = static_cast<double>(review.trajectories().size());
  state.counters["bikes"] = static_cast<double>(review.bikeMarkers().size());
}
BENCHMARK(BM_ProcessData)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

// Parsing alone, to see how the time of the building splits.
void BM_ParseLines(benchmark::State& state) {
  const GeneratedList& list = fullList();
  std::vector<Detection> detections;
  for (auto _ : state) {
    std::size_t total = 0;
    for (const std::string& line : list.lines) {
      detections.clear();
      parseDetectionLine(line, detections);
      total += detections.size();
    }
    benchmark::DoNotOptimize(total);
  }
  setDetectionCounters(state, static_cast<std::int64_t>(kFullFrames) * kObjectsPerFrame);
}
BENCHMARK(BM_ParseLines)->Unit(benchmark::kMillisecond);

using Builder = BuildReport (*)(const std::vector<std::string>&, int, int, std::vector<Trajectory>&, std::ostream&);

double secondsToBuild(Builder build, const std::vector<std::string>& lines, int frames) {
  std::ostream nowhere(nullptr);
  std::vector<Trajectory> trajectories;
  const double start = cpuSeconds();
  build(lines, 0, frames - 1, trajectories, nowhere);
  const double seconds = cpuSeconds() - start;
  return seconds;
}

// Building only, on the first state.range(0) frames, with the given lookup.
// The scan's run also times the index on the same lines (best of three) and
// reports how many times faster the index is ("speedup", by CPU time).
template <bool kLinearScan>
void BM_Build(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const std::vector<std::string> lines = prefix(frames);
  const Builder build = kLinearScan ? &buildTrajectoriesByLinearScan : static_cast<Builder>(&buildTrajectories);
  // One untimed build first, so that the timed ones reuse pages the process
  // already owns (the scan's run is long enough not to care).
  if (!kLinearScan) secondsToBuild(build, lines, frames);
  double indexed = 0.0;
  if (kLinearScan) {
    indexed = secondsToBuild(&buildTrajectories, lines, frames);
    for (int i = 0; i < 2; ++i) indexed = std::min(indexed, secondsToBuild(&buildTrajectories, lines, frames));
  }
  double total = 0.0;
  std::size_t ids = 0;
  for (auto _ : state) {
    std::ostream nowhere(nullptr);
    std::vector<Trajectory> trajectories;
    const double start = cpuSeconds();
    build(lines, 0, frames - 1, trajectories, nowhere);
    total += cpuSeconds() - start;
    ids = trajectories.size();
    state.PauseTiming();
    trajectories = std::vector<Trajectory>();  // freeing is not part of the build
    state.ResumeTiming();
  }
  setDetectionCounters(state, static_cast<std::int64_t>(frames) * kObjectsPerFrame);
  state.counters["ids"] = static_cast<double>(ids);
  if (kLinearScan) state.counters["speedup"] = total / static_cast<double>(state.iterations()) / indexed;
}
BENCHMARK_TEMPLATE(BM_Build, false)->Name("BM_BuildIndexed")->Arg(5000)->Arg(20000)->Arg(kFullFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Build, true)->Name("BM_BuildLinearScan")->Arg(5000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)->Iterations(benchIterations(1));

}  // namespace

// --full-baseline also runs the scan on the whole list: about half a minute
// on a two-core machine, so not by default.
int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--first-run-child") {
    const FirstRun run = measureFirstRun();
    std::printf("%.6f %.6f %.0f\n", run.wall, run.cpu, run.faults);
    return 0;
  }
  // Keep freed memory in the process, so that every repeated run below works
  // on pages it already owns and the figures compare the work, not how often
  // the allocator happened to give memory back. The cost of fresh pages is
  // what BM_ProcessDataFirstRun measures, in a child with the default settings.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  int kept = 1;
  bool fullBaseline = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--full-baseline") fullBaseline = true;
    else argv[kept++] = argv[i];
  }
  argc = kept;
  if (fullBaseline)
    benchmark::RegisterBenchmark("BM_BuildLinearScan", &BM_Build<true>)
        ->Arg(kFullFrames)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(benchIterations(1));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
