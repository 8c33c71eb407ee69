#pragma once
// The review file, data/review.json: the classification limits, the
// corrections, the edit log (review/EditLog.h), playback and image settings,
// and the identity of the detection list the corrections and edits were made
// on. Parsing takes text; the file functions are thin wrappers.
//
// Implemented:
// - every section optional, each missing field keeps its default;
// - keys this version does not know (at the top and inside the known
//   sections) are kept and written back, so another version's fields survive;
// - writing goes through a temporary file beside it (synced, then renamed),
//   keeping the old file's permission bits;
// - a damaged or unreadable file is left alone until the first save, which
//   first keeps it as review.json.bad.
// Limits:
// - unknown keys inside one correction or edit entry are not kept (they are
//   rewritten from the id -> category map and the edit log);
// - the file is read whole; it is meant to stay small.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Classification.h"
#include "config/DetectionListIdentity.h"
#include "review/Corrections.h"
#include "review/EditLog.h"

struct ReviewSettings {
  ClassificationLimits thresholds;
  Corrections corrections;
  EditSettings edits;  // section "edits": the edit log and the merge-candidate limits
  double framesPerSecond = 25.0;
  // The file gave playback.framesPerSecond. A rate nobody set is not written
  // back, so the default never passes for the rate of a sequence or a video.
  bool framesPerSecondSet = false;
  std::int64_t cacheMegabytes = 512;
  double maxMegapixels = 64.0;
  // The list the corrections and edits were made on; none in a file that never recorded it.
  std::optional<DetectionListIdentity> detectionList;
  // The document as read (JSON text, "" for none): the keys not listed above
  // are written back from it.
  std::string keptJson;
};

struct ReviewParse {
  bool ok = false;
  ReviewSettings settings;  // defaults when !ok
  std::string error;        // names the file and what is wrong when !ok
  // When ok: one line naming the file when part of the edit log could not be
  // read (the rest applies; see EditsRead), else "".
  std::string warning;
};

// `fileName` only goes into the messages, e.g.
//   review file "data/review.json": not valid JSON at line 3, column 14 (...)
//   review file "data/review.json": "thresholds.bikeMinPath" must be a number, not a string
ReviewParse parseReviewSettings(const std::string& text, const std::string& fileName);

// Pretty-printed JSON with the known sections and the kept keys.
std::string serializeReviewSettings(const ReviewSettings& settings);

// "noise" / "car" / "bike" -> category; none for any other word.
std::optional<std::int32_t> categoryFromWord(const std::string& word);

// The corrections and the edit log that apply to the detection list `current`
// (none when it could not be read): all of them while the recorded list has
// the same content (sameContent) or no list was recorded; otherwise none, and
// `warning`, one line naming the review file, says they are kept in the file
// but not applied.
struct ReviewInForce {
  Corrections corrections;
  std::vector<TrackEdit> edits;
  std::string warning;
};
ReviewInForce reviewInForce(const ReviewSettings& settings, const std::optional<DetectionListIdentity>& current,
                            const std::string& fileName);

// Before saving a correction or an edit made on the list `current`: records
// `current` when no list was recorded or the recorded one has the same content
// (its time is brought up to date, so the next start need not hash); when
// another list was recorded, its corrections and edit log are set aside (they
// stay in the file under "setAsideCorrections", with their list, and are never
// applied) and both start afresh on `current`. Returns true when something was
// set aside.
bool adoptDetectionList(ReviewSettings& settings, const DetectionListIdentity& current);

struct ReviewLoad {
  ReviewSettings settings;  // defaults unless the file was read and parsed
  bool exists = false;      // something is at the path
  bool damaged = false;     // it is there but could not be read or parsed
  std::string message;      // one line for the user when damaged
  std::string warning;      // ReviewParse::warning when it was read
};

// The review file at one path. Loading never writes; a missing file gives the
// defaults. Saving a file that loaded damaged first keeps the damaged file as
// <path>.bad, then writes.
// Larger than any review file a person could make (corrections for every one of
// tens of thousands of tracks take a few megabytes); a bigger one is refused.
constexpr std::size_t kMaxReviewFileBytes = std::size_t{64} << 20;

class ReviewFile {
 public:
  explicit ReviewFile(std::string path);
  const std::string& path() const { return path_; }

  ReviewLoad load();
  // Writes `settings` by temporary file + rename. Returns none when saved;
  // otherwise the error (naming the file), and the file at the path is unchanged.
  std::optional<std::string> save(const ReviewSettings& settings);

 private:
  std::string path_;
  bool keepDamaged_ = false;  // the file at path_ is damaged and not yet kept aside
};
