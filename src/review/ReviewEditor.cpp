/*
 * Carries out the reviewer's requests on the run review and the drawing set, and records steps
 * that undo and redo can apply from either side. Merges, splits and deletes share trackEdit_,
 * while undo and redo share move_, which picks its action by the kind of change a step holds and
 * calls the owners directly, so moving through the history records nothing new. An armed merge is
 * state shared between these paths, and the other track edits and the history moves end it.
 * Drawing changes reach the run review through slotsChanged_, and only while no slot is open.
 */
#include "review/ReviewEditor.h"

#include <utility>
#include <variant>

#include "drawings/DrawingEditor.h"

namespace {

constexpr const char* kSelectFirst = "select a track first (click it, or j / k)";

// The console lines and the failed save of a change of the run review.
EditorOutcome outcomeOf(const ReviewChange& change, std::string notice = std::string()) {
  EditorOutcome out;
  out.notice = std::move(notice);
  out.warnings = change.warnings;
  out.saveError = change.saveError;
  return out;
}

// Nothing changed; `notice` says why.
EditorOutcome said(std::string notice) {
  EditorOutcome out;
  out.notice = std::move(notice);
  return out;
}

// The sign is tested first, so the cast never sees a negative slot. The vector's size is tested as
// well because replaceSlots can install a list of another length.
bool validSlot(const DrawingSet& drawings, int slot) {
  return slot >= 0 && slot < kDrawingSlotCount && static_cast<std::size_t>(slot) < drawings.slots.size();
}

}  // namespace

// An index past the end gives none, just like no selection, so callers need only one test.
std::optional<std::int32_t> ReviewEditor::idAt_(std::optional<std::size_t> index) const {
  if (!index || *index >= review_.trajectories().size()) return std::nullopt;
  return review_.trajectories()[*index].objectId;
}

// --- Track edits ----------------------------------------------------------------

EditorOutcome ReviewEditor::armMerge(std::optional<std::size_t> selected) {
  EditorOutcome out;
  // Without a usable selection this also drops a merge armed earlier, since the empty id is
  // stored.
  armed_ = idAt_(selected);
  if (!armed_) out.notice = kSelectFirst;
  return out;
}

EditorOutcome ReviewEditor::cancelMerge() {
  EditorOutcome out;
  if (armed_) out.notice = "merge into " + std::to_string(*armed_) + " cancelled";
  armed_.reset();
  return out;
}

std::string ReviewEditor::armedText() const {
  return armed_ ? "merge " + std::to_string(*armed_) + " with: select a track, Escape cancels" : std::string();
}

EditorOutcome ReviewEditor::mergeWith(std::size_t selected) {
  // Copied before the reset because the edit still needs it. Resetting ahead of the edit leaves
  // nothing armed on every way out.
  const std::optional<std::int32_t> keep = armed_;
  const std::optional<std::int32_t> absorb = idAt_(selected);
  armed_.reset();
  if (!keep || !absorb) return EditorOutcome();
  EditorOutcome out = trackEdit_(TrackEdit::merge(*keep, *absorb), keep);
  // Refused, the track clicked is selected, as any selection would be.
  if (!out.listChanged) {
    // The list has not moved here; the flag is set because the window acts on `select` together
    // with it.
    out.listChanged = true;
    out.select = absorb;
  }
  return out;
}

EditorOutcome ReviewEditor::split(std::optional<std::size_t> selected, int frame) {
  armed_.reset();
  const std::optional<std::int32_t> id = idAt_(selected);
  if (!id) return said(kSelectFirst);
  // The new id is settled before the edit is built and becomes part of it.
  const std::optional<std::int32_t> newId = review_.nextFreeTrackId();
  if (!newId) return said("cannot split " + std::to_string(*id) + ": no 32-bit id is left for the new track");
  return trackEdit_(TrackEdit::split(*id, frame, *newId), id);
}

EditorOutcome ReviewEditor::remove(std::optional<std::size_t> selected) {
  armed_.reset();
  const std::optional<std::int32_t> id = idAt_(selected);
  if (!id) return said(kSelectFirst);
  // No id is passed to select, since the selected track is the one being taken out.
  return trackEdit_(TrackEdit::remove(*id), std::nullopt);
}

EditorOutcome ReviewEditor::trackEdit_(const TrackEdit& edit, std::optional<std::int32_t> select) {
  TrackEditChange done = review_.editTracks(edit);
  if (!done.result.outcome.applied) return said(done.result.outcome.text);
  EditorOutcome out = outcomeOf(done.change, done.result.outcome.text);
  out.listChanged = true;
  out.select = select;
  // Recorded last, because the move gives away done.result, whose text the notice above was made
  // from.
  history_.record(trackEditStep(std::move(done.result)));
  return out;
}

// --- Corrections and limits --------------------------------------------------------

EditorOutcome ReviewEditor::correct(std::optional<std::size_t> selected, std::optional<std::int32_t> category) {
  const std::optional<std::int32_t> id = idAt_(selected);
  if (!id) return EditorOutcome();
  const Corrections& applied = review_.correctionsApplied();
  const auto found = applied.find(*id);
  // Taken as a value ahead of correct(), so the step holds what undo must restore. None means the
  // track had no correction.
  const std::optional<std::int32_t> before =
      found == applied.end() ? std::nullopt : std::optional<std::int32_t>(found->second);
  const ReviewChange change = review_.correct(*id, category);
  // Setting a car to car again gives equal sides and records nothing, so undo never meets a step
  // without effect here.
  if (change.changed && before != category) history_.recordContinuing(correctionStep(*id, before, category));
  return outcomeOf(change);
}

EditorOutcome ReviewEditor::setLimits(const ClassificationLimits& limits) {
  // A copy, not a reference, which could already show the new limits by the time the step is
  // built.
  const ClassificationLimits before = review_.limits();
  const ReviewChange change = review_.setLimits(limits);
  if (change.changed) history_.recordContinuing(thresholdStep(before, limits));
  return outcomeOf(change);
}

// --- Drawings ------------------------------------------------------------------------

void ReviewEditor::slotsChanged_() {
  // While a slot is open, the run review keeps the slots it was last given; toggleSlot calls this
  // again after the key that closes the slot.
  if (!drawings_.isDrawing) review_.setSlots(drawings_.slots);
}

EditorOutcome ReviewEditor::toggleSlot(int slot) {
  EditorOutcome out;
  // A slot key on a slot with points, with none open, empties it to draw afresh.
  const bool clears = !drawings_.isDrawing && validSlot(drawings_, slot) &&
                      drawings_.slots[static_cast<std::size_t>(slot)].size() > 0;
  // Copied before the toggle empties the slot, since the step needs the old points for undo.
  const Drawing before = clears ? drawings_.slots[static_cast<std::size_t>(slot)] : Drawing();
  ::toggleDrawingSlot(drawings_, slot);
  if (clears) {
    ReviewStep step = slotClearedStep(slot, before);
    out.notice = step.text + kClearedSlotHint;
    history_.record(std::move(step));
  }
  slotsChanged_();
  return out;
}

void ReviewEditor::addVertex(int x, int y) {
  const int slot = drawings_.activeDrawing;
  if (!drawings_.isDrawing || !validSlot(drawings_, slot)) return;
  Drawing& drawing = drawings_.slots[static_cast<std::size_t>(slot)];
  // `drawing` is a reference and shows the new point after the call, so the old state needs its
  // own copy. The slot is still open, so the run review is not told yet.
  const Drawing before = drawing;
  ::addDrawingVertex(drawings_, x, y);
  history_.record(pointAddedStep(slot, before, drawing));
}

void ReviewEditor::removeLastVertex() {
  const int slot = drawings_.activeDrawing;
  if (!drawings_.isDrawing || !validSlot(drawings_, slot)) return;
  Drawing& drawing = drawings_.slots[static_cast<std::size_t>(slot)];
  // Recording a removal from an empty slot would leave an undo step that changes nothing.
  if (drawing.size() == 0) return;
  const Drawing before = drawing;
  ::removeLastDrawingVertex(drawings_);
  history_.record(pointRemovedStep(slot, before, drawing));
}

void ReviewEditor::replaceSlots(std::vector<Drawing> slots, std::string text) {
  // Built while the old and the new slots both still exist; the next line moves the new ones over
  // the old.
  ReviewStep step = slotsReplacedStep(drawings_.slots, slots, std::move(text));
  drawings_.slots = std::move(slots);
  if (!std::get<DrawingChange>(step.change).slots.empty()) history_.record(std::move(step));
  slotsChanged_();
}

void ReviewEditor::applyDrawing_(const DrawingChange& change, bool undo) {
  applyDrawingChange(drawings_.slots, change, undo);
  if (change.openedSlot && !change.slots.empty()) {
    const int slot = change.slots.front();
    // Only the slot this step opened is closed, and redo opens it only if none is open, so another
    // open slot is left alone. This has to come before slotsChanged_: after undoing a clear, the
    // slot must count as closed for its returned points to reach the run review.
    if (undo && drawings_.isDrawing && drawings_.activeDrawing == slot) drawings_.isDrawing = false;
    if (!undo && !drawings_.isDrawing) {
      drawings_.isDrawing = true;
      drawings_.activeDrawing = slot;
    }
  }
  slotsChanged_();
}

// --- The history --------------------------------------------------------------------

EditorOutcome ReviewEditor::undo(std::optional<std::size_t> selected) {
  return move_(history_.undo(), selected, true);
}

EditorOutcome ReviewEditor::redo(std::optional<std::size_t> selected) {
  return move_(history_.redo(), selected, false);
}

EditorOutcome ReviewEditor::move_(const std::optional<HistoryMove>& move, std::optional<std::size_t> selected,
                                  bool undo) {
  armed_.reset();
  if (!move) return said(undo ? "nothing to undo" : "nothing to redo");
  const ReviewStepChange& change = move->step.change;
  // The move itself says which side to apply; the parameter only words the notice when there is no
  // move.
  const bool side = move->undo;
  EditorOutcome out;
  if (const auto* edit = std::get_if<TrackEditResult>(&change)) {
    // Turned into an id before the tracks change, because the index may name another track
    // afterwards.
    const std::optional<std::int32_t> id = idAt_(selected);
    const ReviewChange done = side ? review_.undoEdit(*edit) : review_.redoEdit(*edit);
    if (!done.changed) {
      // The tracks are not those the step was made on: nothing it holds applies.
      history_.clear();
      return said("cannot " + std::string(side ? "undo" : "redo") + " \"" + move->step.text +
                  "\": the tracks changed since; the undo history is cleared");
    }
    out = outcomeOf(done);
    out.listChanged = true;
    // If 40 was split off 17 and is selected, undoing the split leaves no track 40, so 17, the id
    // the edit was made on, is selected instead.
    out.select = id && review_.findTrack(*id) ? id : std::optional<std::int32_t>(edit->edit.id);
  } else if (const auto* correction = std::get_if<CorrectionChange>(&change)) {
    // Goes to the run review rather than through this class's correct(), which would record the
    // undo as a new step.
    out = outcomeOf(review_.correct(correction->objectId, side ? correction->before : correction->after));
  } else if (const auto* limits = std::get_if<ThresholdChange>(&change)) {
    out = outcomeOf(review_.setLimits(side ? limits->before : limits->after));
    out.limitsChanged = true;
  } else if (const auto* drawing = std::get_if<DrawingChange>(&change)) {
    applyDrawing_(*drawing, side);
  }
  // Set after the branches, since they replace the whole outcome and would lose a notice set
  // earlier.
  out.notice = move->notice();
  return out;
}

EditorOutcome ReviewEditor::clear() {
  history_.clear();
  armed_.reset();
  EditorOutcome out;
  out.listChanged = true;
  return out;
}
