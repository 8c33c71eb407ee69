#include "config/RunData.h"

#include <filesystem>
#include <system_error>

#include "analysis/DetectionLine.h"
#include "ofFile.h"
#include "ofUtils.h"

namespace {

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

std::string detectionListProblem(const std::string& lineThree, const std::string& reason) {
  return "detection list \"" + lineThree + "\" (line 3 of CONFIG.txt): " + reason;
}

std::string detectionListPathIn(const std::string& dataFolder, const std::string& lineThree) {
  return ofPathInFolder(dataFolder, lineThree);
}

DetectionListRead readDetectionListLines(const std::string& path,
                                         const std::function<void(std::string_view line)>& onLine, bool identify,
                                         const std::optional<DetectionListIdentity>& recorded) {
  DetectionListRead read;
  // A file with the recorded size and time is the recorded list: no hash.
  const ofFileIdentity file = ofGetFileIdentity(path);
  const bool asRecorded = identify && recorded && file.exists && file.size == recorded->size &&
                          file.modifiedNanoseconds == recorded->modificationTime;
  ByteHasher hasher;
  const auto hash = [&hasher](std::string_view bytes) { hasher.update(bytes.data(), bytes.size()); };
  read.report = ofReadLines(
      path,
      [&onLine](const ofTextLine& line) {
        // The piece after the final line break is no line of the list:
        // counting it would make every list that ends as text files do look
        // one line short.
        if (line.last && !line.tooLong && line.text.empty() && line.number > 1) return;
        onLine(line.tooLong ? kLineTooLong : line.text);
      },
      kDefaultMaxLineBytes, identify && !asRecorded ? std::function<void(std::string_view)>(hash) : nullptr);
  if (!identify || !read.report.ok()) return read;
  if (!asRecorded) {
    read.identity = DetectionListIdentity{read.report.bytesRead, read.report.modifiedNanoseconds, hasher.digest()};
  } else if (read.report.modifiedNanoseconds == recorded->modificationTime) {
    // (Not replaced between the look and the read: a list replaced then is
    // left without an identity, as one that cannot be read.)
    read.identity = recorded;
  }
  return read;
}

RunData loadRunData(const std::string& dataFolder) {
  RunData data;
  RunConfigLoad config = loadRunConfig(dataFolder);
  data.config = std::move(config.config);
  data.configError = std::move(config.error);

  const std::string& lineThree = data.config.detectionListPath;
  data.detectionListPath = detectionListPathIn(dataFolder, lineThree);
  if (lineThree.empty()) {
    data.detectionLines = std::vector<std::string>(1);
    if (data.configError.empty()) data.warnings.push_back(detectionListProblem(lineThree, "line 3 is empty"));
  } else {
    std::vector<std::string> lines;
    const DetectionListRead read = readDetectionListLines(
        data.detectionListPath, [&lines](std::string_view line) { lines.emplace_back(line); }, true);
    data.detectionListFound = read.report.ok();
    if (data.detectionListFound) {
      if (lines.empty()) lines.emplace_back();
      data.detectionLines = std::move(lines);
      data.detectionListIdentity = read.identity;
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
  const std::string region = regionOfInterestProblem(data.config);
  if (!region.empty()) data.warnings.push_back("CONFIG.txt " + region + ": it is read as " +
                                               regionText(data.config.regionOfInterest));
  return data;
}

RunData loadRunSettings(const std::string& dataFolder) {
  RunData data;
  RunConfigLoad config = loadRunConfig(dataFolder);
  data.config = std::move(config.config);
  data.configError = std::move(config.error);
  data.detectionListPath = detectionListPathIn(dataFolder, data.config.detectionListPath);
  std::error_code ignored;
  // Follows symbolic links; the report's own read refuses anything else with its reason.
  data.detectionListFound =
      !data.config.detectionListPath.empty() && std::filesystem::is_regular_file(data.detectionListPath, ignored);
  data.lastFrame = lastFrameOf(data.config.frameCount);
  return data;
}
