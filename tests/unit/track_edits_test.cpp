// Track edits (merge, split, delete) one by one and as a replayed log, their
// undo and redo on the list, counting only the touched tracks, and the merge
// candidates with their report rows.
#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "analysis/Counting.h"
#include "analysis/TrackCandidates.h"
#include "analysis/TrackEdits.h"
#include "analysis/TrajectoryBuilder.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

// A track whose every per-entry list carries its entry's frame (box x, group
// flag parity, attribute class), so a test can tell that the lists moved
// together. Centres follow `points`; frames are `frames`, or first, first+1...
Trajectory track(std::int32_t id, const Points& points, std::vector<std::int32_t> frames = {},
                 std::int32_t first = 0) {
  // At least one point is needed, since front() and back() below read the frame list. A given
  // frame list must be as long as the points, because frames[k] is read for each point.
  Trajectory t;
  t.objectId = id;
  t.category = kCar;
  t.color = ofColor::fromBytes(static_cast<std::uint8_t>(id * 40), 100, 200);
  // With no list given, the frames run on from first: three points and first 8 give 8, 9, 10. A
  // given list may have gaps, and then first is ignored.
  if (frames.empty())
    for (std::size_t k = 0; k < points.size(); ++k) frames.push_back(first + static_cast<std::int32_t>(k));
  for (std::size_t k = 0; k < points.size(); ++k) {
    // The frame number is the entry's stamp. It goes into box x, into the flag as parity and into
    // the attribute class, so an entry at frame 15 has box x 15, flag 1 and class 15, whichever
    // track it ends up in.
    const std::int32_t f = frames[k];
    t.centers.emplace_back(static_cast<float>(points[k].first), static_cast<float>(points[k].second));
    t.boxes.emplace_back(static_cast<float>(f), 0.0f, 10.0f, 10.0f);
    t.groupFlags.push_back(f % 2);
    t.attributes.push_back(EntryAttributes{0.5f, f, 1.0f});
  }
  // The move has to come after the loop, which still reads frames. The start and end below are
  // then read from t.frames, since the parameter no longer holds the list.
  t.frames = std::move(frames);
  t.startFrame = t.frames.front();
  t.endFrame = t.frames.back();
  return t;
}

// A track moving `step` pixels a frame along x from x0 at height y.
Trajectory mover(std::int32_t id, std::int32_t first, std::int32_t last, double x0 = 0.0, double step = 5.0,
                 double y = 100.0) {
  // Both ends are included: mover(1, 0, 9) has 10 entries with x from 0 to 45. A last before first
  // would leave no points, which track() cannot take.
  Points points;
  for (std::int32_t f = first; f <= last; ++f) points.emplace_back(x0 + step * (f - first), y);
  return track(id, points, {}, first);
}

// Checks that one track is consistent in itself: its ends match its frame list, the frames ascend,
// and each optional list is either absent or as long as the centres with track()'s stamps still in
// place. An ASSERT here leaves this helper, not the test that called it.
void expectWellFormed(const Trajectory& t) {
  SCOPED_TRACE("track " + std::to_string(t.objectId));
  // The centres set the length the other lists are measured against. An empty track fails here,
  // before front() and back() are read.
  const std::size_t n = t.centers.size();
  ASSERT_GT(n, 0u);
  ASSERT_EQ(t.frames.size(), n);
  EXPECT_EQ(t.startFrame, t.frames.front());
  EXPECT_EQ(t.endFrame, t.frames.back());
  EXPECT_TRUE(std::is_sorted(t.frames.begin(), t.frames.end()));
  for (const std::size_t size : {t.boxes.size(), t.groupFlags.size(), t.attributes.size()}) {
    // Size 0 means the track does not carry that optional list, which is allowed. A list that is
    // partly filled is not.
    if (size != 0) {
      EXPECT_EQ(size, n);
    }
  }
  // The size checks above are EXPECTs, so the loop also runs after a mismatch. The bounds tests
  // inside keep it from reading past a short or absent list.
  for (std::size_t k = 0; k < n; ++k) {
    SCOPED_TRACE("entry " + std::to_string(k));
    if (k < t.boxes.size()) {
      // The stamp shows whether the lists were cut and joined at the same entry. If a split at
      // frame 15 cut the boxes one entry late, the new track's first box would have x 16 beside
      // frame 15.
      EXPECT_EQ(t.boxes[k].x, static_cast<float>(t.frames[k]));
    }
    if (k < t.groupFlags.size()) {
      EXPECT_EQ(t.groupFlags[k], t.frames[k] % 2);
    }
    if (k < t.attributes.size()) {
      EXPECT_EQ(t.attributes[k].objectClass, t.frames[k]);
    }
  }
}

// Compares with exact float equality, which fits because both sides are built from the same input
// tracks and edits move entries without recalculating them. The size tests come before each
// three-iterator std::equal, which would otherwise read past the end of a shorter second list.
bool sameTrack(const Trajectory& a, const Trajectory& b) {
  return a.objectId == b.objectId && a.startFrame == b.startFrame && a.endFrame == b.endFrame &&
         a.category == b.category && a.color == b.color && a.centers.size() == b.centers.size() &&
         std::equal(a.centers.begin(), a.centers.end(), b.centers.begin(),
                    [](const ofPoint& p, const ofPoint& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }) &&
         a.frames == b.frames && a.groupFlags == b.groupFlags && a.boxes.size() == b.boxes.size() &&
         std::equal(a.boxes.begin(), a.boxes.end(), b.boxes.begin(),
                    [](const ofRectangle& p, const ofRectangle& q) {
                      return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
                    }) &&
         a.attributes.size() == b.attributes.size() &&
         std::equal(a.attributes.begin(), a.attributes.end(), b.attributes.begin(),
                    [](const EntryAttributes& p, const EntryAttributes& q) {
                      return p.confidence == q.confidence && p.objectClass == q.objectClass &&
                             p.visibility == q.visibility;
                    });
}

// Order counts: the same tracks in other places fail. The size ASSERT comes first because the loop
// indexes expected by positions of actual.
void expectSameList(const std::vector<Trajectory>& actual, const std::vector<Trajectory>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i)
    EXPECT_TRUE(sameTrack(actual[i], expected[i])) << "index " << i << ": id " << actual[i].objectId << " vs "
                                                   << expected[i].objectId;
}

// The list one edit at a time, as the window applies them.
TrackEditState oneByOne(std::vector<Trajectory> raw, const std::vector<TrackEdit>& log) {
  // The raw list is taken by value, so the caller's copy stays as it was and can be replayed
  // afterwards for comparison.
  TrackEditState state;
  state.trajectories = std::move(raw);
  for (const TrackEdit& edit : log) {
    const TrackEditResult result = applyTrackEdit(state, edit);
    // applyTrackEdit records the edits it applies but not the ones it refuses. A replayed log
    // holds both, so the refused ones are added here by hand, in their turn, to make log and
    // outcomes comparable entry by entry.
    if (!result.outcome.applied) {
      state.log.push_back(edit);
      state.outcomes.push_back(result.outcome);
    }
  }
  return state;
}

// ---------------------------------------------------------------------------
// The edits, each checked one by one and replayed as a log.

// id, start, end, entries: a track of the expected list.
struct Shape {
  // The end frame is included. The entries are counted separately because a merged track can have
  // a gap: tracks 1 (0-9) and 2 (12-20) joined run from 0 to 20 with 10 + 9 = 19 entries, not 21.
  std::int32_t id, start, end;
  std::size_t entries;
};

// One row of the table: a raw list, the edits made to it in order, and what must come out. The
// outcomes have one text per edit, refused ones included.
struct EditCase {
  const char* name;
  std::vector<Trajectory> raw;
  std::vector<TrackEdit> log;
  std::vector<Shape> expected;       // the list after, in order
  std::vector<std::string> outcomes;  // the outcome text of each edit
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase. Failures then show the row's name instead of its raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Tracks 1 (frames 0-9), 2 (12-20) and 3 (5-30), in order of first appearance.
std::vector<Trajectory> scene() { return {mover(1, 0, 9), mover(3, 5, 30, 0, 2, 300), mover(2, 12, 20, 60)}; }

// In merge(a, b) the first id is kept; in split(id, frame, new) the new id takes the entries from
// that frame on. In the last row, 3 (5-30) is cut to 5-9, 4 to 10-20, and 5 gets 21-30. Then 2
// takes 5's ten entries and 3's five on top of its own nine, which gives 24 over frames 5-30.
const EditCase kEditCases[] = {
    {"merge_the_later_into_the_earlier", scene(), {TrackEdit::merge(1, 2)},
     {{1, 0, 20, 19}, {3, 5, 30, 26}}, {"merged 2 into 1"}},
    {"merge_the_earlier_into_the_later_takes_the_earlier_place", scene(), {TrackEdit::merge(2, 1)},
     {{2, 0, 20, 19}, {3, 5, 30, 26}}, {"merged 1 into 2"}},
    {"a_merged_track_keeps_the_earlier_place_among_equal_starts", {mover(1, 0, 3), mover(2, 0, 20), mover(3, 5, 9)},
     {TrackEdit::merge(3, 1)}, {{3, 0, 9, 9}, {2, 0, 20, 21}}, {"merged 1 into 3"}},
    {"overlapping_frames_are_refused_and_named", scene(), {TrackEdit::merge(3, 2)},
     {{1, 0, 9, 10}, {3, 5, 30, 26}, {2, 12, 20, 9}},
     {"cannot merge 2 into 3: both have frames 12-20; split one of them first"}},
    {"one_frame_of_overlap_is_refused", {mover(1, 0, 9), mover(2, 9, 15)}, {TrackEdit::merge(1, 2)},
     {{1, 0, 9, 10}, {2, 9, 15, 7}}, {"cannot merge 2 into 1: both have frame 9; split one of them first"}},
    {"merge_with_a_missing_track", scene(), {TrackEdit::merge(1, 9)},
     {{1, 0, 9, 10}, {3, 5, 30, 26}, {2, 12, 20, 9}}, {"cannot merge 9 into 1: there is no track 9"}},
    {"merge_into_itself", scene(), {TrackEdit::merge(1, 1)},
     {{1, 0, 9, 10}, {3, 5, 30, 26}, {2, 12, 20, 9}}, {"cannot merge 1 into 1: a track cannot absorb itself"}},
    {"split_puts_the_new_track_after_those_starting_by_then", scene(), {TrackEdit::split(3, 15, 40)},
     {{1, 0, 9, 10}, {3, 5, 14, 10}, {2, 12, 20, 9}, {40, 15, 30, 16}}, {"split 3 at frame 15: 40 from there on"}},
    {"split_after_a_track_starting_in_the_same_frame", scene(), {TrackEdit::split(3, 12, 40)},
     {{1, 0, 9, 10}, {3, 5, 11, 7}, {2, 12, 20, 9}, {40, 12, 30, 19}}, {"split 3 at frame 12: 40 from there on"}},
    {"split_at_the_last_frame", scene(), {TrackEdit::split(1, 9, 40)},
     {{1, 0, 8, 9}, {3, 5, 30, 26}, {40, 9, 9, 1}, {2, 12, 20, 9}}, {"split 1 at frame 9: 40 from there on"}},
    {"split_inside_a_gap_starts_at_the_next_entry",
     {track(1, {{0, 0}, {1, 0}, {2, 0}, {8, 0}, {9, 0}}, {0, 1, 2, 8, 9})}, {TrackEdit::split(1, 5, 2)},
     {{1, 0, 2, 3}, {2, 8, 9, 2}}, {"split 1 at frame 5: 2 from there on"}},
    {"split_at_the_first_frame_is_refused", scene(), {TrackEdit::split(3, 5, 40)},
     {{1, 0, 9, 10}, {3, 5, 30, 26}, {2, 12, 20, 9}}, {"cannot split 3 at frame 5 as 40: that is its first frame"}},
    {"split_outside_is_refused", scene(), {TrackEdit::split(2, 21, 40), TrackEdit::split(2, 3, 41)},
     {{1, 0, 9, 10}, {3, 5, 30, 26}, {2, 12, 20, 9}},
     {"cannot split 2 at frame 21 as 40: it runs from frame 12 to 20",
      "cannot split 2 at frame 3 as 41: it runs from frame 12 to 20"}},
    {"split_to_an_id_in_use_is_refused", scene(), {TrackEdit::split(3, 10, 1)},
     {{1, 0, 9, 10}, {3, 5, 30, 26}, {2, 12, 20, 9}}, {"cannot split 3 at frame 10 as 1: id 1 is in use"}},
    {"delete", scene(), {TrackEdit::remove(3)}, {{1, 0, 9, 10}, {2, 12, 20, 9}}, {"deleted 3"}},
    {"delete_a_missing_track", scene(), {TrackEdit::remove(7)},
     {{1, 0, 9, 10}, {3, 5, 30, 26}, {2, 12, 20, 9}}, {"cannot delete 7: there is no track 7"}},
    {"a_refused_edit_is_skipped_and_the_rest_apply", scene(),
     {TrackEdit::remove(7), TrackEdit::split(3, 10, 4), TrackEdit::merge(2, 4), TrackEdit::merge(1, 3)},
     {{1, 0, 9, 10}, {3, 5, 9, 5}, {4, 10, 30, 21}, {2, 12, 20, 9}},
     {"cannot delete 7: there is no track 7", "split 3 at frame 10: 4 from there on",
      "cannot merge 4 into 2: both have frames 12-20; split one of them first",
      "cannot merge 3 into 1: both have frames 5-9; split one of them first"}},
    {"edits_build_on_earlier_edits", scene(),
     {TrackEdit::split(3, 10, 4), TrackEdit::split(4, 21, 5), TrackEdit::merge(2, 5), TrackEdit::remove(4),
      TrackEdit::merge(2, 3)},
     {{1, 0, 9, 10}, {2, 5, 30, 24}},
     {"split 3 at frame 10: 4 from there on", "split 4 at frame 21: 5 from there on", "merged 5 into 2",
      "deleted 4", "merged 3 into 2"}},
};

// The fixture just carries the row. Its tests are registered with the instantiation's prefix, as
// Table/Edits, so the plain TEST(Edits, ...) cases below can share the name without a clash of
// fixtures.
class Edits : public testing::TestWithParam<EditCase> {};

// Both ways of applying a log are held to the same expected row, and then to each other. The row
// gives ids, frames and counts; the closing list comparison adds positions, boxes, colours and
// categories.
TEST_P(Edits, OneByOneAndReplayedGiveTheSameList) {
  const EditCase& c = GetParam();
  const TrackEditState replayed = applyEditLog(c.raw, c.log);
  const TrackEditState single = oneByOne(c.raw, c.log);
  // The pointer compared in the trace tells which of the two results a failure belongs to.
  for (const TrackEditState* state : {&replayed, &single}) {
    SCOPED_TRACE(state == &replayed ? "replayed" : "one by one");
    ASSERT_EQ(state->trajectories.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const Trajectory& t = state->trajectories[i];
      const Shape& e = c.expected[i];
      EXPECT_EQ(t.objectId, e.id) << "index " << i;
      EXPECT_EQ(t.startFrame, e.start) << "index " << i;
      EXPECT_EQ(t.endFrame, e.end) << "index " << i;
      EXPECT_EQ(t.centers.size(), e.entries) << "index " << i;
      expectWellFormed(t);
    }
    ASSERT_EQ(state->outcomes.size(), c.outcomes.size());
    for (std::size_t i = 0; i < c.outcomes.size(); ++i) EXPECT_EQ(state->outcomes[i].text, c.outcomes[i]);
    // The log keeps refused edits too, in their place, so it equals the input log even in the rows
    // where nothing was applied.
    EXPECT_EQ(state->log, c.log);
  }
  expectSameList(replayed.trajectories, single.trajectories);
}

INSTANTIATE_TEST_SUITE_P(Table, Edits, testing::ValuesIn(kEditCases), CaseName());

// A merge keeps the identity of the track named first, even when the other one starts earlier and
// gives its place in the list. A split leaves the old colour with the first part and derives the
// new part's colour from its id.
TEST(Edits, KeepIdColourAndCategoryAndGiveANewTrackItsIdsColour) {
  std::vector<Trajectory> raw = scene();
  // Track 1 stays a car, so a merge that took the category of the earlier track would show up
  // below.
  raw[2].category = kBike;  // track 2
  TrackEditState state = applyEditLog(raw, {TrackEdit::merge(2, 1), TrackEdit::split(3, 15, 40)});
  ASSERT_EQ(state.trajectories.size(), 3u);
  EXPECT_EQ(state.trajectories[0].color, raw[2].color);  // 2 kept: its colour
  EXPECT_EQ(state.trajectories[0].category, kBike);
  EXPECT_EQ(state.trajectories[1].color, raw[1].color);  // 3's first part
  // 40 starts at frame 15, after 2 (now from 0) and 3 (from 5), so it is the third in the list.
  EXPECT_EQ(state.trajectories[2].color, trajectoryColorForId(40));
  EXPECT_EQ(trajectoryColorForId(40), trajectoryColorForId(40));
  // Neighbouring ids, as successive splits hand out, must not look alike.
  EXPECT_NE(trajectoryColorForId(40), trajectoryColorForId(41));
  // The merged path runs 1's entries then 2's, in frame order.
  EXPECT_EQ(state.trajectories[0].centers.front().x, 0.0f);
  // Track 2 starts at x 60 and moves 5 px a frame for 8 frames, so it ends at 100.
  EXPECT_EQ(state.trajectories[0].centers.back().x, 100.0f);
  EXPECT_EQ(skippedEditLines(state), std::vector<std::string>{});
}

TEST(Edits, TracksWithoutFramesOrOptionalListsStayParallel) {
  // As a caller may build them: no frames (entry j is frame start + j), no
  // group flags, no attributes on one side only.
  Trajectory a = mover(1, 0, 4);
  // Only the list goes; startFrame and endFrame stay 0 and 4, and the entries' frames have to be
  // worked out from them.
  a.frames.clear();
  a.groupFlags.clear();
  Trajectory b = mover(2, 8, 10);
  b.attributes.clear();
  b.groupFlags.clear();
  // The merge gives frames 0-4 and 8-10. The split at 3 then leaves three entries in the head and
  // five in the tail, so the cut falls inside the part whose frames were not listed.
  const TrackEditState state = applyEditLog({a, b}, {TrackEdit::merge(1, 2), TrackEdit::split(1, 3, 3)});
  ASSERT_EQ(state.trajectories.size(), 2u);
  const Trajectory& head = state.trajectories[0];
  const Trajectory& tail = state.trajectories[1];
  // The lists are checked directly, not with expectWellFormed, because attributes filled in by
  // default carry no frame stamp. The frames must be written out by now: after the merge there is
  // a gap, which start + j could not express.
  EXPECT_EQ(head.frames, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(tail.frames, (std::vector<std::int32_t>{3, 4, 8, 9, 10}));
  // Neither side had flags, so none are made up. Attributes existed on one side, so there the
  // missing entries are filled in to keep the list parallel.
  EXPECT_TRUE(head.groupFlags.empty());
  EXPECT_TRUE(tail.groupFlags.empty());
  ASSERT_EQ(tail.attributes.size(), 5u);
  EXPECT_EQ(tail.attributes[1].objectClass, 4);  // 1's own
  EXPECT_EQ(tail.attributes[2].objectClass, -1);  // 2 had none: the default
}

// Random scenes and logs: the replay is exactly the one-by-one list, in order
// of first appearance, with every list parallel.
TEST(Edits, ReplayEqualsOneByOneOnRandomLogs) {
  // The seed is fixed and the numbers are taken with % instead of a standard distribution, whose
  // results may differ between libraries. With at most one draw in a statement, the order of
  // evaluation cannot change the sequence either.
  std::mt19937 random(20240611);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Trajectory> raw;
    const int tracks = 2 + static_cast<int>(random() % 12);
    std::int32_t start = 0;
    for (int i = 0; i < tracks; ++i) {
      // Adding 0 to 3 keeps the starts ascending, with ties. The sortedness check at the end of
      // the round depends on it; lists out of order have their own test below.
      start += static_cast<std::int32_t>(random() % 4);
      raw.push_back(mover(i + 1, start, start + 1 + static_cast<std::int32_t>(random() % 20)));
    }
    std::vector<TrackEdit> log;
    std::int32_t nextId = tracks + 1;
    for (int e = 0; e < 12; ++e) {
      // The range is 1 to nextId, one past the ids handed out so far, so some edits name a track
      // that does not exist. Others name one already deleted or merged, or the same id twice, and
      // the refusals get tested along with the edits that apply.
      const std::int32_t a = 1 + static_cast<std::int32_t>(random() % static_cast<unsigned>(nextId));
      const std::int32_t b = 1 + static_cast<std::int32_t>(random() % static_cast<unsigned>(nextId));
      switch (random() % 3) {
        case 0: log.push_back(TrackEdit::merge(a, b)); break;
        // The id is used up even if the split is refused, so no two splits in a log ask for the
        // same new id. Frames 0 to 49 often miss the track, which gives more refusals.
        case 1: log.push_back(TrackEdit::split(a, static_cast<std::int32_t>(random() % 50), nextId++)); break;
        default: log.push_back(TrackEdit::remove(a)); break;
      }
    }
    const TrackEditState replayed = applyEditLog(raw, log);
    const TrackEditState single = oneByOne(raw, log);
    expectSameList(replayed.trajectories, single.trajectories);
    ASSERT_EQ(replayed.outcomes.size(), single.outcomes.size());
    // Indexing by the log relies on one outcome per edit, whether applied or refused.
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(replayed.outcomes[i].text, single.outcomes[i].text);
    // Compares start frames alone, so tracks with equal starts pass in either order. Their exact
    // order is pinned by the comparison with the one-by-one list above.
    EXPECT_TRUE(std::is_sorted(replayed.trajectories.begin(), replayed.trajectories.end(),
                               [](const Trajectory& x, const Trajectory& y) { return x.startFrame < y.startFrame; }));
    for (const Trajectory& t : replayed.trajectories) expectWellFormed(t);
  }
}

// The starts are 10, 0 and 12, so a replay cannot count on a sorted list to find places. The
// one-by-one result is the measure here, with no positions written out by hand.
TEST(Edits, ListsOutOfStartOrderAreEditedOneByOne) {
  const std::vector<Trajectory> raw = {mover(1, 10, 20), mover(2, 0, 5), mover(3, 12, 14)};
  const std::vector<TrackEdit> log = {TrackEdit::split(1, 15, 4), TrackEdit::merge(2, 3), TrackEdit::remove(9)};
  const TrackEditState replayed = applyEditLog(raw, log);
  expectSameList(replayed.trajectories, oneByOne(raw, log).trajectories);
  // Skipped edits are numbered from 1 by their place in the whole log: the refused delete is the
  // third edit, though the first to be skipped.
  EXPECT_EQ(skippedEditLines(replayed), std::vector<std::string>{"edit 3: cannot delete 9: there is no track 9"});
}

// The log counts as well as the list, because an id that is gone can still be named by a logged
// edit. Reusing it would make that log ambiguous.
TEST(Edits, NextFreeIdIsAboveEveryIdInTheListAndTheLog) {
  TrackEditState state = applyEditLog(scene(), {TrackEdit::split(3, 10, 70), TrackEdit::remove(70)});
  EXPECT_EQ(nextFreeTrackId(state), 71);  // 70 is gone but named in the log
  state.log.clear();
  // With the log cleared, the ids left are 1, 2 and 3.
  EXPECT_EQ(nextFreeTrackId(state), 4);
  EXPECT_EQ(nextFreeTrackId(TrackEditState{}), 1);
  TrackEditState full;
  full.trajectories = {mover(2147483647, 0, 3)};
  // There is no 32-bit id above 2147483647, so the result is empty. A caller has to check it
  // before reading the value.
  EXPECT_FALSE(nextFreeTrackId(full));
}

// ---------------------------------------------------------------------------
// Undo and redo on the list.

TEST(EditUndo, EveryEditUndoesToTheListBeforeAndRedoesToTheListAfter) {
  // Of the five edits, merge(3, 1) is refused because the merge before it has absorbed 1. That
  // leaves four results to undo and redo.
  const std::vector<Trajectory> raw = scene();
  TrackEditState state;
  state.trajectories = raw;
  std::vector<TrackEditResult> done;
  std::vector<std::vector<Trajectory>> before;
  for (const TrackEdit& edit : {TrackEdit::split(3, 10, 4), TrackEdit::merge(2, 1), TrackEdit::merge(3, 1),
                                TrackEdit::remove(3), TrackEdit::split(2, 15, 5)}) {
    // The list is saved before the edit is tried and dropped again if it was refused. This keeps
    // before[k] the list just ahead of done[k], which the undo loop needs.
    before.push_back(state.trajectories);
    TrackEditResult result = applyTrackEdit(state, edit);
    if (result.outcome.applied) done.push_back(std::move(result));
    else before.pop_back();
  }
  ASSERT_EQ(done.size(), 4u);  // merge(3, 1): 1 is inside 2 by then
  const std::vector<Trajectory> after = state.trajectories;
  // Undo has to go from the newest edit back, since a result's places refer to the list right
  // after that edit. The test k-- > 0 lets an unsigned index run 3, 2, 1, 0 and stop without
  // wrapping.
  for (std::size_t k = done.size(); k-- > 0;) {
    const ListReshape reshape = undoTrackEdit(state, done[k]);
    expectSameList(state.trajectories, before[k]);
    // Undoing takes the edit off the log too. The refused merge was not logged, so exactly k
    // entries are left.
    EXPECT_EQ(state.log.size(), k);
    // What an undo takes out of the list is what the edit put in, at the same places.
    EXPECT_EQ(reshape.takenOut, done[k].change.addedAt);
  }
  expectSameList(state.trajectories, raw);
  // Redo goes oldest first, the reverse of the undo, so each result meets the list it was made
  // from.
  for (const TrackEditResult& result : done) redoTrackEdit(state, result);
  expectSameList(state.trajectories, after);
  // And the log on screen replays to the list on screen.
  expectSameList(applyEditLog(raw, state.log).trajectories, state.trajectories);
}

TEST(EditUndo, ParallelListsFollowTheReshape) {
  TrackEditState state;
  // The ids go from 1, 3, 2 to 1, 3, 2, 40 with the split and to 1, 3, 40 with the merge; the
  // undos and the redo lead back along the same lists.
  state.trajectories = scene();
  std::vector<std::int32_t> ids;  // kept parallel, as measures would be
  for (const Trajectory& t : state.trajectories) ids.push_back(t.objectId);
  // Must be called after the edit, undo or redo has changed the state: the callback gets k, the
  // number of the entry being put in, and looks up putIn[k] as a position in the new list.
  auto follow = [&](const ListReshape& reshape) {
    reshapeList(ids, reshape, [&](std::size_t k) { return state.trajectories[reshape.putIn[k]].objectId; });
    std::vector<std::int32_t> expected;
    for (const Trajectory& t : state.trajectories) expected.push_back(t.objectId);
    EXPECT_EQ(ids, expected);
  };
  const TrackEditResult split = applyTrackEdit(state, TrackEdit::split(3, 15, 40));
  follow(split.change.forward());
  const TrackEditResult merge = applyTrackEdit(state, TrackEdit::merge(1, 2));
  follow(merge.change.forward());
  // The absorbed track counts as touched although it is gone, so that whatever was worked out for
  // it can be dropped.
  EXPECT_EQ(merge.change.touchedIds(), (std::vector<std::int32_t>{1, 2}));
  // The merge was made last, so it is undone first; its places fit the list as it stands now.
  follow(undoTrackEdit(state, merge));
  follow(undoTrackEdit(state, split));
  follow(redoTrackEdit(state, split));
}

// ---------------------------------------------------------------------------
// Counting after an edit.

// Frame-pixel vertices, stored as drawn: window pixels.
Drawing lineAt(double x0, double y0, double x1, double y1) {
  // The tracks are in frame pixels but a drawing's vertices are in window pixels, so the view's
  // origin is added. Without it the line would lie off by that origin when held against the
  // tracks.
  Drawing d;
  d.addVertex(static_cast<float>(x0 + kViewOriginX), static_cast<float>(y0 + kViewOriginY));
  d.addVertex(static_cast<float>(x1 + kViewOriginX), static_cast<float>(y1 + kViewOriginY));
  return d;
}

// One category per track, in list order. It has to be built again after an edit, which can change
// the list's length.
std::vector<std::int32_t> carsFor(const std::vector<Trajectory>& list) {
  return std::vector<std::int32_t>(list.size(), kCar);
}

std::size_t crossingsOf(const std::vector<Crossing>& crossings, std::int32_t id) {
  return static_cast<std::size_t>(
      std::count_if(crossings.begin(), crossings.end(), [id](const Crossing& c) { return c.objectId == id; }));
}

// One vehicle along y = 100, 4 px a frame: the tracker loses it at x = 196
// (frame 49) and finds it as 8 at x = 212 (frame 53). The line at x = 200
// falls in the break: neither id crosses it until they are merged.
TEST(EditCounting, AVehicleBrokenJustBeforeTheLineCountsOnceMerged) {
  // Track 5 ends at 0 + 4 * 49 = 196, and four more frames at 4 px lead to 212, where 8 begins.
  const std::vector<Trajectory> raw = {mover(5, 0, 49, 0, 4), mover(8, 53, 99, 212, 4)};
  const std::vector<Drawing> slots = {lineAt(200, 0, 200, 300)};
  const std::vector<Crossing> before = computeCrossings(raw, carsFor(raw), slots);
  EXPECT_EQ(crossingsOf(before, 5) + crossingsOf(before, 8), 0u);

  // It is the first candidate either way.
  const MergeCandidateIndex candidates(raw);
  // The argument is a position in the list, not an id: 0 is track 5.
  const std::vector<MergeCandidate> of5 = candidates.candidatesFor(0);
  ASSERT_EQ(of5.size(), 1u);
  EXPECT_EQ(of5[0].objectId, 8);
  // The gap is the difference of the two frames, 53 - 49, so 4 stands for three frames without an
  // entry.
  EXPECT_EQ(of5[0].gapFrames, 4);
  EXPECT_NEAR(of5[0].gapPixels, 0.0, 1e-9);

  TrackEditState state;
  state.trajectories = raw;
  const TrackEditResult merged = applyTrackEdit(state, TrackEdit::merge(5, 8));
  ASSERT_TRUE(merged.outcome.applied) << merged.outcome.text;
  const std::vector<Crossing> after = computeCrossings(state.trajectories, carsFor(state.trajectories), slots);
  // An ASSERT, because after[0] is read next.
  ASSERT_EQ(crossingsOf(after, 5), 1u);
  // The merged path steps from x 196 at frame 49 straight to 212 at frame 53. That step crosses
  // 200 and is dated by its later entry, not by a frame worked out inside the gap.
  EXPECT_EQ(after[0].frame, 53);
  // The line is drawn from top to bottom, and moving right across it is the backward direction.
  EXPECT_EQ(after[0].direction, CrossingDirection::kBackward);

  // Counting only the touched tracks gives the same.
  const std::vector<Crossing> recounted = recountTracks(before, state.trajectories, carsFor(state.trajectories), slots,
                                                        merged.change.touchedIds(), merged.change.addedAt);
  ASSERT_EQ(recounted.size(), after.size());
  // And the replayed log agrees.
  expectSameList(applyEditLog(raw, state.log).trajectories, state.trajectories);
}

// Two vehicles pass each other at frame 50 and the tracker swaps their ids:
// 1 runs east along y = 100 until 50, then on the westbound road; 2 the other
// way round. Two splits and two merges give each vehicle its own origin and
// destination.
TEST(EditCounting, ASwapIsUndoneByTwoSplitsAndTwoMerges) {
  // At frame 50 both are at x 260, 10 px apart in height (125 and 135), which is where the ids
  // change over.
  Points eastbound, westbound;
  for (int f = 0; f < 100; ++f) {
    eastbound.emplace_back(10.0 + 5 * f, 100.0 + 0.5 * f);
    westbound.emplace_back(510.0 - 5 * f, 160.0 - 0.5 * f);
  }
  const auto part = [](const Points& p, int from, int to) { return Points(p.begin() + from, p.begin() + to); };
  Points one = part(eastbound, 0, 50), two = part(westbound, 0, 50);
  const Points eastRest = part(eastbound, 50, 100), westRest = part(westbound, 50, 100);
  // Track 1 becomes the eastbound start with the westbound rest, and track 2 the opposite. Both
  // cover frames 0-99, so they cannot be merged until they have been split.
  one.insert(one.end(), westRest.begin(), westRest.end());
  two.insert(two.end(), eastRest.begin(), eastRest.end());
  const std::vector<Trajectory> raw = {track(1, one), track(2, two)};

  TrackEditState state;
  state.trajectories = raw;
  // The next free id is read from the state before the split changes it. It is 3 here and 4 at the
  // second split, which the merges below rely on.
  ASSERT_TRUE(applyTrackEdit(state, TrackEdit::split(1, 50, *nextFreeTrackId(state))).outcome.applied);
  // The new track starts at frame 50 and the others at 0, so it stands last in the list.
  const std::int32_t rest1 = state.trajectories.back().objectId;  // westbound's rest, first called 1
  ASSERT_EQ(rest1, 3);
  ASSERT_TRUE(applyTrackEdit(state, TrackEdit::split(2, 50, *nextFreeTrackId(state))).outcome.applied);
  // 4 is the rest cut from track 2, which is the eastbound road. It starts at frame 50 and 1 now
  // ends at 49, so no frame is shared.
  ASSERT_TRUE(applyTrackEdit(state, TrackEdit::merge(1, 4)).outcome.applied);
  ASSERT_TRUE(applyTrackEdit(state, TrackEdit::merge(2, 3)).outcome.applied);
  ASSERT_EQ(state.trajectories.size(), 2u);
  for (const Trajectory& t : state.trajectories) {
    SCOPED_TRACE("track " + std::to_string(t.objectId));
    expectWellFormed(t);
    // Each id keeps the road it started on, so 1 must now run eastbound to the end, from x 10 to
    // 505.
    const Points& road = t.objectId == 1 ? eastbound : westbound;
    ASSERT_EQ(t.centers.size(), 100u);
    EXPECT_EQ(t.centers.front().x, static_cast<float>(road.front().first));
    EXPECT_EQ(t.centers.back().x, static_cast<float>(road.back().first));
    EXPECT_EQ(t.centers.back().y, static_cast<float>(road.back().second));
  }
  expectSameList(applyEditLog(raw, state.log).trajectories, state.trajectories);
}

TEST(EditCounting, RecountingTheTouchedTracksEqualsCountingAll) {
  std::vector<Trajectory> raw;
  // Starts 7 frames apart with 41 entries each make neighbours overlap, while 1 (0-40) and 9
  // (56-96) do not and can be merged below. Both run at y 40, since the height repeats after eight
  // tracks.
  for (int i = 0; i < 12; ++i) raw.push_back(mover(i + 1, i * 7, i * 7 + 40, 10.0 * i, 6.0, 40.0 + 25 * (i % 8)));
  const std::vector<Drawing> slots = {lineAt(150, 0, 150, 300), lineAt(0, 120, 400, 120),
                                      lineAt(260, 0, 260, 300)};
  std::vector<std::int32_t> categories(raw.size(), kCar);
  // Tracks 4 and 6 get other categories, so the recount is compared on a mixed list. Track 4 is
  // also the first to be split.
  categories[3] = kBike;
  categories[5] = kNoise;
  TrackEditState state;
  state.trajectories = raw;
  // Counted in full once; from here on the result is carried from edit to edit, so a mistake in
  // one recount would still be there to see in the next.
  std::vector<Crossing> crossings = computeCrossings(raw, categories, slots);
  for (const TrackEdit& edit : {TrackEdit::split(4, 30, 20), TrackEdit::remove(2), TrackEdit::merge(1, 9),
                                TrackEdit::split(20, 35, 21)}) {
    const TrackEditResult result = applyTrackEdit(state, edit);
    ASSERT_TRUE(result.outcome.applied) << result.outcome.text;
    const ListReshape reshape = result.change.forward();
    // The categories have to follow the list before the recount, which reads them by track
    // position. The entries put in alternate between car and bike, so the new part of a split
    // differs from the first part and a recount with stale categories would be noticed.
    reshapeList(categories, reshape, [&](std::size_t k) { return k % 2 == 0 ? kCar : kBike; });
    crossings = recountTracks(crossings, state.trajectories, categories, slots, result.change.touchedIds(),
                              reshape.putIn);
    // The full count of the edited list is the reference, in order as well as in content.
    const std::vector<Crossing> all = computeCrossings(state.trajectories, categories, slots);
    ASSERT_EQ(crossings.size(), all.size()) << describeTrackEdit(edit);
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(crossings[i].objectId, all[i].objectId) << i;
      EXPECT_EQ(crossings[i].frame, all[i].frame) << i;
      EXPECT_EQ(crossings[i].slot, all[i].slot) << i;
      EXPECT_EQ(crossings[i].category, all[i].category) << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Merge candidates.

struct CandidateCase {
  // One row: a list, the track selected in it, the limits, and the candidates expected for it.
  const char* name;
  std::vector<Trajectory> tracks;
  // A position in tracks, not an id.
  std::size_t of;                            // the selected track
  // Frames first, then pixels. Rows with empty braces use the default limits, under which a gap of
  // 25 frames and a miss of 60 px are still in, and 26 frames or 60.5 px are out.
  MergeCandidateSettings settings;
  // The flag is true for a track that follows the selected one and false for one that precedes it.
  std::vector<std::pair<std::int32_t, bool>> expected;  // id, after; best first
};
void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.name; }

// Track 1 ends at frame 20 at x = 100 moving 5 px a frame.
Trajectory ending() { return mover(1, 0, 20, 0, 5); }

// The miss is the smaller of two: the first track carried forward, or the later one carried back.
// In the fourth row, forward gives 200 against 300, but back gives 300 - 10 * 20 = 100, a perfect
// fit. In the best-first row the misses of 5, 3, 4, 2 and 6 are 0, 10, 10, 30 and 50 px; 3 comes
// before 4 with a gap of 2 frames against 4, and the last two are cut.
const CandidateCase kCandidateCases[] = {
    {"forward_where_the_velocity_carries_it", {ending(), mover(2, 30, 40, 150)}, 0, {}, {{2, true}}},
    {"standing_where_it_stopped_by_its_own_velocity", {ending(), mover(2, 32, 40, 100, 0)}, 0, {}, {{2, true}}},
    {"off_both_ways", {ending(), mover(2, 32, 40, 100, 0, 170)}, 0, {}, {}},
    {"the_later_tracks_velocity_carried_back", {ending(), mover(2, 40, 50, 300, 10)}, 0, {}, {{2, true}}},
    {"backward_from_the_later_track", {ending(), mover(2, 30, 40, 150)}, 1, {}, {{1, false}}},
    {"gap_of_25_frames_is_in", {ending(), mover(2, 45, 50, 225)}, 0, {}, {{2, true}}},
    {"gap_of_26_frames_is_out", {ending(), mover(2, 46, 50, 230)}, 0, {}, {}},
    {"a_smaller_frame_limit", {ending(), mover(2, 30, 40, 150)}, 0, {9, 60.0}, {}},
    {"sixty_pixels_off_is_in", {ending(), mover(2, 30, 40, 150, 5, 160)}, 0, {}, {{2, true}}},
    {"just_over_sixty_pixels_is_out", {ending(), mover(2, 30, 40, 150, 5, 160.5)}, 0, {}, {}},
    {"a_smaller_pixel_limit", {ending(), mover(2, 30, 40, 150, 5, 130)}, 0, {25, 20.0}, {}},
    {"overlapping_or_same_frame_is_no_candidate", {ending(), mover(2, 20, 40, 100), mover(3, 15, 40, 75)}, 0, {}, {}},
    {"best_first_and_at_most_three",
     {ending(), mover(2, 22, 30, 110, 5, 130), mover(3, 22, 30, 110, 5, 110), mover(4, 24, 30, 120, 5, 90),
      mover(5, 30, 40, 150, 5, 100), mover(6, 25, 30, 125, 5, 150)},
     0, {}, {{5, true}, {3, true}, {4, true}}},
    {"both_sides_together",
     {mover(7, 0, 10, 50, 5), mover(1, 13, 20, 115, 5), mover(2, 23, 30, 165, 5, 105)}, 1, {},
     {{7, false}, {2, true}}},
};

class Candidates : public testing::TestWithParam<CandidateCase> {};

// The index and the plain scan must agree on the same row, so either can be used for a list.
TEST_P(Candidates, FoundBestFirst) {
  const CandidateCase& c = GetParam();
  const MergeCandidateIndex index(c.tracks, c.settings);
  std::vector<std::pair<std::int32_t, bool>> found;
  const std::vector<MergeCandidate> indexed = index.candidatesFor(c.of);
  for (const MergeCandidate& m : indexed) {
    found.emplace_back(m.objectId, m.after);
    // The position and the id in a candidate must point to the same track, as callers may use
    // either.
    EXPECT_EQ(c.tracks[m.index].objectId, m.objectId);
  }
  EXPECT_EQ(found, c.expected);
  // Without an index: the same candidates and numbers.
  const std::vector<MergeCandidate> scanned = mergeCandidatesFor(c.tracks, c.of, c.settings);
  ASSERT_EQ(scanned.size(), indexed.size());
  for (std::size_t i = 0; i < scanned.size(); ++i) {
    EXPECT_EQ(scanned[i].index, indexed[i].index);
    EXPECT_EQ(scanned[i].after, indexed[i].after);
    EXPECT_EQ(scanned[i].gapFrames, indexed[i].gapFrames);
    // Compared without a tolerance: both ways have to reach the distance by the same arithmetic.
    EXPECT_EQ(scanned[i].gapPixels, indexed[i].gapPixels);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Candidates, testing::ValuesIn(kCandidateCases), CaseName());

TEST(Candidates, VelocityIsPerFrameAcrossGapsAndShrugsOffOneJump) {
  // 3 px a frame with a gap of four frames, and one box that jumps 40 px.
  const Trajectory t = track(1, {{0, 0}, {3, 0}, {6, 0}, {18, 0}, {61, 40}, {24, 0}, {27, 0}, {30, 0}},
                             {0, 1, 2, 6, 7, 8, 9, 10});
  // The steps are divided by their frames: from x 6 to 18 over four frames is 3 a frame, not 12.
  // The jump to (61, 40) at frame 7, where 21 was due, makes steps of +43 and -37, which must not
  // pull the result off by more than 0.01.
  const TrackVelocity end = velocityAtEnd(t);
  EXPECT_NEAR(end.x, 3.0, 0.01);
  EXPECT_NEAR(end.y, 0.0, 0.01);
  // The start velocity also points forward in time, so a track moving left gives -2 and not +2.
  const TrackVelocity start = velocityAtStart(mover(2, 0, 30, 0, -2));
  EXPECT_NEAR(start.x, -2.0, 1e-9);
  // One entry has no step to measure, so the velocity is exactly zero.
  const TrackVelocity still = velocityAtEnd(track(3, {{5, 5}}));
  EXPECT_EQ(still.x, 0.0);
  EXPECT_EQ(still.y, 0.0);
}

TEST(Candidates, AllPairsAreTheOnesEachTrackSeesAndTheRowsSayThem) {
  std::vector<Trajectory> tracks = {mover(1, 0, 20, 0, 5), mover(3, 5, 12, 300, -4, 50), mover(4, 16, 30, 256, -4, 52),
                                    mover(2, 26, 40, 130), mover(9, 46, 60, 230, 5)};
  // Three pairs fit. Track 1 to 9 is left out by its gap, 46 - 20 = 26 frames, one over the
  // default limit.
  const MergeCandidateIndex index(tracks);
  const std::vector<CandidatePair> pairs = index.allPairs();
  std::ostringstream out;
  writeCandidatePairsHeader(out);
  // The comma in the name makes the writer quote the field; unquoted, it would shift the columns
  // after it.
  writeCandidatePairRows(out, "run, north", pairs);
  // The rows follow the breaks in time: 12 to 16, 20 to 26, 40 to 46. Track 3 ends at x 272 and 4
  // px back a frame leads to 256 at frame 16, where 4 begins, 2 px lower: hence 2.0.
  EXPECT_EQ(out.str(),
            "sequence,first_id,second_id,gap_frames,gap_pixels\n"
            "\"run, north\",3,4,4,2.0\n"
            "\"run, north\",1,2,6,0.0\n"
            "\"run, north\",2,9,6,0.0\n");
  // The same pairs, from either side.
  for (const CandidatePair& p : pairs) {
    // In a pair, first and second are list positions, while firstId and secondId are the ids.
    bool seenForward = false, seenBackward = false;
    // 99 lifts the usual cut of three, which might otherwise hide a pair that is present.
    for (const MergeCandidate& m : index.candidatesFor(p.first, 99))
      seenForward = seenForward || (m.objectId == p.secondId && m.after && m.gapPixels == p.gapPixels);
    // Seen from the later track, the same pair has after false and the same distance.
    for (const MergeCandidate& m : index.candidatesFor(p.second, 99))
      seenBackward = seenBackward || (m.objectId == p.firstId && !m.after && m.gapPixels == p.gapPixels);
    EXPECT_TRUE(seenForward && seenBackward) << p.firstId << " -> " << p.secondId;
  }
}

}  // namespace
