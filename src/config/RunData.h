#pragma once
// Everything a run reads from its data folder before it starts: CONFIG.txt and
// the detection list it names. The program, its set-up, the report and the
// layout tool all load it here, so they agree on paths and messages.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/DetectionListIdentity.h"
#include "config/RunConfig.h"
#include "ofFile.h"

struct RunData {
  RunConfig config;  // what CONFIG.txt holds (see parseRunConfig for a partial file)
  // Why CONFIG.txt could not be used, one line naming it and the folder (see
  // loadRunConfig); empty when it was read whole.
  std::string configError;
  // Line 3 of CONFIG.txt as a path (detectionListPathIn): the one place it is
  // resolved.
  std::string detectionListPath;
  bool detectionListFound = false;  // the path names a regular file that was read
  // Set when the list is there as a regular file but could not be read
  // (permissions, an I/O error): the line that says so, also in `warnings`.
  // Empty when the list was read, is missing, or is not a regular file.
  std::string detectionListError;
  // The list split into lines (see readDetectionListLines), without the empty
  // piece after its final line break; one empty line when it was not found. A
  // line over the reading limit stands as kLineTooLong, so it is counted as
  // such and later lines keep their frames; a line holding a zero byte is kept
  // as it is (the parser refuses it).
  std::vector<std::string> detectionLines;
  // The identity of the list read, taken in the same pass; none when it was
  // not read.
  std::optional<DetectionListIdentity> detectionListIdentity;
  int firstFrame = 0;  // the frame number heading the first line (0 without one)
  int lastFrame = 0;   // the frame count minus 1
  // One line each for a run that is empty or cannot be what was meant: the
  // list missing, unreadable or not a regular file (the path quoted as line 3
  // gives it), no frames in the range, no object anywhere in the list, a region
  // that is not four numbers. Empty for an ordinary run.
  std::vector<std::string> warnings;
};

// Reads CONFIG.txt in `dataFolder` ("data/", "bin/data") and the detection list
// it names. The list is read even when CONFIG.txt is incomplete, from whatever
// line 3 holds; callers decide what to refuse. Nothing here blocks: special
// files are refused, not opened for reading.
RunData loadRunData(const std::string& dataFolder);

// CONFIG.txt and the detection list's path as loadRunData gives them, without
// reading the list: detectionLines stays empty and firstFrame 0. For callers
// that stream the list themselves (the report, which keeps no line).
RunData loadRunSettings(const std::string& dataFolder);

// Where line 3 of CONFIG.txt points: inside the data folder, or as given when
// absolute.
std::string detectionListPathIn(const std::string& dataFolder, const std::string& lineThree);

// The detection list read once: each of its lines to `onLine` in order (a line
// over the reading limit as kLineTooLong, also as the final piece; the empty
// piece after the final line break is not a line; a zero byte stays in its
// line), and, when `identify` is set, the list's identity from
// the same pass. A `recorded` identity whose size and modification time are
// the file's is taken as it is, without hashing (see DetectionListIdentity).
struct DetectionListRead {
  ofLineReadReport report;  // how the read went (see ofReadLines)
  std::optional<DetectionListIdentity> identity;
};
DetectionListRead readDetectionListLines(const std::string& path,
                                         const std::function<void(std::string_view line)>& onLine, bool identify,
                                         const std::optional<DetectionListIdentity>& recorded = std::nullopt);

// The start-up line for a detection list that could not be read: the path as
// line 3 of CONFIG.txt gives it, quoted so that stray spaces show, and the reason.
std::string detectionListProblem(const std::string& lineThree, const std::string& reason);

// What PROCESS DATA says instead of building when there is no list.
constexpr const char* kNoDetectionList = "PROCESS DATA: no detection list";
