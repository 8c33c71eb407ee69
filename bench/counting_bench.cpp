// Counting on a long generated detection list: every crossing of the
// trajectories through eleven slots, and the counts the screen asks for every
// drawn frame, beside one PROCESS DATA on the same list; the rule of one count
// per track and slot against the former count of every crossing, and flows
// against counts, each pair timed side by side in the same iterations.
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
//
// BM_CountsAgainstEveryCrossing: crossings and index with the rule (at the
// centre, or at the bottom centre) against the former counting kept in
// EveryCrossingCounting.h, alternating in each iteration; "ratio" is the
// rule's CPU time over the former's. BM_FlowsAgainstCounts: crossings, flows
// and their index against crossings and the count index ("ratio"), and the
// flow step alone against the index step ("step_ratio").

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
#include "EveryCrossingCounting.h"
#include "GeneratedDetections.h"
#include "analysis/Counting.h"
#include "analysis/Flows.h"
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
  // Building and classifying, as PROCESS DATA does before counting.
  trajectories = buildRunTrajectories(fullList(), 0, kFullFrames - 1, nowhere).trajectories;
  const std::vector<std::int32_t> categories =
      classifyAllWithLimits(measureTrajectories(trajectories, kRegion), ClassificationLimits());
  for (std::size_t i = 0; i < trajectories.size(); ++i)
    trajectories[i].category = static_cast<TrajectoryCategory>(categories[i]);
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
    star.addVertex(static_cast<float>(std::round(cx + radius * std::cos(angle)) + kViewOriginX),
                   static_cast<float>(std::round(cy + radius * std::sin(angle)) + kViewOriginY));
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
    line.addVertex(static_cast<float>(40 + 50 * i + kViewOriginX), static_cast<float>(0 + kViewOriginY));
    line.addVertex(static_cast<float>(70 + 50 * i + kViewOriginX), static_cast<float>(400 + kViewOriginY));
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

// The rule against the former every-crossing count: both compute the
// crossings and index them for the counts, alternating in every iteration.
void countsAgainstEveryCrossing(benchmark::State& state, const std::vector<Drawing>& slots, CountingAnchor anchor) {
  const Processed& p = processed();
  double ruleSeconds = 0, everySeconds = 0;
  std::size_t counted = 0, every = 0;
  for (auto _ : state) {
    double start = cpuSeconds();
    {
      const std::vector<Crossing> all = everyCrossing::computeCrossings(p.trajectories, {}, slots);
      const CrossingIndex index(all, slots);
      benchmark::DoNotOptimize(&index);
      every = all.size();
    }
    everySeconds += cpuSeconds() - start;
    start = cpuSeconds();
    {
      const std::vector<Crossing> all = computeCrossings(p.trajectories, {}, slots, {anchor});
      const CrossingIndex index(all, slots);
      benchmark::DoNotOptimize(&index);
      counted = static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](const Crossing& c) { return c.counted; }));
    }
    ruleSeconds += cpuSeconds() - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rule_ms"] = ruleSeconds / n * 1e3;
  state.counters["every_crossing_ms"] = everySeconds / n * 1e3;
  state.counters["ratio"] = ruleSeconds / everySeconds;
  state.counters["counts"] = static_cast<double>(counted);
  state.counters["crossings_before"] = static_cast<double>(every);
}

void BM_CountsAgainstEveryCrossingZones(benchmark::State& state) {
  countsAgainstEveryCrossing(state, elevenZones(), CountingAnchor::kCentre);
}
BENCHMARK(BM_CountsAgainstEveryCrossingZones)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

void BM_CountsAgainstEveryCrossingLines(benchmark::State& state) {
  countsAgainstEveryCrossing(state, elevenLines(), CountingAnchor::kCentre);
}
BENCHMARK(BM_CountsAgainstEveryCrossingLines)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

void BM_CountsAgainstEveryCrossingZonesBottomCentre(benchmark::State& state) {
  countsAgainstEveryCrossing(state, elevenZones(), CountingAnchor::kBottomCentre);
}
BENCHMARK(BM_CountsAgainstEveryCrossingZonesBottomCentre)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

// Flows against counts, both from the trajectories; and the step after the
// crossings alone: flows and their index against the count index.
void BM_FlowsAgainstCounts(benchmark::State& state) {
  const Processed& p = processed();
  const std::vector<Drawing> slots = elevenZones();
  double countsSeconds = 0, flowsSeconds = 0, indexStep = 0, flowStep = 0;
  std::size_t flowCount = 0;
  for (auto _ : state) {
    double start = cpuSeconds();
    {
      const std::vector<Crossing> all = computeCrossings(p.trajectories, slots);
      const double step = cpuSeconds();
      const CrossingIndex index(all, slots);
      benchmark::DoNotOptimize(&index);
      indexStep += cpuSeconds() - step;
    }
    countsSeconds += cpuSeconds() - start;
    start = cpuSeconds();
    {
      const std::vector<Crossing> all = computeCrossings(p.trajectories, slots);
      const double step = cpuSeconds();
      const std::vector<Flow> flows = computeFlows(all);
      const FlowIndex index(flows, slots);
      benchmark::DoNotOptimize(&index);
      flowStep += cpuSeconds() - step;
      flowCount = flows.size();
    }
    flowsSeconds += cpuSeconds() - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["counts_ms"] = countsSeconds / n * 1e3;
  state.counters["flows_ms"] = flowsSeconds / n * 1e3;
  state.counters["ratio"] = flowsSeconds / countsSeconds;
  state.counters["step_ratio"] = flowStep / indexStep;
  state.counters["flows"] = static_cast<double>(flowCount);
}
BENCHMARK(BM_FlowsAgainstCounts)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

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
