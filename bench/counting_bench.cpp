// Counting on a long generated detection list: every crossing of the
// trajectories through eleven slots, and the counts the screen asks for every
// drawn frame, beside one PROCESS DATA on the same list.
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target counting_bench
//   run:   build-bench/counting_bench
//
// The list is 100,000 frames of 30 objects (3 million detections, about
// 20,000 ids), as in analysis_bench. The slots are eleven zones of ten
// vertices each (five-pointed stars, so concave) spread over the road, or, in
// BM_ComputeCrossingsLines, eleven lines across it. Each crossing benchmark
// also times one PROCESS DATA on the same list (CPU time, best of three) and
// reports its own CPU time as a share of it ("of_process_data").

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "RunLength.h"
#include "GeneratedDetections.h"
#include "analysis/Counting.h"
#include "analysis/ProcessData.h"

namespace {

constexpr int kFullFrames = 100000;
// The generated list of the analysis benchmark: objects move 4 px a frame
// along 30 horizontal lanes 11 px apart.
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

double processDataSeconds(std::vector<Trajectory>& trajectories) {
  std::ostream nowhere(nullptr);
  const double start = cpuSeconds();
  trajectories = runProcessData(fullList(), 0, kFullFrames - 1, kRegion, "generated", nowhere).trajectories;
  return cpuSeconds() - start;
}

// The trajectories of the list, and the best of three PROCESS DATA times.
struct Processed {
  std::vector<Trajectory> trajectories;
  double seconds = 0;
};

const Processed& processed() {
  static const Processed p = [] {
    Processed r;
    r.seconds = processDataSeconds(r.trajectories);
    for (int i = 0; i < 2; ++i) r.seconds = std::min(r.seconds, processDataSeconds(r.trajectories));
    return r;
  }();
  return p;
}

// Window pixels: the frame's origin is at (20, 10).
Drawing starAt(double cx, double cy) {
  Drawing star;
  for (int v = 0; v < 10; ++v) {
    const double angle = v * 3.14159265358979 / 5.0;
    const double radius = v % 2 == 0 ? 36.0 : 15.0;
    star.addVertex(static_cast<float>(std::round(cx + radius * std::cos(angle)) + kViewOffsetX),
                   static_cast<float>(std::round(cy + radius * std::sin(angle)) + kViewOffsetY));
  }
  return star;
}

// Eleven zones from the top left to the bottom right of the lanes (x 10..620,
// y 20..370 in frame pixels).
std::vector<Drawing> elevenZones() {
  std::vector<Drawing> slots;
  for (int i = 0; i < kDrawingSlotCount; ++i) slots.push_back(starAt(60 + 52.0 * i, 40 + 31.0 * i));
  return slots;
}

// Eleven slanted lines across all lanes.
std::vector<Drawing> elevenLines() {
  std::vector<Drawing> slots;
  for (int i = 0; i < kDrawingSlotCount; ++i) {
    Drawing line;
    line.addVertex(static_cast<float>(40 + 50 * i + kViewOffsetX), static_cast<float>(0 + kViewOffsetY));
    line.addVertex(static_cast<float>(70 + 50 * i + kViewOffsetX), static_cast<float>(400 + kViewOffsetY));
    slots.push_back(line);
  }
  return slots;
}

void crossingsOn(benchmark::State& state, const std::vector<Drawing>& slots) {
  const Processed& p = processed();
  std::size_t crossings = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    const std::vector<Crossing> all = computeCrossings(p.trajectories, slots);
    seconds += cpuSeconds() - start;
    crossings = all.size();
    benchmark::DoNotOptimize(all.data());
  }
  std::size_t detections = 0;
  for (const Trajectory& t : p.trajectories) detections += t.centers.size();
  state.counters["crossings"] = static_cast<double>(crossings);
  state.counters["detections"] = static_cast<double>(detections);
  state.counters["trajectories"] = static_cast<double>(p.trajectories.size());
  state.counters["process_data_ms"] = p.seconds * 1e3;
  state.counters["of_process_data"] = seconds / static_cast<double>(state.iterations()) / p.seconds;
}

void BM_ComputeCrossingsZones(benchmark::State& state) { crossingsOn(state, elevenZones()); }
BENCHMARK(BM_ComputeCrossingsZones)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));

void BM_ComputeCrossingsLines(benchmark::State& state) { crossingsOn(state, elevenLines()); }
BENCHMARK(BM_ComputeCrossingsLines)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));

// Indexing the crossings once after they are computed.
void BM_IndexCrossings(benchmark::State& state) {
  const std::vector<Drawing> slots = elevenZones();
  const std::vector<Crossing> crossings = computeCrossings(processed().trajectories, slots);
  for (auto _ : state) {
    CrossingIndex index(crossings, slots);
    benchmark::DoNotOptimize(&index);
  }
  state.counters["crossings"] = static_cast<double>(crossings.size());
}
BENCHMARK(BM_IndexCrossings)->Unit(benchmark::kMicrosecond);

// What a drawn frame costs: the text of all eleven slots at one frame,
// walking through the whole list.
void BM_SlotTextsPerFrame(benchmark::State& state) {
  const std::vector<Drawing> slots = elevenZones();
  const CrossingIndex index(computeCrossings(processed().trajectories, slots), slots);
  int frame = 0;
  for (auto _ : state) {
    std::size_t length = 0;
    for (int s = 0; s < kDrawingSlotCount; ++s) length += slotCountText(index, s, frame).size();
    benchmark::DoNotOptimize(length);
    frame = (frame + 997) % kFullFrames;
  }
}
BENCHMARK(BM_SlotTextsPerFrame)->Unit(benchmark::kMicrosecond);

// The counts alone: 11 slots x 2 classes x 2 directions per frame.
void BM_CountsPerFrame(benchmark::State& state) {
  const std::vector<Drawing> slots = elevenZones();
  const CrossingIndex index(computeCrossings(processed().trajectories, slots), slots);
  int frame = 0;
  for (auto _ : state) {
    int total = 0;
    for (int s = 0; s < kDrawingSlotCount; ++s)
      for (const std::int32_t category : {kCar, kBike})
        for (const CrossingDirection d : {CrossingDirection::kIn, CrossingDirection::kOut})
          total += index.countUpTo(s, category, d, frame);
    benchmark::DoNotOptimize(total);
    frame = (frame + 997) % kFullFrames;
  }
}
BENCHMARK(BM_CountsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // As in analysis_bench: keep freed memory, so repeated PROCESS DATA runs
  // compare the work rather than the allocator giving pages back.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
