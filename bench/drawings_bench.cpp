// Writing and reading the drawings document for one long polyline: both must
// stay linear in the number of vertices.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "drawings/DrawingsFile.h"

namespace {

// Slot 0 gets all the vertices and the other slots stay empty, so the input grows with count
// alone. The coordinates wrap, so they stay below 1300 and 800: vertex 1300 lands at (0, 500).
std::vector<Drawing> slotsWithVertices(int count) {
  std::vector<Drawing> drawings(kDrawingSlotCount);
  for (int i = 0; i < count; ++i) drawings[0].addVertex(static_cast<float>(i % 1300), static_cast<float>(i % 800));
  return drawings;
}

void BM_BuildDrawingsDocument(benchmark::State& state) {
  const std::vector<Drawing> drawings = slotsWithVertices(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::string text = drawingsDocumentText(drawings);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetComplexityN(state.range(0));
}
// Runs at 256, 1024, 4096 and 16384 vertices. Complexity() fits a curve through the N set after
// each loop; it reports the growth but fails nothing.
BENCHMARK(BM_BuildDrawingsDocument)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_LoadDrawingsFromString(benchmark::State& state) {
  const std::string text = drawingsDocumentText(slotsWithVertices(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    // The text is built before the loop, but this fresh slot vector is part of the measured time.
    const DrawingsFileLoad load = loadDrawingsText(text, std::vector<Drawing>(kDrawingSlotCount));
    benchmark::DoNotOptimize(load.slots[0].size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadDrawingsFromString)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace

BENCHMARK_MAIN();
