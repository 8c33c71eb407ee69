// Stepping back one frame on 1920 x 1080 footage, before the texture upload:
// the frame taken from the decode cache (FramePipeline::take of a frame shown
// a moment ago, then copied into the image the scene draws) against the same
// frame decoded again from its files, as every step back did before the cache.
// "ratio" is cached time over uncached time; uploads are the renderer's and
// are measured by the draw benchmark.
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target step_back_bench
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "RunLength.h"
#include "ofImage.h"
#include "playback/FramePipeline.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 4;
using Clock = std::chrono::steady_clock;

// A data folder with frames/ and masks/ holding noisy 1920 x 1080 pairs.
class Footage {
 public:
  Footage() {
    root_ = fs::temp_directory_path() / ("trackreview-step-back-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "frames");
    fs::create_directories(root_ / "masks");
    cv::RNG rng(7);
    for (int i = 0; i < kFrames; ++i) {
      cv::Mat frame(kHeight, kWidth, CV_8UC3);
      rng.fill(frame, cv::RNG::UNIFORM, 40, 200);
      cv::Mat mask = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
      for (int s = 0; s < 40000; ++s) mask.at<uchar>(rng.uniform(0, kHeight), rng.uniform(0, kWidth)) = 255;
      char name[32];
      std::snprintf(name, sizeof name, "%07d", i);
      cv::imwrite((root_ / "frames" / (std::string(name) + ".jpg")).string(), frame, {cv::IMWRITE_JPEG_QUALITY, 90});
      cv::imwrite((root_ / "masks" / (std::string(name) + ".png")).string(), mask);
    }
  }
  ~Footage() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  FrameSources sources() const { return FrameSources{root_.string() + "/", "frames", "masks", 0}; }

 private:
  fs::path root_;
};

const Footage& footage() {
  static const Footage f;
  return f;
}

double show(FramePipeline& pipeline, int frame, ofImage& frameImage, ofImage& companionImage) {
  const Clock::time_point start = Clock::now();
  const std::shared_ptr<const DecodedFrame> decoded = pipeline.take(frame);
  frameImage.setFromPixels(decoded->image.rgb.data(), decoded->image.width, decoded->image.height, OF_IMAGE_COLOR);
  companionImage.setFromPixels(decoded->companion.rgb.data(), decoded->companion.width, decoded->companion.height,
                               OF_IMAGE_COLOR);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_StepBackCachedAgainstDecoded(benchmark::State& state) {
  PipelineSettings cached;
  cached.workerCount = 1;
  PipelineSettings uncached = cached;
  uncached.cacheBytes = 0;  // every take decodes, as loadFrame did before
  FramePipeline withCache(footage().sources(), cached);
  FramePipeline withoutCache(footage().sources(), uncached);
  withCache.pause();
  withoutCache.pause();
  ofImage frameImage, companionImage;
  double hit = 0, miss = 0;
  for (auto _ : state) {
    // Frame 1 shown, then frame 2, then back to 1: the step back is timed.
    show(withCache, 1, frameImage, companionImage);
    show(withCache, 2, frameImage, companionImage);
    hit += show(withCache, 1, frameImage, companionImage);
    show(withoutCache, 2, frameImage, companionImage);
    miss += show(withoutCache, 1, frameImage, companionImage);
    state.SetIterationTime(hit + miss);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["cached_ms"] = hit / n * 1e3;
  state.counters["decoded_ms"] = miss / n * 1e3;
  state.counters["ratio"] = hit / miss;
}
BENCHMARK(BM_StepBackCachedAgainstDecoded)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(10));

}  // namespace

BENCHMARK_MAIN();
