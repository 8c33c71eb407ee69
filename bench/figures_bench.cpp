// Figures on large inputs, each against the work it sits beside:
//  - BM_MapAgainstProcessData: the map figure (background, every car and bike
//    trajectory, eleven slots with their counts, legend, caption) of the
//    3-million-detection list (100,000 frames of 30 objects, about 20,000
//    ids) drawn on a 1280x720 PNG canvas and encoded, against one PROCESS
//    DATA on the same list; "ratio" is the map's CPU time over PROCESS
//    DATA's (target <= 2).
//  - BM_MedianAgainstDecoding: the median background of 50 1920x1080 street
//    frames against decoding those 50 JPEG files with the program's codec,
//    both in every round; "ratio" is median time over decoding time
//    (target <= 1.5).
// Both sides keep their memory between rounds (malloc is told not to hand
// large blocks back, see main), so page faults of fresh buffers do not
// decide the ratios.
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target figures_bench
//   run:   build-bench/figures_bench

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "RunLength.h"
#include "GeneratedDetections.h"
#include "StreetImages.h"
#include "analysis/ProcessData.h"
#include "display/Figure.h"
#include "display/FigureBackground.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFullFrames = 100000;
const ofRectangle kRegion(100, 0, 400, 400);  // as in the analysis benchmark

double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

const std::vector<std::string>& fullList() {
  static const std::vector<std::string> lines = generatedDetectionLines(kFullFrames);
  return lines;
}

double processDataSeconds(std::vector<Trajectory>& trajectories) {
  static RunReview review = generatedRunReview(fullList(), kFullFrames - 1, kRegion);
  std::ostream nowhere(nullptr);
  const double start = cpuSeconds();
  review.process(nowhere);
  const double seconds = cpuSeconds() - start;
  trajectories = review.trajectories();
  return seconds;
}

ofPixels rgbOf(const cv::Mat& bgr) {
  ofPixels p;
  p.width = bgr.cols;
  p.height = bgr.rows;
  p.channels = 3;
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  p.data.assign(rgb.data, rgb.data + rgb.total() * 3);
  return p;
}

// Eleven slots over the lanes (x 10..620, y 20..370 in frame pixels): lines
// across all lanes and rectangular zones, with made-up counts.
std::vector<FigureSlot> elevenSlots() {
  const char keys[] = {'1', '2', 'q', 'w', 'e', '3', '4', '5', '6', 'r', 't'};
  std::vector<FigureSlot> slots;
  for (int i = 0; i < 11; ++i) {
    FigureSlot s;
    s.index = i;
    s.key = std::string(1, keys[i]);
    const float x = 40.0f + 52.0f * static_cast<float>(i);
    if (i % 2 == 0) {
      s.kind = FigureSlotKind::line;
      s.vertices = {ofPoint(x, 10), ofPoint(x + 20, 380)};
    } else {
      s.kind = FigureSlotKind::zone;
      const float y = 40.0f + 28.0f * static_cast<float>(i);
      s.vertices = {ofPoint(x - 15, y - 15), ofPoint(x + 15, y - 15), ofPoint(x + 15, y + 15), ofPoint(x - 15, y + 15)};
    }
    s.total[kFigureCar] = {1000 + i, 20 + i};
    s.total[kFigureBike] = {300 + i, 5 + i};
    slots.push_back(s);
  }
  return slots;
}

void BM_MapAgainstProcessData(benchmark::State& state) {
  std::vector<Trajectory> trajectories;
  double processData = processDataSeconds(trajectories);
  for (int i = 0; i < 2; ++i) processData = std::min(processData, processDataSeconds(trajectories));
  cv::RNG rng(11);
  const ofPixels background = rgbOf(streetFrame(1280, 720, 40, rng));

  FigureInput input;
  input.sequence = "generated";
  input.firstFrame = 0;
  input.lastFrame = kFullFrames - 1;
  input.frameWidth = 1280;
  input.frameHeight = 720;
  input.background = &background;
  input.tracks.trajectories = &trajectories;
  input.slots = elevenSlots();

  double best = 1e30, drawBest = 1e30;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    ofFigureCanvas canvas(1280, 720, ofFigureFormat::png);
    drawMapFigure(canvas, input);
    const double drawn = cpuSeconds();
    const std::string png = canvas.encode();
    const double end = cpuSeconds();
    bytes = png.size();
    best = std::min(best, end - start);
    drawBest = std::min(drawBest, drawn - start);
    state.SetIterationTime(end - start);
  }
  std::size_t detections = 0;
  for (const Trajectory& t : trajectories) detections += t.centers.size();
  state.counters["trajectories"] = static_cast<double>(trajectories.size());
  state.counters["detections"] = static_cast<double>(detections);
  state.counters["process_data_s"] = processData;
  state.counters["map_s"] = best;
  state.counters["draw_s"] = drawBest;
  state.counters["png_bytes"] = static_cast<double>(bytes);
  state.counters["ratio"] = best / processData;
}
BENCHMARK(BM_MapAgainstProcessData)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

// Fifty distinct 1080p street frames as JPEG files (quality 90), made once.
class StreetJpegs {
 public:
  StreetJpegs() {
    root_ = fs::temp_directory_path() / ("trackreview-figures-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    cv::RNG rng(50);
    for (int i = 0; i < kBackgroundFrames; ++i) {
      paths_.push_back((root_ / (std::to_string(i) + ".jpg")).string());
      cv::imwrite(paths_.back(), streetFrame(1920, 1080, 80, rng), {cv::IMWRITE_JPEG_QUALITY, 90});
    }
  }
  ~StreetJpegs() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  fs::path root_;
  std::vector<std::string> paths_;
};

void BM_MedianAgainstDecoding(benchmark::State& state) {
  const StreetJpegs jpegs;
  std::vector<ofPixels> frames(jpegs.paths().size());
  double decodeTotal = 0, medianTotal = 0;
  for (auto _ : state) {
    double start = cpuSeconds();
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (!ofLoadImagePixels(jpegs.paths()[i], frames[i])) state.SkipWithError("cannot decode a street frame");
    const double decoded = cpuSeconds() - start;

    start = cpuSeconds();
    std::vector<const ofPixels*> pointers;
    for (const ofPixels& f : frames) pointers.push_back(&f);
    const ofPixels median = medianPixels(pointers);
    const double median_s = cpuSeconds() - start;
    benchmark::DoNotOptimize(median.data.data());

    decodeTotal += decoded;
    medianTotal += median_s;
    state.SetIterationTime(median_s);
  }
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["decode_s"] = decodeTotal / static_cast<double>(state.iterations());
  state.counters["median_s"] = medianTotal / static_cast<double>(state.iterations());
  state.counters["ratio"] = medianTotal / decodeTotal;
}
BENCHMARK(BM_MedianAgainstDecoding)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

}  // namespace

int main(int argc, char** argv) {
  // Keep large blocks in the heap between rounds (see the header).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
