#pragma once
// Everything a run reads from its data folder before it starts: CONFIG.txt (or
// a sequence folder's seqinfo.ini) and the detection list it names. The
// program, its set-up, the report and the layout tool all load it here, so
// they agree on paths and messages.
//
// The data folder is either
//  - a data folder with CONFIG.txt, or
//  - a tracking benchmark's sequence folder: seqinfo.ini and no CONFIG.txt,
//    read as if its CONFIG.txt were `imDir/%06d<imExt>`, `-`, the tracks,
//    `seqLength + 1`, `0, 0, imWidth, imHeight` (see SequenceInfo.h), the
//    tracks being --tracks FILE, else gt/gt.txt, else det/det.txt.
// The detection list (line 3, the sequence's tracks, or --tracks FILE) is read
// by its content: a tracker-benchmark list when its first rows say so (see
// detectDetectionListFormat), else the described list.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/DetectionListIdentity.h"
#include "config/RunConfig.h"
#include "config/SequenceInfo.h"
#include "config/TrackerFormat.h"
#include "config/TrackerTracks.h"
#include "ofFile.h"

// Where a detection list was named, as messages say it.
constexpr const char* kListOnLineThree = "line 3 of CONFIG.txt";
constexpr const char* kListFromTracksOption = "--tracks";
constexpr const char* kListOfSequence = "the sequence folder";

struct RunData {
  // What CONFIG.txt holds (see parseRunConfig for a partial file); for a
  // sequence folder, the five lines it stands for.
  RunConfig config;
  // Why CONFIG.txt (or seqinfo.ini) could not be used, one line naming it and
  // the folder (see loadRunConfig, readSequenceFolder); empty when it was read
  // whole.
  std::string configError;
  // seqinfo.ini of a sequence folder; none for a data folder with CONFIG.txt.
  std::optional<SequenceInfo> sequence;
  // The detection list as a path: --tracks FILE as given, else line 3 (or the
  // sequence's tracks) in the data folder (detectionListPathIn). The one place
  // it is resolved.
  std::string detectionListPath;
  // The list as messages name it (--tracks FILE, line 3, or the sequence's
  // tracks, as written) and where it was named (kListOnLineThree,
  // kListFromTracksOption, kListOfSequence).
  std::string detectionListName;
  std::string detectionListOrigin = kListOnLineThree;
  // Its format, from its content (the described list when it cannot be read).
  DetectionListFormat listFormat = DetectionListFormat::kDescribed;
  // The frame a video shows first, and the number a tracker-benchmark export
  // writes for frame 1 (firstFrameNumberOf the list's format).
  int firstFrameNumber = 0;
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
  // A tracker-benchmark list is not kept as lines (detectionLines stays
  // empty): its rows, read at start-up, are built by the first PROCESS DATA
  // and the trajectories kept for the next. Null for the described list.
  std::shared_ptr<TrackerTracks> trackerTracks;
  // The identity of the list read, taken in the same pass; none when it was
  // not read.
  std::optional<DetectionListIdentity> detectionListIdentity;
  // The frame number heading the first line (0 without one); for a
  // tracker-benchmark list 1, or its smallest frame when lower.
  int firstFrame = 0;
  int lastFrame = 0;  // the frame count minus 1
  // A sequence folder's frameRate: the playback rate of its run unless
  // review.json sets playback.framesPerSecond. None for a data folder.
  std::optional<double> framesPerSecond;
  // What the run was made of, for the console: which tracks a sequence folder
  // is read with ("MOT17-02: tracks from gt/gt.txt").
  std::vector<std::string> notes;
  // One line each for a run that is empty or cannot be what was meant: the
  // list missing, unreadable or not a regular file (the path quoted as line 3
  // gives it), no frames in the range, no object anywhere in the list, a region
  // that is not four numbers; and what reading a tracker-benchmark list left
  // out (trackerReadMessages). Empty for an ordinary run.
  std::vector<std::string> warnings;
};

// What a run is given beside its data folder (the command line's choices).
struct RunDataOptions {
  // --tracks FILE: the detection list instead of line 3 or the sequence
  // folder's tracks, used as given (a relative FILE from the working directory).
  std::optional<std::string> tracks;
};

// Reads CONFIG.txt in `dataFolder` ("data/", "bin/data") or its seqinfo.ini,
// and the detection list named there or by `options.tracks`. The list is read even when CONFIG.txt is incomplete, from whatever
// line 3 holds; callers decide what to refuse. Nothing here blocks: special
// files are refused, not opened for reading.
RunData loadRunData(const std::string& dataFolder, const RunDataOptions& options = {});

// CONFIG.txt (or seqinfo.ini), the detection list's path and its format as
// loadRunData gives them, without reading the list: detectionLines stays
// empty, trackerTracks null and firstFrame 0. For callers that stream the list
// themselves (the report, which keeps no line).
RunData loadRunSettings(const std::string& dataFolder, const RunDataOptions& options = {});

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

// The same read giving every piece as ofReadLines cuts it (a line over the
// limit marked so, the piece after the final line break included), for a
// reader that counts such lines itself (the tracker-benchmark reader).
DetectionListRead readDetectionListFile(const std::string& path,
                                        const std::function<void(const ofTextLine& line)>& onLine, bool identify,
                                        const std::optional<DetectionListIdentity>& recorded = std::nullopt);

// A tracker-benchmark list read in one pass, its rows and identity; `lists`
// says which per-entry lists its building will fill (attributes kept only
// when asked for).
struct TrackerListRead {
  TrackerList list;
  DetectionListRead read;
};
TrackerListRead readTrackerListWithIdentity(const std::string& path, EntryListChoice lists, bool identify,
                                            const std::optional<DetectionListIdentity>& recorded = std::nullopt);

// The start-up line for a detection list that could not be read: the list as
// named (line 3 of CONFIG.txt, --tracks FILE), quoted so that stray spaces
// show, where it was named, and the reason:
//   detection list "list.txt" (line 3 of CONFIG.txt): No such file or directory
std::string detectionListProblem(const std::string& name, const std::string& reason,
                                 const std::string& origin = kListOnLineThree);

// What PROCESS DATA says instead of building when there is no list.
constexpr const char* kNoDetectionList = "PROCESS DATA: no detection list";
