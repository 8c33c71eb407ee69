#pragma once
// One line of the detection list:
//
//   FRAME " : " ID " " KIND " " X " " Y " " W " " H ", " ID " " KIND ... ", "
//
// The text after the last ", " (nothing, or the CR of a CR LF file, or an
// object that was never closed) is ignored, as is everything from a second
// " : " on. Fields are cut at single blanks, so two blanks in a row give an
// empty field and shift the ones after it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "ofTypes.h"

struct Detection {
  std::int32_t objectId = 0;
  std::int32_t groupFlag = 0;  // 1 when the kind reads exactly "group"
  ofRectangle box;             // as read, negative sizes included
};

struct DetectionLineResult {
  bool hasSeparator = false;  // false: no " : ", the line holds no objects
  int skippedObjects = 0;     // closed objects with fewer than six fields
  // Closed objects whose id does not fit 32 signed bits or whose x, y, width or
  // height is not a finite float ("inf", "nan", 1e39): skipped, so that no two
  // ids merge by saturation and no measure becomes inf.
  int outOfRangeObjects = 0;
};

// Appends the objects of `line` to `out` in order. Parses in place: no text is
// copied, so a caller that reuses `out` allocates nothing per line.
DetectionLineResult parseDetectionLine(std::string_view line, std::vector<Detection>& out);
