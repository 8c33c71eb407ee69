// Runs the PROCESS DATA analysis of a data folder without a window and prints
// the result: one row per trajectory and the bike markers, as CSV or JSON.
//
//   trackreview-report [--json] [DATA_DIR]     (default: data)
//
// Progress text and warnings go to standard error, the result to standard
// output. Exit status: 0 done, 1 the data folder cannot be read, 2 bad usage.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/ProcessData.h"
#include "config/RunData.h"

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: trackreview-report [--json] [DATA_DIR]\n"
    "\n"
    "Builds and classifies the trajectories of the detection list named in\n"
    "DATA_DIR/CONFIG.txt (DATA_DIR defaults to \"data\"), as PROCESS DATA does in\n"
    "the program, and prints them to standard output.\n"
    "\n"
    "  (default)  CSV: object_id,category,start_frame,end_frame,entries,path_length,\n"
    "             mean_box_area with category noise, car or bike and the two measures\n"
    "             with three decimals, then a line \"bike_markers,\" followed by the\n"
    "             marker frames separated by commas.\n"
    "  --json     one JSON object: firstFrame, lastFrame, trajectories (objectId,\n"
    "             category 0 noise / 1 car / 2 bike, startFrame, endFrame, entries,\n"
    "             pathLength, meanBoxArea) and bikeMarkers.\n"
    "  --help     this text.\n"
    "\n"
    "Progress and warnings go to standard error. Exit status: 0 done, 1 the data\n"
    "folder, CONFIG.txt or the detection list cannot be read, 2 bad usage.\n";

const char* categoryWord(TrajectoryCategory category) {
  switch (category) {
    case kNoise: return "noise";
    case kCar: return "car";
    case kBike: return "bike";
    default: return "unclassified";
  }
}

// Both outputs carry the measures rounded to three decimals, so a CSV and a
// JSON report of the same data agree digit for digit.
std::string threeDecimals(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  return text;
}

double jsonNumber(float value) { return std::strtod(threeDecimals(value).c_str(), nullptr); }

void writeCsv(const std::vector<Trajectory>& trajectories, const std::vector<BikeMarker>& markers) {
  std::string out = "object_id,category,start_frame,end_frame,entries,path_length,mean_box_area\n";
  for (const Trajectory& t : trajectories) {
    out += std::to_string(t.objectId) + "," + categoryWord(t.category) + "," + std::to_string(t.startFrame) + "," +
           std::to_string(t.endFrame) + "," + std::to_string(t.centers.size()) + "," + threeDecimals(t.pathLength()) +
           "," + threeDecimals(t.meanBoxArea()) + "\n";
  }
  out += "bike_markers,";
  for (std::size_t i = 0; i < markers.size(); ++i) out += (i ? "," : "") + std::to_string(markers[i].frame);
  out += "\n";
  std::cout << out;
}

void writeJson(int firstFrame, int lastFrame, const std::vector<Trajectory>& trajectories,
               const std::vector<BikeMarker>& markers) {
  nlohmann::ordered_json report;
  report["firstFrame"] = firstFrame;
  report["lastFrame"] = lastFrame;
  report["trajectories"] = nlohmann::ordered_json::array();
  for (const Trajectory& t : trajectories) {
    nlohmann::ordered_json row;
    row["objectId"] = t.objectId;
    row["category"] = static_cast<std::int32_t>(t.category);
    row["startFrame"] = t.startFrame;
    row["endFrame"] = t.endFrame;
    row["entries"] = t.centers.size();
    row["pathLength"] = jsonNumber(t.pathLength());
    row["meanBoxArea"] = jsonNumber(t.meanBoxArea());
    report["trajectories"].push_back(std::move(row));
  }
  report["bikeMarkers"] = nlohmann::ordered_json::array();
  for (const BikeMarker& m : markers) report["bikeMarkers"].push_back(m.frame);
  std::cout << report.dump() << "\n";
}

int fail(const std::string& message) {
  std::cerr << "trackreview-report: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  std::string dataFolder;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--json") {
      json = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "trackreview-report: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (dataFolder.empty()) {
      dataFolder = arg;
    } else {
      std::cerr << "trackreview-report: one data folder only, got \"" << dataFolder << "\" and \"" << arg << "\"\n"
                << kUsage;
      return 2;
    }
  }
  if (dataFolder.empty()) dataFolder = "data";

  std::error_code ec;
  if (!fs::is_directory(dataFolder, ec)) return fail("data folder \"" + dataFolder + "\" does not exist or is not a folder");

  const RunData data = loadRunData(dataFolder);
  if (!data.configError.empty()) return fail(data.configError);
  if (!data.detectionListFound)
    return fail("detection list \"" + data.detectionListPath + "\" (line 3 of CONFIG.txt) is missing");

  const ProcessDataResult result = runProcessData(data.detectionLines, data.firstFrame, data.lastFrame,
                                                  data.config.regionOfInterest, data.detectionListPath, std::cerr);
  if (json) {
    writeJson(data.firstFrame, data.lastFrame, result.trajectories, result.bikeMarkers);
  } else {
    writeCsv(result.trajectories, result.bikeMarkers);
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
