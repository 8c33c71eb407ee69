#include "config/RunData.h"

#include <filesystem>
#include <system_error>

#include "analysis/DetectionLine.h"
#include "ofFile.h"
#include "ofUtils.h"

namespace {

struct ListRead {
  std::vector<std::string> lines;
  ofLineReadReport report;
};

ListRead readListLines(const std::string& path) {
  ListRead read;
  read.report = ofReadLines(path, [&read](const ofTextLine& line) {
    if (const std::optional<std::string_view> text = detectionListLine(line)) read.lines.emplace_back(*text);
  });
  if (read.lines.empty()) read.lines.emplace_back();
  return read;
}

bool anyObject(const std::vector<std::string>& lines) {
  std::vector<Detection> objects;
  for (const std::string& line : lines) {
    parseDetectionLine(line, objects);
    if (!objects.empty()) return true;
  }
  return false;
}

std::string plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string regionText(const ofRectangle& r) {
  auto n = [](float v) { return std::to_string(static_cast<long long>(v)); };
  return n(r.x) + ", " + n(r.y) + ", " + n(r.width) + ", " + n(r.height);
}

}  // namespace

std::optional<std::string_view> detectionListLine(const ofTextLine& line) {
  if (line.tooLong) return kLineTooLong;
  if (line.last && line.text.empty() && line.number > 1) return std::nullopt;
  return line.text;
}

std::string detectionListProblem(const std::string& lineThree, const std::string& reason) {
  return "detection list \"" + lineThree + "\" (line 3 of CONFIG.txt): " + reason;
}

RunData loadRunData(const std::string& dataFolder) {
  RunData data;
  std::string text;
  loadRunConfig(dataFolder, data.config, data.configError, &text);

  const std::string& lineThree = data.config.detectionListPath;
  data.detectionListPath = pathInDataFolder(dataFolder, lineThree);
  if (lineThree.empty()) {
    data.detectionLines = std::vector<std::string>(1);
    if (data.configError.empty()) data.warnings.push_back(detectionListProblem(lineThree, "line 3 is empty"));
  } else {
    ListRead read = readListLines(data.detectionListPath);
    data.detectionListFound = read.report.ok();
    if (data.detectionListFound) {
      data.detectionLines = std::move(read.lines);
    } else {
      // A missing list reads as one empty line, as an empty file does.
      data.detectionLines = std::vector<std::string>(1);
      const std::string line = detectionListProblem(lineThree, read.report.message);
      if (read.report.error == ofFileError::unreadable) data.detectionListError = line;
      data.warnings.push_back(line);
    }
  }
  data.firstFrame = data.detectionLines.empty() ? 0 : leadingFrameNumber(data.detectionLines.front());
  data.lastFrame = lastFrameOf(data.config.frameCount);
  if (!data.configError.empty()) return data;

  if (data.config.frameCount <= data.firstFrame)
    data.warnings.push_back("CONFIG.txt: frame count " + std::to_string(data.config.frameCount) +
                            " is not above the list's first frame " + std::to_string(data.firstFrame) +
                            ": there are no frames to show");
  if (data.detectionListFound && !anyObject(data.detectionLines))
    data.warnings.push_back("detection list \"" + lineThree + "\": no object in its " +
                            plural(static_cast<long long>(data.detectionLines.size()), "line", "lines") +
                            ": PROCESS DATA will find nothing");
  const std::string region = regionOfInterestProblem(text);
  if (!region.empty()) data.warnings.push_back("CONFIG.txt " + region + ": it is read as " +
                                               regionText(data.config.regionOfInterest));
  return data;
}

RunData loadRunSettings(const std::string& dataFolder) {
  RunData data;
  loadRunConfig(dataFolder, data.config, data.configError);
  data.detectionListPath = pathInDataFolder(dataFolder, data.config.detectionListPath);
  std::error_code ignored;
  // Follows symbolic links; the report's own read refuses anything else with its reason.
  data.detectionListFound =
      !data.config.detectionListPath.empty() && std::filesystem::is_regular_file(data.detectionListPath, ignored);
  data.lastFrame = lastFrameOf(data.config.frameCount);
  return data;
}
