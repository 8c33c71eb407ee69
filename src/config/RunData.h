#pragma once
// Everything a run reads from its data folder before it starts: CONFIG.txt and
// the detection list it names. The program, its set-up, the report and the
// layout tool all load it here, so they agree on paths and messages.

#include <string>
#include <vector>

#include "config/RunConfig.h"

struct RunData {
  RunConfig config;  // what CONFIG.txt holds (see parseRunConfig for a partial file)
  // Why CONFIG.txt could not be used, one line naming it and the folder (see
  // loadRunConfig); empty when it was read whole.
  std::string configError;
  // Line 3 of CONFIG.txt as a path: taken as given when absolute, otherwise
  // inside the data folder.
  std::string detectionListPath;
  bool detectionListFound = false;  // the path names a regular file
  // The list split into lines (see readDetectionList); one empty line when it
  // was not found.
  std::vector<std::string> detectionLines;
  int firstFrame = 0;  // the frame number heading the first line (0 without one)
  int lastFrame = 0;   // the frame count minus 1
};

// Reads CONFIG.txt in `dataFolder` ("data/", "bin/data") and the detection list
// it names. The list is read even when CONFIG.txt is incomplete, from whatever
// line 3 holds, as the program has always done; callers decide what to refuse.
RunData loadRunData(const std::string& dataFolder);

// CONFIG.txt and the detection list's path as loadRunData gives them, without
// reading the list: detectionLines stays empty and firstFrame 0. For callers
// that stream the list themselves (the report, which keeps no line).
RunData loadRunSettings(const std::string& dataFolder);
