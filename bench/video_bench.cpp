// The video reader on 1920 x 1080 H.264 with a GOP of 250 frames and
// B-frames (fixtures written at start, removed at the end):
//  - BM_RandomSeeks: 200 seeks to random frames, each frame's pixels compared
//    with a sequential decode of the same file ("exact_percent" must be 100);
//  - BM_StepBackIntoUncachedGop: the first step back from a GOP's first frame
//    into the GOP before (nothing cached), against decoding that GOP from its
//    keyframe ("ratio", target <= 1.2), and the same step handing every frame
//    on the way out at the shown size, as a cache would take them (the
//    reference: a fresh reader decoding to that frame from the keyframe);
//  - BM_OpenOneHour: a one-hour 1080p MP4 (one GOP encoded, written 360 times,
//    low bit rate): open and first frame, with no keyframe index cached and
//    with the index cached (targets 1 s and 0.2 s); the file was just written,
//    so it is read from the page cache;
//  - BM_SequentialAgainstFfmpeg: frames a second of a sequential decode with
//    the colour conversion at the shown size (960 x 540) and at full size,
//    against `ffmpeg -threads N -i F -f null -` on the same file in the same
//    run (N = the reader's decoder threads); "ratio" is ours over ffmpeg's.
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target video_bench
//   VIDEO_BENCH_SEEKS=N changes the number of random seeks (default 200).
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "RunLength.h"
#include "FrameStripe.h"
#include "StripeVideo.h"
#include "ofVideoReader.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kGop = 250;
constexpr int kFrames = 2 * kGop;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::uint64_t hashOf(const std::vector<unsigned char>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

int decoderThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

ofVideoReaderSettings readerSettings() {
  ofVideoReaderSettings s;
  s.indexPath = "-";
  s.decoderThreads = decoderThreads();
  return s;
}

class Fixtures {
 public:
  Fixtures() {
    root_ = fs::temp_directory_path() / ("trackreview-video-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    ofVideoWriterSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.gopLength = kGop;
    s.maxBFrames = 3;
    s.preset = "superfast";
    s.quality = 26;
    const Clock::time_point start = Clock::now();
    check(writeStripeVideo(gop250(), s, kFrames));
    // An hour at 25 fps: one closed GOP of 250 frames, written 360 times.
    s.bitRate = 400000;
    s.repeat = 360;
    check(writeStripeVideo(hour(), s, kGop));
    std::printf("fixtures: %d frames of %dx%d (GOP %d, B-frames) and one hour (%.0f MB) written in %.1f s\n",
                kFrames, kWidth, kHeight, kGop, static_cast<double>(fs::file_size(hour())) / 1e6,
                secondsSince(start));
  }
  ~Fixtures() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string gop250() const { return (root_ / "gop250.mp4").string(); }
  std::string hour() const { return (root_ / "hour.mp4").string(); }

 private:
  static void check(const std::string& error) {
    if (error.empty()) return;
    std::fprintf(stderr, "video_bench: %s\n", error.c_str());
    std::exit(1);
  }
  fs::path root_;
};

const Fixtures& fixtures() {
  static const Fixtures f;
  return f;
}

// Wall time of the ffmpeg command decoding `frames` frames (0: all) of `path`.
double ffmpegSeconds(const std::string& path, int threads, int frames = 0) {
  const std::string command =
      "ffmpeg -nostdin -v error -threads " + std::to_string(threads) + " -i '" + path + "'" +
      (frames > 0 ? " -frames:v " + std::to_string(frames) : std::string()) + " -f null - 2>/dev/null";
  const Clock::time_point start = Clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return secondsSince(start);
}

void BM_RandomSeeks(benchmark::State& state) {
  const char* asked = std::getenv("VIDEO_BENCH_SEEKS");
  const int seeks = asked != nullptr ? std::max(1, std::atoi(asked)) : 200;
  ofVideoOpenResult opened = ofVideoReader::open(fixtures().gop250(), readerSettings());
  if (!opened.ok()) {
    state.SkipWithError(opened.message.c_str());
    return;
  }
  ofVideoReader& reader = *opened.reader;
  std::vector<std::uint64_t> sequential;
  for (int n = 0; n < kFrames; ++n) sequential.push_back(hashOf(reader.decodeFrame(n).pixels));
  int exact = 0, stripes = 0;
  double seconds = 0;
  for (auto _ : state) {
    std::mt19937 random(11);
    for (int k = 0; k < seeks; ++k) {
      const int n = static_cast<int>(random() % kFrames);
      const Clock::time_point start = Clock::now();
      const ofVideoFrame frame = reader.decodeFrame(n);
      seconds += secondsSince(start);
      exact += frame.hasPixels() && hashOf(frame.pixels) == sequential[static_cast<std::size_t>(n)];
      const std::optional<int> stripe = frame_stripe::read(frame.pixels.data(), frame.width, frame.height, 3);
      stripes += stripe && *stripe == n;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["seeks"] = seeks;
  state.counters["exact_percent"] = 100.0 * exact / seeks;
  state.counters["stripe_percent"] = 100.0 * stripes / seeks;
  state.counters["ms_per_seek"] = seconds / seeks * 1e3;
  std::printf("random seeks: %d of %d exact (%.1f %%) against a sequential decode, %.1f ms a seek\n", exact, seeks,
              100.0 * exact / seeks, seconds / seeks * 1e3);
}
BENCHMARK(BM_RandomSeeks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(1));

void BM_StepBackIntoUncachedGop(benchmark::State& state) {
  const ofVideoOutput shown{ofVideoPixelFormat::rgb, 960, 540};
  double stepBack = 0, stepBackCaching = 0, fromKeyframe = 0;
  int kept = 0;
  for (auto _ : state) {
    ofVideoOpenResult opened = ofVideoReader::open(fixtures().gop250(), readerSettings());
    ofVideoOpenResult fresh = ofVideoReader::open(fixtures().gop250(), readerSettings());
    if (!opened.ok() || !fresh.ok()) {
      state.SkipWithError("the fixture did not open");
      return;
    }
    ofVideoReader& reader = *opened.reader;
    // Playing at the second GOP's first frame; one step back.
    reader.decodeFrame(kGop, shown);
    Clock::time_point start = Clock::now();
    reader.decodeFrame(kGop - 1, shown);
    stepBack += secondsSince(start);

    // The same, handing every frame decoded on the way out, as a cache takes them.
    reader.decodeFrame(kGop, shown);
    ofVideoFramesOnTheWay cache;
    kept = 0;
    cache.wants = [](std::int64_t) { return true; };
    cache.take = [&](ofVideoFrame&&) { ++kept; };
    start = Clock::now();
    reader.decodeFrame(kGop - 1, shown, &cache);
    stepBackCaching += secondsSince(start);

    // The reference: that frame decoded from the GOP's keyframe by a reader
    // that has done nothing else.
    start = Clock::now();
    fresh.reader->decodeFrame(kGop - 1, shown);
    fromKeyframe += secondsSince(start);
    state.SetIterationTime(stepBack);
  }
  const auto n = static_cast<double>(state.iterations());
  const double cli = ffmpegSeconds(fixtures().gop250(), decoderThreads(), kGop);
  state.counters["step_back_ms"] = stepBack / n * 1e3;
  state.counters["step_back_caching_ms"] = stepBackCaching / n * 1e3;
  state.counters["from_keyframe_ms"] = fromKeyframe / n * 1e3;
  state.counters["ffmpeg_gop_ms"] = cli * 1e3;
  state.counters["ratio"] = stepBack / fromKeyframe;
  state.counters["ratio_caching"] = stepBackCaching / fromKeyframe;
  std::printf("step back into an uncached GOP: %.0f ms, %.2fx decoding to that frame from its GOP's keyframe "
              "(%.0f ms; ffmpeg -frames:v %d -f null: %.0f ms with its start-up); handing the %d frames on the "
              "way out at 960x540: %.2fx\n",
              stepBack / n * 1e3, stepBack / fromKeyframe, fromKeyframe / n * 1e3, kGop, cli * 1e3, kept,
              stepBackCaching / fromKeyframe);
}
BENCHMARK(BM_StepBackIntoUncachedGop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(3));

void BM_OpenOneHour(benchmark::State& state) {
  const std::string path = fixtures().hour();
  double first = 0, second = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    std::error_code ignored;
    fs::remove(path + ".index", ignored);
    ofVideoReaderSettings settings = readerSettings();
    settings.indexPath = "";
    Clock::time_point start = Clock::now();
    {
      ofVideoOpenResult opened = ofVideoReader::open(path, settings);
      if (!opened.ok() || !opened.reader->decodeFrame(0).hasPixels()) {
        state.SkipWithError("the hour did not open");
        return;
      }
      frames = opened.reader->info().frameCount;
    }
    first += secondsSince(start);
    start = Clock::now();
    {
      ofVideoOpenResult opened = ofVideoReader::open(path, settings);
      if (!opened.ok() || !opened.reader->info().indexFromCache || !opened.reader->decodeFrame(0).hasPixels()) {
        state.SkipWithError("the second open did not use the cached index");
        return;
      }
    }
    second += secondsSince(start);
    state.SetIterationTime(first);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["first_open_s"] = first / n;
  state.counters["second_open_s"] = second / n;
  std::printf("one hour (%lld frames): first frame %.3f s after the first open (target 1 s), "
              "%.3f s after the second (target 0.2 s)\n",
              static_cast<long long>(frames), first / n, second / n);
}
BENCHMARK(BM_OpenOneHour)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(3));

void BM_SequentialAgainstFfmpeg(benchmark::State& state) {
  const std::string path = fixtures().gop250();
  double shownSize = 0, fullSize = 0, ffmpeg = 0;
  for (auto _ : state) {
    for (const auto& [output, total] : {std::pair{ofVideoOutput{ofVideoPixelFormat::rgb, 960, 540}, &shownSize},
                                        std::pair{ofVideoOutput{}, &fullSize}}) {
      const Clock::time_point start = Clock::now();
      ofVideoOpenResult opened = ofVideoReader::open(path, readerSettings());
      if (!opened.ok()) {
        state.SkipWithError(opened.message.c_str());
        return;
      }
      for (int n = 0; n < kFrames; ++n) benchmark::DoNotOptimize(opened.reader->decodeFrame(n, output));
      *total += secondsSince(start);
    }
    const double cli = ffmpegSeconds(path, decoderThreads());
    if (cli < 0) {
      state.SkipWithError("ffmpeg (Debian package ffmpeg) did not run");
      return;
    }
    ffmpeg += cli;
    state.SetIterationTime(shownSize);
  }
  const auto n = static_cast<double>(state.iterations());
  const double ours = kFrames * n / shownSize, full = kFrames * n / fullSize, theirs = kFrames * n / ffmpeg;
  state.counters["fps_shown_size"] = ours;
  state.counters["fps_full_size"] = full;
  state.counters["fps_ffmpeg"] = theirs;
  state.counters["ratio"] = ours / theirs;
  state.counters["ratio_full_size"] = full / theirs;
  std::printf("sequential 1080p decode, %d threads: %.0f fps converted at 960x540, %.0f fps at 1920x1080, "
              "ffmpeg -f null %.0f fps: %.2fx and %.2fx\n",
              decoderThreads(), ours, full, theirs, ours / theirs, full / theirs);
}
BENCHMARK(BM_SequentialAgainstFfmpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(2));

}  // namespace

BENCHMARK_MAIN();
