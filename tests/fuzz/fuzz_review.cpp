// review.json, its edit log above all: whatever the bytes, settings read or
// one error naming the file; what was read is written out valid (entries that
// could not be read kept aside) and reads back the same, with nothing left to
// complain about; and the log, applied to a small list of tracks, leaves a
// well-formed list, the same whether applied at once or edit by edit, and
// undone edit by edit it gives the list back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "analysis/TrackEdits.h"
#include "review/ReviewFile.h"

namespace {

constexpr const char* kName = "data/review.json";

Trajectory track(std::int32_t id, std::int32_t first, std::int32_t last, std::int32_t step) {
  Trajectory t;
  t.objectId = id;
  for (std::int32_t f = first; f <= last; f += step) {
    t.centers.emplace_back(static_cast<float>(f * 3), static_cast<float>(id * 10));
    t.boxes.emplace_back(static_cast<float>(f), 0.0f, 4.0f, 4.0f);
    t.frames.push_back(f);
  }
  t.startFrame = t.frames.front();
  t.endFrame = t.frames.back();
  return t;
}

// Ids 1..6 and 905, with gaps, shared frames and a track of one entry, in
// order of first appearance as the builder makes them.
std::vector<Trajectory> smallList() {
  return {track(1, 0, 40, 1),   track(2, 0, 9, 3),    track(3, 10, 30, 2), track(17, 12, 12, 1),
          track(4, 41, 60, 1),  track(905, 41, 80, 5), track(6, 70, 90, 1)};
}

bool wellFormed(const std::vector<Trajectory>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Trajectory& t = list[i];
    if (t.centers.empty() || t.frames.size() != t.centers.size() || t.boxes.size() != t.centers.size()) return false;
    if (t.startFrame != t.frames.front() || t.endFrame != t.frames.back()) return false;
    for (std::size_t k = 1; k < t.frames.size(); ++k)
      if (t.frames[k] <= t.frames[k - 1]) return false;
    if (i > 0 && list[i - 1].startFrame > t.startFrame) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (list[j].objectId == t.objectId) return false;
  }
  return true;
}

bool sameList(const std::vector<Trajectory>& a, const std::vector<Trajectory>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].objectId != b[i].objectId || a[i].frames != b[i].frames || a[i].centers != b[i].centers) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceLogger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ReviewParse read = parseReviewSettings(text, kName);
  const std::string named = std::string("review file \"") + kName + "\": ";
  if (!read.ok) {
    FUZZ_CHECK(read.error.rfind(named, 0) == 0);
    FUZZ_CHECK(read.warning.empty());
    return 0;
  }
  FUZZ_CHECK(read.error.empty());
  FUZZ_CHECK(read.warning.empty() || read.warning.rfind(named, 0) == 0);
  FUZZ_CHECK(read.warning.find('\n') == std::string::npos);
  const ReviewSettings& settings = read.settings;
  for (const TrackEdit& edit : settings.edits.log)
    FUZZ_CHECK(edit.kind != TrackEditKind::kSplit || edit.frame >= 0);
  FUZZ_CHECK(settings.edits.candidates.maxGapFrames >= 0 && settings.edits.candidates.maxGapPixels >= 0.0);

  // Written whole and valid: read back, the same settings and no complaint;
  // written again, the same text.
  const std::string written = serializeReviewSettings(settings);
  const ReviewParse again = parseReviewSettings(written, kName);
  FUZZ_CHECK(again.ok);
  FUZZ_CHECK(again.warning.empty());
  FUZZ_CHECK(again.settings.thresholds == settings.thresholds);
  FUZZ_CHECK(again.settings.corrections == settings.corrections);
  FUZZ_CHECK(again.settings.edits == settings.edits);
  FUZZ_CHECK(again.settings.detectionList == settings.detectionList);
  FUZZ_CHECK(serializeReviewSettings(again.settings) == written);

  // The log on a small list: at once and one by one alike. A long log only
  // repeats what a short one shows.
  std::vector<TrackEdit> log = settings.edits.log;
  if (log.size() > 64) log.resize(64);
  const TrackEditState atOnce = applyEditLog(smallList(), log);
  FUZZ_CHECK(atOnce.log == log && atOnce.outcomes.size() == log.size());
  FUZZ_CHECK(wellFormed(atOnce.trajectories));
  FUZZ_CHECK(skippedEditLines(atOnce).size() <= log.size());

  TrackEditState oneByOne;
  oneByOne.trajectories = smallList();
  std::vector<TrackEditResult> applied;
  for (const TrackEdit& edit : log) {
    TrackEditResult result = applyTrackEdit(oneByOne, edit);
    if (result.outcome.applied) applied.push_back(std::move(result));
  }
  FUZZ_CHECK(sameList(oneByOne.trajectories, atOnce.trajectories));
  for (auto it = applied.rbegin(); it != applied.rend(); ++it) undoTrackEdit(oneByOne, *it);
  FUZZ_CHECK(sameList(oneByOne.trajectories, smallList()));
  FUZZ_CHECK(oneByOne.log.empty());
  return 0;
}
