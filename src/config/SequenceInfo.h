#pragma once
// seqinfo.ini, the description of a tracking benchmark's sequence folder:
//
//   [Sequence]
//   name=MOT17-02
//   imDir=img1
//   frameRate=30
//   seqLength=600
//   imWidth=1920
//   imHeight=1080
//   imExt=.jpg
//
// and the run a folder with it and no CONFIG.txt stands for: frames
// imDir/000001<imExt> ..., no companion, the tracks from --tracks, gt/gt.txt or
// det/det.txt, the last frame seqLength, the whole frame as region of interest.
//
// Read: keys and section names in any letter case, blanks around '=' (or ':'),
// whole-line comments (';' or '#') and comments after a blank, CR LF, a UTF-8
// byte-order mark, other sections (ignored). Every key but `name` is required.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ofTypes.h"

struct SequenceInfo {
  std::string name;   // "" when not given
  std::string imDir;  // the frames' folder, relative to the sequence folder
  double frameRate = 0.0;
  int seqLength = 0;  // frames 1..seqLength
  int imWidth = 0;
  int imHeight = 0;
  std::string imExt;  // with its leading '.', added when the file leaves it out
};

// The file read, or one line saying why not, naming the file (as given) and,
// where there is one, the line: e.g. `seqinfo.ini line 5: seqLength "600x" is
// not a whole number from 1 to 2,147,483,646`, `seqinfo.ini: [Sequence] (line 1)
// has no imExt`.
struct SequenceInfoRead {
  std::optional<SequenceInfo> info;
  std::string error;  // "" when info is there
};

SequenceInfoRead parseSequenceInfo(std::string_view text, const std::string& fileName);

// A seqinfo.ini is a dozen short lines: anything much larger is refused unread.
constexpr std::size_t kSequenceInfoMaxBytes = 64 * 1024;
constexpr const char* kSequenceInfoName = "seqinfo.ini";
constexpr const char* kGroundTruthTracks = "gt/gt.txt";
constexpr const char* kDetectionTracks = "det/det.txt";

// Reads `path` (a regular file, not text refused with the reason) and parses it.
SequenceInfoRead readSequenceInfoFile(const std::string& path);

// The tracks a sequence folder is read with: `--tracks FILE` when given, else
// gt/gt.txt, else det/det.txt (whichever is a regular file in the folder).
struct SequenceTracks {
  std::string path;  // FILE as given, or relative to the sequence folder; "" when there are none
  std::string line;  // says which, e.g. `MOT17-02: tracks from det/det.txt (no gt/gt.txt)`; or why none
};
SequenceTracks chooseSequenceTracks(const std::string& folderName, const std::optional<std::string>& tracksOption,
                                    bool hasGroundTruth, bool hasDetections);

// The run configuration a sequence folder stands for, in the terms of
// CONFIG.txt's five lines (paths relative to the folder, as there), plus the
// frame rate.
struct SequenceRun {
  std::string framePattern;        // imDir/%06d<imExt>: frame f is image f
  std::string companion = "-";     // none: the frame gets the whole view
  std::string tracksPath;          // SequenceTracks::path
  int frameCount = 0;              // seqLength + 1, so the last frame is seqLength
  ofRectangle regionOfInterest;    // 0, 0, imWidth, imHeight
  double frameRate = 0.0;
};
SequenceRun sequenceRun(const SequenceInfo& info, const SequenceTracks& tracks);

// Whether `folder` is read as a sequence folder: it holds seqinfo.ini (a
// regular file) and nothing named CONFIG.txt, which would take precedence.
bool isSequenceFolder(const std::string& folder);

// seqinfo.ini of `folder` read and its run derived, the tracks chosen in the
// folder. `lines` holds the line naming the tracks; `error` is set (and `run`
// empty) when seqinfo.ini cannot be used or no tracks are there.
struct SequenceFolder {
  std::optional<SequenceRun> run;
  std::optional<SequenceInfo> info;
  std::vector<std::string> lines;
  std::string error;
};
SequenceFolder readSequenceFolder(const std::string& folder, const std::optional<std::string>& tracksOption);
