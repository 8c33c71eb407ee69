// Frame loading: testApp::loadFrame of a 1280 x 720 JPEG and PNG pair against
// the two bare cv::imread calls that decode the same files. Everything loadFrame
// does beyond decoding (paths, the copy into the two images with the channel
// swap, the slider) is the overhead measured here.
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target frameload_bench
//   run:   build-bench/frameload_bench
//
// The pair is generated once into a temporary data folder: a street-like colour
// frame (gradient, boxes, blur, sensor noise) as a JPEG of quality 90 and a grey
// foreground mask with speckle as a PNG. The application object is set up on
// that folder without a window, as the tests do.
//
// BM_LoadFrameAgainstImread alternates the two in every round, so both see the
// same machine load; its "ratio" counter is loadFrame time over imread time.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "RunLength.h"
#include "StreetImages.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrame = 42;

class FramePair {
 public:
  FramePair() {
    root_ = fs::temp_directory_path() / ("trackreview-frameload-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "frames");
    fs::create_directories(root_ / "masks");
    cv::RNG rng(12345);

    const cv::Mat frame = streetFrame(kWidth, kHeight, 60, rng);
    framePath_ = path("frames", ".jpg");
    cv::imwrite(framePath_, frame, {cv::IMWRITE_JPEG_QUALITY, 90});

    const cv::Mat mask = foregroundMask(kWidth, kHeight, 40, 20000, rng);
    maskPath_ = path("masks", ".png");
    cv::imwrite(maskPath_, mask);

    std::ofstream(root_ / "CONFIG.txt") << "frames\nmasks\ndetections.txt\n100\n100, 100, 400, 300\n";
    std::ofstream(root_ / "detections.txt") << kFrame << " : \n";
    // No decode cache: every loadFrame decodes both files, which is what is timed
    // (a step back to a cached frame is the step-back benchmark's).
    std::ofstream(root_ / "review.json") << R"({"playback": {"cacheMegabytes": 0}})";
  }
  ~FramePair() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string dataRoot() const { return root_.string() + "/"; }
  const std::string& framePath() const { return framePath_; }
  const std::string& maskPath() const { return maskPath_; }
  std::uintmax_t bytes() const { return fs::file_size(framePath_) + fs::file_size(maskPath_); }

 private:
  std::string path(const char* folder, const char* extension) const {
    return (root_ / folder / (ofFrameNumberText(kFrame) + extension)).string();
  }
  fs::path root_;
  std::string framePath_, maskPath_;
};

const FramePair& pair() {
  static const FramePair generated;
  return generated;
}

// The application set up on the generated folder, as at start-up. The fonts and
// panel assets are missing there; the warnings about them are not wanted here.
class SetUpApp {
 public:
  SetUpApp() {
    ofSetLogSink([](const std::string&) {});
    ofSetDataPathRoot(pair().dataRoot());
    app_.setup();
  }
  ~SetUpApp() {
    app_.exit();
    ofSetDataPathRoot("data/");
    ofSetLogSink(nullptr);
  }
  testApp& app() { return app_; }

 private:
  testApp app_;
};

void decodeBoth(cv::Mat& frame, cv::Mat& mask) {
  frame = cv::imread(pair().framePath(), 1);
  mask = cv::imread(pair().maskPath(), 1);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_LoadFrame(benchmark::State& state) {
  SetUpApp setUp;
  for (auto _ : state) setUp.app().loadFrame(kFrame);
  if (setUp.app().frameImage.getWidth() != kWidth || setUp.app().companionImage.getWidth() != kWidth)
    state.SkipWithError("the pair did not load");
}
BENCHMARK(BM_LoadFrame)->Unit(benchmark::kMillisecond);

void BM_TwoImreads(benchmark::State& state) {
  cv::Mat frame, mask;
  for (auto _ : state) {
    decodeBoth(frame, mask);
    benchmark::DoNotOptimize(frame.data);
    benchmark::DoNotOptimize(mask.data);
  }
  state.counters["files_kB"] = static_cast<double>(pair().bytes()) / 1e3;
}
BENCHMARK(BM_TwoImreads)->Unit(benchmark::kMillisecond);

// Both in every round, in alternating order; the reported time is loadFrame's.
void BM_LoadFrameAgainstImread(benchmark::State& state) {
  SetUpApp setUp;
  cv::Mat frame, mask;
  double loadSeconds = 0.0, imreadSeconds = 0.0;
  bool loadFirst = true;
  for (auto _ : state) {
    double loadThisRound = 0.0;
    for (int turn = 0; turn < 2; ++turn) {
      const Clock::time_point start = Clock::now();
      if (loadFirst == (turn == 0)) {
        setUp.app().loadFrame(kFrame);
        loadThisRound = secondsSince(start);
      } else {
        decodeBoth(frame, mask);
        benchmark::DoNotOptimize(mask.data);
        imreadSeconds += secondsSince(start);
      }
    }
    loadSeconds += loadThisRound;
    state.SetIterationTime(loadThisRound);
    loadFirst = !loadFirst;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["loadFrame_ms"] = loadSeconds / rounds * 1e3;
  state.counters["imread_ms"] = imreadSeconds / rounds * 1e3;
  state.counters["ratio"] = loadSeconds / imreadSeconds;
}
BENCHMARK(BM_LoadFrameAgainstImread)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(benchMinTime(3.0));

}  // namespace

BENCHMARK_MAIN();
