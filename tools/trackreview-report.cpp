// Runs the PROCESS DATA analysis of one or more data folders without a window
// and prints the result: one row per trajectory (CSV or JSON), or the counts or
// crossings through the drawing slots.
//
//   trackreview-report [--json|--counts|--crossings] [options] [DATA_DIR...]
//
// Progress text and warnings go to standard error, the result to standard
// output. Several folders are worked on at once, one per core, and written in
// the order given. Exit status: 0 done, 1 a data folder (or the drawings file)
// cannot be read, 2 bad usage.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "analysis/Classification.h"
#include "analysis/Counting.h"
#include "analysis/ParallelInOrder.h"
#include "analysis/ProcessData.h"
#include "analysis/TrajectoryBuilder.h"
#include "config/RunData.h"
#include "drawings/DrawingsFile.h"
#include "ofFile.h"
#include "ofUtils.h"
#include "review/ClassificationLimits.h"
#include "review/Corrections.h"
#include "review/ReviewFile.h"

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: trackreview-report [--json|--counts|--crossings] [options] [DATA_DIR...]\n"
    "\n"
    "Builds and classifies the trajectories of the detection list named in\n"
    "DATA_DIR/CONFIG.txt (DATA_DIR defaults to \"data\"), as PROCESS DATA does in\n"
    "the program, and prints them to standard output.\n"
    "\n"
    "  (default)    CSV: object_id,category,auto_category,start_frame,end_frame,\n"
    "               entries,path_length,mean_box_area,bike_marker. category is the\n"
    "               class after the corrections of DATA_DIR/review.json, auto_category\n"
    "               the class the limits give (noise, car or bike); the measures with\n"
    "               three decimals; bike_marker the marker frame of a bike, else empty.\n"
    "               With several folders a first column `sequence` names the folder.\n"
    "  --json       one JSON object: firstFrame, lastFrame, limits, trajectories\n"
    "               (objectId, category and autoCategory 0 noise / 1 car / 2 bike,\n"
    "               startFrame, endFrame, entries, pathLength, meanBoxArea) and\n"
    "               bikeMarkers; several folders give an array of such objects, each\n"
    "               with its `sequence`.\n"
    "  --counts     CSV: sequence,slot,kind,category,direction,bin_start,bin_end,count\n"
    "               for every line and zone of the drawings, cars and bikes, both\n"
    "               directions, zero counts included.\n"
    "  --crossings  CSV: sequence,object_id,category,slot,frame,direction, one row per\n"
    "               crossing in frame order.\n"
    "\n"
    "  --bin-frames N      counts in bins of N frames from the first frame (default:\n"
    "                      one bin for the whole range).\n"
    "  --drawings FILE     the drawings to count with (default: DATA_DIR/gt.xml).\n"
    "  --noise-max-path N  path <= N is noise (default 200, or review.json's).\n"
    "  --bike-min-path N   path <= N is a car (default 400, or review.json's).\n"
    "  --bike-max-area N   mean box area >= N is a car (default 500, or review.json's).\n"
    "  --help              this text.\n"
    "\n"
    "Progress and warnings go to standard error. Exit status: 0 done, 1 a data\n"
    "folder, its CONFIG.txt, its detection list or the drawings file cannot be\n"
    "read (the other folders are still reported), 2 bad usage.\n";

enum class Mode { kTrajectoryCsv, kJson, kCounts, kCrossings };

struct Options {
  Mode mode = Mode::kTrajectoryCsv;
  std::optional<float> noiseMaxPath, bikeMinPath, bikeMaxArea;
  std::int64_t binFrames = 0;
  std::string drawingsFile;  // "" for each folder's gt.xml
  std::vector<std::string> folders;
};

// What one folder gives: its part of standard output and of standard error.
struct FolderReport {
  std::string out;
  std::string err;
  int status = 0;
};

// The shortest text that reads back to the same float, as a JSON number: a
// double read from that text prints as that text again.
double jsonNumber(float value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// "" when line 5 of CONFIG.txt is four numbers separated by commas.
std::string regionOfInterestProblem(const std::string& dataFolder) {
  const ofFileContents file = ofReadRegularFile(pathInDataFolder(dataFolder, "CONFIG.txt"), std::size_t{64} << 10);
  if (!file.ok()) return std::string();  // the loader has refused it already
  const std::vector<std::string> lines = splitDetectionList(ofToTextMode(file.bytes));
  if (lines.size() < 5) return std::string();
  std::string_view rest = lines[4];
  int numbers = 0;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string piece = trimmed(rest.substr(0, comma));
    char* end = nullptr;
    std::strtod(piece.c_str(), &end);
    if (piece.empty() || end != piece.c_str() + piece.size()) {
      numbers = -1;
      break;
    }
    ++numbers;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (numbers == 4) return std::string();
  return "CONFIG.txt in \"" + dataFolder + "\": the region of interest on line 5, \"" + trimmed(lines[4]) +
         "\", is not four numbers \"x, y, width, height\"";
}

struct Drawings {
  std::vector<Drawing> slots;
  std::string error;  // "" when read
};

Drawings readDrawingsFile(const std::string& path) {
  Drawings result;
  const ofFileContents file = ofReadRegularFile(path, std::size_t{256} << 20);
  if (!file.ok()) {
    result.error = file.error == ofFileError::missing ? "drawings file \"" + path + "\" is missing"
                                                      : "drawings file: " + file.message;
    return result;
  }
  // Checked here rather than by loadDrawingsFromString, whose message is the
  // program's and does not name the file.
  ofxXmlSettings xml;
  if (!xml.loadFromString(file.bytes)) {
    result.error = "drawings file \"" + path + "\" could not be read: it is not well-formed XML";
    return result;
  }
  result.slots.assign(kDrawingSlotCount, Drawing());
  readDrawingsDocument(xml, result.slots, path);
  return result;
}

// The measures with three decimals, as the report has always written them.
void writeTrajectoryCsvRows(std::string& out, const std::string& sequencePrefix,
                            const std::vector<Trajectory>& trajectories,
                            const std::vector<TrajectoryMeasures>& measures, const std::vector<std::int32_t>& autos,
                            const std::vector<std::int32_t>& categories) {
  out.reserve(out.size() + trajectories.size() * (64 + sequencePrefix.size()));
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const Trajectory& t = trajectories[i];
    char row[256];
    const int n = std::snprintf(row, sizeof row, "%d,%s,%s,%d,%d,%zu,%.3f,%.3f,", t.objectId,
                                categoryWord(categories[i]), categoryWord(autos[i]), t.startFrame, t.endFrame,
                                t.centers.size(), static_cast<double>(measures[i].pathLength),
                                static_cast<double>(measures[i].meanBoxArea));
    out += sequencePrefix;
    out.append(row, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof row) - 1)));
    if (categories[i] == kBike) out += std::to_string(bikeMarkerFrame(t.startFrame));
    out += '\n';
  }
}

std::string jsonReport(const std::optional<std::string>& sequence, int firstFrame, int lastFrame,
                       const ClassificationLimits& limits, const std::vector<Trajectory>& trajectories,
                       const std::vector<TrajectoryMeasures>& measures, const std::vector<std::int32_t>& autos,
                       const std::vector<std::int32_t>& categories) {
  nlohmann::ordered_json report;
  if (sequence) report["sequence"] = *sequence;
  report["firstFrame"] = firstFrame;
  report["lastFrame"] = lastFrame;
  report["limits"] = {{"noiseMaxPath", jsonNumber(limits.noiseMaxPath)},
                      {"bikeMinPath", jsonNumber(limits.bikeMinPath)},
                      {"bikeMaxArea", jsonNumber(limits.bikeMaxArea)}};
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const Trajectory& t = trajectories[i];
    nlohmann::ordered_json row;
    row["objectId"] = t.objectId;
    row["category"] = categories[i];
    row["autoCategory"] = autos[i];
    row["startFrame"] = t.startFrame;
    row["endFrame"] = t.endFrame;
    row["entries"] = t.centers.size();
    row["pathLength"] = jsonNumber(measures[i].pathLength);
    row["meanBoxArea"] = jsonNumber(measures[i].meanBoxArea);
    rows.push_back(std::move(row));
  }
  report["trajectories"] = std::move(rows);
  nlohmann::ordered_json markers = nlohmann::ordered_json::array();
  for (const BikeMarker& m : bikeMarkersFor(trajectories, categories)) markers.push_back(m.frame);
  report["bikeMarkers"] = std::move(markers);
  return report.dump();
}

std::string warningLine(const std::string& text) { return "[warning] " + text + "\n"; }

FolderReport failed(FolderReport report, const std::string& message) {
  report.err += "trackreview-report: " + message + "\n";
  report.status = 1;
  return report;
}

// Everything for one data folder. Runs on a worker thread, so it writes only
// into its own report; the drawings given by --drawings are shared read-only.
FolderReport reportFolder(const std::string& folder, const Options& options, bool several,
                          const Drawings* sharedDrawings) {
  FolderReport report;
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return failed(std::move(report), "data folder \"" + folder + "\" does not exist or is not a folder");

  const RunData data = loadRunSettings(folder);
  if (!data.configError.empty()) return failed(std::move(report), data.configError);
  const std::string missingList = "detection list \"" + data.detectionListPath + "\" (line 3 of CONFIG.txt) is missing";
  if (data.config.detectionListPath.empty()) return failed(std::move(report), missingList);

  // The drawings before the list, so a missing file costs no reading.
  Drawings ownDrawings;
  const Drawings* drawings = sharedDrawings;
  if ((options.mode == Mode::kCounts || options.mode == Mode::kCrossings) && drawings == nullptr) {
    ownDrawings = readDrawingsFile(pathInDataFolder(folder, "gt.xml"));
    drawings = &ownDrawings;
  }
  if (drawings != nullptr && !drawings->error.empty()) return failed(std::move(report), drawings->error);

  std::ostringstream progress;
  // The list, line by line, straight into the trajectories: no line is kept,
  // so memory is the trajectories (without their group flags, which nothing
  // here reads) and one read buffer.
  std::vector<Trajectory> trajectories;
  std::optional<TrajectoryStreamBuilder> builder;
  int firstFrame = 0;
  ofSeedRandom(kTrajectoryColorSeed);  // as PROCESS DATA does, though the report shows no colour
  const ofLineReadReport read = ofReadLines(data.detectionListPath, [&](const ofTextLine& line) {
    const std::optional<std::string_view> text = detectionListLine(line);
    if (!text) return;
    if (!builder) {
      firstFrame = leadingFrameNumber(std::string(*text));
      builder.emplace(firstFrame, data.lastFrame, trajectories, progress,
                      TrajectoryStreamBuilder::GroupFlags::kLeftOut);
    }
    if (!builder->full()) builder->addLine(*text);
  });
  if (!read.ok()) {
    if (read.error == ofFileError::missing) return failed(std::move(report), missingList);
    return failed(std::move(report), "detection list: " + read.message);
  }
  if (!builder) builder.emplace(firstFrame, data.lastFrame, trajectories, progress);  // a file gives a line
  const BuildReport built = builder->finish();
  report.err += progress.str();
  if (!built.clean()) report.err += warningLine(skippedInputWarning(data.detectionListPath, built));

  // Runs that are empty say so; the numbers are still what the input says.
  if (static_cast<std::int64_t>(data.lastFrame) < firstFrame) {
    report.err += warningLine("CONFIG.txt in \"" + folder + "\": the frame count " +
                              std::to_string(data.config.frameCount) + " leaves no frame to report from frame " +
                              std::to_string(firstFrame) + " on");
  } else if (trajectories.empty()) {
    report.err += warningLine("detection list \"" + data.detectionListPath + "\": no object was read in frames " +
                              std::to_string(firstFrame) + "-" + std::to_string(data.lastFrame));
  }
  const std::string roiProblem = regionOfInterestProblem(folder);
  if (!roiProblem.empty()) report.err += warningLine(roiProblem);

  // The limits of review.json, with the flags over them.
  const std::string reviewPath = pathInDataFolder(folder, "review.json");
  const ReviewLoad review = ReviewFile(reviewPath).load();
  if (review.damaged) report.err += "trackreview-report: " + review.message + "\n";
  ClassificationLimits limits = review.settings.thresholds;
  if (options.noiseMaxPath) limits.noiseMaxPath = *options.noiseMaxPath;
  if (options.bikeMinPath) limits.bikeMinPath = *options.bikeMinPath;
  if (options.bikeMaxArea) limits.bikeMaxArea = *options.bikeMaxArea;
  Corrections corrections;
  if (!review.settings.corrections.empty()) {
    // Hashing costs a second read of the list: only when there is a recorded list to match.
    std::optional<DetectionListIdentity> current;
    if (review.settings.detectionList) current = detectionListIdentity(data.detectionListPath);
    std::string warning;
    corrections = correctionsInForce(review.settings, current, reviewPath, warning);
    if (!warning.empty()) report.err += warningLine(warning);
  }

  const std::vector<TrajectoryMeasures> measures = measureTrajectories(trajectories, data.config.regionOfInterest);
  const std::vector<std::int32_t> autos = classifyAllWithLimits(measures, limits);
  const std::vector<std::int32_t> categories = effectiveCategories(trajectories, autos, corrections);

  switch (options.mode) {
    case Mode::kTrajectoryCsv:
      writeTrajectoryCsvRows(report.out, several ? csvField(folder) + "," : std::string(), trajectories, measures,
                             autos, categories);
      break;
    case Mode::kJson:
      report.out = jsonReport(several ? std::optional<std::string>(folder) : std::nullopt, firstFrame,
                              data.lastFrame, limits, trajectories, measures, autos, categories);
      break;
    case Mode::kCounts:
    case Mode::kCrossings: {
      const std::vector<Crossing> crossings = computeCrossings(trajectories, categories, drawings->slots);
      std::ostringstream rows;
      if (options.mode == Mode::kCounts) {
        writeCountRows(rows, folder, CrossingIndex(crossings, drawings->slots), firstFrame, data.lastFrame,
                       options.binFrames);
      } else {
        writeCrossingRows(rows, folder, crossings);
      }
      report.out = rows.str();
      break;
    }
  }
  return report;
}

bool parseLimit(const std::string& text, float& value) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
  value = static_cast<float>(v);
  return true;
}

// 0 when the options were read, -1 after --help, else the exit status.
int parseOptions(int argc, char** argv, Options& options) {
  auto usageError = [](const std::string& message) {
    std::cerr << "trackreview-report: " << message << "\n" << kUsage;
    return 2;
  };
  bool modeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return -1;
    }
    if (arg == "--json" || arg == "--counts" || arg == "--crossings") {
      const Mode mode = arg == "--json" ? Mode::kJson : arg == "--counts" ? Mode::kCounts : Mode::kCrossings;
      if (modeGiven && options.mode != mode) return usageError("--json, --counts and --crossings exclude each other");
      options.mode = mode;
      modeGiven = true;
    } else if (arg == "--noise-max-path" || arg == "--bike-min-path" || arg == "--bike-max-area") {
      const std::optional<std::string> text = value();
      float number = 0.0f;
      if (!text || !parseLimit(*text, number)) return usageError(arg + " needs a number");
      std::optional<float>& limit = arg == "--noise-max-path"  ? options.noiseMaxPath
                                    : arg == "--bike-min-path" ? options.bikeMinPath
                                                               : options.bikeMaxArea;
      limit = number;
    } else if (arg == "--bin-frames") {
      const std::optional<std::string> text = value();
      char* end = nullptr;
      const long long n = text ? std::strtoll(text->c_str(), &end, 10) : 0;
      if (!text || text->empty() || *end != '\0' || n < 1 || n > 2147483647LL)
        return usageError("--bin-frames needs a whole number of frames, 1 or more");
      options.binFrames = n;
    } else if (arg == "--drawings") {
      const std::optional<std::string> text = value();
      if (!text || text->empty()) return usageError("--drawings needs a file");
      options.drawingsFile = *text;
    } else if (!arg.empty() && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else {
      options.folders.push_back(arg);
    }
  }
  if (options.binFrames != 0 && options.mode != Mode::kCounts) return usageError("--bin-frames goes with --counts");
  if (!options.drawingsFile.empty() && options.mode != Mode::kCounts && options.mode != Mode::kCrossings)
    return usageError("--drawings goes with --counts or --crossings");
  if (options.folders.empty()) options.folders.push_back("data");
  return 0;
}

// The entries of a large list are tens of megabytes of small vectors touched
// once: backed by transparent huge pages (glibc's malloc asks for them when
// this tunable is set at start-up) they cost a third less time in address
// translation. Set only when the user set no tunables, then the program starts
// again with it; if that fails it simply goes on without.
void restartWithHugePages(char** argv) {
  if (std::getenv("GLIBC_TUNABLES") != nullptr) return;
  if (::setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 0) != 0) return;
  ::execv("/proc/self/exe", argv);
}

}  // namespace

int main(int argc, char** argv) {
  restartWithHugePages(argv);
  Options options;
  if (const int status = parseOptions(argc, argv, options)) return status < 0 ? 0 : status;
  const bool several = options.folders.size() > 1;

  // One drawings file for every folder: read once, and refused before any work.
  std::optional<Drawings> shared;
  if (!options.drawingsFile.empty()) {
    shared = readDrawingsFile(options.drawingsFile);
    if (!shared->error.empty()) {
      std::cerr << "trackreview-report: " << shared->error << "\n";
      return 1;
    }
  }

  // The header comes with the first folder that gives rows, so a run where
  // every folder fails writes nothing (and --json with several folders "[]").
  auto writeHeader = [&] {
    switch (options.mode) {
      case Mode::kTrajectoryCsv:
        std::cout << (several ? "sequence," : "")
                  << "object_id,category,auto_category,start_frame,end_frame,entries,path_length,mean_box_area,"
                     "bike_marker\n";
        break;
      case Mode::kJson: std::cout << (several ? "[" : ""); break;
      case Mode::kCounts: writeCountsHeader(std::cout); break;
      case Mode::kCrossings: writeCrossingsHeader(std::cout); break;
    }
  };

  int status = 0;
  std::size_t written = 0;
  const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
  runInOrder<FolderReport>(
      options.folders.size(), workers,
      [&](std::size_t i) { return reportFolder(options.folders[i], options, several, shared ? &*shared : nullptr); },
      [&](std::size_t, FolderReport& report) {
        std::cerr << report.err << std::flush;
        status = std::max(status, report.status);
        if (report.status != 0) return;
        if (written++ == 0) writeHeader();
        if (options.mode == Mode::kJson) {
          std::cout << (written > 1 ? "," : "") << report.out << (several ? "" : "\n");
        } else {
          std::cout << report.out;
        }
      });
  if (options.mode == Mode::kJson && several) std::cout << (written == 0 ? "[]\n" : "]\n");
  std::cout.flush();
  return std::cout ? status : 1;
}
