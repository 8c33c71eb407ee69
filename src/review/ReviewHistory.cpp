/*
 * Builds the steps that go into the history, sets one side of a step on the caller's data, and
 * keeps the stacks behind undo and redo. The builders word a step's text when it is made.
 * Recording appends to done_ and empties undone_; undo and redo then carry a step from the back of
 * one to the back of the other and return a copy for the caller to apply. Done and undone steps
 * together never exceed the depth, because only recording adds a step and it drops the undone ones
 * first.
 */
#include "review/ReviewHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "drawings/DrawingEditor.h"

namespace {

std::string slotName(int slot) {
  const char key = drawingSlotKey(slot);
  return key != '\0' ? std::string("slot ") + key : "slot " + std::to_string(slot);
}

// Whole numbers without decimals, others with one: the slider's numbers.
std::string limitText(float value) {
  char text[32];
  // 12 gives "12" and 12.34 gives "12.3". Values of a thousand million or more, and infinities,
  // take the second branch, where snprintf cuts the text to fit the buffer.
  if (std::floor(value) == value && std::fabs(value) < 1e9f)
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
  else
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  return text;
}

bool samePoints(const Drawing& a, const Drawing& b) {
  return a.isClosed() == b.isClosed() && a.getVertices() == b.getVertices();
}

std::string correctionText(const CorrectionChange& c) {
  const std::string id = std::to_string(c.objectId);
  if (!c.after) return "correction of " + id + " removed";
  std::string text = id + " corrected to " + categoryWord(*c.after);
  if (c.before) text += std::string(" (was ") + categoryWord(*c.before) + ")";
  return text;
}

std::string thresholdText(const ThresholdChange& c) {
  std::string text;
  // Adds one "name before -> after" part and skips limits that did not move, so moving two of them
  // reads like "noise path 10 -> 12, bike area 30 -> 35.5".
  const auto add = [&text](const char* name, float before, float after) {
    if (before == after) return;
    if (!text.empty()) text += ", ";
    text += std::string(name) + " " + limitText(before) + " -> " + limitText(after);
  };
  add("noise path", c.before.noiseMaxPath, c.after.noiseMaxPath);
  add("bike path", c.before.bikeMinPath, c.after.bikeMinPath);
  add("bike area", c.before.bikeMaxArea, c.after.bikeMaxArea);
  return text.empty() ? "thresholds unchanged" : text;
}

ReviewStep drawingStep(int slot, const Drawing& before, const Drawing& after, std::string text) {
  return ReviewStep{DrawingChange{{slot}, {before}, {after}}, std::move(text)};
}

}  // namespace

ReviewStep trackEditStep(TrackEditResult result) {
  // Copied out before the result is moved into the step; the next line would otherwise read a
  // moved-from string.
  std::string text = result.outcome.text;
  return ReviewStep{std::move(result), std::move(text)};
}

ReviewStep correctionStep(std::int32_t objectId, std::optional<std::int32_t> before, std::optional<std::int32_t> after) {
  CorrectionChange change{objectId, before, after};
  std::string text = correctionText(change);
  return ReviewStep{change, std::move(text)};
}

ReviewStep thresholdStep(const ClassificationLimits& before, const ClassificationLimits& after) {
  ThresholdChange change{before, after};
  std::string text = thresholdText(change);
  return ReviewStep{change, std::move(text)};
}

// `before` must be the drawing as it was before clearing: the after side is made here from a copy
// of it.
ReviewStep slotClearedStep(int slot, const Drawing& before) {
  Drawing cleared = before;
  cleared.clear();
  ReviewStep step = drawingStep(slot, before, cleared, slotName(slot) + " cleared");
  std::get<DrawingChange>(step.change).openedSlot = true;
  return step;
}

ReviewStep pointAddedStep(int slot, const Drawing& before, const Drawing& after) {
  return drawingStep(slot, before, after, "point added to " + slotName(slot));
}

ReviewStep pointRemovedStep(int slot, const Drawing& before, const Drawing& after) {
  return drawingStep(slot, before, after, "point removed from " + slotName(slot));
}

ReviewStep slotsReplacedStep(const std::vector<Drawing>& before, const std::vector<Drawing>& after, std::string text) {
  DrawingChange change;
  // The shorter list is padded with empty drawings. With 2 slots before and 3 after, slot 2 is
  // compared with an empty Drawing and recorded only if it differs.
  const std::size_t n = std::max(before.size(), after.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Drawing was = i < before.size() ? before[i] : Drawing();
    const Drawing now = i < after.size() ? after[i] : Drawing();
    if (samePoints(was, now)) continue;
    // The three lists grow together, so entry k of each belongs to the same slot;
    // applyDrawingChange relies on this.
    change.slots.push_back(static_cast<int>(i));
    change.before.push_back(was);
    change.after.push_back(now);
  }
  return ReviewStep{std::move(change), std::move(text)};
}

void applyCorrectionChange(Corrections& corrections, const CorrectionChange& change, bool undo) {
  // An empty side means there was no correction, so the entry is erased rather than set to some
  // neutral category.
  const std::optional<std::int32_t>& side = undo ? change.before : change.after;
  if (side) corrections[change.objectId] = *side;
  else corrections.erase(change.objectId);
}

void applyDrawingChange(std::vector<Drawing>& slots, const DrawingChange& change, bool undo) {
  const std::vector<Drawing>& side = undo ? change.before : change.after;
  for (std::size_t k = 0; k < change.slots.size() && k < side.size(); ++k) {
    const int slot = change.slots[k];
    // A slot number outside the caller's list is passed over; the list is never grown or shrunk
    // here.
    if (slot >= 0 && static_cast<std::size_t>(slot) < slots.size()) slots[static_cast<std::size_t>(slot)] = side[k];
  }
}

// A depth of 0 becomes 1, so the step just recorded can always be undone.
ReviewHistory::ReviewHistory(std::size_t depth) : depth_(std::max<std::size_t>(depth, 1)) {}

void ReviewHistory::record(ReviewStep step) {
  undone_.clear();
  done_.push_back(std::move(step));
  while (done_.size() > depth_) done_.pop_front();
}

bool ReviewHistory::recordContinuing(ReviewStep step) {
  // After an undo the change starts a new step, since folding would leave undone steps that no
  // longer follow from the current state.
  if (!undone_.empty() || done_.empty()) {
    record(std::move(step));
    return false;
  }
  ReviewStep& last = done_.back();
  if (const auto* next = std::get_if<ThresholdChange>(&step.change)) {
    if (auto* previous = std::get_if<ThresholdChange>(&last.change)) {
      // Limits dragged 10 -> 12 and then 12 -> 15 become one step 10 -> 15. Dragging back to 10
      // makes both sides equal and the step is dropped. `last` and `previous` dangle after that
      // pop, so nothing may use them before the return.
      previous->after = next->after;
      if (previous->before == previous->after) done_.pop_back();
      else last.text = thresholdText(*previous);
      return true;
    }
  } else if (const auto* next = std::get_if<CorrectionChange>(&step.change)) {
    auto* previous = std::get_if<CorrectionChange>(&last.change);
    // Corrections of different tracks stay separate steps, so each can be undone by itself.
    if (previous && previous->objectId == next->objectId) {
      previous->after = next->after;
      if (previous->before == previous->after) done_.pop_back();
      else last.text = correctionText(*previous);
      return true;
    }
  }
  record(std::move(step));
  return false;
}

std::optional<HistoryMove> ReviewHistory::undo() {
  if (done_.empty()) return std::nullopt;
  undone_.push_back(std::move(done_.back()));
  done_.pop_back();
  return HistoryMove{true, undone_.back()};
}

std::optional<HistoryMove> ReviewHistory::redo() {
  if (undone_.empty()) return std::nullopt;
  done_.push_back(std::move(undone_.back()));
  undone_.pop_back();
  return HistoryMove{false, done_.back()};
}

void ReviewHistory::clear() {
  done_.clear();
  undone_.clear();
}
