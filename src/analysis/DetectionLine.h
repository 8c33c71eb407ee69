#pragma once
// One line of the detection list:
//
//   FRAME " : " ID " " KIND " " X " " Y " " W " " H ", " ID " " KIND ... ", "
//
// The text after the last ", " (nothing, or the CR of a CR LF file, or an
// object that was never closed) is ignored, as is everything from a second
// " : " on. Fields are cut at single blanks; fields after the sixth are
// ignored.
//
// An object is kept only when its id is entirely a decimal integer (optional
// sign, leading zeros allowed) within 32 signed bits, its kind is not empty,
// and x, y, width and height are each entirely a decimal number (optional
// sign, point and exponent: "311.5", "-.5", "2e1") that is a finite float.
// Anything else ("0x11", "17.9" or "1e3" as an id, "1.5px", an empty field
// from two blanks in a row) skips the object and is counted by its reason,
// rather than read as whatever number its first characters make.

#include <cstdint>
#include <string_view>
#include <vector>

#include "ofTypes.h"

struct Detection {
  std::int32_t objectId = 0;
  std::int32_t groupFlag = 0;  // 1 when the kind reads exactly "group"
  ofRectangle box;             // as read, negative sizes included
};

// Stands in the place of a line that was skipped unread for its length, so
// the lines after it keep their frames. A line read from a file never holds a
// line break, so this text is never a real line.
inline constexpr std::string_view kLineTooLong = "\n";

// Why a whole line gives no objects.
enum class DetectionLineProblem {
  none,
  noSeparator,  // no " : "
  zeroByte,     // a zero byte anywhere in the line: binary garbage, not text
  tooLong,      // the line is kLineTooLong
};

struct DetectionLineResult {
  DetectionLineProblem problem = DetectionLineProblem::none;  // not none: no object read
  int skippedObjects = 0;  // closed objects with fewer than six fields
  // Closed objects with an empty field among the six (two blanks in a row,
  // a blank after " : " or before ", ").
  int emptyFieldObjects = 0;
  // Closed objects whose id is not entirely a decimal integer or whose x, y,
  // width or height is not entirely a decimal number.
  int notNumberObjects = 0;
  // Closed objects whose id does not fit 32 signed bits or whose x, y, width or
  // height is not a finite float ("inf", "nan", 1e39): skipped, so that no two
  // ids merge by saturation and no measure becomes inf.
  int outOfRangeObjects = 0;
  int badObjects() const { return skippedObjects + emptyFieldObjects + notNumberObjects + outOfRangeObjects; }
};

// Appends the objects of `line` to `out` in order. Parses in place: no text is
// copied, so a caller that reuses `out` allocates nothing per line.
DetectionLineResult parseDetectionLine(std::string_view line, std::vector<Detection>& out);
