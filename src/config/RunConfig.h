#pragma once
// The run configuration, CONFIG.txt in the data folder: five lines naming the
// frame folder, the companion folder, the detection list, the frame count and
// the region of interest "x, y, width, height".

#include <cstddef>
#include <string>
#include <vector>

#include "ofTypes.h"

struct RunConfig {
  std::string frameFolder;        // line 1, verbatim
  std::string companionFolder;    // line 2, verbatim
  std::string detectionListPath;  // line 3, verbatim
  int frameCount = 0;             // line 4
  ofRectangle regionOfInterest;   // line 5
};

// Fills `config` from the text of CONFIG.txt: every value that is present,
// empty strings and zeros for the rest. Returns false when lines or pieces are
// missing, with `missing` saying which.
bool parseRunConfig(const std::string& text, RunConfig& config, std::string& missing);

// CONFIG.txt is a few short lines: anything much larger is not a configuration
// and is refused before it is held whole.
constexpr std::size_t kRunConfigMaxBytes = 64 * 1024;
constexpr std::size_t kRunConfigMaxLineBytes = 4096;

// Reads the text of CONFIG.txt in `dataFolder` (a regular file only, never
// blocking), in the program's text mode. On failure `error` is one line naming
// the file and the reason: missing (with the folder looked in), cannot read
// (the system's reason), not a regular file, not text (a zero byte, a UTF-16
// mark), over kRunConfigMaxBytes, or a line over kRunConfigMaxLineBytes.
bool readRunConfigText(const std::string& dataFolder, std::string& text, std::string& error);

// Reads CONFIG.txt from `dataFolder` (e.g. "data/"). On failure `error` is one
// line naming CONFIG.txt, the folder looked in and what is missing, or why the
// file could not be read (see readRunConfigText). `text`, when given, receives
// the text that was parsed.
bool loadRunConfig(const std::string& dataFolder, RunConfig& config, std::string& error,
                   std::string* text = nullptr);

// "" when line 5 of the configuration `text` holds four numbers "x, y, width,
// height"; otherwise why not, e.g. "line 5 \"a, b, c, d\" is not four numbers".
// parseRunConfig reads a piece that is not a number as 0; this says so.
std::string regionOfInterestProblem(const std::string& text);

// The detection list as lines, split at "\n"; a final line break gives a last,
// empty line, and an empty text one empty line.
std::vector<std::string> splitDetectionList(const std::string& text);

// The detection list file `name` (through the data-path rule) read in text mode
// and split like splitDetectionList, line by line as it is read: a list of a
// hundred megabytes is held once, as lines, never also as one whole text.
std::vector<std::string> readDetectionList(const std::string& name);

// The frame number at the head of a detection line: the text before its first
// " : ", read as an integer (0 when it holds none).
int leadingFrameNumber(const std::string& line);

// lastFrame - firstFrame as the time slider's maximum; computed wide so that
// extreme values cannot overflow.
float sliderMaximum(int firstFrame, int lastFrame);

// frameCount - 1 without overflow at the bottom of the range.
int lastFrameOf(int frameCount);
