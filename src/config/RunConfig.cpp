#include "config/RunConfig.h"

#include <climits>
#include <cstdlib>

#include "ofUtils.h"

namespace {

std::string absoluteFolder(const std::string& folder) {
  char* resolved = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (resolved == nullptr) return folder;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

}  // namespace

std::string pathInDataFolder(const std::string& dataFolder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (dataFolder.empty()) return name;
  return dataFolder.back() == '/' ? dataFolder + name : dataFolder + "/" + name;
}

bool parseRunConfig(const std::string& text, RunConfig& config, std::string& missing) {
  config = RunConfig();
  const std::vector<std::string> lines = ofSplitString(text, "\n");
  auto line = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  config.frameFolder = line(0);
  config.companionFolder = line(1);
  config.detectionListPath = line(2);
  config.frameCount = ofToInt(line(3));

  const std::vector<std::string> pieces = ofSplitString(line(4), ", ");
  auto piece = [&pieces](std::size_t i) {
    return i < pieces.size() ? static_cast<float>(ofToInt(pieces[i])) : 0.0f;
  };
  config.regionOfInterest = ofRectangle(piece(0), piece(1), piece(2), piece(3));

  if (lines.size() < 5) {
    missing = "it has " + std::to_string(lines.size()) +
              (lines.size() == 1 ? " line" : " lines") +
              " but needs 5 (frame folder, companion folder, detection list, frame count, "
              "region of interest \"x, y, width, height\")";
    return false;
  }
  if (pieces.size() < 4) {
    missing = "line 5 has " + std::to_string(pieces.size()) +
              " of the 4 values \"x, y, width, height\" (separated by a comma and one space)";
    return false;
  }
  return true;
}

bool loadRunConfig(const std::string& dataFolder, RunConfig& config, std::string& error) {
  const std::string path = pathInDataFolder(dataFolder, "CONFIG.txt");
  if (!ofFileExists(path)) {
    config = RunConfig();
    error = "CONFIG.txt is missing: looked in " + absoluteFolder(dataFolder);
    return false;
  }
  std::string missing;
  if (!parseRunConfig(ofReadTextFile(path), config, missing)) {
    error = "CONFIG.txt in " + absoluteFolder(dataFolder) + ": " + missing;
    return false;
  }
  return true;
}

std::vector<std::string> splitDetectionList(const std::string& text) { return ofSplitString(text, "\n"); }

std::vector<std::string> readDetectionList(const std::string& name) {
  return ofReadTextFileLines(ofToDataPath(name));
}

int leadingFrameNumber(const std::string& line) {
  const std::size_t at = line.find(" : ");
  return ofToInt(std::string_view(line).substr(0, at));
}

float sliderMaximum(int firstFrame, int lastFrame) {
  return static_cast<float>(static_cast<long long>(lastFrame) - static_cast<long long>(firstFrame));
}

int lastFrameOf(int frameCount) { return frameCount == INT_MIN ? INT_MIN : frameCount - 1; }
