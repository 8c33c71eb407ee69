/*
 * Merges, splits and deletes tracks in a trajectory list, and recounts crossings for the tracks
 * that changed. Two paths share the same checks and entry helpers: applyTrackEdit changes the list
 * at once and returns a change that undoTrackEdit and redoTrackEdit replay, while applyEditLog
 * runs a whole log over fixed slots and sorts at the end. The state's log and outcomes grow and
 * shrink together, so an index means the same edit in both. Undo expects the latest logged edit.
 * Refusals are worded outcomes rather than exceptions, and they leave the tracks as they were.
 */
#include "analysis/TrackEdits.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "analysis/TrajectoryBuilder.h"

namespace {

std::string text(std::int32_t n) { return std::to_string(n); }

std::string framesText(std::int32_t first, std::int32_t last) {
  return first == last ? "frame " + text(first) : "frames " + text(first) + "-" + text(last);
}

// ---------------------------------------------------------------------------
// Entries: every per-entry list of a trajectory goes through these, so a list
// added to Trajectory is one more line in forEachEntryList.

template <class Visit>
void forEachEntryList(Trajectory& a, Trajectory& b, Visit&& visit) {
  visit(a.centers, b.centers);
  visit(a.boxes, b.boxes);
  visit(a.groupFlags, b.groupFlags);
  visit(a.frames, b.frames);
  visit(a.attributes, b.attributes);
}

// Gives a track built without per-entry frames the frames they stand for.
void fillFrames(Trajectory& t) {
  // Frames are taken as consecutive from startFrame: a start of 10 with three centers gives 10,
  // 11, 12. A list already as long as centers is kept, since it may hold gaps.
  if (t.frames.size() == t.centers.size()) return;
  t.frames.resize(t.centers.size());
  for (std::size_t k = 0; k < t.frames.size(); ++k) t.frames[k] = t.startFrame + static_cast<std::int32_t>(k);
}

void settleSpan(Trajectory& t) {
  // With no entries there is nothing to read a span from, so the old start and end stay. Otherwise
  // the first and last frames are the span, which relies on frames being ascending.
  if (t.frames.empty()) return;
  t.startFrame = t.frames.front();
  t.endFrame = t.frames.back();
}

// Puts the entries of `from` after (or before) those of `to`. A list present
// on one side only is filled with its default on the other, so every list
// stays parallel.
void joinEntries(Trajectory& to, Trajectory&& from, bool fromComesFirst) {
  // Both sides need frames before joining, because one side may have gaps that counting up from a
  // single start could not express. The caller must have ruled out overlapping spans: the lists
  // are only concatenated, so that is what keeps the frames ascending.
  fillFrames(to);
  fillFrames(from);
  // Taken before the visits because centers is the first list joined: reading its size later would
  // give the joined length, and the remaining lists would be judged absent.
  const std::size_t toCount = to.centers.size(), fromCount = from.centers.size();
  forEachEntryList(to, from, [&](auto& mine, auto& theirs) {
    using List = std::decay_t<decltype(mine)>;
    // A list counts as present only when it has one element per center. With 5 centers here and 3
    // there, boxes found only on the other side become 5 default boxes followed by its 3.
    const bool minePresent = !mine.empty() && mine.size() == toCount;
    const bool theirsPresent = !theirs.empty() && theirs.size() == fromCount;
    if (!minePresent && !theirsPresent) {
      mine.clear();
      return;
    }
    if (!minePresent) mine.assign(toCount, typename List::value_type{});
    if (!theirsPresent) theirs.assign(fromCount, typename List::value_type{});
    if (fromComesFirst) {
      // Appending to the earlier side and moving the result back gives the right order without
      // inserting at the front of `mine`.
      theirs.insert(theirs.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
      mine = std::move(theirs);
    } else {
      mine.insert(mine.end(), std::make_move_iterator(theirs.begin()), std::make_move_iterator(theirs.end()));
    }
  });
  settleSpan(to);
}

// Moves the entries from `first` on out of `t` into a new track.
Trajectory splitEntriesOff(Trajectory& t, std::size_t first) {
  // Filled before cutting, so the tail carries its own frames and both spans can be read back from
  // them.
  fillFrames(t);
  Trajectory tail;
  const std::size_t count = t.centers.size();
  forEachEntryList(t, tail, [&](auto& mine, auto& theirs) {
    // A list that is not parallel to centers has no entry matching `first`, so it stays with `t`
    // and the tail's copy remains empty. `count` was read beforehand because cutting centers
    // shortens it.
    if (mine.size() != count) return;
    theirs.assign(std::make_move_iterator(mine.begin() + static_cast<std::ptrdiff_t>(first)),
                  std::make_move_iterator(mine.end()));
    mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(first), mine.end());
  });
  // Spans come from the entries left on each side, not from the requested frame. Frames 10, 11,
  // 15, 16 split at 13 leave a head of 10-11 and a tail of 15-16.
  settleSpan(t);
  settleSpan(tail);
  // Only the category carries over here; the id and colour depend on the edit, so the caller sets
  // them.
  tail.category = t.category;
  return tail;
}

// The first entry at or after `frame`.
std::size_t firstEntryFrom(const Trajectory& t, std::int32_t frame) {
  // The binary search needs ascending frames. In a gap it lands on the next entry: for 10, 11, 15,
  // 16 and frame 13 it returns 2.
  if (t.frames.size() == t.centers.size()) {
    return static_cast<std::size_t>(std::lower_bound(t.frames.begin(), t.frames.end(), frame) - t.frames.begin());
  }
  // Without frames, the entry index is the distance from the start, so frame 14 of a track
  // starting at 10 is entry 4. The subtraction is done in 64 bits so it cannot overflow, then
  // clamped to 0..size.
  const std::int64_t k = static_cast<std::int64_t>(frame) - t.startFrame;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(k, 0, static_cast<std::int64_t>(t.centers.size())));
}

// ---------------------------------------------------------------------------
// The checks, shared by the single edit and the log.

std::string missing(const TrackEdit& edit, std::int32_t id) {
  return "cannot " + describeTrackEdit(edit) + ": there is no track " + text(id);
}

// Empty when `keep` may absorb `absorb`.
std::string mergeRefusal(const TrackEdit& edit, const Trajectory& keep, const Trajectory& absorb) {
  // The shared span runs from the later start to the earlier end. Tracks at 400-415 and 410-430
  // share 410-415 and are refused; 400-409 and 410-430 give 410 > 409, so tracks that merely touch
  // may merge.
  const std::int32_t first = std::max(keep.startFrame, absorb.startFrame);
  const std::int32_t last = std::min(keep.endFrame, absorb.endFrame);
  if (first > last) return std::string();
  return "cannot " + describeTrackEdit(edit) + ": both have " + framesText(first, last) +
         "; split one of them first";
}

std::string splitRefusal(const TrackEdit& edit, const Trajectory& t) {
  // Splitting at the first frame would leave the head without entries. The last frame is allowed
  // and gives a tail holding just the final entry.
  if (edit.frame == t.startFrame)
    return "cannot " + describeTrackEdit(edit) + ": that is its first frame";
  if (edit.frame < t.startFrame || edit.frame > t.endFrame)
    return "cannot " + describeTrackEdit(edit) + ": it runs from frame " + text(t.startFrame) + " to " +
           text(t.endFrame);
  return std::string();
}

std::string idInUse(const TrackEdit& edit) {
  return "cannot " + describeTrackEdit(edit) + ": id " + text(edit.otherId) + " is in use";
}

EditOutcome applied(std::int32_t frame, std::string what) { return EditOutcome{true, frame, std::move(what)}; }
EditOutcome refused(std::string why) { return EditOutcome{false, 0, std::move(why)}; }

std::string mergedText(const TrackEdit& e) { return "merged " + text(e.otherId) + " into " + text(e.id); }
std::string splitText(const TrackEdit& e) {
  return "split " + text(e.id) + " at frame " + text(e.frame) + ": " + text(e.otherId) + " from there on";
}
std::string deletedText(const TrackEdit& e) { return "deleted " + text(e.id); }

// The first index whose track starts after `frame`: where a new track goes.
std::size_t placeFor(const std::vector<Trajectory>& list, std::int32_t frame) {
  // Binary search for the upper bound, so equal starts go before the new track: with starts 5, 10,
  // 10, 20 and frame 10 the result is 3. On an unsorted list it still ends and gives the same
  // place for the same input.
  std::size_t low = 0, high = list.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (list[mid].startFrame <= frame) low = mid + 1;
    else high = mid;
  }
  return low;
}

bool inOrderOfFirstAppearance(const std::vector<Trajectory>& list) {
  // The comparison is strict, so tracks starting in the same frame count as in order.
  return std::is_sorted(list.begin(), list.end(),
                        [](const Trajectory& a, const Trajectory& b) { return a.startFrame < b.startFrame; });
}

}  // namespace

std::string describeTrackEdit(const TrackEdit& edit) {
  switch (edit.kind) {
    case TrackEditKind::kMerge: return "merge " + text(edit.otherId) + " into " + text(edit.id);
    case TrackEditKind::kSplit:
      return "split " + text(edit.id) + " at frame " + text(edit.frame) + " as " + text(edit.otherId);
    case TrackEditKind::kDelete: return "delete " + text(edit.id);
  }
  return "?";
}

std::vector<std::int32_t> TrackListChange::touchedIds() const {
  std::vector<std::int32_t> ids;
  for (const Trajectory& t : removed) ids.push_back(t.objectId);
  for (const Trajectory& t : added) ids.push_back(t.objectId);
  // Sorted first because std::unique drops only neighbouring repeats. Merging 23 into 17 collects
  // 17 and 23 from the removed side and 17 from the added one, which becomes 17, 23.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::optional<std::size_t> findTrack(const std::vector<Trajectory>& trajectories, std::int32_t objectId) {
  // When an id occurs twice, the first track in the list wins.
  for (std::size_t i = 0; i < trajectories.size(); ++i)
    if (trajectories[i].objectId == objectId) return i;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// One edit at a time.

TrackEditResult applyTrackEdit(TrackEditState& state, const TrackEdit& edit) {
  // Each case only checks and fills `change`; the list stays untouched until after the switch. A
  // refusal can therefore return at once, with neither list nor log altered.
  TrackEditResult result;
  result.edit = edit;
  std::vector<Trajectory>& list = state.trajectories;
  TrackListChange& change = result.change;

  switch (edit.kind) {
    case TrackEditKind::kMerge: {
      const auto keep = findTrack(list, edit.id);
      const auto absorb = findTrack(list, edit.otherId);
      // Tested before the lookup result is used, since a track overlaps itself and would otherwise
      // be refused with advice to split one of the two.
      if (edit.id == edit.otherId) {
        result.outcome = refused("cannot " + describeTrackEdit(edit) + ": a track cannot absorb itself");
        return result;
      }
      if (!keep || !absorb) {
        // When both tracks are missing, the message names the one to be kept.
        result.outcome = refused(missing(edit, keep ? edit.otherId : edit.id));
        return result;
      }
      std::string why = mergeRefusal(edit, list[*keep], list[*absorb]);
      if (!why.empty()) {
        result.outcome = refused(std::move(why));
        return result;
      }
      const bool absorbFirst = list[*absorb].startFrame < list[*keep].startFrame;
      // Worked on as a copy, as is the absorbed track below, because the originals must reach
      // `change.removed` intact for undo.
      Trajectory merged = list[*keep];
      const std::int32_t joinFrame = list[*absorb].startFrame;
      joinEntries(merged, Trajectory(list[*absorb]), absorbFirst);
      // reshapeList needs ascending positions, whichever track is kept. Keeping index 5 and
      // absorbing index 2 gives removedAt {2, 5} and addedAt {2}; in a list ordered by start, the
      // lower index is also the track that starts first.
      const std::size_t first = std::min(*keep, *absorb), second = std::max(*keep, *absorb);
      change.removedAt = {first, second};
      change.addedAt = {first};
      change.added.push_back(std::move(merged));
      result.outcome = applied(joinFrame, mergedText(edit));
      break;
    }
    case TrackEditKind::kSplit: {
      const auto at = findTrack(list, edit.id);
      if (!at) {
        result.outcome = refused(missing(edit, edit.id));
        return result;
      }
      std::string why = splitRefusal(edit, list[*at]);
      // The split track is still in the list, so this also refuses giving the new part the id
      // being split.
      if (why.empty() && findTrack(list, edit.otherId)) why = idInUse(edit);
      if (!why.empty()) {
        result.outcome = refused(std::move(why));
        return result;
      }
      Trajectory head = list[*at];
      Trajectory tail = splitEntriesOff(head, firstEntryFrom(head, edit.frame));
      tail.objectId = edit.otherId;
      tail.color = trajectoryColorForId(edit.otherId);
      // The head keeps the place and start of the whole, so the new track's
      // place is the same before and after the head replaces the whole.
      const std::size_t place = placeFor(list, tail.startFrame);
      change.removedAt = {*at};
      // Example with starts 1, 5, 9: splitting the first track at an entry in frame 7 gives place
      // 2. Taking out index 0, then inserting the head at 0 and the tail at 2, yields 1, 5, 7, 9.
      if (place > *at) {
        change.addedAt = {*at, place};
        change.added.push_back(std::move(head));
        change.added.push_back(std::move(tail));
      } else {
        // Only on a list out of start order.
        change.addedAt = {place, *at + 1};
        change.added.push_back(std::move(tail));
        change.added.push_back(std::move(head));
      }
      result.outcome = applied(edit.frame, splitText(edit));
      break;
    }
    case TrackEditKind::kDelete: {
      const auto at = findTrack(list, edit.id);
      if (!at) {
        result.outcome = refused(missing(edit, edit.id));
        return result;
      }
      // addedAt stays empty, so going forward only takes out, and undo only puts back.
      change.removedAt = {*at};
      result.outcome = applied(0, deletedText(edit));
      break;
    }
  }

  // The originals are moved into `change` first; reshapeList then erases the emptied places. The
  // added tracks are copied into the list, so the result still holds both sides for undo and redo.
  for (std::size_t at : change.removedAt) change.removed.push_back(std::move(list[at]));
  reshapeList(list, change.forward(), [&](std::size_t k) { return change.added[k]; });
  state.log.push_back(edit);
  state.outcomes.push_back(result.outcome);
  return result;
}

ListReshape undoTrackEdit(TrackEditState& state, const TrackEditResult& result) {
  assert(!state.log.empty() && state.log.back() == result.edit);
  // Swapping the two sides turns the change round. For the merge of indices 2 and 5, this erases
  // 2, then inserts the old tracks at 2 and 5; ascending order makes each insertion land at its
  // final index.
  const ListReshape reshape = result.change.backward();
  reshapeList(state.trajectories, reshape, [&](std::size_t k) { return result.change.removed[k]; });
  if (!state.log.empty()) {
    state.log.pop_back();
    state.outcomes.pop_back();
  }
  return reshape;
}

ListReshape redoTrackEdit(TrackEditState& state, const TrackEditResult& result) {
  // Nothing is checked again and stored tracks are put in by position, so the list must be as it
  // was just before the edit was first applied.
  const ListReshape reshape = result.change.forward();
  reshapeList(state.trajectories, reshape, [&](std::size_t k) { return result.change.added[k]; });
  state.log.push_back(result.edit);
  state.outcomes.push_back(result.outcome);
  return reshape;
}

std::optional<std::int32_t> nextFreeTrackId(const TrackEditState& state) {
  // Starts one below the smallest 32-bit id, held in 64 bits so that neither this value nor adding
  // one to the largest id overflows.
  std::int64_t highest = std::numeric_limits<std::int32_t>::min() - std::int64_t{1};
  for (const Trajectory& t : state.trajectories) highest = std::max<std::int64_t>(highest, t.objectId);
  for (const TrackEdit& e : state.log) {
    highest = std::max<std::int64_t>(highest, e.id);
    // A delete has no second track, so its otherId must not raise the result. Refused edits kept
    // in the log do count.
    if (e.kind != TrackEditKind::kDelete) highest = std::max<std::int64_t>(highest, e.otherId);
  }
  // An empty list starts at 1, as trackers count.
  const std::int64_t next = highest < 0 ? std::max<std::int64_t>(highest + 1, 1) : highest + 1;
  // A highest id of 905 gives 906, and -3 gives 1; 2147483647 has no successor in 32 bits, so no
  // id is returned.
  if (next > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(next);
}

// ---------------------------------------------------------------------------
// The whole log at once.

TrackEditState applyEditLog(std::vector<Trajectory> trajectories, std::vector<TrackEdit> log) {
  TrackEditState state;
  state.outcomes.reserve(log.size());
  std::unordered_map<std::int32_t, std::size_t> slotOf;
  slotOf.reserve(trajectories.size() * 2);
  bool unique = true;
  for (std::size_t i = 0; i < trajectories.size() && unique; ++i)
    unique = slotOf.emplace(trajectories[i].objectId, i).second;
  if (!unique || !inOrderOfFirstAppearance(trajectories)) {
    // Not as the builder makes it: one by one, which finds and places tracks
    // the same way on any list.
    state.trajectories = std::move(trajectories);
    for (const TrackEdit& edit : log) {
      const TrackEditResult result = applyTrackEdit(state, edit);
      if (!result.outcome.applied) {
        // applyTrackEdit logs only what it applied, so refused edits are recorded here to keep one
        // log entry and one outcome per edit.
        state.log.push_back(edit);
        state.outcomes.push_back(result.outcome);
      }
    }
    return state;
  }

  // Tracks stay in their slots while the log runs; a removed one is marked,
  // a new one is appended. `birth` orders tracks that start in the same frame:
  // built ones by their place, new ones after all earlier ones, a merged track
  // by the one of the two that starts first. The list at the end is the
  // living slots by (start frame, birth): exactly where one-by-one editing
  // puts them.
  std::vector<Trajectory>& slots = trajectories;
  const std::size_t built = slots.size();
  std::vector<std::uint64_t> birth(built);
  std::iota(birth.begin(), birth.end(), std::uint64_t{0});
  std::vector<char> alive(built, 1);
  std::uint64_t nextBirth = built;
  // Plays the part of findTrack but returns a slot. Slots are never erased while the log runs, so
  // an index stays valid even when appending moves the vector's storage.
  const auto find = [&slotOf](std::int32_t id) -> std::optional<std::size_t> {
    const auto it = slotOf.find(id);
    if (it == slotOf.end()) return std::nullopt;
    return it->second;
  };

  bool changed = false;
  for (const TrackEdit& edit : log) {
    EditOutcome outcome;
    switch (edit.kind) {
      case TrackEditKind::kMerge: {
        const auto keep = find(edit.id);
        const auto absorb = find(edit.otherId);
        if (edit.id == edit.otherId) {
          outcome = refused("cannot " + describeTrackEdit(edit) + ": a track cannot absorb itself");
          break;
        }
        if (!keep || !absorb) {
          outcome = refused(missing(edit, keep ? edit.otherId : edit.id));
          break;
        }
        std::string why = mergeRefusal(edit, slots[*keep], slots[*absorb]);
        if (!why.empty()) {
          outcome = refused(std::move(why));
          break;
        }
        const bool absorbFirst = slots[*absorb].startFrame < slots[*keep].startFrame;
        // Read before joinEntries empties the absorbed track.
        const std::int32_t joinFrame = slots[*absorb].startFrame;
        // The merged track now starts where the absorbed one did, so it also takes that track's
        // rank among equal starts. If the kept track has birth 7 and the absorbed one 3, the
        // result sorts before another track with the same start and birth 4.
        if (absorbFirst) birth[*keep] = birth[*absorb];
        joinEntries(slots[*keep], std::move(slots[*absorb]), absorbFirst);
        slots[*absorb] = Trajectory();
        alive[*absorb] = 0;
        // Frees the id, so a later split in the log may use it, just as findTrack would no longer
        // find it in one-by-one editing.
        slotOf.erase(edit.otherId);
        outcome = applied(joinFrame, mergedText(edit));
        break;
      }
      case TrackEditKind::kSplit: {
        const auto at = find(edit.id);
        if (!at) {
          outcome = refused(missing(edit, edit.id));
          break;
        }
        std::string why = splitRefusal(edit, slots[*at]);
        if (why.empty() && find(edit.otherId)) why = idInUse(edit);
        if (!why.empty()) {
          outcome = refused(std::move(why));
          break;
        }
        Trajectory tail = splitEntriesOff(slots[*at], firstEntryFrom(slots[*at], edit.frame));
        tail.objectId = edit.otherId;
        tail.color = trajectoryColorForId(edit.otherId);
        // The size before push_back is the index the tail is about to get. slots, birth and alive
        // must grow together, since all three are indexed by slot.
        slotOf.emplace(edit.otherId, slots.size());
        slots.push_back(std::move(tail));
        birth.push_back(nextBirth++);
        alive.push_back(1);
        outcome = applied(edit.frame, splitText(edit));
        break;
      }
      case TrackEditKind::kDelete: {
        const auto at = find(edit.id);
        if (!at) {
          outcome = refused(missing(edit, edit.id));
          break;
        }
        slots[*at] = Trajectory();
        alive[*at] = 0;
        slotOf.erase(edit.id);
        outcome = applied(0, deletedText(edit));
        break;
      }
    }
    changed = changed || outcome.applied;
    state.outcomes.push_back(std::move(outcome));
  }
  // Moved only now, because the loop reads the edits from it.
  state.log = std::move(log);
  // With no edit applied, the list is still in the order checked at the start and needs no
  // sorting.
  if (!changed) {
    state.trajectories = std::move(slots);
    return state;
  }

  std::vector<std::size_t> order;
  order.reserve(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (alive[i]) order.push_back(i);
  // Sorts indices rather than tracks. Births are distinct among living slots, because an absorbed
  // track hands its birth over only as it dies, so no ties remain and an unstable sort is enough.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (slots[a].startFrame != slots[b].startFrame) return slots[a].startFrame < slots[b].startFrame;
    return birth[a] < birth[b];
  });
  state.trajectories.reserve(order.size());
  for (std::size_t i : order) state.trajectories.push_back(std::move(slots[i]));
  return state;
}

std::vector<std::string> skippedEditLines(const TrackEditState& state) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < state.outcomes.size(); ++i)
    if (!state.outcomes[i].applied) lines.push_back("edit " + std::to_string(i + 1) + ": " + state.outcomes[i].text);
  return lines;
}

// ---------------------------------------------------------------------------
// Counting only what changed.

std::vector<Crossing> recountTracks(std::vector<Crossing> crossings, const std::vector<Trajectory>& trajectories,
                                    const std::vector<std::int32_t>& categories, const std::vector<Drawing>& slots,
                                    const std::vector<std::int32_t>& dropIds, const std::vector<std::size_t>& countAt,
                                    const CountingOptions& options) {
  const std::unordered_set<std::int32_t> drop(dropIds.begin(), dropIds.end());
  // The old crossings of a changed track must go before its new ones are added, or they would be
  // counted twice. An id dropped but not recounted, such as an absorbed one, simply disappears.
  crossings.erase(std::remove_if(crossings.begin(), crossings.end(),
                                 [&drop](const Crossing& c) { return drop.count(c.objectId) != 0; }),
                  crossings.end());
  std::vector<Trajectory> touched;
  std::vector<std::int32_t> touchedCategories;
  for (std::size_t at : countAt) {
    if (at >= trajectories.size()) continue;
    touched.push_back(trajectories[at]);
    // A track beyond the end of `categories` falls back on its own category.
    touchedCategories.push_back(at < categories.size() ? categories[at] : trajectories[at].category);
  }
  const std::vector<Crossing> added = computeCrossings(touched, touchedCategories, slots, options);
  // Removal keeps the relative order of what remains, so no sort is needed when nothing was added.
  if (added.empty()) return crossings;
  crossings.insert(crossings.end(), added.begin(), added.end());

  // Frame, then list order; each track's own order (step, then slot) is kept
  // by the stable sort, since all of a track's crossings come from one side.
  std::unordered_map<std::int32_t, std::size_t> indexOf;
  indexOf.reserve(trajectories.size() * 2);
  // Positions come from the list as changed, since an edit can shift tracks that were not
  // recounted.
  for (std::size_t i = 0; i < trajectories.size(); ++i) indexOf.emplace(trajectories[i].objectId, i);
  const auto place = [&indexOf](const Crossing& c) {
    const auto it = indexOf.find(c.objectId);
    // A crossing whose id is not in the list sorts last within its frame.
    return it == indexOf.end() ? std::numeric_limits<std::size_t>::max() : it->second;
  };
  // New crossings were appended at the end. If track 17 stands before 23 and both cross in frame
  // 412, a recounted 17 moves back ahead of the untouched 23.
  std::stable_sort(crossings.begin(), crossings.end(), [&](const Crossing& a, const Crossing& b) {
    if (a.frame != b.frame) return a.frame < b.frame;
    return place(a) < place(b);
  });
  return crossings;
}
