// Decoding throughput of 1920 x 1080 JPEG + PNG pairs, without any drawing:
//  - BM_CodecAgainstImread: ofDecodeImageFile (one reused buffer per file kind)
//    against cv::imread of the same files, alternated in every round; "ratio"
//    is codec time over imread time (below 1: the codec is faster).
//  - BM_PoolAgainstSingleThread/N: the frames played in order, as the loop
//    would, by DecodeAhead with N workers (takeOrDecode of the next frame,
//    the workers decoding ahead) against one thread decoding the same frames
//    with reused buffers; "ratio" is the pool's pairs per second over the
//    single thread's.
//
// Both sides keep their memory between frames (see main: malloc is told not to
// hand large blocks back), else a fresh 6 MB buffer per image costs more in
// page faults than the decode, and the ratios would say little.
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target decode_bench
//   run:   build-bench/decode_bench

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "RunLength.h"
#include "StreetImages.h"
#include "ofImageCodec.h"
#include "playback/DecodeAhead.h"
#include "playback/FrameCache.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kDistinctPairs = 6;
constexpr int kPlayedFrames = 36;

using Clock = std::chrono::steady_clock;

// CPU time of the whole process, all threads: over wall time it says how many
// cores the machine actually gave the run.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Street-like frames (gradient, boxes, blur, sensor noise) as JPEG quality 90
// and grey foreground masks with speckle as PNG, as in the frame-load benchmark.
class Pairs {
 public:
  Pairs() {
    root_ = fs::temp_directory_path() / ("trackreview-decode-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    cv::RNG rng(2024);
    for (int i = 0; i < kDistinctPairs; ++i) {
      const cv::Mat frame = streetFrame(kWidth, kHeight, 80, rng);
      jpegs_.push_back((root_ / (std::to_string(i) + ".jpg")).string());
      cv::imwrite(jpegs_.back(), frame, {cv::IMWRITE_JPEG_QUALITY, 90});

      const cv::Mat mask = foregroundMask(kWidth, kHeight, 60, 45000, rng);
      pngs_.push_back((root_ / (std::to_string(i) + ".png")).string());
      cv::imwrite(pngs_.back(), mask);
    }
  }
  ~Pairs() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const std::string& jpeg(int frame) const { return jpegs_[static_cast<std::size_t>(frame % kDistinctPairs)]; }
  const std::string& png(int frame) const { return pngs_[static_cast<std::size_t>(frame % kDistinctPairs)]; }

 private:
  fs::path root_;
  std::vector<std::string> jpegs_;
  std::vector<std::string> pngs_;
};

const Pairs& pairs() {
  static const Pairs p;
  return p;
}

DecodedImage decodeToImage(const std::string& path) {
  ofPixelBuffer buffer;
  const ofDecodeResult result = ofDecodeImageFile(path, ofDecodeLimits(), buffer);
  DecodedImage image;
  image.width = buffer.getWidth();
  image.height = buffer.getHeight();
  image.rgb = buffer.releaseBytes();
  image.problem = result.hasPixels() ? ImageProblem::none : ImageProblem::failed;
  image.message = result.message;
  return image;
}

// What the program's decode function would do: both files, stopping between them.
std::shared_ptr<const DecodedFrame> decodePair(const FrameKey& key, const std::atomic<bool>& stopRequested) {
  auto frame = std::make_shared<DecodedFrame>();
  frame->frame = key.frame;
  frame->image = decodeToImage(pairs().jpeg(key.frame));
  if (stopRequested) return nullptr;
  frame->companion = decodeToImage(pairs().png(key.frame));
  return frame;
}

void BM_CodecAgainstImread(benchmark::State& state) {
  const Pairs& p = pairs();
  ofPixelBuffer jpegBuffer;
  ofPixelBuffer pngBuffer;
  double codec = 0.0;
  double imread = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kDistinctPairs; ++i) {
      ofDecodeImageFile(p.jpeg(i), ofDecodeLimits(), jpegBuffer);
      ofDecodeImageFile(p.png(i), ofDecodeLimits(), pngBuffer);
    }
    const double a = secondsSince(start);
    const auto middle = Clock::now();
    for (int i = 0; i < kDistinctPairs; ++i) {
      const cv::Mat frame = cv::imread(p.jpeg(i), cv::IMREAD_COLOR);
      const cv::Mat mask = cv::imread(p.png(i), cv::IMREAD_COLOR);
      benchmark::DoNotOptimize(frame.data);
      benchmark::DoNotOptimize(mask.data);
    }
    const double b = secondsSince(middle);
    codec += a;
    imread += b;
    state.SetIterationTime(a + b);
  }
  const double rounds = static_cast<double>(state.iterations()) * kDistinctPairs;
  state.counters["codec_pairs_per_s"] = rounds / codec;
  state.counters["imread_pairs_per_s"] = rounds / imread;
  state.counters["ratio"] = codec / imread;
}
BENCHMARK(BM_CodecAgainstImread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(6));

// One round of playback through the pool: `frames` played in order, a new
// folder identity so nothing comes from an earlier round.
double playThroughPool(FrameCache& cache, std::uint64_t source, int workers, int frames) {
  const auto start = Clock::now();
  DecodeAhead pool(cache, decodePair, workers);
  for (int f = 0; f < frames; ++f) {
    pool.request({source, f + 1, 1, 0, frames - 1, 2 * workers});
    benchmark::DoNotOptimize(pool.takeOrDecode({source, f}).get());
  }
  pool.stop();
  return secondsSince(start);
}

void BM_PoolAgainstSingleThread(benchmark::State& state) {
  const Pairs& p = pairs();
  const int workers = static_cast<int>(state.range(0));
  ofPixelBuffer jpegBuffer;
  ofPixelBuffer pngBuffer;
  // A cache of a dozen pairs, kept across rounds: after the first round its
  // evicted frames' memory is reused, as in sustained playback.
  FrameCache cache(std::size_t{150} << 20);
  std::uint64_t source = 1;
  playThroughPool(cache, source, workers, kPlayedFrames);  // warm-up, not counted
  double single = 0.0;
  double pooled = 0.0;
  double poolCpu = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int f = 0; f < kPlayedFrames; ++f) {
      ofDecodeImageFile(p.jpeg(f), ofDecodeLimits(), jpegBuffer);
      ofDecodeImageFile(p.png(f), ofDecodeLimits(), pngBuffer);
    }
    const double a = secondsSince(start);
    const double cpuBefore = processCpuSeconds();
    const double b = playThroughPool(cache, ++source, workers, kPlayedFrames);
    poolCpu += processCpuSeconds() - cpuBefore;
    single += a;
    pooled += b;
    state.SetIterationTime(a + b);
  }
  const double frames = static_cast<double>(state.iterations()) * kPlayedFrames;
  state.counters["single_pairs_per_s"] = frames / single;
  state.counters["pool_pairs_per_s"] = frames / pooled;
  state.counters["ratio"] = single / pooled;
  state.counters["pool_cores_used"] = poolCpu / pooled;
}
BENCHMARK(BM_PoolAgainstSingleThread)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(4));

// Two plain threads, each decoding half the frames with its own buffers: what
// this machine gives two decoding threads at the moment, without the pool.
void BM_TwoPlainThreadsAgainstOne(benchmark::State& state) {
  const Pairs& p = pairs();
  const auto decodeRange = [&p](int from, int to) {
    ofPixelBuffer jpegBuffer;
    ofPixelBuffer pngBuffer;
    for (int f = from; f < to; ++f) {
      ofDecodeImageFile(p.jpeg(f), ofDecodeLimits(), jpegBuffer);
      ofDecodeImageFile(p.png(f), ofDecodeLimits(), pngBuffer);
    }
  };
  double one = 0.0;
  double two = 0.0;
  double twoCpu = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    decodeRange(0, kPlayedFrames);
    const double a = secondsSince(start);
    const double cpuBefore = processCpuSeconds();
    const auto middle = Clock::now();
    std::thread helper(decodeRange, 0, kPlayedFrames / 2);
    decodeRange(kPlayedFrames / 2, kPlayedFrames);
    helper.join();
    const double b = secondsSince(middle);
    twoCpu += processCpuSeconds() - cpuBefore;
    one += a;
    two += b;
    state.SetIterationTime(a + b);
  }
  state.counters["ratio"] = one / two;
  state.counters["two_cores_used"] = twoCpu / two;
}
BENCHMARK(BM_TwoPlainThreadsAgainstOne)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(3));

}  // namespace

int main(int argc, char** argv) {
  // Keep freed frame buffers in the process, for both sides (platform notes).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  std::printf("load average at start: ");
  std::fflush(stdout);
  std::system("cut -d' ' -f1-3 /proc/loadavg");
  pairs();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("load average at end: ");
  std::fflush(stdout);
  std::system("cut -d' ' -f1-3 /proc/loadavg");
  benchmark::Shutdown();
  return 0;
}
