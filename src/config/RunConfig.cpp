#include "config/RunConfig.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "ofFile.h"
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

bool readRunConfigText(const std::string& dataFolder, std::string& text, std::string& error) {
  const std::string path = ofPathInFolder(dataFolder, "CONFIG.txt");
  text.clear();
  const ofFileContents file = ofReadRegularFile(path, kRunConfigMaxBytes);
  if (file.error == ofFileError::missing) {
    error = "CONFIG.txt is missing: looked in " + absoluteFolder(dataFolder);
    return false;
  }
  if (file.error == ofFileError::tooLarge) {
    error = "CONFIG.txt in " + absoluteFolder(dataFolder) + " is larger than " +
            std::to_string(kRunConfigMaxBytes / 1024) + " KB: it is not a configuration of five short lines";
    return false;
  }
  if (!file.ok()) {
    error = file.message;
    return false;
  }
  const std::string notText = ofNotTextReason(file.bytes);
  if (!notText.empty()) {
    error = path + " is not a text file: " + notText;
    return false;
  }
  text = ofToTextMode(file.bytes);
  std::size_t start = 0;
  for (int number = 1; start <= text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end - start > kRunConfigMaxLineBytes) {
      error = path + " line " + std::to_string(number) + " is longer than " +
              std::to_string(kRunConfigMaxLineBytes) + " bytes";
      text.clear();
      return false;
    }
    start = end + 1;
  }
  return true;
}

bool loadRunConfig(const std::string& dataFolder, RunConfig& config, std::string& error, std::string* textOut) {
  std::string text;
  if (!readRunConfigText(dataFolder, text, error)) {
    config = RunConfig();
    return false;
  }
  std::string missing;
  const bool parsed = parseRunConfig(text, config, missing);
  if (textOut != nullptr) *textOut = text;
  if (!parsed) {
    error = "CONFIG.txt in " + absoluteFolder(dataFolder) + ": " + missing;
    return false;
  }
  return true;
}

namespace {

// An integer or decimal number, as a person writes one in CONFIG.txt.
bool isNumberText(std::string_view piece) {
  while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
  while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
  if (!piece.empty() && (piece.front() == '-' || piece.front() == '+')) piece.remove_prefix(1);
  bool digits = false, point = false;
  for (char c : piece) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

}  // namespace

std::string regionOfInterestProblem(const std::string& text) {
  const std::vector<std::string> lines = ofSplitString(text, "\n");
  if (lines.size() < 5) return std::string();  // a short file is an error of its own
  const std::vector<std::string> pieces = ofSplitString(lines[4], ", ");
  bool numbers = pieces.size() == 4;
  for (std::size_t i = 0; numbers && i < pieces.size(); ++i) numbers = isNumberText(pieces[i]);
  if (numbers) return std::string();
  return "line 5 \"" + lines[4] + "\" is not four numbers \"x, y, width, height\"";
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
