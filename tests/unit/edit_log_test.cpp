// The review side of track edits: undo and redo over edits, corrections,
// thresholds and drawings; the edit log in review.json (round trip, bad
// entries kept aside); the detection list known by its content; and the
// INSPECTOR's lines.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "analysis/TrackCandidates.h"
#include "analysis/TrackEdits.h"
#include "drawings/DrawingEditor.h"
#include "review/EditLog.h"
#include "review/ReviewFile.h"
#include "review/ReviewHistory.h"

namespace fs = std::filesystem;

namespace {

// Builds a track with one entry per frame, both ends included, moving right by 5 pixels a frame at
// y = 100. mover(1, 0, 9) has 10 entries and ends at x = 45.
Trajectory mover(std::int32_t id, std::int32_t first, std::int32_t last, float x0 = 0.0f) {
  Trajectory t;
  t.objectId = id;
  t.color = ofColor::fromBytes(static_cast<std::uint8_t>(id), 50, 90);
  for (std::int32_t f = first; f <= last; ++f) {
    // The four lists run in parallel, one entry each per frame, so a new per-frame field has to be
    // filled in this loop too.
    t.centers.emplace_back(x0 + 5.0f * static_cast<float>(f - first), 100.0f);
    t.boxes.emplace_back(0.0f, 0.0f, 8.0f, 8.0f);
    t.groupFlags.push_back(0);
    t.frames.push_back(f);
  }
  t.startFrame = first;
  t.endFrame = last;
  return t;
}

// Tracks 1 (0-9), 3 (5-30), 2 (12-20).
std::vector<Trajectory> scene() { return {mover(1, 0, 9), mover(3, 5, 30, 40.0f), mover(2, 12, 20, 60.0f)}; }

// The ids, spans and entries of a list, enough to tell two lists apart.
std::vector<std::string> shapeOf(const std::vector<Trajectory>& list) {
  // An entry reads id, first frame, last frame, number of centres, as in "3:5-30/26". The count
  // tells a gap from a full span: merging 0-9 with 12-20 gives "2:0-20/19", 19 entries over 21
  // frames.
  std::vector<std::string> shape;
  for (const Trajectory& t : list)
    shape.push_back(std::to_string(t.objectId) + ":" + std::to_string(t.startFrame) + "-" +
                    std::to_string(t.endFrame) + "/" + std::to_string(t.centers.size()));
  return shape;
}

Drawing points(std::initializer_list<std::pair<float, float>> xy) {
  Drawing d;
  for (const auto& [x, y] : xy) d.addVertex(x, y);
  return d;
}

// What the window holds and how it applies what the history hands back: the
// wiring does the same.
struct Review {
  // The edits work on `tracks` and leave this list as it is, since the log is replayed against it.
  // It must be declared before `tracks`, which is built from it.
  std::vector<Trajectory> raw = scene();
  TrackEditState tracks = applyEditLog(raw, {});
  Corrections corrections;
  ClassificationLimits limits;
  DrawingSet drawings;
  ReviewHistory history;
  // The texts of the edits, including refused ones, and of each undo and redo, with "nothing"
  // where the history had no step to give. Corrections, limits and drawing changes add none when
  // they are made.
  std::vector<std::string> notices;

  // Slot 1 on the keyboard starts with two points, so pressing its key has something to clear.
  Review() { drawings.slots[0] = points({{30, 40}, {200, 40}}); }

  void edit(const TrackEdit& edit) {
    TrackEditResult result = applyTrackEdit(tracks, edit);
    // The text is copied before `result` is moved into the history below. A refused edit leaves
    // its text but no step, so undo never meets a change that did not happen.
    notices.push_back(result.outcome.text);
    if (result.outcome.applied) history.record(trackEditStep(std::move(result)));
  }
  void correct(std::int32_t id, std::optional<std::int32_t> category) {
    const auto it = corrections.find(id);
    // The earlier category is read before the map changes. No value stands for a track without a
    // correction, so undo can remove the entry again instead of writing a default.
    const std::optional<std::int32_t> before =
        it == corrections.end() ? std::nullopt : std::optional<std::int32_t>(it->second);
    ReviewStep step = correctionStep(id, before, category);
    // The last argument is the undo flag, so false applies the change forwards. This comes before
    // the record call, which moves the step away.
    applyCorrectionChange(corrections, std::get<CorrectionChange>(step.change), false);
    history.record(std::move(step));
  }
  void setLimits(const ClassificationLimits& next) {
    // Consecutive threshold changes may be folded into one step, so a slider drag does not fill
    // the history. The step is made from the old limits, before they are overwritten.
    history.recordContinuing(thresholdStep(limits, next));
    limits = next;
  }
  void pressSlotKey(int slot) {
    const Drawing before = drawings.slots[static_cast<std::size_t>(slot)];
    toggleDrawingSlot(drawings, slot);
    // Opening a slot can drop its points, and that loss is the one thing recorded here. Closing a
    // slot, or opening an empty one, adds no step.
    if (before.size() > 0 && drawings.slots[static_cast<std::size_t>(slot)].size() == 0)
      history.record(slotClearedStep(slot, before));
  }
  void click(int x, int y) {
    // The point goes to the active slot, so a slot key has to be pressed first. The step keeps the
    // slot as it was before and after the point.
    const int slot = drawings.activeDrawing;
    const Drawing before = drawings.slots[static_cast<std::size_t>(slot)];
    addDrawingVertex(drawings, x, y);
    history.record(pointAddedStep(slot, before, drawings.slots[static_cast<std::size_t>(slot)]));
  }
  void loadSlots(const std::vector<Drawing>& loaded) {
    // The step compares the old slots with the loaded ones, so it has to be built before the
    // assignment.
    ReviewStep step = slotsReplacedStep(drawings.slots, loaded, "slots loaded from data/gt.xml");
    drawings.slots = loaded;
    history.record(std::move(step));
  }
  // The history just hands back a step and a direction. This function changes the state, choosing
  // by the type held in the step, so a new kind of change needs a branch here as well.
  void apply(const std::optional<HistoryMove>& move) {
    if (!move) {
      notices.push_back("nothing");
      return;
    }
    notices.push_back(move->notice());
    const ReviewStepChange& change = move->step.change;
    if (const auto* edit = std::get_if<TrackEditResult>(&change)) {
      if (move->undo) undoTrackEdit(tracks, *edit);
      else redoTrackEdit(tracks, *edit);
    } else if (const auto* c = std::get_if<CorrectionChange>(&change)) {
      applyCorrectionChange(corrections, *c, move->undo);
    } else if (const auto* t = std::get_if<ThresholdChange>(&change)) {
      // A threshold step carries both complete sets of limits, so undo and redo are plain
      // assignments.
      limits = move->undo ? t->before : t->after;
    } else if (const auto* d = std::get_if<DrawingChange>(&change)) {
      applyDrawingChange(drawings.slots, *d, move->undo);
    }
  }
  void undo() { apply(history.undo()); }
  void redo() { apply(history.redo()); }
};

// ---------------------------------------------------------------------------
// Undo and redo sequences.

enum class Act { kMerge21, kSplit3, kDelete1, kCorrect3, kUncorrect3, kLimits, kClearSlot1, kClick, kLoad, kUndo, kRedo };

struct UndoCase {
  const char* name;
  std::vector<Act> acts;
  // When true, tracks, log, corrections, limits and drawings are compared with the start, and
  // `tracks` below is not used.
  bool backToRaw;                      // everything as at the start
  std::vector<std::string> tracks;     // otherwise: the list on screen
  // Compared with the tail of the notices, so a row can leave out the earlier ones. An empty list
  // checks nothing.
  std::vector<std::string> lastNotices;  // the notices of the last acts, when given
};
// It has to be in the namespace of UndoCase for GoogleTest to find it, and it shows the row's name
// in a failure.
void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

// The shape of scene(). It must stand above the table, which copies it while being initialised.
const std::vector<std::string> kRawShape = {"1:0-9/10", "3:5-30/26", "2:12-20/9"};

// The split gives the new track the id 4, since 1, 2 and 3 are taken. The longest row makes one
// change of each sort, seven in all, and undoes them in reverse, so each undo meets the state its
// step left. A fresh change after an undo discards the redo steps, which is why the redo after the
// split answers "nothing".
const UndoCase kUndoCases[] = {
    {"merge_undone", {Act::kMerge21, Act::kUndo}, true, {}, {"merged 1 into 2", "undo: merged 1 into 2"}},
    {"merge_undone_and_redone", {Act::kMerge21, Act::kUndo, Act::kRedo}, false, {"2:0-20/19", "3:5-30/26"},
     {"redo: merged 1 into 2"}},
    {"every_kind_undone_in_reverse",
     {Act::kSplit3, Act::kCorrect3, Act::kMerge21, Act::kLimits, Act::kClearSlot1, Act::kClick, Act::kLoad,
      Act::kUndo, Act::kUndo, Act::kUndo, Act::kUndo, Act::kUndo, Act::kUndo, Act::kUndo},
     true, {},
     {"undo: slots loaded from data/gt.xml", "undo: point added to slot 1", "undo: slot 1 cleared",
      "undo: noise path 200 -> 150", "undo: merged 1 into 2", "undo: 3 corrected to bike",
      "undo: split 3 at frame 15: 4 from there on"}},
    {"undo_past_the_start_does_nothing", {Act::kDelete1, Act::kUndo, Act::kUndo, Act::kRedo, Act::kRedo}, false,
     {"3:5-30/26", "2:12-20/9"}, {"undo: deleted 1", "nothing", "redo: deleted 1", "nothing"}},
    {"a_new_change_drops_what_could_be_redone", {Act::kMerge21, Act::kUndo, Act::kSplit3, Act::kRedo, Act::kUndo},
     true, {}, {"nothing", "undo: split 3 at frame 15: 4 from there on"}},
    {"redo_all_then_undo_all",
     {Act::kSplit3, Act::kMerge21, Act::kCorrect3, Act::kUndo, Act::kUndo, Act::kUndo, Act::kRedo, Act::kRedo,
      Act::kRedo, Act::kUndo, Act::kUndo, Act::kUndo},
     true, {}, {}},
    {"correction_removed_and_brought_back",
     {Act::kCorrect3, Act::kUncorrect3, Act::kUndo}, false, kRawShape,
     {"undo: correction of 3 removed"}},
};

class UndoSequence : public testing::TestWithParam<UndoCase> {};

TEST_P(UndoSequence, EndsWhereExpectedAndTheLogAlwaysMatchesTheScreen) {
  const UndoCase& c = GetParam();
  Review r;
  // An untouched copy that supplies the limits and drawings to compare with at the end.
  const Review start;
  for (const Act act : c.acts) {
    switch (act) {
      case Act::kMerge21: r.edit(TrackEdit::merge(2, 1)); break;
      // The free id is asked for at the moment of the split, from the current state, and not fixed
      // in the table.
      case Act::kSplit3: r.edit(TrackEdit::split(3, 15, *nextFreeTrackId(r.tracks))); break;
      case Act::kDelete1: r.edit(TrackEdit::remove(1)); break;
      case Act::kCorrect3: r.correct(3, kBike); break;
      case Act::kUncorrect3: r.correct(3, std::nullopt); break;
      // Just the noise path differs from the default limits, 150 instead of 200, so the notice
      // names that one value.
      case Act::kLimits: r.setLimits({150, 400, 500}); break;
      case Act::kClearSlot1: r.pressSlotKey(0); break;
      // This needs kClearSlot1 earlier in the row, which opens slot 1 for drawing.
      case Act::kClick: r.click(70, 80); break;
      case Act::kLoad: r.loadSlots(std::vector<Drawing>(kDrawingSlotCount, points({{1, 2}, {3, 4}, {5, 6}}))); break;
      case Act::kUndo: r.undo(); break;
      case Act::kRedo: r.redo(); break;
    }
    // The log that would be saved now replays to the list on screen.
    EXPECT_EQ(shapeOf(applyEditLog(r.raw, r.tracks.log).trajectories), shapeOf(r.tracks.trajectories));
  }
  if (c.backToRaw) {
    EXPECT_EQ(shapeOf(r.tracks.trajectories), kRawShape);
    EXPECT_TRUE(r.tracks.log.empty());
    EXPECT_TRUE(r.corrections.empty());
    EXPECT_EQ(r.limits, start.limits);
    // Only the vertices are compared. Whether a slot is closed or being drawn is not part of this
    // check.
    for (std::size_t s = 0; s < r.drawings.slots.size(); ++s)
      EXPECT_EQ(r.drawings.slots[s].getVertices(), start.drawings.slots[s].getVertices()) << "slot " << s;
  } else {
    EXPECT_EQ(shapeOf(r.tracks.trajectories), c.tracks);
  }
  // The notices of edits, undo and redo, the latest last.
  ASSERT_GE(r.notices.size(), c.lastNotices.size());
  EXPECT_EQ(std::vector<std::string>(r.notices.end() - static_cast<std::ptrdiff_t>(c.lastNotices.size()),
                                     r.notices.end()),
            c.lastNotices);
}

INSTANTIATE_TEST_SUITE_P(Table, UndoSequence, testing::ValuesIn(kUndoCases), CaseName());

TEST(History, KeepsTheLatestStepsUpToItsDepth) {
  ReviewHistory history;
  ASSERT_GE(history.depth(), 100u);
  // The object ids count from 0 to 249, so the id in a step tells how old it is.
  for (int i = 0; i < 250; ++i) history.record(correctionStep(i, std::nullopt, kCar));
  EXPECT_EQ(history.undoCount(), history.depth());
  std::optional<HistoryMove> move;
  // After as many undos as the history is deep, `move` holds the oldest step kept. With a depth of
  // 100 that would be id 150, the first of the last hundred.
  for (std::size_t i = 0; i < history.depth(); ++i) move = history.undo();
  ASSERT_TRUE(move);
  EXPECT_EQ(std::get<CorrectionChange>(move->step.change).objectId, 250 - static_cast<int>(history.depth()));
  // The steps pushed out are gone for good: undo gives nothing instead of going further back.
  EXPECT_FALSE(history.undo());
  EXPECT_EQ(history.redoCount(), history.depth());
}

TEST(History, OneSliderDragIsOneStep) {
  ReviewHistory history;
  const ClassificationLimits start;
  ClassificationLimits now = start;
  // Three values in a row as a drag would send them, each step starting from the limits the one
  // before ended with.
  for (float path : {190.0f, 170.0f, 150.0f}) {
    ClassificationLimits next = now;
    next.noiseMaxPath = path;
    history.recordContinuing(thresholdStep(now, next));
    now = next;
  }
  EXPECT_EQ(history.undoCount(), 1u);
  std::optional<HistoryMove> move = history.undo();
  ASSERT_TRUE(move);
  // The folded step runs from the first old value to the last new one. The stops at 190 and 170
  // are not shown.
  EXPECT_EQ(move->notice(), "undo: noise path 200 -> 150");
  EXPECT_EQ(std::get<ThresholdChange>(move->step.change).before, start);
  // The step has to be back on the undo side, so that the next change has something to fold into.
  history.redo();
  // Dragged back to where it began: no step at all.
  history.recordContinuing(thresholdStep(now, start));
  // Folding 200 to 150 with 150 to 200 leaves no difference, so the step is removed rather than
  // kept as an empty one.
  EXPECT_EQ(history.undoCount(), 0u);
  // A step of another kind in between ends the fold.
  history.recordContinuing(thresholdStep(start, now));
  history.record(correctionStep(4, std::nullopt, kBike));
  history.recordContinuing(thresholdStep(now, start));
  // The last change leads back to the start, but the correction stands between the two threshold
  // steps, so they neither fold nor cancel.
  EXPECT_EQ(history.undoCount(), 3u);
}

TEST(History, StepTexts) {
  EXPECT_EQ(correctionStep(17, std::nullopt, kBike).text, "17 corrected to bike");
  EXPECT_EQ(correctionStep(17, kCar, kBike).text, "17 corrected to bike (was car)");
  EXPECT_EQ(correctionStep(17, kBike, std::nullopt).text, "correction of 17 removed");
  // Just the values that differ are named, and the unchanged noise path is left out. A whole
  // number is shown without decimals, 412.5 with the one it needs.
  EXPECT_EQ(thresholdStep({200, 400, 500}, {200, 412.5f, 450}).text, "bike path 400 -> 412.5, bike area 500 -> 450");
  // The step takes the slot number, while the text names the key: 2 gives q, 0 gives 1 and 10
  // gives t.
  EXPECT_EQ(slotClearedStep(2, points({{1, 1}})).text, "slot q cleared");
  EXPECT_EQ(pointAddedStep(0, Drawing(), points({{1, 1}})).text, "point added to slot 1");
  EXPECT_EQ(pointRemovedStep(10, points({{1, 1}}), Drawing()).text, "point removed from slot t");
  const ReviewStep loaded = slotsReplacedStep({points({{1, 1}}), Drawing(), points({{2, 2}})},
                                              {points({{1, 1}}), points({{5, 5}}), Drawing()}, "slots loaded");
  // Slot 0 is the same in both lists and is left out, so undoing a load touches just the slots it
  // changed.
  EXPECT_EQ(std::get<DrawingChange>(loaded.change).slots, (std::vector<int>{1, 2}));
}

// ---------------------------------------------------------------------------
// The edit log in review.json.

class EditLogFile : public testing::Test {
 protected:
  ScratchFolder folder_;
  // Built from folder_, so it has to be declared after it.
  std::string path_ = (folder_.path / "review.json").string();

  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the call returns.
  void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string read() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(EditLogFile, RoundTripKeepsTheLogTheLimitsAndOtherKeys) {
  // The keys "note" and "future" are not settings. They stand for content that a save has to carry
  // along unchanged.
  write(R"({"edits": {"note": "checked by A.", "log": [{"op": "delete", "id": 8}]}, "future": 1})");
  ReviewFile file(path_);
  ReviewLoad loaded = file.load();
  ASSERT_FALSE(loaded.damaged) << loaded.message;
  EXPECT_TRUE(loaded.warning.empty()) << loaded.warning;
  EXPECT_EQ(loaded.settings.edits.log, std::vector<TrackEdit>{TrackEdit::remove(8)});
  // The file gives no limits for merge candidates, so the defaults of 25 frames and 60 pixels
  // apply.
  EXPECT_EQ(loaded.settings.edits.candidates.maxGapFrames, 25);
  EXPECT_EQ(loaded.settings.edits.candidates.maxGapPixels, 60.0);

  ReviewSettings changed = loaded.settings;
  // The log includes a negative id and both ends of the 32-bit range. The lowest number is written
  // as a subtraction because 2147483648 does not fit an int, and negating it would give a wider
  // type.
  changed.edits.log = {TrackEdit::merge(17, 23), TrackEdit::split(17, 412, 905), TrackEdit::remove(-8),
                       TrackEdit::merge(2147483647, -2147483647 - 1)};
  changed.edits.candidates = {30, 42.5};
  const std::optional<std::string> error = file.save(changed);
  ASSERT_FALSE(error) << *error;
  const std::string text = read();
  EXPECT_NE(text.find(R"({
        "op": "split",
        "id": 17,
        "frame": 412,
        "newId": 905
      })"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("note": "checked by A.")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("future": 1)"), std::string::npos) << text;

  // A new ReviewFile reads the result, so nothing remembered from the first load can hide a value
  // that was not written.
  const ReviewLoad again = ReviewFile(path_).load();
  ASSERT_FALSE(again.damaged) << again.message;
  EXPECT_EQ(again.settings.edits, changed.edits);
}

struct BadLogCase {
  const char* name;
  const char* edits;                     // the value of "edits"
  // The good entries of the same log, in their order. One bad entry does not stop the ones after
  // it.
  std::vector<TrackEdit> read;           // what applies
  const char* warning;                   // a part of the one line
};
void PrintTo(const BadLogCase& c, std::ostream* os) { *os << c.name; }

// The warning describes the first problem and counts the others: with 7 and "x" in the log, the 7
// is explained and "(and 1 more)" stands for the "x". The id 4294967296 is 2 to the power of 32
// and would turn into 0 if it were cut to 32 bits, so it has to be refused before any conversion.
const BadLogCase kBadLogCases[] = {
    {"unknown_op", R"({"log": [{"op": "mrege", "keep": 1, "absorb": 2}, {"op": "delete", "id": 3}]})",
     {TrackEdit::remove(3)},
     R"("edits.log[0]" is not an edit: "op" must be "merge", "split" or "delete", found "mrege"; kept under "edits.unreadable", not applied)"},
    {"negative_frame", R"({"log": [{"op": "split", "id": 1, "frame": -4, "newId": 9}]})", {},
     R"("edits.log[0]" is not an edit: "frame" must be a frame number (a whole number from 0, 32 bits), found -4)"},
    {"id_beyond_32_bits", R"({"log": [{"op": "delete", "id": 2}, {"op": "delete", "id": 4294967296}]})",
     {TrackEdit::remove(2)}, R"("edits.log[1]" is not an edit: "id" must be a whole number of 32 bits, found 4294967296)"},
    {"fractional_id", R"({"log": [{"op": "merge", "keep": 1.5, "absorb": 2}]})", {},
     R"("keep" must be a whole number of 32 bits, found 1.5)"},
    {"missing_field", R"({"log": [{"op": "merge", "keep": 1}]})", {}, R"("absorb" is missing)"},
    {"entry_not_an_object", R"({"log": [7, {"op": "delete", "id": 1}, "x"]})", {TrackEdit::remove(1)},
     R"("edits.log[0]" is not an edit: must be an object, found 7; kept under "edits.unreadable", not applied (and 1 more))"},
    {"log_not_a_list", R"({"log": {"op": "delete", "id": 1}})", {}, R"("edits.log" must be a list)"},
    {"section_is_a_list", R"([{"op": "delete", "id": 1}])", {}, R"("edits" must be an object with "log")"},
    {"bad_limits_keep_the_defaults", R"({"maxGapFrames": -1, "maxGapPixels": "far", "log": []})", {},
     R"("edits.maxGapFrames" must be a whole number >= 0, found -1; using 25 (and 1 more))"},
};

// EditLogFile already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base.
class BadLog : public EditLogFile, public testing::WithParamInterface<BadLogCase> {};

TEST_P(BadLog, OneLineTheRestAppliesAndNothingIsLostWhenWritten) {
  const BadLogCase& c = GetParam();
  // The value is pasted in as it stands, so a row can make "edits" a list instead of an object.
  // The threshold beside it shows that the other sections still load.
  const std::string original = std::string(R"({"thresholds": {"bikeMinPath": 300}, "edits": )") + c.edits + "}";
  write(original);
  ReviewFile file(path_);
  const ReviewLoad loaded = file.load();
  ASSERT_FALSE(loaded.damaged) << loaded.message;
  EXPECT_EQ(loaded.settings.thresholds.bikeMinPath, 300.0f);  // the rest of the file applies
  EXPECT_EQ(loaded.settings.edits.log, c.read);
  EXPECT_EQ(loaded.settings.edits.candidates.maxGapFrames, 25);
  // The warning has to begin with the file's name, and further down it is checked to be a single
  // line.
  EXPECT_EQ(loaded.warning.rfind("review file \"" + path_ + "\": ", 0), 0u) << loaded.warning;
  EXPECT_NE(loaded.warning.find(c.warning), std::string::npos) << loaded.warning;
  EXPECT_EQ(loaded.warning.find('\n'), std::string::npos);
  EXPECT_EQ(read(), original);  // loading never writes

  // The next save writes a valid log and keeps what could not be read.
  const std::optional<std::string> error = file.save(loaded.settings);
  ASSERT_FALSE(error) << *error;
  const ReviewLoad again = ReviewFile(path_).load();
  ASSERT_FALSE(again.damaged) << again.message;
  // Once an entry has been set aside by a save, it is no longer reported on the next load.
  EXPECT_TRUE(again.warning.empty()) << again.warning;
  EXPECT_EQ(again.settings.edits.log, c.read);
  // That row has bad limits but an empty log, so there is no entry to keep under "unreadable".
  if (std::string(c.name) != "bad_limits_keep_the_defaults") {
    EXPECT_NE(read().find("\"unreadable\""), std::string::npos) << read();
  }
  // Written again, it reads the same: nothing moves twice.
  const std::string once = read();
  ReviewFile second(path_);
  // Load and save use the same object, and the text must come out byte for byte the same, so
  // entries already set aside are not moved or doubled.
  const std::optional<std::string> secondError = second.save(second.load().settings);
  ASSERT_FALSE(secondError) << *secondError;
  EXPECT_EQ(read(), once);
}

INSTANTIATE_TEST_SUITE_P(Table, BadLog, testing::ValuesIn(kBadLogCases), CaseName());

// ---------------------------------------------------------------------------
// The detection list known by its content.

class ListIdentity : public EditLogFile {
 protected:
  std::string list_ = (folder_.path / "detections.txt").string();
  std::string copy_ = (folder_.path / "copy.txt").string();

  static void setTime(const std::string& path, std::int64_t seconds) {
    // The first entry is the access time and the second the modification time. The nanoseconds are
    // 0, so a time set here is a whole second.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
};

TEST_F(ListIdentity, ACopyWithANewTimeKeepsCorrectionsAndEdits) {
  std::ofstream(list_, std::ios::binary) << "0 : 1 car 1 2 3 4, \n1 : 1 car 2 2 3 4, \n";
  setTime(list_, 1700000000);
  ReviewSettings s;
  s.corrections = {{1, kBike}};
  s.edits.log = {TrackEdit::remove(2)};
  // The review now records which list it was made on, and everything below is compared with this
  // identity.
  s.detectionList = *detectionListIdentity(list_);

  // A copy without -p, then touched: same bytes, new time.
  fs::copy_file(list_, copy_);
  setTime(copy_, 1800000000);
  // The recorded identity is passed in as a hint. The time differs from it, so the content is
  // hashed again, and the equal bytes lead to the same list.
  const std::optional<DetectionListIdentity> copied = detectionListIdentity(copy_, s.detectionList);
  ASSERT_TRUE(copied);
  EXPECT_NE(copied->modificationTime, s.detectionList->modificationTime);
  ReviewInForce inForce = reviewInForce(s, copied, "review.json");
  EXPECT_EQ(inForce.corrections, s.corrections);
  EXPECT_EQ(inForce.edits, s.edits.log);
  EXPECT_TRUE(inForce.warning.empty()) << inForce.warning;

  // A correction made now records the new time: nothing is set aside.
  EXPECT_FALSE(adoptDetectionList(s, *copied));
  EXPECT_EQ(s.detectionList->modificationTime, copied->modificationTime);
  EXPECT_EQ(s.edits.log.size(), 1u);

  // One byte changed, same size: another list; one warning for both.
  std::ofstream(copy_, std::ios::binary) << "0 : 1 car 1 2 3 4, \n1 : 1 car 9 2 3 4, \n";
  const std::optional<DetectionListIdentity> changed = detectionListIdentity(copy_, s.detectionList);
  inForce = reviewInForce(s, changed, "review.json");
  EXPECT_TRUE(inForce.corrections.empty());
  EXPECT_TRUE(inForce.edits.empty());
  EXPECT_EQ(inForce.warning, "review file \"review.json\": 1 correction and 1 edit were made on another detection "
                             "list (size or content differ); kept in the file, not applied");
  // Set aside together when the reviewer works on the new list.
  EXPECT_TRUE(adoptDetectionList(s, *changed));
  EXPECT_TRUE(s.corrections.empty());
  EXPECT_TRUE(s.edits.log.empty());
  const std::string text = serializeReviewSettings(s);
  // The active log is empty by now, so the edit found in the text is the one set aside. Taking on
  // a new list does not delete the old work.
  EXPECT_NE(text.find(R"("op": "delete")"), std::string::npos) << text;
}

TEST_F(ListIdentity, AnUnchangedSizeAndTimeSkipsTheHash) {
  std::ofstream(list_, std::ios::binary) << "0 : 1 car 1 2 3 4, \n";
  const DetectionListIdentity real = *detectionListIdentity(list_);
  DetectionListIdentity recorded = real;
  recorded.hash ^= 1;  // a hash the bytes do not have: returned only when they are not read
  EXPECT_EQ(*detectionListIdentity(list_, recorded), recorded);
  // With the time off by one the hint no longer fits, so the bytes are read and the true hash
  // comes back.
  recorded.modificationTime += 1;
  EXPECT_EQ(*detectionListIdentity(list_, recorded), real);
  // A file that does not exist gives no identity, even when a recorded one is at hand.
  EXPECT_FALSE(detectionListIdentity((folder_.path / "absent").string(), real));
}

// ---------------------------------------------------------------------------
// INSPECTOR lines.

TEST(Inspector, EditsOfTheTrackAndItsCandidates) {
  // The split cuts 3 at frame 22, leaving it 5-21 and giving 22-30 to 4. Merging 3 into 2 is
  // refused, as 5-21 and 12-20 overlap. Then 1 (0-9) takes in 2 (12-20). After that 2 is gone and
  // 9 never existed, so the last two entries change nothing and leave no line.
  const TrackEditState state =
      applyEditLog(scene(), {TrackEdit::split(3, 22, 4), TrackEdit::merge(2, 3), TrackEdit::merge(1, 2),
                             TrackEdit::merge(4, 2), TrackEdit::remove(9)});
  EXPECT_EQ(trackEditLines(state, 3), std::vector<std::string>{"split at 22: 4"});
  EXPECT_EQ(trackEditLines(state, 4), std::vector<std::string>{"split from 3 at 22"});
  EXPECT_EQ(trackEditLines(state, 2), std::vector<std::string>{});  // its merge was refused
  // The frame shown is where the absorbed track begins, 12, and not the end of the track that
  // keeps its id.
  EXPECT_EQ(trackEditLines(state, 1), std::vector<std::string>{"merged 2 at 12"});
  // The flag picks the arrow, true for "->" and false for "<-". The distance is rounded to one
  // decimal, so 12.46 is shown as 12.5 and 8 as 8.0.
  EXPECT_EQ(candidateLine(MergeCandidate{0, 23, true, 4, 12.46}), "-> #23 gap 4 fr 12.5 px");
  EXPECT_EQ(candidateLine(MergeCandidate{0, 9, false, 3, 8.0}), "<- #9 gap 3 fr 8.0 px");
}

}  // namespace
