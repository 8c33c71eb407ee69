// Track edits in the run review and the editor that makes them from the
// window: the log in force applied after building, edits that recompute only
// the touched tracks yet leave the review a full PROCESS DATA of the saved log
// would give, counts and flows that follow, undo and redo back to the raw
// list, and the report replaying the window's log.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "analysis/Flows.h"
#include "config/RunData.h"
#include "drawings/DrawingEditor.h"
#include "review/ReviewEditor.h"
#include "review/ReviewFile.h"
#include "review/RunReview.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 20;  // frames 0..19

// One object of the scene: the id the tracker gave it in each frame (none:
// not seen) and its 30 x 30 box's corner.
struct Sighting {
  std::int32_t id;
  int x, y;
};
using Scene = std::function<std::vector<Sighting>(int frame)>;

// A vehicle that moves 30 pixels a frame along y = 40 and whose id breaks
// from 1 to 2 at frame 10, between centres 285 and 315: the only step across
// frame x 300 joins the two ids.
std::vector<Sighting> brokenAtTheLine(int f) { return {{f < 10 ? 1 : 2, 30 * f, 25}}; }

// Two vehicles passing each other: A rightwards along y = 40, B leftwards
// along y = 200, and the tracker swaps their ids at frame 10 (1 follows A and
// then B, 2 follows B and then A).
std::vector<Sighting> swapped(int f) {
  const Sighting a{f < 10 ? 1 : 2, 30 * f, 25}, b{f < 10 ? 2 : 1, 570 - 30 * f, 185};
  return {a, b};
}

// Lines are stored as window pixels at scale 1: frame pixel + (20, 10).
Drawing verticalLine(float frameX) {
  Drawing line;
  line.addVertex(frameX + 20, 10);
  line.addVertex(frameX + 20, 310);
  return line;
}

// A line at frame x 300 (slot 0); for the swap, lines at x 100 (slot 0) and
// 470 (slot 1): A goes 0 -> 1, B 1 -> 0.
std::vector<Drawing> slotsWith(std::initializer_list<float> xs) {
  std::vector<Drawing> slots(kDrawingSlotCount);
  int i = 0;
  for (float x : xs) slots[static_cast<std::size_t>(i++)] = verticalLine(x);
  return slots;
}

class ReviewEditsTest : public testing::Test {
 protected:
  void writeScene(const Scene& scene) const {
    std::ofstream(scratch_.path / "CONFIG.txt") << "frames\nmasks\ndetections.txt\n" << kFrames << "\n0, 0, 600, 400\n";
    std::ofstream list(scratch_.path / "detections.txt");
    for (int f = 0; f < kFrames; ++f) {
      list << f << " : ";
      for (const Sighting& s : scene(f)) list << s.id << " car " << s.x << " " << s.y << " 30 30, ";
      list << "\n";
    }
  }
  std::string reviewPath() const { return (scratch_.path / "review.json").string(); }
  ReviewSettings savedSettings() const { return ReviewFile(reviewPath()).load().settings; }

  // As the window makes it, saving to review.json, with `slots`.
  RunReview windowReview(const std::vector<Drawing>& slots) const {
    ReviewFile file(reviewPath());
    RunReview review(loadRunData(scratch_.folder()), file.load().settings, reviewPath());
    review.saveChangesTo(file);
    review.setSlots(slots);
    std::ostringstream progress;
    lastOutcome_ = review.process(progress);
    return review;
  }
  // As trackreview-report makes it from what review.json holds now.
  RunReview reportReview(const std::vector<Drawing>& slots) const {
    RunReview review(loadRunSettings(scratch_.folder()), savedSettings(), reviewPath());
    review.setSlots(slots);
    std::ostringstream progress;
    lastOutcome_ = review.processFile(progress);
    return review;
  }

  ScratchFolder scratch_;
  mutable ProcessOutcome lastOutcome_;
};

std::vector<std::int32_t> idsOf(const RunReview& review) {
  std::vector<std::int32_t> ids;
  for (const Trajectory& t : review.trajectories()) ids.push_back(t.objectId);
  return ids;
}

std::vector<const Crossing*> countedOf(const RunReview& review) {
  std::vector<const Crossing*> counted;
  for (const Crossing& c : review.crossings())
    if (c.counted) counted.push_back(&c);
  return counted;
}

// Everything review shows, as text: two reviews are the same when these are.
std::string reviewText(const RunReview& review) {
  std::ostringstream out;
  for (std::size_t i = 0; i < review.trajectories().size(); ++i) {
    const Trajectory& t = review.trajectories()[i];
    out << "track " << t.objectId << " " << t.startFrame << "-" << t.endFrame << " drawn as " << t.category
        << " colour " << int(t.color.r) << "," << int(t.color.g) << "," << int(t.color.b) << " entries";
    for (std::size_t k = 0; k < t.centers.size(); ++k) out << " " << t.frames.at(k) << "@" << t.centers[k].x;
    out << " path " << review.measures()[i].pathLength << " area " << review.measures()[i].meanBoxArea << " auto "
        << review.autoCategories()[i] << " category " << review.category(i) << " corrected "
        << review.isCorrected(i) << "\n";
  }
  for (const BikeMarker& m : review.bikeMarkers()) out << "marker " << m.frame << "\n";
  for (const Crossing& c : review.crossings())
    out << "crossing " << c.objectId << " slot " << c.slot << " frame " << c.frame << " direction "
        << int(c.direction) << " counted " << c.counted << " net " << c.net << " category " << c.category << "\n";
  return out.str();
}

std::string flowsText(const RunReview& review) {
  std::ostringstream out;
  for (const Flow& f : computeFlows(review.crossings()))
    out << f.objectId << ": " << f.origin << " -> " << f.destination << "; ";
  return out.str();
}

TEST_F(ReviewEditsTest, ABreakBeforeTheLineIsCountedOnceMergedAndStaysSoAfterReloading) {
  writeScene(brokenAtTheLine);
  const std::vector<Drawing> slots = slotsWith({300});
  RunReview window = windowReview(slots);
  ASSERT_EQ(idsOf(window), (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(countedOf(window).empty()) << "the crossing falls between the two ids";
  EXPECT_EQ(window.inspectorText(0).back(), "merge candidates: -> #2 gap 1 fr 0.0 px");

  const TrackEditChange merged = window.editTracks(TrackEdit::merge(1, 2));
  ASSERT_TRUE(merged.result.outcome.applied) << merged.result.outcome.text;
  EXPECT_EQ(merged.result.outcome.text, "merged 2 into 1");
  EXPECT_EQ(merged.change.saveError, "");
  EXPECT_EQ(idsOf(window), std::vector<std::int32_t>{1});
  ASSERT_EQ(countedOf(window).size(), 1u);
  EXPECT_EQ(countedOf(window)[0]->objectId, 1);
  EXPECT_EQ(countedOf(window)[0]->frame, 10);
  EXPECT_EQ(window.inspectorText(0).back(), "edits: merged 2 at 10");
  EXPECT_EQ(savedSettings().edits.log, std::vector<TrackEdit>{TrackEdit::merge(1, 2)});
  EXPECT_EQ(savedSettings().detectionList, window.run().detectionListIdentity) << "tied to its list";

  // A new session and the report both apply the saved log.
  const RunReview again = windowReview(slots);
  EXPECT_EQ(reviewText(again), reviewText(window));
  const RunReview report = reportReview(slots);
  EXPECT_EQ(idsOf(report), std::vector<std::int32_t>{1});
  ASSERT_EQ(countedOf(report).size(), 1u);
  EXPECT_EQ(report.crossings().size(), window.crossings().size());
}

TEST_F(ReviewEditsTest, ASwapIsMendedByTwoSplitsAndTwoMergesAndTheFlowsFollow) {
  writeScene(swapped);
  const std::vector<Drawing> slots = slotsWith({100, 470});
  RunReview window = windowReview(slots);
  ASSERT_EQ(idsOf(window), (std::vector<std::int32_t>{1, 2}));
  EXPECT_NE(flowsText(window), "1: 0 -> 1; 2: 1 -> 0; ") << "swapped, the flows are wrong";

  // As the reviewer does it: split each at the swap, then join the halves.
  const std::optional<std::int32_t> bTail = window.nextFreeTrackId();
  ASSERT_EQ(bTail, 3);
  EXPECT_TRUE(window.editTracks(TrackEdit::split(1, 10, *bTail)).result.outcome.applied);
  ASSERT_EQ(window.nextFreeTrackId(), 4);
  EXPECT_TRUE(window.editTracks(TrackEdit::split(2, 10, 4)).result.outcome.applied);
  const TrackEditChange refused = window.editTracks(TrackEdit::merge(1, 2));
  EXPECT_FALSE(refused.result.outcome.applied);
  EXPECT_EQ(refused.result.outcome.text, "cannot merge 2 into 1: both have frames 0-9; split one of them first");
  EXPECT_TRUE(window.editTracks(TrackEdit::merge(1, 4)).result.outcome.applied);
  EXPECT_TRUE(window.editTracks(TrackEdit::merge(2, 3)).result.outcome.applied);

  EXPECT_EQ(idsOf(window), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(flowsText(window), "1: 0 -> 1; 2: 1 -> 0; ");
  EXPECT_EQ(window.trajectories()[0].centers.back().y, 40.0f) << "1 is A throughout";
  EXPECT_EQ(window.trajectories()[1].centers.back().y, 200.0f) << "2 is B throughout";
  EXPECT_EQ(savedSettings().edits.log.size(), 4u) << "refused edits are not logged";
  EXPECT_EQ(flowsText(reportReview(slots)), "1: 0 -> 1; 2: 1 -> 0; ");
}

// Sequences of edits, corrections and limits made through the editor as the
// window makes them: after every step the review is exactly what a full
// PROCESS DATA of the saved file gives (the report's path), and undoing every
// step gives back the raw review, redoing them the edited one.
struct EditStep {
  enum Kind { kMerge, kSplit, kDelete, kCorrect, kLimits } kind;
  std::int32_t id = 0;
  std::int32_t other = 0;  // merge: the track absorbed
  int frame = 0;           // split: the frame; correct: the category
};

struct EditSequenceCase {
  const char* name;
  Scene scene;
  std::vector<EditStep> steps;
};

void PrintTo(const EditSequenceCase& c, std::ostream* os) { *os << c.name; }

class EditSequence : public ReviewEditsTest, public testing::WithParamInterface<EditSequenceCase> {};

TEST_P(EditSequence, EveryStepEqualsTheReplayedLogAndUndoGoesBackToTheRawReview) {
  writeScene(GetParam().scene);
  const std::vector<Drawing> slotList = slotsWith({100, 300, 470});
  RunReview review = windowReview(slotList);
  DrawingSet drawings;
  drawings.slots = slotList;
  ReviewEditor editor(review, drawings);
  const std::string raw = reviewText(review);

  std::size_t step = 0;
  for (const EditStep& s : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(++step));
    const std::optional<std::size_t> at = review.findTrack(s.id);
    ASSERT_TRUE(at || s.kind == EditStep::kLimits);
    EditorOutcome out;
    switch (s.kind) {
      case EditStep::kMerge:
        editor.armMerge(at);
        ASSERT_TRUE(editor.mergeArmed());
        out = editor.mergeWith(*review.findTrack(s.other));
        break;
      case EditStep::kSplit: out = editor.split(at, s.frame); break;
      case EditStep::kDelete: out = editor.remove(at); break;
      case EditStep::kCorrect: out = editor.correct(at, s.frame); break;
      case EditStep::kLimits: out = editor.setLimits(ClassificationLimits{150, 250, 800}); break;
    }
    EXPECT_EQ(out.saveError, "");
    EXPECT_FALSE(editor.mergeArmed());
    EXPECT_EQ(reviewText(reportReview(slotList)), reviewText(review)) << out.notice;
  }
  ASSERT_EQ(editor.history().undoCount(), GetParam().steps.size());
  const std::string edited = reviewText(review);

  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) EXPECT_NE(editor.undo(std::nullopt).notice, "");
  EXPECT_EQ(reviewText(review), raw);
  EXPECT_TRUE(savedSettings().edits.log.empty());
  EXPECT_TRUE(savedSettings().corrections.empty());
  EXPECT_EQ(editor.undo(std::nullopt).notice, "nothing to undo");

  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) editor.redo(std::nullopt);
  EXPECT_EQ(reviewText(review), edited);
  EXPECT_EQ(reviewText(reportReview(slotList)), edited);
  EXPECT_EQ(editor.redo(std::nullopt).notice, "nothing to redo");
}

const EditSequenceCase kEditSequences[] = {
    {"SwapMendedThenCorrected",
     swapped,
     {{EditStep::kSplit, 1, 0, 10},
      {EditStep::kSplit, 2, 0, 10},
      {EditStep::kMerge, 1, 4},
      {EditStep::kMerge, 2, 3},
      {EditStep::kCorrect, 2, 0, kBike}}},
    // The correction names an id that exists only after the split.
    {"SplitOffPartCorrectedThenLimitsMoved",
     brokenAtTheLine,
     {{EditStep::kSplit, 1, 0, 5}, {EditStep::kCorrect, 3, 0, kNoise}, {EditStep::kLimits}, {EditStep::kDelete, 2}}},
    {"MergedThenSplitAgainElsewhere",
     brokenAtTheLine,
     {{EditStep::kMerge, 2, 1}, {EditStep::kSplit, 2, 0, 15}, {EditStep::kDelete, 3}}},
};
INSTANTIATE_TEST_SUITE_P(Table, EditSequence, testing::ValuesIn(kEditSequences), CaseName());

TEST_F(ReviewEditsTest, TheEditorRefusesWithAReasonAndChangesNothing) {
  writeScene(brokenAtTheLine);
  RunReview review = windowReview(slotsWith({300}));
  DrawingSet drawings;
  ReviewEditor editor(review, drawings);
  const std::string before = reviewText(review);

  EXPECT_EQ(editor.armMerge(std::nullopt).notice, "select a track first (click it, or j / k)");
  EXPECT_FALSE(editor.mergeArmed());
  EXPECT_EQ(editor.split(std::nullopt, 5).notice, "select a track first (click it, or j / k)");
  EXPECT_EQ(editor.split(0, 0).notice, "cannot split 1 at frame 0 as 3: that is its first frame");
  EXPECT_EQ(editor.split(0, 12).notice, "cannot split 1 at frame 12 as 3: it runs from frame 0 to 9");
  editor.armMerge(0);
  EXPECT_EQ(editor.armedText(), "merge 1 with: select a track, Escape cancels");
  const EditorOutcome self = editor.mergeWith(0);
  EXPECT_EQ(self.notice, "cannot merge 1 into 1: a track cannot absorb itself");
  EXPECT_FALSE(editor.mergeArmed()) << "a selection ends the arming either way";
  editor.armMerge(1);
  EXPECT_EQ(editor.cancelMerge().notice, "merge into 2 cancelled");
  EXPECT_EQ(editor.armedText(), "");

  EXPECT_EQ(reviewText(review), before);
  EXPECT_EQ(editor.history().undoCount(), 0u);
  EXPECT_FALSE(fs::exists(reviewPath())) << "nothing to save";

  // The split's notice names the new id; the split part stays selected.
  const EditorOutcome split = editor.split(0, 5);
  EXPECT_EQ(split.notice, "split 1 at frame 5: 3 from there on");
  EXPECT_TRUE(split.listChanged);
  EXPECT_EQ(split.select, 1);
  const EditorOutcome deleted = editor.remove(review.findTrack(3));
  EXPECT_EQ(deleted.notice, "deleted 3");
  EXPECT_EQ(deleted.select, std::nullopt);
  EXPECT_EQ(editor.undo(std::nullopt).notice, "undo: deleted 3");
  EXPECT_EQ(editor.undo(review.findTrack(3)).select, 1) << "undoing its split: the track it came from";
}

TEST_F(ReviewEditsTest, AFailedSaveIsReportedAndTheEditStands) {
  writeScene(brokenAtTheLine);
  RunReview review = windowReview(slotsWith({300}));
  DrawingSet drawings;
  ReviewEditor editor(review, drawings);
  // A folder where the temporary file goes.
  fs::create_directory(reviewPath() + ".tmp");
  const EditorOutcome out = editor.mergeWith(0);  // not armed: nothing
  EXPECT_EQ(out.notice, "");
  editor.armMerge(0);
  const EditorOutcome merged = editor.mergeWith(1);
  EXPECT_EQ(merged.notice, "merged 2 into 1");
  EXPECT_NE(merged.saveError.find("review file \"" + reviewPath() + "\": not saved"), std::string::npos)
      << merged.saveError;
  EXPECT_EQ(merged.shown(), merged.saveError) << "the row shows the failure";
  EXPECT_EQ(idsOf(review), std::vector<std::int32_t>{1});
}

TEST_F(ReviewEditsTest, ALogThatDoesNotApplyIsReportedKeptAndExtended) {
  writeScene(brokenAtTheLine);
  std::ofstream(reviewPath()) << R"({"edits": {"log": [
      {"op": "delete", "id": 7},
      {"op": "merge", "keep": 1, "absorb": 2},
      {"op": "split", "id": 1, "frame": -3, "newId": 9}]}})";
  const ReviewLoad load = ReviewFile(reviewPath()).load();
  EXPECT_NE(load.warning.find("\"edits.log[2]\" is not an edit"), std::string::npos) << load.warning;

  RunReview window = windowReview(slotsWith({300}));
  ASSERT_EQ(lastOutcome_.skippedEdits.size(), 1u);
  EXPECT_EQ(lastOutcome_.skippedEdits[0],
            "review file \"" + reviewPath() + "\": edit 1: cannot delete 7: there is no track 7; skipped, kept in the log");
  EXPECT_EQ(lastOutcome_.warnings().back(), lastOutcome_.skippedEdits[0]);
  EXPECT_EQ(idsOf(window), std::vector<std::int32_t>{1}) << "the rest applies";

  ASSERT_TRUE(window.editTracks(TrackEdit::split(1, 12, 5)).result.outcome.applied);
  const ReviewLoad saved = ReviewFile(reviewPath()).load();
  EXPECT_EQ(saved.warning, "") << "written whole and valid";
  EXPECT_EQ(saved.settings.edits.log,
            (std::vector<TrackEdit>{TrackEdit::remove(7), TrackEdit::merge(1, 2), TrackEdit::split(1, 12, 5)}));
  std::ifstream text(reviewPath());
  std::stringstream all;
  all << text.rdbuf();
  EXPECT_NE(all.str().find("\"unreadable\""), std::string::npos) << "the bad entry is kept aside";
}

TEST_F(ReviewEditsTest, AnotherListsLogIsNotAppliedAndANewEditSetsItAside) {
  writeScene(brokenAtTheLine);
  RunReview first = windowReview(slotsWith({300}));
  ASSERT_TRUE(first.editTracks(TrackEdit::merge(1, 2)).result.outcome.applied);
  writeScene(swapped);  // another list in the same place

  RunReview window = windowReview(slotsWith({300}));
  EXPECT_NE(lastOutcome_.correctionsNotApplied.find("1 edit was made on another detection list"), std::string::npos)
      << lastOutcome_.correctionsNotApplied;
  EXPECT_EQ(idsOf(window), (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(window.editsInForce().empty());

  const TrackEditChange split = window.editTracks(TrackEdit::split(2, 10, 3));
  ASSERT_EQ(split.change.warnings.size(), 1u);
  EXPECT_EQ(split.change.warnings[0], "review file \"" + reviewPath() +
                                         "\": the corrections and edits made on another detection list are set aside in it");
  EXPECT_EQ(savedSettings().edits.log, std::vector<TrackEdit>{TrackEdit::split(2, 10, 3)});
  EXPECT_EQ(savedSettings().detectionList, window.run().detectionListIdentity);
}

// A vehicle moving 30 pixels a frame down the screen, broken at frame 10: its
// box centres pass frame y 290 between frames 9 and 10, its bottom edges
// between frames 8 and 9.
std::vector<Sighting> brokenGoingDown(int f) { return {{f < 10 ? 1 : 2, 100, 30 * f}}; }

TEST_F(ReviewEditsTest, TheTouchedTracksAreCountedWithTheAnchorInUse) {
  writeScene(brokenGoingDown);
  std::vector<Drawing> slots(kDrawingSlotCount);
  slots[0].addVertex(20, 300);
  slots[0].addVertex(620, 300);
  RunReview review = windowReview(slots);
  CountingOptions bottom;
  bottom.anchor = CountingAnchor::kBottomCentre;
  review.setCountingOptions(bottom);
  ASSERT_TRUE(review.editTracks(TrackEdit::merge(1, 2)).result.outcome.applied);
  ASSERT_EQ(countedOf(review).size(), 1u);
  EXPECT_EQ(countedOf(review)[0]->frame, 9) << "the bottom edge's crossing, not the centre's";
}

// Drawing steps go through the editor: a slot cleared by its key comes back
// with its counts, closed, so the next click selects instead of drawing.
TEST_F(ReviewEditsTest, AClearedSlotComesBackCountedAndClosed) {
  writeScene(brokenAtTheLine);
  RunReview review = windowReview(std::vector<Drawing>(kDrawingSlotCount));
  ASSERT_TRUE(review.editTracks(TrackEdit::merge(1, 2)).result.outcome.applied);
  DrawingSet drawings;
  ReviewEditor editor(review, drawings);
  editor.toggleSlot(0);
  editor.addVertex(320, 10);
  editor.addVertex(320, 310);
  editor.removeLastVertex();
  editor.addVertex(320, 300);
  editor.toggleSlot(0);  // closes it: counted
  ASSERT_EQ(countedOf(review).size(), 1u);
  EXPECT_EQ(editor.history().undoCount(), 4u) << "three points added, one removed";

  const EditorOutcome cleared = editor.toggleSlot(0);
  EXPECT_EQ(cleared.notice, "slot 1 cleared (Ctrl+Z brings it back)");
  EXPECT_TRUE(drawings.isDrawing);
  const EditorOutcome back = editor.undo(std::nullopt);
  EXPECT_EQ(back.notice, "undo: slot 1 cleared");
  EXPECT_FALSE(drawings.isDrawing);
  EXPECT_EQ(drawings.slots[0].size(), 2u);
  EXPECT_EQ(countedOf(review).size(), 1u);
  editor.redo(std::nullopt);
  EXPECT_EQ(drawings.slots[0].size(), 0u);
  EXPECT_TRUE(drawings.isDrawing) << "open again, as the key left it";

  // A load replaces the slots in one step.
  editor.undo(std::nullopt);
  editor.replaceSlots(std::vector<Drawing>(kDrawingSlotCount), "loaded 11 slots from gt.xml");
  EXPECT_TRUE(countedOf(review).empty());
  EXPECT_EQ(editor.undo(std::nullopt).notice, "undo: loaded 11 slots from gt.xml");
  EXPECT_EQ(countedOf(review).size(), 1u);
  editor.replaceSlots(drawings.slots, "loaded again");
  EXPECT_EQ(editor.undo(std::nullopt).notice, "undo: point added to slot 1") << "an unchanged load is no step";
  EXPECT_EQ(editor.clear().listChanged, true);
  EXPECT_EQ(editor.history().undoCount(), 0u);
}

}  // namespace
