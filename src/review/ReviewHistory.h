#pragma once
// Undo and redo: one stack for the life of the program over everything a
// reviewer changes: track edits, class corrections, threshold changes and
// drawing changes. Each step keeps its state before and after, so undo applies
// the one side and redo the other, and it keeps a short text for the notices.
//
// The history only records and hands back; the owner of the state applies
// what it is given (applyCorrectionChange, applyDrawingChange, undoTrackEdit /
// redoTrackEdit, or the thresholds themselves) and saves as after any change.
// Undo of a track edit takes it off the end of the edit log, redo puts it
// back, so the saved log is always the list of edits on screen.
//
// Limits: at most `depth` steps (the oldest go first); a track-edit step keeps
// copies of the tracks on both sides, so its memory is that of the tracks it
// touched.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analysis/TrackEdits.h"
#include "drawings/Drawing.h"
#include "analysis/Classification.h"
#include "review/Corrections.h"

// A correction set, changed or removed. None: no correction.
struct CorrectionChange {
  std::int32_t objectId = 0;
  std::optional<std::int32_t> before;
  std::optional<std::int32_t> after;
};

struct ThresholdChange {
  ClassificationLimits before;
  ClassificationLimits after;
};

// Slots whose points changed, each with its points before and after.
struct DrawingChange {
  std::vector<int> slots;
  std::vector<Drawing> before;
  std::vector<Drawing> after;
  // The step's key also opened the slot for drawing (a slot key on a slot
  // with points): undo closes it again, so the points come back counted and
  // the next click does not add to them; redo opens it again.
  bool openedSlot = false;
};

using ReviewStepChange = std::variant<TrackEditResult, CorrectionChange, ThresholdChange, DrawingChange>;

struct ReviewStep {
  ReviewStepChange change;
  std::string text;  // "merged 23 into 17", "slot 1 cleared", ...
};

// The steps as the window records them, with their texts.
ReviewStep trackEditStep(TrackEditResult result);  // an applied edit: its outcome's text
ReviewStep correctionStep(std::int32_t objectId, std::optional<std::int32_t> before, std::optional<std::int32_t> after);
ReviewStep thresholdStep(const ClassificationLimits& before, const ClassificationLimits& after);
// A slot key pressed on a slot with points: "slot 1 cleared".
ReviewStep slotClearedStep(int slot, const Drawing& before);
// A click in the open slot: "point added to slot 1"; Backspace: "point removed from slot 1".
ReviewStep pointAddedStep(int slot, const Drawing& before, const Drawing& after);
ReviewStep pointRemovedStep(int slot, const Drawing& before, const Drawing& after);
// Every slot replaced at once (key l): only the slots that differ are kept;
// `text` says what happened, e.g. "slots loaded from data/gt.xml".
ReviewStep slotsReplacedStep(const std::vector<Drawing>& before, const std::vector<Drawing>& after, std::string text);

// What undo or redo hands back: the step, and which of its sides to apply.
struct HistoryMove {
  bool undo = true;  // apply the step's before side (undo) or after side (redo)
  ReviewStep step;
  // "undo: slot 1 cleared", "redo: merged 23 into 17".
  std::string notice() const { return (undo ? "undo: " : "redo: ") + step.text; }
};

// Helpers for the owner of the state: set one side of a change.
void applyCorrectionChange(Corrections& corrections, const CorrectionChange& change, bool undo);
void applyDrawingChange(std::vector<Drawing>& slots, const DrawingChange& change, bool undo);

class ReviewHistory {
 public:
  static constexpr std::size_t kDefaultDepth = 200;
  explicit ReviewHistory(std::size_t depth = kDefaultDepth);

  // A new step; whatever could be redone is gone.
  void record(ReviewStep step);
  // The same, but a threshold step, or a correction step of the same track,
  // that follows a step of its kind is folded into it (one slider drag, one
  // undo): the earlier before, the new after. A fold that ends where it began
  // removes the step. Returns true when it folded.
  bool recordContinuing(ReviewStep step);

  // The latest step to undo, moved to the redo side; none when nothing is left.
  std::optional<HistoryMove> undo();
  // The latest undone step to apply again; none when nothing was undone.
  std::optional<HistoryMove> redo();

  std::size_t undoCount() const { return done_.size(); }
  std::size_t redoCount() const { return undone_.size(); }
  std::size_t depth() const { return depth_; }
  // For a new list (PROCESS DATA again): earlier steps name tracks that may be gone.
  void clear();

 private:
  std::size_t depth_;
  std::deque<ReviewStep> done_;
  std::vector<ReviewStep> undone_;
};
