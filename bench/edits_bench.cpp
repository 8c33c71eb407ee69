// Track edits on the 3-million-detection list, each beside a full PROCESS
// DATA on the same list, interleaved in every iteration by thread CPU time
// (this machine's speed drifts, so only the ratios carry over):
//
//   BM_EditVsProcess        one edit as the window makes it (merge or split,
//                           then its undo), with what follows it for the
//                           touched tracks only: measures, categories,
//                           corrections, bike markers, crossings through
//                           three slots, the count index and the edited
//                           track's merge candidates. "ratio" = one edit / PROCESS DATA
//                           (target <= 1/20)
//   BM_RunReviewEditVsProcess  the same through the run review as the window
//                           uses it (editTracks, undoEdit, the INSPECTOR's
//                           lines of the edited track; no review file
//                           attached, so no save). "ratio" = one edit /
//                           PROCESS DATA (target <= 1/20)
//   BM_ReplayVsProcess      replaying a log of 1,000 edits (merges, splits,
//                           deletes) on the list PROCESS DATA just built.
//                           "ratio" = replay / PROCESS DATA (target <= 0.2)
//   BM_CandidatesVsProcess  the merge-candidate index and every candidate
//                           pair of the run. "ratio" = candidates / PROCESS
//                           DATA (target <= 0.5)
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target edits_bench
//   run:   build-bench/edits_bench

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "RunLength.h"
#include "GeneratedDetections.h"
#include "analysis/Counting.h"
#include "analysis/ProcessData.h"
#include "analysis/TrackCandidates.h"
#include "analysis/TrackEdits.h"
#include "analysis/Classification.h"
#include "review/Corrections.h"
#include "review/RunReview.h"

namespace {

constexpr int kFullFrames = 100000;
// 100,000 frames of 30 objects: 3 million detections, 20,000 ids.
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

std::vector<Trajectory> processData() {
  RunReview review = generatedRunReview(fullList(), kFullFrames - 1, kRegion);
  std::ostream nowhere(nullptr);
  review.process(nowhere);
  return review.trajectories();
}

const std::vector<Trajectory>& builtList() {
  static const std::vector<Trajectory> list = processData();
  return list;
}

Drawing lineAt(float x0, float y0, float x1, float y1) {
  Drawing d;
  d.addVertex(x0 + 20, y0 + 10);
  d.addVertex(x1 + 20, y1 + 10);
  return d;
}

// Two lines across the lanes and a zone over half of them.
std::vector<Drawing> countingSlots() {
  std::vector<Drawing> s = {lineAt(200, 0, 200, 400), lineAt(450, 0, 450, 400)};
  Drawing zone;
  for (const auto& [x, y] : {std::pair<float, float>{300, 20}, {380, 20}, {380, 200}, {300, 200}})
    zone.addVertex(x + 20, y + 10);
  s.push_back(zone);
  return s;
}

// What review keeps beside the list, as the window keeps it.
struct Review {
  TrackEditState tracks;
  std::vector<TrajectoryMeasures> measures;
  std::vector<std::int32_t> autoCategories;
  std::vector<std::int32_t> categories;
  std::vector<BikeMarker> bikeMarkers;
  std::vector<Drawing> slots = countingSlots();
  std::vector<Crossing> crossings;
  CrossingIndex counts;
  std::vector<MergeCandidate> candidates;  // of the edited track, for the INSPECTOR
  ClassificationLimits limits;
  Corrections corrections = {{17, kBike}, {4000, kCar}, {12000, kNoise}};

  explicit Review(std::vector<Trajectory> list) {
    tracks = applyEditLog(std::move(list), {});
    measures = measureTrajectories(tracks.trajectories, kRegion);
    autoCategories = classifyAllWithLimits(measures, limits);
    categories = effectiveCategories(tracks.trajectories, autoCategories, corrections);
    bikeMarkers = bikeMarkersFor(tracks.trajectories, categories);
    crossings = computeCrossings(tracks.trajectories, categories, slots);
    counts = CrossingIndex(crossings, slots);
  }

  // Everything that follows a change of the list, for the touched tracks only.
  void follow(const ListReshape& reshape, const std::vector<std::int32_t>& touchedIds) {
    const auto& list = tracks.trajectories;
    reshapeList(measures, reshape, [&](std::size_t k) { return measureTrajectory(list[reshape.putIn[k]], kRegion); });
    reshapeList(autoCategories, reshape,
                [&](std::size_t k) { return classifyWithLimits(measures[reshape.putIn[k]], limits); });
    reshapeList(categories, reshape, [&](std::size_t k) {
      const std::size_t at = reshape.putIn[k];
      return effectiveCategory(list[at].objectId, autoCategories[at], corrections);
    });
    bikeMarkers = bikeMarkersFor(list, categories);
    crossings = recountTracks(std::move(crossings), list, categories, slots, touchedIds, reshape.putIn);
    counts = CrossingIndex(crossings, slots);
    if (!reshape.putIn.empty()) candidates = mergeCandidatesFor(list, reshape.putIn.front());
  }
};

// A log of 1,000 edits over the list: merges of an id with the next one of its
// lane (they follow each other), splits in the middle of a track, deletes.
std::vector<TrackEdit> thousandEdits(const std::vector<Trajectory>& list) {
  std::vector<TrackEdit> log;
  std::int32_t nextId = 0;
  for (const Trajectory& t : list) nextId = std::max(nextId, t.objectId + 1);
  const std::size_t step = list.size() / 1000;
  for (std::size_t k = 0; log.size() < 1000; ++k) {
    const Trajectory& t = list[(k * step + k % 7) % list.size()];
    switch (k % 5) {
      case 0:
      case 1: log.push_back(TrackEdit::merge(t.objectId, t.objectId + kObjectsPerFrame)); break;
      case 2:
      case 3: log.push_back(TrackEdit::split(t.objectId, (t.startFrame + t.endFrame) / 2, nextId++)); break;
      default: log.push_back(TrackEdit::remove(t.objectId)); break;
    }
  }
  return log;
}

void BM_EditVsProcess(benchmark::State& state) {
  Review review(builtList());
  const std::vector<Trajectory>& list = builtList();
  double process = 0, edit = 0;
  std::size_t k = 0, edits = 0;
  for (auto _ : state) {
    double start = cpuSeconds();
    std::vector<Trajectory> again = processData();
    process += cpuSeconds() - start;
    benchmark::DoNotOptimize(again.data());
    again = {};

    // Ten edits and their undos, spread over the list.
    start = cpuSeconds();
    for (int e = 0; e < 10; ++e, ++k) {
      const Trajectory& t = list[(k * 1931) % (list.size() - 100)];
      const TrackEdit next = k % 2 == 0 ? TrackEdit::merge(t.objectId, t.objectId + kObjectsPerFrame)
                                        : TrackEdit::split(t.objectId, (t.startFrame + t.endFrame) / 2, 900000);
      const TrackEditResult result = applyTrackEdit(review.tracks, next);
      if (!result.outcome.applied) continue;
      review.follow(result.change.forward(), result.change.touchedIds());
      review.follow(undoTrackEdit(review.tracks, result), result.change.touchedIds());
      edits += 2;
    }
    edit += cpuSeconds() - start;
  }
  const double perEdit = edits ? edit / static_cast<double>(edits) : 0.0;
  const double runs = static_cast<double>(state.iterations());
  state.counters["process_ms"] = process / runs * 1e3;
  state.counters["edit_ms"] = perEdit * 1e3;
  state.counters["ratio"] = perEdit / (process / runs);
  state.counters["trajectories"] = static_cast<double>(list.size());
}
BENCHMARK(BM_EditVsProcess)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(4));

void BM_RunReviewEditVsProcess(benchmark::State& state) {
  RunReview review = generatedRunReview(fullList(), kFullFrames - 1, kRegion);
  review.setSlots(countingSlots());
  std::ostream nowhere(nullptr);
  review.process(nowhere);
  const std::vector<Trajectory> list = review.trajectories();
  double process = 0, edit = 0;
  std::size_t k = 0, edits = 0;
  for (auto _ : state) {
    double start = cpuSeconds();
    std::vector<Trajectory> again = processData();
    process += cpuSeconds() - start;
    benchmark::DoNotOptimize(again.data());
    again = {};

    start = cpuSeconds();
    for (int e = 0; e < 10; ++e, ++k) {
      const Trajectory& t = list[(k * 1931) % (list.size() - 100)];
      const TrackEdit next = k % 2 == 0 ? TrackEdit::merge(t.objectId, t.objectId + kObjectsPerFrame)
                                        : TrackEdit::split(t.objectId, (t.startFrame + t.endFrame) / 2, 900000);
      const TrackEditChange done = review.editTracks(next);
      if (!done.result.outcome.applied) continue;
      benchmark::DoNotOptimize(review.inspectorText(*review.findTrack(t.objectId)));
      review.undoEdit(done.result);
      edits += 2;
    }
    edit += cpuSeconds() - start;
  }
  const double perEdit = edits ? edit / static_cast<double>(edits) : 0.0;
  const double runs = static_cast<double>(state.iterations());
  state.counters["process_ms"] = process / runs * 1e3;
  state.counters["edit_ms"] = perEdit * 1e3;
  state.counters["ratio"] = perEdit / (process / runs);
}
BENCHMARK(BM_RunReviewEditVsProcess)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ReplayVsProcess(benchmark::State& state) {
  const std::vector<TrackEdit> log = thousandEdits(builtList());
  double process = 0, replay = 0;
  std::size_t applied = 0;
  for (auto _ : state) {
    double start = cpuSeconds();
    std::vector<Trajectory> built = processData();
    process += cpuSeconds() - start;
    start = cpuSeconds();
    const TrackEditState edited = applyEditLog(std::move(built), log);
    replay += cpuSeconds() - start;
    applied = static_cast<std::size_t>(
        std::count_if(edited.outcomes.begin(), edited.outcomes.end(), [](const EditOutcome& o) { return o.applied; }));
    benchmark::DoNotOptimize(edited.trajectories.data());
  }
  state.counters["process_ms"] = process / static_cast<double>(state.iterations()) * 1e3;
  state.counters["replay_ms"] = replay / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ratio"] = replay / process;
  state.counters["applied"] = static_cast<double>(applied);
}
BENCHMARK(BM_ReplayVsProcess)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(4));

void BM_CandidatesVsProcess(benchmark::State& state) {
  double process = 0, candidates = 0;
  std::size_t pairs = 0;
  for (auto _ : state) {
    double start = cpuSeconds();
    const std::vector<Trajectory> built = processData();
    process += cpuSeconds() - start;
    start = cpuSeconds();
    const MergeCandidateIndex index(built);
    pairs = index.allPairs().size();
    candidates += cpuSeconds() - start;
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["process_ms"] = process / static_cast<double>(state.iterations()) * 1e3;
  state.counters["candidates_ms"] = candidates / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ratio"] = candidates / process;
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_CandidatesVsProcess)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(4));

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
  return 0;
}
