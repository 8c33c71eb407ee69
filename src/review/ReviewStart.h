#pragma once
// The window's review at start-up: the run review of the loaded run with its
// review file attached, and the settings the player takes from that file.

#include <string>
#include <vector>

#include "config/RunData.h"
#include "review/ReviewFile.h"
#include "review/RunReview.h"

struct ReviewStart {
  RunReview review;          // every change of its settings saved to the file at once
  ReviewSettings settings;   // as read (the defaults for a missing or damaged file)
  double framesPerSecond = 25.0;  // see chooseFrameRate: the file's rate when set, else the sequence's
  std::vector<std::string> errors;    // the file is damaged: its defaults are used
  std::vector<std::string> warnings;  // read, with parts set aside
};

// Reads the review file at `reviewPath` and makes the run review of `run`.
ReviewStart startReview(RunData run, const std::string& reviewPath);
