#pragma once
// Edits of the trajectories where the tracker went wrong: merge two tracks of
// one vehicle, split a track where its id passed to another vehicle, delete a
// track from review. Applied one at a time by the reviewer (with what changed,
// for undo and for re-measuring only those tracks) or as a whole edit log when
// the list is built (window and report alike), with the same result.
//
// Rules:
// - merge keep/absorb: `keep` keeps its id and colour and gains the entries of
//   `absorb`, ordered by frame. Refused when the two tracks' frame spans
//   (first to last entry) overlap: merging into another track's gap is not an
//   edit this offers. Start and end frame are those of the merged entries.
// - split id/frame/newId: the entries from `frame` on become track `newId`.
//   Refused at the track's first frame or outside first..last frame, and when
//   `newId` is in use. A split inside a gap is allowed (the new track starts
//   at its next entry).
// - delete id: the track leaves the list (it is neither drawn, counted nor
//   reported; not the same as noise).
// List order stays the order of first appearance (start frames ascending, as
// the builder makes it): a merged track takes the place of whichever of the
// two starts first; a split keeps the first part in place and puts the new
// track after every track that starts at or before its first frame; a new
// track's colour comes from its id (trajectoryColorForId). So a log replayed
// at once gives exactly the list that applying its edits one by one gives.
// Every per-entry list that is present (centers, boxes, groupFlags, frames,
// attributes) stays parallel; frames are filled in when a track has none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Counting.h"
#include "analysis/Trajectory.h"

enum class TrackEditKind : std::uint8_t { kMerge, kSplit, kDelete };

struct TrackEdit {
  TrackEditKind kind = TrackEditKind::kDelete;
  std::int32_t id = 0;       // merge: the track kept; split and delete: the track
  std::int32_t otherId = 0;  // merge: the track absorbed; split: the new id
  std::int32_t frame = 0;    // split: first frame of the new track's part

  static TrackEdit merge(std::int32_t keep, std::int32_t absorb) { return {TrackEditKind::kMerge, keep, absorb, 0}; }
  static TrackEdit split(std::int32_t id, std::int32_t frame, std::int32_t newId) {
    return {TrackEditKind::kSplit, id, newId, frame};
  }
  static TrackEdit remove(std::int32_t id) { return {TrackEditKind::kDelete, id, 0, 0}; }

  bool operator==(const TrackEdit& o) const {
    return kind == o.kind && id == o.id && otherId == o.otherId && frame == o.frame;
  }
  bool operator!=(const TrackEdit& o) const { return !(*this == o); }
};

// "merge 23 into 17", "split 17 at frame 412 as 905", "delete 8".
std::string describeTrackEdit(const TrackEdit& edit);

// What became of one edit.
struct EditOutcome {
  bool applied = false;
  // merge: the first frame of the absorbed track; split: the edit's frame.
  std::int32_t frame = 0;
  // Applied: what was done ("merged 23 into 17", "split 17 at frame 412: 905
  // from there on", "deleted 8"). Refused: why, naming the edit ("cannot merge
  // 23 into 17: both have frames 410-415; split one of them first").
  std::string text;
};

// Where the tracks one edit took out were, and where the ones it put in are.
// Anything kept parallel to the list (measures, categories) follows with
// reshapeList; the tracks at `putIn` are the touched ones to measure and
// classify again.
struct ListReshape {
  std::vector<std::size_t> takenOut;  // ascending, numbered as before
  std::vector<std::size_t> putIn;     // ascending, numbered as after
};

// Takes out the entries at `takenOut`, then inserts valueFor(k) at putIn[k].
template <class T, class MakeValue>
void reshapeList(std::vector<T>& list, const ListReshape& reshape, MakeValue&& valueFor) {
  for (auto at = reshape.takenOut.rbegin(); at != reshape.takenOut.rend(); ++at)
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
  for (std::size_t k = 0; k < reshape.putIn.size(); ++k)
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(reshape.putIn[k]), valueFor(k));
}

// One applied edit as a change of the list, with both sides kept, so it can
// be undone and redone: merge takes out both tracks and puts in the merged
// one; split takes out the track and puts in both parts; delete takes out.
struct TrackListChange {
  std::vector<std::size_t> removedAt;  // ascending, numbered as before
  std::vector<Trajectory> removed;     // the tracks as they were, same order
  std::vector<std::size_t> addedAt;    // ascending, numbered as after
  std::vector<Trajectory> added;       // the tracks put in, same order

  ListReshape forward() const { return {removedAt, addedAt}; }
  ListReshape backward() const { return {addedAt, removedAt}; }
  // The ids of the tracks on either side, each once: the ones whose counts
  // change, whichever way the change is applied.
  std::vector<std::int32_t> touchedIds() const;
};

// The trajectories as review sees them: built, then edited.
struct TrackEditState {
  std::vector<Trajectory> trajectories;
  std::vector<TrackEdit> log;         // every edit, applied or not, in order
  std::vector<EditOutcome> outcomes;  // one per entry of `log`
};

// Applies `log` in order to `trajectories` (as built). An edit that cannot
// apply is skipped (its outcome says why) and the rest apply. Costs about one
// pass over the list plus the entries the edits move, whatever the length of
// the log: tracks are found through an id index, and the order is settled once
// at the end.
TrackEditState applyEditLog(std::vector<Trajectory> trajectories, std::vector<TrackEdit> log);

// The outcomes of the edits that could not apply, one line each, naming the
// edit by its place in the log (from 1): "edit 3: cannot merge 23 into 17: ...".
std::vector<std::string> skippedEditLines(const TrackEditState& state);

// One edit made by the reviewer, applied to the state: the list changes and the
// edit goes on the end of the log, or, refused, nothing changes. `change` is
// empty when refused.
struct TrackEditResult {
  TrackEdit edit;
  EditOutcome outcome;
  TrackListChange change;
};
TrackEditResult applyTrackEdit(TrackEditState& state, const TrackEdit& edit);

// Undo and redo of an applied edit, the latest on the log first: the list goes
// back to how it was before (or after) it, and the edit leaves (or rejoins) the
// end of the log. Returns what moved, for the parallel lists.
ListReshape undoTrackEdit(TrackEditState& state, const TrackEditResult& result);
ListReshape redoTrackEdit(TrackEditState& state, const TrackEditResult& result);

// The id a split made by the reviewer gets: one above the highest id in the
// list or named in the log (so a deleted or absorbed id is never given again);
// none when that would pass 32 bits.
std::optional<std::int32_t> nextFreeTrackId(const TrackEditState& state);

// The index of the track with `objectId`, if any (a scan: for single lookups).
std::optional<std::size_t> findTrack(const std::vector<Trajectory>& trajectories, std::int32_t objectId);

// The crossings after some tracks changed, counting only those: the crossings
// of `dropIds` leave `crossings`, the crossings of the tracks at `countAt`
// (indices into `trajectories`, as changed) join them, and the order is the
// one computeCrossings gives on the whole list. For an edit: dropIds =
// change.touchedIds(), countAt = the reshape's putIn; for a correction: the
// one id and its index. `options` as computeCrossings took them for the rest.
std::vector<Crossing> recountTracks(std::vector<Crossing> crossings, const std::vector<Trajectory>& trajectories,
                                    const std::vector<std::int32_t>& categories, const std::vector<Drawing>& slots,
                                    const std::vector<std::int32_t>& dropIds, const std::vector<std::size_t>& countAt,
                                    const CountingOptions& options = {});
