/*
 * Turns CONFIG.txt into a RunConfig in two steps: readRunConfigText fetches and vets the text,
 * parseRunConfig takes the values out, and loadRunConfig chains them into one result with one
 * error line. Parsing keeps what it can and reports what is missing instead of stopping. The
 * region line is cut by regionPieces both for parsing and for checking, so the two judge the same
 * pieces.
 */
#include "config/RunConfig.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "ofFile.h"
#include "ofUtils.h"

namespace {

std::string absoluteFolder(const std::string& folder) {
  // Given a null buffer, realpath allocates the result, which is freed below. When the path cannot
  // be resolved, as for a folder that does not exist, the name is returned as given.
  char* resolved = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (resolved == nullptr) return folder;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

}  // namespace

RunConfigParse parseRunConfig(const std::string& text) {
  RunConfigParse parse;
  RunConfig& config = parse.config;
  const std::vector<std::string> lines = ofSplitString(text, "\n");
  auto line = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  config.frameFolder = line(0);
  config.companionFolder = line(1);
  config.detectionListPath = line(2);
  config.frameCount = ofToInt(line(3));
  config.regionText = line(4);

  const std::vector<std::string> pieces = regionPieces(config.regionText);
  auto piece = [&pieces](std::size_t i) {
    // The value passes through an integer, so the region holds whole numbers although isNumberText
    // accepts a decimal point.
    return i < pieces.size() ? static_cast<float>(ofToInt(pieces[i])) : 0.0f;
  };
  config.regionOfInterest = ofRectangle(piece(0), piece(1), piece(2), piece(3));

  // Four lines ending in a line break split into five pieces, the last empty; such a text passes
  // this test and is reported below as having 1 of the 4 values.
  if (lines.size() < 5) {
    parse.missing = "it has " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
                    " but needs 5 (frame folder, companion folder, detection list, frame count, "
                    "region of interest \"x, y, width, height\")";
  } else if (pieces.size() < 4) {
    parse.missing = "line 5 has " + std::to_string(pieces.size()) +
                    " of the 4 values \"x, y, width, height\" (separated by commas)";
  }
  return parse;
}

RunConfigText readRunConfigText(const std::string& dataFolder) {
  const std::string path = ofPathInFolder(dataFolder, "CONFIG.txt");
  RunConfigText result;
  const ofFileContents file = ofReadRegularFile(path, kRunConfigMaxBytes);
  if (file.error == ofFileError::missing) {
    result.error = "CONFIG.txt is missing: looked in " + absoluteFolder(dataFolder);
    return result;
  }
  if (file.error == ofFileError::tooLarge) {
    result.error = "CONFIG.txt in " + absoluteFolder(dataFolder) + " is larger than " +
                   std::to_string(kRunConfigMaxBytes / 1024) + " KB: it is not a configuration of five short lines";
    return result;
  }
  if (!file.ok()) {
    result.error = file.message;
    return result;
  }
  const std::string notText = ofNotTextReason(file.bytes);
  if (!notText.empty()) {
    result.error = path + " is not a text file: " + notText;
    return result;
  }
  std::string text = ofToTextMode(file.bytes);
  std::size_t start = 0;
  // The last line has no break, so end is clamped to the text size and start then moves one past
  // it, which ends the loop. For "ab\ncd" start goes 0, 3, 6.
  for (int number = 1; start <= text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end - start > kRunConfigMaxLineBytes) {
      result.error = path + " line " + std::to_string(number) + " is longer than " +
                     std::to_string(kRunConfigMaxLineBytes) + " bytes";
      return result;
    }
    start = end + 1;
  }
  // Set only after every check has passed, so a failure leaves the text empty.
  result.text = std::move(text);
  return result;
}

RunConfigLoad loadRunConfig(const std::string& dataFolder) {
  RunConfigLoad load;
  RunConfigText read = readRunConfigText(dataFolder);
  if (!read.ok()) {
    load.error = std::move(read.error);
    return load;
  }
  RunConfigParse parse = parseRunConfig(read.text);
  // Moved out before parse.ok() is asked, which looks only at missing. An incomplete file thus
  // still hands over its config and text along with the error.
  load.config = std::move(parse.config);
  load.text = std::move(read.text);
  if (!parse.ok()) load.error = "CONFIG.txt in " + absoluteFolder(dataFolder) + ": " + parse.missing;
  return load;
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
  // At least one digit is required: "5." and ".5" pass, while "-", "." and an empty piece do not.
  return digits;
}

}  // namespace

std::vector<std::string> regionPieces(const std::string& regionText) {
  std::vector<std::string> pieces = ofSplitString(regionText, ", ");
  // Enough pieces are returned untouched, even with a comma left inside one: "1,5, 2, 3, 4" gives
  // "1,5" as its first piece, which isFourNumbers then refuses.
  if (pieces.size() >= 4) return pieces;
  std::vector<std::string> commaPieces = ofSplitString(regionText, ",");
  // Each ", " holds a comma, so this split never gives fewer pieces; with equal counts, as for "1,
  // 2, 3", the first split stands.
  if (commaPieces.size() <= pieces.size()) return pieces;
  for (std::string& piece : commaPieces) {
    const std::size_t first = piece.find_first_not_of(" \t");
    const std::size_t last = piece.find_last_not_of(" \t");
    // A piece of blanks alone has no first position, and substr would throw on it.
    piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
  }
  return commaPieces;
}

bool isFourNumbers(const std::string& regionText) {
  const std::vector<std::string> pieces = regionPieces(regionText);
  if (pieces.size() != 4) return false;
  for (const std::string& piece : pieces)
    if (!isNumberText(piece)) return false;
  return true;
}

std::string regionOfInterestProblem(const RunConfig& config) {
  if (isFourNumbers(config.regionText)) return std::string();
  return "line 5 \"" + config.regionText + "\" is not four numbers \"x, y, width, height\"";
}

std::vector<std::string> splitDetectionList(const std::string& text) { return ofSplitString(text, "\n"); }

// Without a " : " find returns npos, and substr then takes the whole line.
int leadingFrameNumber(std::string_view line) { return ofToInt(line.substr(0, line.find(" : "))); }

float sliderMaximum(int firstFrame, int lastFrame) {
  // Both ends are widened before subtracting: 2147483647 minus -1 does not fit in a 32-bit int.
  // The float is exact up to 16777216 and may round beyond.
  return static_cast<float>(static_cast<long long>(lastFrame) - static_cast<long long>(firstFrame));
}

int lastFrameOf(int frameCount) { return frameCount == INT_MIN ? INT_MIN : frameCount - 1; }
