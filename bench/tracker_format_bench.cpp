// The tracker-benchmark list against the described list, on the same 3
// million detections (100,000 frames of 30 objects, 20,029 ids), both files
// generated at start into a scratch folder; the tracker file's rows shuffled.
// Each figure is a ratio of two things measured in the same run, interleaved
// (this machine's speed drifts):
//
//   BM_ReadAgainstDescribed/0   file to trajectories without group flags and
//                               attributes, as the report reads; "ratio" =
//                               tracker / described, by CPU time
//   BM_ReadAgainstDescribed/1   the same with every entry list, as the window
//   BM_PeakMemory/0, /1         each read in a fresh child process: peak
//                               resident memory against the file's size
//                               ("tracker_x_file", "described_x_file")
//   BM_ExportAgainstReport      the --mot export of the list read (rows sorted
//                               and formatted; "write_ms" the same into a
//                               file) against the plain report's work (read,
//                               build, measure, classify); "ratio" = export / report
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target tracker_format_bench
//   run:   build-bench/tracker_format_bench

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "RunLength.h"
#include "GeneratedDetections.h"
#include "analysis/TrajectoryBuilder.h"
#include "config/RunConfig.h"
#include "config/TrackerExport.h"
#include "config/TrackerFormat.h"
#include "ofFile.h"
#include "ofUtils.h"
#include "analysis/Classification.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 100000;
const ofRectangle kRegion(100, 0, 400, 400);

double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The two lists, written once per run and removed at exit.
struct Files {
  fs::path folder;
  std::string described;
  std::string tracker;
  ~Files() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

const Files& files() {
  static Files f = [] {
    Files out;
    std::string pattern = (fs::temp_directory_path() / "tracker-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    out.folder = pattern;
    out.described = (out.folder / "detections.txt").string();
    out.tracker = (out.folder / "tracks.txt").string();
    std::string text;
    {
      std::ofstream described(out.described, std::ios::binary);
      for (int frame = 0; frame < kFrames; ++frame) {
        text.clear();
        appendDetectionLine(text, frame, "\n");
        described.write(text.data(), static_cast<std::streamsize>(text.size()));
      }
    }
    if (!writeShuffledTrackerList(out.tracker, kFrames)) std::abort();
    return out;
  }();
  return f;
}

EntryListChoice listsFor(bool all) {
  EntryListChoice lists;
  lists.groupFlags = all;
  lists.attributes = all;
  return lists;
}

// The described list streamed into the builder, as the report reads it.
std::vector<Trajectory> readDescribed(const std::string& path, bool all) {
  std::vector<Trajectory> trajectories;
  std::ostream nowhere(nullptr);
  std::optional<TrajectoryStreamBuilder> builder;
  ofSeedRandom(kTrajectoryColorSeed);
  ofReadLines(path, [&](const ofTextLine& line) {
    if (!builder) {
      builder.emplace(leadingFrameNumber(std::string(line.text)), kFrames - 1, trajectories, nowhere,
                      all ? TrajectoryStreamBuilder::GroupFlags::kKept : TrajectoryStreamBuilder::GroupFlags::kLeftOut);
    }
    if (!builder->full()) builder->addLine(line.text);
  });
  builder->finish();
  return trajectories;
}

std::vector<Trajectory> readTracker(const std::string& path, bool all) {
  std::ostream nowhere(nullptr);
  ofSeedRandom(kTrajectoryColorSeed);
  TrackerListFile file = readTrackerListFile(path, listsFor(all));
  const int first = file.list.firstFrame();
  return buildTrackerTrajectories(std::move(file.list), first, kFrames, nowhere).trajectories;
}

void BM_ReadAgainstDescribed(benchmark::State& state) {
  const bool all = state.range(0) != 0;
  const Files& f = files();
  // One untimed read of each first: the files in the page cache, the heap grown.
  readDescribed(f.described, all);
  readTracker(f.tracker, all);
  double described = 0, tracker = 0;
  std::size_t ids = 0, entries = 0;
  bool trackerFirst = false;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool doTracker = (turn == 0) == trackerFirst;
      const double start = cpuSeconds();
      std::vector<Trajectory> t = doTracker ? readTracker(f.tracker, all) : readDescribed(f.described, all);
      (doTracker ? tracker : described) += cpuSeconds() - start;
      if (doTracker) {
        ids = t.size();
        entries = 0;
        for (const Trajectory& one : t) entries += one.boxes.size();
      }
      state.PauseTiming();
      t = std::vector<Trajectory>();
      state.ResumeTiming();
    }
    trackerFirst = !trackerFirst;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["described_ms"] = described / n * 1e3;
  state.counters["tracker_ms"] = tracker / n * 1e3;
  state.counters["ratio"] = tracker / described;
  state.counters["ids"] = static_cast<double>(ids);
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ReadAgainstDescribed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

// Peak resident memory of a fresh process that reads one list, in kB.
double childPeakKb(const std::string& format, bool all, const std::string& path) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
  const std::string command = std::string("exec '") + self + "' --peak-child " + format + " " + (all ? "1" : "0") +
                              " '" + path + "'";
  FILE* child = popen(command.c_str(), "r");
  double kb = -1;
  if (child == nullptr) return -1;
  if (std::fscanf(child, "%lf", &kb) != 1) kb = -1;
  pclose(child);
  return kb;
}

void BM_PeakMemory(benchmark::State& state) {
  const bool all = state.range(0) != 0;
  const Files& f = files();
  double tracker = 0, described = 0;
  for (auto _ : state) {
    tracker = childPeakKb("tracker", all, f.tracker);
    described = childPeakKb("described", all, f.described);
    if (tracker < 0 || described < 0) {
      state.SkipWithError("the child run failed");
      return;
    }
  }
  const double trackerBytes = static_cast<double>(fs::file_size(f.tracker));
  const double describedBytes = static_cast<double>(fs::file_size(f.described));
  state.counters["tracker_file_mb"] = trackerBytes / 1e6;
  state.counters["tracker_peak_mb"] = tracker * 1024 / 1e6;
  state.counters["tracker_x_file"] = tracker * 1024 / trackerBytes;
  state.counters["described_file_mb"] = describedBytes / 1e6;
  state.counters["described_x_file"] = described * 1024 / describedBytes;
}
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(1));

// A stream that counts what it is given and keeps nothing.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
  int overflow(int c) override {
    ++bytes;
    return c;
  }
};

void BM_ExportAgainstReport(benchmark::State& state) {
  const Files& f = files();
  std::vector<Trajectory> trajectories = readTracker(f.tracker, true);
  const ClassificationLimits limits;
  double report = 0, exportSeconds = 0, writeSeconds = 0;
  std::size_t bytes = 0;
  const std::string out = (files().folder / "export.txt").string();
  for (auto _ : state) {
    // The plain report's work on the list: read, build, measure, classify.
    double start = cpuSeconds();
    std::vector<Trajectory> read = readTracker(f.tracker, false);
    const std::vector<TrajectoryMeasures> measures = measureTrajectories(read, kRegion);
    const std::vector<std::int32_t> categories = classifyAllWithLimits(measures, limits);
    report += cpuSeconds() - start;
    benchmark::DoNotOptimize(categories.data());
    state.PauseTiming();
    read = std::vector<Trajectory>();
    state.ResumeTiming();

    // The export of the list as the window holds it (with confidences).
    const std::vector<std::int32_t> kinds(trajectories.size(), kCar);
    CountingBuffer counter;
    std::ostream nowhere(&counter);
    start = cpuSeconds();
    writeTrackerRows(nowhere, trajectories, kinds, trackerExportOptionsFor(DetectionListFormat::kTrackerBenchmark));
    exportSeconds += cpuSeconds() - start;
    bytes = counter.bytes;

    start = cpuSeconds();
    {
      std::ofstream file(out, std::ios::binary);
      writeTrackerRows(file, trajectories, kinds, trackerExportOptionsFor(DetectionListFormat::kTrackerBenchmark));
    }
    writeSeconds += cpuSeconds() - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["report_ms"] = report / n * 1e3;
  state.counters["export_ms"] = exportSeconds / n * 1e3;
  state.counters["write_ms"] = writeSeconds / n * 1e3;
  state.counters["ratio"] = exportSeconds / report;
  state.counters["export_mb"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ExportAgainstReport)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--peak-child") {
    const bool all = std::string(argv[3]) == "1";
    const std::vector<Trajectory> t =
        std::string(argv[2]) == "tracker" ? readTracker(argv[4], all) : readDescribed(argv[4], all);
    // The high-water mark of this program's own memory: getrusage's maxrss
    // would also count the parent's pages from before the exec.
    std::ifstream status("/proc/self/status");
    std::string line;
    long kb = -1;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0) kb = std::stol(line.substr(6));
    std::printf("%ld %zu\n", kb, t.size());
    return 0;
  }
  // Keep freed memory in the process, so that repeated reads work on pages
  // it already owns; the children measuring memory keep the defaults.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
