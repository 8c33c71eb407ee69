#pragma once
// Console lines about image files that count instead of flooding: playing a
// sequence with no companion folder must not print a line per frame.
//
// Missing and unreadable files: one line per folder and kind when it first
// happens, naming the folder and the first file; then at most one summary
// line per interval (10 s) with the count since the last line; at the end one
// line with what is still uncounted and the total. A damaged file (present but
// undecodable, refused as too large) and a file shown although its decoder
// complained (cut short, a text chunk truncated) have their own line, once per
// file. Counts are of reports, so a frame visited twice counts twice.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "playback/FrameCache.h"

enum class FileProblem {
  missing,     // no file for the frame
  unreadable,  // a file that cannot be opened or read (permissions, not a regular file)
  damaged,     // a file that was read but cannot be used
  shown,       // a file shown as far as it could be decoded, with the decoder's warning
};

// How the outcome of decoding one image is noted: the kind and the reason to
// give (the system's, the decoder's or the refusal). Nothing for a clean image.
struct ImageProblemNote {
  FileProblem kind;
  std::string reason;
};
std::optional<ImageProblemNote> imageProblemNote(const DecodedImage& image);

class ProblemThrottle {
 public:
  static constexpr double kSummaryIntervalSeconds = 10.0;

  // One problem with `file` of the sequence in `folder` (the folder as written
  // in CONFIG.txt), at time `now` in seconds (any clock that does not jump;
  // one that goes back restarts the interval). `reason` is the system's or the
  // decoder's, for unreadable and damaged files. Returns the lines to print
  // now, usually none.
  std::vector<std::string> note(FileProblem kind, const std::string& folder, const std::string& file,
                                const std::string& reason, double now);

  // Summaries that are due at `now` though no problem was noted since (the
  // loop calls this, say once per frame).
  std::vector<std::string> poll(double now);

  // The lines for the end of the run: per folder and kind, what was counted
  // since its last line and the total. Counting then starts afresh.
  std::vector<std::string> finish();

 private:
  struct Group {
    FileProblem kind;
    std::string folder;
    std::string imageType;  // "PNG", "JPEG" or "image", from the first file's name
    std::int64_t pending = 0;
    std::int64_t total = 0;
    double lastLineAt = 0;
  };
  static std::string summaryLine(const Group& group);

  std::vector<Group> groups_;
  std::set<std::string> damagedFiles_;
};
