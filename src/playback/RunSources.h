#pragma once
// The two sides of the view as lines 1 and 2 of CONFIG.txt name them: each
// line told apart (a folder, a file-name pattern, a video file, or "-" for no
// companion) against what is on disk, opened as a FrameSource, and counted for
// line 4's "auto". Messages name CONFIG.txt and the line.
//
// Implemented:
//  - a line is read as classifySourceLine reads it, the path inside the data
//    folder unless it starts with "/";
//  - a video's keyframe index is cached in the data folder as
//    "<video file name>.index" (the index cache's own rules: keyed by the
//    video's size, time and a hash; an unwritable folder keeps it in memory
//    with one note);
//  - line 2's video is shown as grey (its luma), like a PNG mask.
// Limits:
//  - two videos of the same file name in different folders share one index
//    file name: each open finds the other's index, rebuilds its own and
//    writes it over.

#include <atomic>
#include <optional>
#include <string>

#include "ofImageCodec.h"
#include "ofVideoReader.h"
#include "playback/FrameSource.h"

// How a run's sides are opened.
struct RunSourceSettings {
  std::string dataFolder;    // with its trailing slash, e.g. "data/"
  int firstFrameNumber = 0;  // frame f of a video is its decoded frame f - firstFrameNumber
  ofDecodeLimits limits;     // the pixel limit, for videos too
  int decoderThreads = 0;    // per video decoder; 0: one per core
};

// Line `lineNumber` (1: the frames, 2: the companion) with text `text`, read
// against what is at its path: what it names, or why it names nothing usable
// ("CONFIG.txt line 1 \"img/%06x.jpg\": ... is not a file-name pattern: ...").
SourceClassification classifyRunLine(const std::string& text, int lineNumber, const std::string& dataFolder);

// Opens what line `lineNumber` names: "-" opens nothing (no error); a bad line
// or a video that cannot be opened gives an error naming CONFIG.txt, the line
// and the reason. `progress` and `cancel` reach a video's index pass.
FrameSourceOpening openRunSource(const std::string& text, int lineNumber, const RunSourceSettings& settings,
                                 const ofVideoProgressFunction& progress = nullptr,
                                 const std::atomic<bool>* cancel = nullptr);

// Line 4's "auto" for the frames on line 1: a video's frame count plus
// firstFrameNumber, a folder's or pattern's highest number present plus one;
// none when the line names nothing that can tell. Opens (and indexes) a video.
std::optional<int> countSourceFrames(const std::string& dataFolder, const std::string& lineOne, int firstFrameNumber);
