#pragma once
// The run configuration, CONFIG.txt in the data folder: five lines naming the
// frame folder, the companion folder, the detection list, the frame count and
// the region of interest "x, y, width, height".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ofTypes.h"

struct RunConfig {
  std::string frameFolder;        // line 1, verbatim
  std::string companionFolder;    // line 2, verbatim
  std::string detectionListPath;  // line 3, verbatim
  int frameCount = 0;             // line 4
  ofRectangle regionOfInterest;   // line 5
  std::string regionText;         // line 5, verbatim
};

// What the text of CONFIG.txt gives: every value that is present, empty
// strings and zeros for the rest, and what is missing ("" when nothing is).
struct RunConfigParse {
  RunConfig config;
  std::string missing;
  bool ok() const { return missing.empty(); }
};
RunConfigParse parseRunConfig(const std::string& text);

// The pieces of line 5 as parseRunConfig reads them: split at ", " (a comma
// and one space); when that gives fewer than four, split at every comma
// instead (when that gives more), blanks around the pieces dropped
// ("368,256,128,96", "368 ,256, 128,96"). A line the first split reads whole
// keeps its pieces exactly.
std::vector<std::string> regionPieces(const std::string& regionText);

// The one rule for line 5: true when it holds four numbers "x, y, width,
// height" (integers or decimals, a sign allowed) as parseRunConfig reads them
// (see regionPieces). parseRunConfig reads a piece that is not a number as 0;
// this tells whether it had to.
bool isFourNumbers(const std::string& regionText);

// "" when line 5 of `config` holds four numbers; otherwise why not, e.g.
// "line 5 \"a, b, c, d\" is not four numbers \"x, y, width, height\"".
std::string regionOfInterestProblem(const RunConfig& config);

// CONFIG.txt is a few short lines: anything much larger is not a configuration
// and is refused before it is held whole.
constexpr std::size_t kRunConfigMaxBytes = 64 * 1024;
constexpr std::size_t kRunConfigMaxLineBytes = 4096;

// The text of CONFIG.txt in the data folder, or why it cannot be read.
struct RunConfigText {
  std::string text;   // in the program's text mode; "" on failure
  std::string error;  // "" when read
  bool ok() const { return error.empty(); }
};
// Reads CONFIG.txt in `dataFolder` (a regular file only, never blocking). On
// failure `error` is one line naming the file and the reason: missing (with
// the folder looked in), cannot read (the system's reason), not a regular
// file, not text (a zero byte, a UTF-16 mark), over kRunConfigMaxBytes, or a
// line over kRunConfigMaxLineBytes.
RunConfigText readRunConfigText(const std::string& dataFolder);

// CONFIG.txt read and parsed.
struct RunConfigLoad {
  RunConfig config;   // what could be read (see parseRunConfig), defaults when unreadable
  std::string text;   // the text that was parsed
  std::string error;  // "" when the file was read whole
  bool ok() const { return error.empty(); }
};
// Reads CONFIG.txt from `dataFolder` (e.g. "data/"). On failure `error` is
// one line naming CONFIG.txt, the folder looked in and what is missing, or
// why the file could not be read (see readRunConfigText).
RunConfigLoad loadRunConfig(const std::string& dataFolder);

// The detection list as lines, split at "\n"; a final line break gives a last,
// empty line, and an empty text one empty line.
std::vector<std::string> splitDetectionList(const std::string& text);

// The frame number at the head of a detection line: the text before its first
// " : ", read as an integer (0 when it holds none).
int leadingFrameNumber(std::string_view line);

// lastFrame - firstFrame as the time slider's maximum; computed wide so that
// extreme values cannot overflow.
float sliderMaximum(int firstFrame, int lastFrame);

// frameCount - 1 without overflow at the bottom of the range.
int lastFrameOf(int frameCount);
