#pragma once
// The reviewer's changes as the window makes them, under one undo history:
// track edits (a merge armed by a key and made by the next selection, a split
// at the shown frame, a delete), class corrections, threshold changes and
// drawing changes (a slot cleared by its key, a point added, a point removed,
// every slot replaced by a load). Each request asks the run review or the
// drawing editor for the change, records the step (review/ReviewHistory.h)
// and says what the window shows of it; undo and redo apply a step's other
// side through the same owners, so the review file is saved as after any
// change and its edit log stays the log on screen.
//
// Tracks are named by index into the run review's trajectories, as the
// window selects them; after a change of the list the outcome names the
// track to select by id, since the indices have moved.
//
// Implemented:
//  - refusals (no selection, overlapping frames, a split at a track's first
//    frame or outside it) change nothing and come back as the notice;
//  - the armed merge remembers its track by id and ends with the next
//    selection, Escape, or any other edit, undo or redo;
//  - undo of a slot cleared by its key closes the slot again, so the points
//    come back counted and the next click selects rather than draws.
// Limits:
//  - the history holds at most ReviewHistory::kDefaultDepth steps (the oldest
//    go first); a new PROCESS DATA clears it (clear()).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Classification.h"
#include "drawings/Drawing.h"
#include "review/ReviewHistory.h"
#include "review/RunReview.h"

// What one request did, for the window.
struct EditorOutcome {
  // What happened or why nothing did, for the status row's notice place and
  // the console ("merged 23 into 17", "undo: slot 1 cleared", "cannot split
  // ..."); "" when there is nothing to say.
  std::string notice;
  // Console lines: corrections and edits set aside for another list.
  std::vector<std::string> warnings;
  // The review file could not be written (naming it): shown in place of the
  // notice, and as an error on the console. "" when saved.
  std::string saveError;
  // The trajectories changed, so indices into them moved: select the track
  // `select` (none: nothing selected).
  bool listChanged = false;
  std::optional<std::int32_t> select;
  // The limits changed by undo or redo: the sliders must show them.
  bool limitsChanged = false;

  // What the status row shows: a failed save in place of what was done.
  const std::string& shown() const { return saveError.empty() ? notice : saveError; }
};

// The notice of a slot cleared by its key: "slot 1 cleared (Ctrl+Z brings it back)".
constexpr const char* kClearedSlotHint = " (Ctrl+Z brings it back)";

class ReviewEditor {
 public:
  // Both owners outlive the editor; it keeps references to them.
  ReviewEditor(RunReview& review, DrawingSet& drawings) : review_(review), drawings_(drawings) {}
  ReviewEditor(const ReviewEditor&) = delete;
  ReviewEditor& operator=(const ReviewEditor&) = delete;

  // --- Track edits, on the selection (an index into review.trajectories()) ---
  // Arms a merge into the selected track: the next selected track is merged
  // into it (mergeWith).
  EditorOutcome armMerge(std::optional<std::size_t> selected);
  // Escape while a merge is armed.
  EditorOutcome cancelMerge();
  bool mergeArmed() const { return armed_.has_value(); }
  // The status row while armed: "merge 17 with: select a track, Escape cancels"; "" otherwise.
  std::string armedText() const;
  // The track selected while a merge is armed goes into the armed one; the
  // merge is disarmed whether it is made or refused.
  EditorOutcome mergeWith(std::size_t selected);
  // Splits the selected track at `frame`: its entries from there on get the next free id.
  EditorOutcome split(std::optional<std::size_t> selected, int frame);
  // Takes the selected track out of review.
  EditorOutcome remove(std::optional<std::size_t> selected);

  // --- Corrections and limits ---
  // Corrects the selected track to `category`, or removes its correction (none).
  EditorOutcome correct(std::optional<std::size_t> selected, std::optional<std::int32_t> category);
  // A slider moved; consecutive moves are one step.
  EditorOutcome setLimits(const ClassificationLimits& limits);

  // --- The drawing editor's requests (drawings/DrawingEditor.h), recorded ---
  EditorOutcome toggleSlot(int slot);
  void addVertex(int x, int y);
  void removeLastVertex();
  // Every slot replaced at once (a load); `text` names it in the history.
  void replaceSlots(std::vector<Drawing> slots, std::string text);

  // --- The history ---
  // The selected track stays selected while it is there (after undoing a
  // split of it, the track it came from is selected).
  EditorOutcome undo(std::optional<std::size_t> selected);
  EditorOutcome redo(std::optional<std::size_t> selected);
  // A new list: the steps so far name tracks that may be gone, and nothing
  // stays selected or armed.
  EditorOutcome clear();
  const ReviewHistory& history() const { return history_; }

 private:
  EditorOutcome trackEdit_(const TrackEdit& edit, std::optional<std::int32_t> select);
  EditorOutcome move_(const std::optional<HistoryMove>& move, std::optional<std::size_t> selected, bool undo);
  void applyDrawing_(const DrawingChange& change, bool undo);
  // The counts follow the slots whenever no slot is open.
  void slotsChanged_();
  std::optional<std::int32_t> idAt_(std::optional<std::size_t> index) const;

  RunReview& review_;
  DrawingSet& drawings_;
  ReviewHistory history_;
  std::optional<std::int32_t> armed_;  // the track a merge goes into
};
