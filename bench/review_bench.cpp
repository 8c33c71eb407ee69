// The review workbench's costs, each beside what it is compared with, in one
// run (this machine's speed drifts, so only the ratios carry over):
//
//   BM_Reclassify          re-classifying all trajectories of the 3-million-
//                          detection list after a slider move (categories,
//                          corrections, bike markers), measures taken once
//   BM_ProcessData         a full PROCESS DATA on the same list
//   BM_ReclassifyVsProcess both, interleaved; "ratio" = re-classify / PROCESS DATA
//   BM_IdentityVsRead      the detection list's identity (size, time, hash of
//                          the bytes) against reading and splitting the list
//                          as start-up does, on a 100 MB file; "ratio" = identity / read;
//                          "hash_only_ms" is the hash of bytes already in memory
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target review_bench
//   run:   build-bench/review_bench

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "RunLength.h"
#include "GeneratedDetections.h"
#include "analysis/ProcessData.h"
#include "config/RunConfig.h"
#include "analysis/Classification.h"
#include "review/Corrections.h"
#include "review/ReviewFile.h"

namespace fs = std::filesystem;

namespace {

// The generated list of the analysis benchmark: 100,000 frames of 30 objects,
// each slot taken by a new id every 150 frames.
constexpr int kFullFrames = 100000;
const std::vector<std::string>& fullList() {
  static const std::vector<std::string> lines = generatedDetectionLines(kFullFrames);
  return lines;
}

const ofRectangle kRegion(100, 0, 400, 400);

double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Processed {
  std::vector<Trajectory> trajectories;
  std::vector<TrajectoryMeasures> measures;
};

const Processed& processed() {
  static const Processed p = [] {
    Processed r;
    std::ostream nowhere(nullptr);
    r.trajectories = buildRunTrajectories(fullList(), 0, kFullFrames - 1, nowhere).trajectories;
    r.measures = measureTrajectories(r.trajectories, kRegion);
    return r;
  }();
  return p;
}

// Slider positions moved through, so that categories really change.
const ClassificationLimits kMoves[] = {{200, 400, 500}, {150, 500, 400}, {250, 350, 600}, {200, 450, 450}};

// What a slider move does: categories, corrections over them, markers.
std::size_t reclassify(const Processed& p, const ClassificationLimits& limits, const Corrections& corrections) {
  const std::vector<std::int32_t> autoCategories = classifyAllWithLimits(p.measures, limits);
  const std::vector<std::int32_t> effective = effectiveCategories(p.trajectories, autoCategories, corrections);
  return bikeMarkersFor(p.trajectories, effective).size();
}

const Corrections kCorrections = {{17, kBike}, {4000, kCar}, {12000, kNoise}};

void BM_Reclassify(benchmark::State& state) {
  const Processed& p = processed();
  std::size_t move = 0, bikes = 0;
  for (auto _ : state) {
    bikes = reclassify(p, kMoves[move++ % 4], kCorrections);
    benchmark::DoNotOptimize(bikes);
  }
  state.counters["trajectories"] = static_cast<double>(p.trajectories.size());
}
BENCHMARK(BM_Reclassify)->Unit(benchmark::kMicrosecond);

RunReview& processDataReview() {
  static RunReview review = generatedRunReview(fullList(), kFullFrames - 1, kRegion);
  return review;
}

void BM_ProcessData(benchmark::State& state) {
  std::ostream nowhere(nullptr);
  for (auto _ : state) {
    processDataReview().process(nowhere);
    benchmark::DoNotOptimize(processDataReview().trajectories().data());
  }
}
BENCHMARK(BM_ProcessData)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));

// Both interleaved in every iteration, by thread CPU time, so that a change of
// the machine's speed hits both alike. The reclassification is repeated 20
// times per PROCESS DATA to time it well above the clock's resolution.
void BM_ReclassifyVsProcess(benchmark::State& state) {
  const Processed& p = processed();
  std::ostream nowhere(nullptr);
  double process = 0, again = 0;
  std::size_t move = 0;
  for (auto _ : state) {
    double start = cpuSeconds();
    processDataReview().process(nowhere);
    process += cpuSeconds() - start;
    start = cpuSeconds();
    for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(reclassify(p, kMoves[move++ % 4], kCorrections));
    again += (cpuSeconds() - start) / 20;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["process_ms"] = process / runs * 1e3;
  state.counters["reclassify_ms"] = again / runs * 1e3;
  state.counters["ratio"] = again / process;
}
BENCHMARK(BM_ReclassifyVsProcess)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(8));

fs::path createdFolder;  // removed at the end, when a benchmark made it

// About 100 MB of the same lines, written once into a temporary folder.
const std::string& bigListFile() {
  static const std::string path = [] {
    const fs::path folder = fs::temp_directory_path() / ("review_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    createdFolder = folder;
    const std::string file = (folder / "detections.txt").string();
    std::ofstream out(file, std::ios::binary);
    std::size_t written = 0;
    for (int f = 0; written < 100u * 1000u * 1000u; ++f) {
      std::string line;
      appendDetectionLine(line, f, "\n");
      out << line;
      written += line.size();
    }
    return file;
  }();
  return path;
}

void BM_IdentityVsRead(benchmark::State& state) {
  const std::string& file = bigListFile();
  // Warm the page cache for both, as after any earlier run.
  benchmark::DoNotOptimize(detectionListIdentity(file));
  double identity = 0, read = 0, readWithIdentity = 0;
  for (auto _ : state) {
    double start = cpuSeconds();
    const auto id = detectionListIdentity(file);
    identity += cpuSeconds() - start;
    benchmark::DoNotOptimize(id);
    start = cpuSeconds();
    std::vector<std::string> lines;
    readDetectionListLines(file, [&lines](std::string_view line) { lines.emplace_back(line); }, false);
    read += cpuSeconds() - start;
    benchmark::DoNotOptimize(lines.data());
    // Start-up's read, with the identity taken in the same pass.
    start = cpuSeconds();
    lines.clear();
    const DetectionListRead both =
        readDetectionListLines(file, [&lines](std::string_view line) { lines.emplace_back(line); }, true);
    readWithIdentity += cpuSeconds() - start;
    benchmark::DoNotOptimize(both.identity);
  }
  // The hash alone, over bytes already in memory: what it costs when fed the
  // blocks start-up reads anyway (ByteHasher) instead of reading a second time.
  std::string bytes(static_cast<std::size_t>(fs::file_size(file)), '\0');
  std::ifstream(file, std::ios::binary).read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  double start = cpuSeconds();
  benchmark::DoNotOptimize(detectionListHash(bytes.data(), bytes.size()));
  const double hashOnly = cpuSeconds() - start;
  const double runs = static_cast<double>(state.iterations());
  state.counters["hash_only_ms"] = hashOnly * 1e3;
  state.counters["identity_ms"] = identity / runs * 1e3;
  state.counters["read_ms"] = read / runs * 1e3;
  state.counters["read_with_identity_ms"] = readWithIdentity / runs * 1e3;
  state.counters["ratio"] = identity / read;
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_IdentityVsRead)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays in the process, so repeated runs compare the work,
  // not the kernel's first touch of new pages.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!createdFolder.empty()) fs::remove_all(createdFolder);
  return 0;
}
