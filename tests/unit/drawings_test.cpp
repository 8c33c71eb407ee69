// The drawing editor's slot keys and clicks, the drawings file, and the slots
// on screen.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingRenderer.h"
#include "TestSupport.h"
#include "display/DrawingsOverlay.h"
#include "drawings/DrawingEditor.h"
#include "drawings/DrawingsFile.h"
#include "ofLog.h"
#include "ofTrueTypeFont.h"
#include "ofUtils.h"
#include "ofxXmlSettings.h"

namespace fs = std::filesystem;

namespace {

// The vertices go in first, in the given order, and the flag is set last. An empty list with
// closed set to true gives the empty but closed slot that several tests below start from or
// expect.
Drawing makeDrawing(std::vector<ofPoint> points, bool closed) {
  Drawing d;
  for (const ofPoint& p : points) d.addVertex(p);
  d.setClosed(closed);
  return d;
}

// Binary mode keeps CRLF line ends as they are, so comparisons are byte for byte. A path that
// cannot be opened comes back as an empty string rather than as an error.
std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opening the stream truncates an earlier file of the same name. The text is flushed when `out` is
// destroyed on return, so a load right after this call sees the whole content.
void writeBytes(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string fixture(const std::string& name) { return readBytes(fs::path(TR_FIXTURES) / "drawings" / name); }

// ---------------------------------------------------------------------------
// Editor: one table of event sequences from a starting state.

struct Event {
  // The kind decides how the two numbers are read. For Backspace both stay 0 and the loop in the
  // test does not look at them.
  enum Kind { Key, Click, Backspace } kind;
  int a = 0, b = 0;  // Key: slot; Click: x, y
};
Event key(int slot) { return {Event::Key, slot, 0}; }
Event click(int x, int y) { return {Event::Click, x, y}; }
Event backspace() { return {Event::Backspace, 0, 0}; }

// One slot's content, used for the state before the events as well as for the state wanted after
// them.
struct SlotState {
  int slot;
  std::vector<ofPoint> points;
  bool closed;
};

struct EditorCase {
  const char* name;
  std::vector<SlotState> start;  // slots not listed start empty and open
  bool startDrawing;
  // Set directly, so a case can start with a slot number that no key would select, such as 42, or
  // with a remembered slot while idle, such as 5.
  int startActive;
  std::vector<Event> events;
  std::vector<SlotState> expected;  // slots not listed must be empty and open
  bool isDrawing;
  int activeDrawing;  // checked only while drawing
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditorCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

// This must stay above kEditorCases. Both are initialised at run time in the order they are
// defined, and the table copies these points into its rows.
const std::vector<ofPoint> kTwo = {{5, 6, 0}, {7, 8, 0}};

// While idle, a valid key opens its slot and drops the vertices there. While drawing, a valid key
// ends the drawing and closes the slot of the key pressed, not the slot being drawn. So key 0, two
// clicks and key 1 leave slot 0 with two vertices and still open, while the empty slot 1 is
// closed. Reopening clears the closed flag together with the vertices, so a slot that is closed
// but already empty keeps its flag.
const EditorCase kEditorCases[] = {
    {"key_opens_empty_slot", {}, false, 0, {key(3)}, {}, true, 3},
    {"clicks_then_same_key_closes",
     {}, false, 0,
     {key(0), click(10, 20), click(30, 40), click(50, 60), key(0)},
     {{0, {{10, 20, 0}, {30, 40, 0}, {50, 60, 0}}, true}},
     false, 0},
    {"other_key_closes_its_own_slot",
     {}, false, 0,
     {key(0), click(10, 20), click(30, 40), key(1)},
     {{0, {{10, 20, 0}, {30, 40, 0}}, false}, {1, {}, true}},
     false, 0},
    {"other_key_closes_slot_with_vertices_keeping_them",
     {{6, kTwo, false}}, false, 0,
     {key(2), click(1, 1), key(6)},
     {{2, {{1, 1, 0}}, false}, {6, kTwo, true}},
     false, 0},
    {"reopening_slot_with_vertices_empties_it",
     {{0, kTwo, true}}, false, 0,
     {key(0), click(9, 9)},
     {{0, {{9, 9, 0}}, false}},
     true, 0},
    {"key_twice_without_clicks_leaves_slot_empty_and_closed",
     {{0, kTwo, true}}, false, 0,
     {key(0), key(0)},
     {{0, {}, true}},
     false, 0},
    {"empty_closed_slot_stays_closed_when_reopened",
     {{4, {}, true}}, false, 0,
     {key(4), click(3, 4)},
     {{4, {{3, 4, 0}}, true}},
     true, 4},
    {"clicks_while_idle_add_nothing",
     {{5, kTwo, true}}, false, 5,
     {click(1, 2), click(3, 4)},
     {{5, kTwo, true}},
     false, 0},
    {"last_slot_and_negative_click", {}, false, 0, {key(10), click(-4, 900), key(10)}, {{10, {{-4, 900, 0}}, true}}, false, 0},
    {"slot_outside_range_is_ignored_while_idle", {}, false, 0, {key(-1), key(11), click(1, 1)}, {}, false, 0},
    {"slot_outside_range_is_ignored_while_drawing",
     {}, false, 0,
     {key(1), key(11), click(2, 2)},
     {{1, {{2, 2, 0}}, false}},
     true, 1},
    {"click_with_active_slot_out_of_range_adds_nothing", {}, true, 42, {click(1, 1)}, {}, true, 42},
    {"backspace_removes_the_last_click_only",
     {}, false, 0,
     {key(2), click(1, 1), click(2, 2), click(3, 3), backspace(), click(4, 4), key(2)},
     {{2, {{1, 1, 0}, {2, 2, 0}, {4, 4, 0}}, true}},
     false, 0},
    {"backspace_on_an_empty_open_slot_keeps_its_closed_flag",
     {{4, {}, true}}, false, 0,
     {key(4), backspace(), backspace()},
     {{4, {}, true}},
     true, 4},
    {"backspace_while_idle_leaves_closed_slots_alone",
     {{5, kTwo, true}}, false, 5,
     {backspace()},
     {{5, kTwo, true}},
     false, 0},
    {"backspace_with_active_slot_out_of_range_changes_nothing", {{0, kTwo, false}}, true, 42, {backspace()}, {{0, kTwo, false}}, true, 42},
};

class DrawingEditor : public testing::TestWithParam<EditorCase> {};

// Each case builds its own DrawingSet, plays the events on it in order and then compares all the
// slots, so a change to a slot the case does not mention is noticed too.
TEST_P(DrawingEditor, FollowsTheStateTable) {
  const EditorCase& c = GetParam();
  DrawingSet set;
  // Indexing relies on a new DrawingSet already holding all its slots. The size is checked again
  // after the events.
  for (const SlotState& s : c.start) set.slots[s.slot] = makeDrawing(s.points, s.closed);
  set.isDrawing = c.startDrawing;
  set.activeDrawing = c.startActive;

  for (const Event& e : c.events) {
    if (e.kind == Event::Key)
      toggleDrawingSlot(set, e.a);
    else if (e.kind == Event::Backspace)
      removeLastDrawingVertex(set);
    else
      addDrawingVertex(set, e.a, e.b);
  }
  const std::vector<Drawing>& drawings = set.slots;
  const bool isDrawing = set.isDrawing;
  const int activeDrawing = set.activeDrawing;

  // Slots that the case does not list stay default drawings here, which is what makes them
  // required to be empty and open.
  std::vector<Drawing> expected(kDrawingSlotCount);
  for (const SlotState& s : c.expected) expected[s.slot] = makeDrawing(s.points, s.closed);
  // This has to be fatal, because the loop below indexes `drawings` up to the slot count.
  ASSERT_EQ(drawings.size(), static_cast<std::size_t>(kDrawingSlotCount));
  for (int i = 0; i < kDrawingSlotCount; ++i) {
    EXPECT_EQ(drawings[i].getVertices(), expected[i].getVertices()) << "slot " << i;
    EXPECT_EQ(drawings[i].isClosed(), expected[i].isClosed()) << "slot " << i;
  }
  EXPECT_EQ(isDrawing, c.isDrawing);
  // The slot number has no meaning while idle. The case clicks_while_idle_add_nothing starts with
  // 5 and lists 0, and it passes because the number is not compared.
  if (c.isDrawing) {
    EXPECT_EQ(activeDrawing, c.activeDrawing);
  }
}

// One test is made per row. GoogleTest needs the generated names to be unique and made of letters,
// digits and underscores, so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Table, DrawingEditor, testing::ValuesIn(kEditorCases), CaseName());

// The position in the string is the slot number: slot 0 has the key 1, slot 2 has q and slot 10
// has t. The string is built from the slot count, so a change in the count shows up here as well.
TEST(DrawingSlotKeys, AreInSlotOrder) {
  EXPECT_EQ(std::string("12qwe3456rt"), [] {
    std::string keys;
    for (int i = 0; i < kDrawingSlotCount; ++i) keys += drawingSlotKey(i);
    return keys;
  }());
  // The first numbers outside the range on both sides, -1 and 11, give the null character instead
  // of a key.
  EXPECT_EQ(drawingSlotKey(-1), '\0');
  EXPECT_EQ(drawingSlotKey(11), '\0');
}

// ---------------------------------------------------------------------------
// The drawings file, in a data folder of its own.

class DrawingsFile : public testing::Test {
 protected:
  // Every test starts from the full number of empty, open slots, so the tests can index up to
  // kDrawingSlotCount - 1 without filling the vector first.
  void SetUp() override { drawings.assign(kDrawingSlotCount, Drawing()); }
  fs::path gt() const { return scratch_.path / "gt.xml"; }
  // Keys s and l: `drawings` to gt.xml, and gt.xml into `slots` when it loads.
  DrawingsFileResult save(const std::string& name = "gt.xml") {
    // The name is taken relative to the scratch folder and may contain a subfolder, as in
    // "sub/gt.xml".
    return saveDrawingsFile(drawings, (scratch_.path / name).string());
  }
  // The loader hands back its slots separately, and they replace the caller's only when the load
  // succeeded. The warning is overwritten on each call, so it never stems from an earlier load.
  DrawingsFileResult load(std::vector<Drawing>& slots) {
    DrawingsFileLoad loaded = loadDrawingsFile(slots, gt().string());
    if (loaded.result.ok) slots = std::move(loaded.slots);
    warning = loaded.warning;
    return loaded.result;
  }
  DrawingsFileResult load() { return load(drawings); }

  ScratchFolder scratch_;
  std::vector<Drawing> drawings;
  std::string warning;  // of the last load
};

TEST_F(DrawingsFile, ElevenEmptySlotsMatchTheGoldenFile) {
  ASSERT_TRUE(save().ok);
  // The comparison covers every byte, so indentation, line ends and the elements written for empty
  // slots are all fixed by the golden file.
  EXPECT_EQ(readBytes(gt()), fixture("empty11.xml"));
  // The save goes through a temporary file beside the target, named after it with ".tmp" added.
  // After a successful save it must be gone.
  EXPECT_FALSE(fs::exists(scratch_.path / "gt.xml.tmp"));
}

TEST_F(DrawingsFile, CoordinatesAreWrittenWithNineDecimals) {
  struct Row {
    // The type matters for the 0.1 row: as a float it is about 0.10000000149, which gives
    // 0.100000001 with nine decimals. A double would give 0.100000000.
    float value;
    const char* text;
  };
  // A 32-bit float widened to double: 0.1f prints its own digits.
  const Row rows[] = {{412, "412.000000000"}, {-3, "-3.000000000"}, {0, "0.000000000"}, {0.1f, "0.100000001"},
                      {1299.5f, "1299.500000000"}};
  for (const Row& r : rows) {
    drawings[0] = makeDrawing({{r.value, 7, 0}}, false);
    // The text is made in memory, so no file is needed. The search includes the indentation and
    // the line end, which pins the layout of the line along with the number.
    const std::string text = drawingsDocumentText(drawings);
    EXPECT_NE(text.find("                <X>" + std::string(r.text) + "</X>\n"), std::string::npos) << r.text;
  }
}

TEST_F(DrawingsFile, ClickedVertexIsWrittenAndReadBack) {
  drawings[0] = makeDrawing({{412, 305, 0}}, false);
  ASSERT_TRUE(save().ok);
  const std::string text = readBytes(gt());
  EXPECT_NE(text.find("        <shape>\n"
                      "            <shapeNum>0</shapeNum>\n"
                      "            <point>\n"
                      "                <X>412.000000000</X>\n"
                      "                <Y>305.000000000</Y>\n"
                      "            </point>\n"
                      "        </shape>\n"),
            std::string::npos)
      << text;
  // What lies on disk is exactly what drawingsDocumentText returns, so tests may check the layout
  // through either of them.
  EXPECT_EQ(text, drawingsDocumentText(drawings));

  // The load goes into new slots, so the vertex found below can only come from the file and not
  // from `drawings`.
  std::vector<Drawing> loaded(kDrawingSlotCount);
  ASSERT_TRUE(load(loaded).ok);
  EXPECT_EQ(loaded[0].getVertices(), std::vector<ofPoint>({{412, 305, 0}}));
  // Every slot a shape reaches ends closed, empty ones too.
  for (int i = 0; i < kDrawingSlotCount; ++i) EXPECT_TRUE(loaded[i].isClosed()) << i;
  for (int i = 1; i < kDrawingSlotCount; ++i) EXPECT_EQ(loaded[i].size(), 0u) << i;
}

TEST_F(DrawingsFile, HandEditedValuesReadAsLeadingIntegers) {
  // CRLF line ends, fractions, blanks, words, a missing X and empty elements.
  writeBytes(gt(), fixture("hand_edited.xml"));
  // Slot 0 holds two vertices beforehand. If loading appended instead of replacing, they would
  // stand in front of the five expected ones.
  drawings[0] = makeDrawing(kTwo, false);
  LogCapture log;
  ASSERT_TRUE(load().ok);
  // Coordinates without a usable number appear as 0, and their points stay in the list rather than
  // being dropped, so the later vertices keep their place.
  EXPECT_EQ(drawings[0].getVertices(),
            std::vector<ofPoint>({{12, -3, 0}, {40, 0, 0}, {0, 77, 0}, {0, 0, 0}, {1, 8, 0}}));
  EXPECT_TRUE(drawings[0].isClosed());
  // Odd values are accepted silently: they cause neither a log line nor a warning.
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(warning, "");
}

TEST_F(DrawingsFile, MissingFileSaysSoAndChangesNothing) {
  // One slot with vertices and one that is empty but closed, so that a lost vertex and a lost
  // closed flag would both show in the comparison.
  drawings[2] = makeDrawing(kTwo, false);
  drawings[5] = makeDrawing({}, true);
  const std::vector<Drawing> before = drawings;
  const DrawingsFileResult result = load();
  EXPECT_FALSE(result.ok);
  // A failed load reports a fixed sentence, then the path, then the reason, which here is the
  // system's own text for a missing file.
  EXPECT_EQ(result.message, "Setting file did not load correctly. " + gt().string() + ": No such file or directory");
  EXPECT_EQ(drawings, before);

  // Saving afterwards creates the file.
  EXPECT_TRUE(save().ok);
  EXPECT_TRUE(fs::is_regular_file(gt()));
}

// A directory where gt.xml belongs: loading and saving refuse it with the
// reason, and nothing throws out of the key handler.
TEST_F(DrawingsFile, DirectoryInPlaceOfTheFileFailsToLoadAndToSave) {
  // The folder is empty, so a save that removed or replaced it could succeed unnoticed. The check
  // at the end of the test makes sure it is still a folder.
  fs::create_directory(gt());
  drawings[1] = makeDrawing(kTwo, true);
  const std::vector<Drawing> before = drawings;
  {
    const DrawingsFileResult result = load();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message,
              "Setting file did not load correctly. " + gt().string() + ": it is a folder, not a regular file");
    EXPECT_EQ(drawings, before);
  }
  {
    const DrawingsFileResult result = save();
    EXPECT_FALSE(result.ok);
    // For the save, this test fixes just that the path is named. The wording of the reason is left
    // open.
    EXPECT_NE(result.message.find(gt().string()), std::string::npos) << result.message;
  }
  EXPECT_TRUE(fs::is_directory(gt()));
}

TEST_F(DrawingsFile, MalformedDocumentsAreRejectedWithoutChangingSlots) {
  struct Row {
    const char* name;
    std::string text;
  };
  // The rows cover text cut off in the middle, tags closed in the wrong order, no bytes at all,
  // white space alone and text without any element.
  const Row rows[] = {
      {"truncated", fixture("truncated.xml")},
      {"mismatched", "<settings><shapes></settings></shapes>\n"},
      {"empty", ""},
      {"blank", "  \n\n"},
      {"plain_text", "1 2 3\n"},
      {"unclosed_tag", "<settings><shapes><shape"},
  };
  drawings[0] = makeDrawing(kTwo, true);
  const std::vector<Drawing> before = drawings;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    writeBytes(gt(), r.text);
    const DrawingsFileResult result = load();
    EXPECT_FALSE(result.ok);
    // Zero bytes have a reason of their own. The blank row does contain bytes, so it is reported
    // as not well-formed, like the others.
    const std::string reason = r.text.empty() ? "the file is empty" : "not well-formed XML, or nested deeper than 256 levels";
    EXPECT_EQ(result.message, "Setting file did not load correctly. " + gt().string() + ": " + reason);
    // `before` is taken once ahead of the loop, so damage done by one row would also show in the
    // rows after it.
    EXPECT_EQ(drawings, before);
  }
}

TEST_F(DrawingsFile, ShapesFillSlotsInDocumentOrderIgnoringShapeNum) {
  writeBytes(gt(), fixture("shapenum7.xml"));
  // Slots 1 and 7 are filled beforehand to tell apart a slot that is emptied by a shape and a slot
  // that no shape reaches.
  drawings[1] = makeDrawing(kTwo, false);
  drawings[7] = makeDrawing(kTwo, false);
  ASSERT_TRUE(load().ok);
  EXPECT_EQ(drawings[0], makeDrawing({{100, 60, 0}, {140, 90, 0}}, true));
  // The second shape (shapeNum 3, no points) empties and closes slot 1.
  EXPECT_EQ(drawings[1], makeDrawing({}, true));
  // Slots the file does not reach are left as they were.
  EXPECT_EQ(drawings[7], makeDrawing(kTwo, false));
  // The second shape carries shapeNum 3 and went to slot 1. Had the number been used, slot 3 would
  // now be closed and differ from a default drawing.
  EXPECT_EQ(drawings[3], Drawing());
}

TEST_F(DrawingsFile, ShapesBeyondTheLastSlotAreIgnoredWithOneWarning) {
  writeBytes(gt(), fixture("twelve_shapes.xml"));
  ASSERT_TRUE(load().ok);
  ASSERT_EQ(drawings.size(), static_cast<std::size_t>(kDrawingSlotCount));
  for (int i = 0; i < kDrawingSlotCount; ++i) {
    // Each shape holds one point made from its position, for example (1, 2) in slot 0 and (101,
    // 102) in slot 10, so shapes shifted by one slot would be noticed.
    const float x = static_cast<float>(i * 10 + 1), y = static_cast<float>(i * 10 + 2);
    EXPECT_EQ(drawings[i], makeDrawing({{x, y, 0}}, true)) << i;
  }
  // Twelve shapes for eleven slots leave one over, hence the singular "shape". The load still
  // counts as successful.
  EXPECT_EQ(warning, gt().string() + ": 1 shape beyond the 11 drawing slots ignored");
}

TEST_F(DrawingsFile, MissingLevelsAreReportedAndReadWhereTheyStand) {
  struct Row {
    const char* name;
    const char* text;
    // The exact log lines in order, one for each level that could not be entered.
    std::vector<std::string> errors;
    std::vector<ofPoint> slot0;  // empty: nothing loaded, slot 0 untouched
  };
  // A level that is missing is skipped and reading goes on from where it stands. In no_settings
  // the first push fails, the second finds "shapes" at the top, and the point (4, 5) still reaches
  // slot 0. In "neither" the shape lies inside "other", where it is not found, so slot 0 keeps its
  // two vertices and stays open.
  const Row rows[] = {
      {"no_settings", "<shapes><shape><point><X>4</X><Y>5</Y></point></shape></shapes>",
       {"[error] ofxXmlSettings: pushTag(): tag \"settings\" not found\n"},
       {{4, 5, 0}}},
      {"no_shapes", "<settings><shape><point><X>6</X><Y>7</Y></point></shape></settings>",
       {"[error] ofxXmlSettings: pushTag(): tag \"shapes\" not found\n"},
       {{6, 7, 0}}},
      {"neither", "<other><shape/></other>",
       {"[error] ofxXmlSettings: pushTag(): tag \"settings\" not found\n",
        "[error] ofxXmlSettings: pushTag(): tag \"shapes\" not found\n"},
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<Drawing> slots(kDrawingSlotCount);
    slots[0] = makeDrawing(kTwo, false);
    LogCapture log;
    ofxXmlSettings xml;
    ASSERT_TRUE(xml.loadFromString(r.text));
    const DrawingsRead read = readDrawingsDocument(xml, slots, "gt.xml");
    EXPECT_EQ(log.lines, r.errors);
    EXPECT_EQ(read.slots[0], r.slot0.empty() ? makeDrawing(kTwo, false) : makeDrawing(r.slot0, true));
    // The reader must leave as many levels as it really entered. Popping one for a failed push
    // would leave the document at the wrong level.
    EXPECT_EQ(xml.getPushLevel(), 0);
    // Missing levels are logged but do not make the load fail, even when no shape was found.
    EXPECT_TRUE(loadDrawingsText(r.text, slots, "gt.xml").result.ok);
  }
}

TEST_F(DrawingsFile, SaveLoadSaveKeepsEverySlotOnce) {
  drawings[0] = makeDrawing({{412, 305, 0}, {500, 305, 0}, {500, 400, 0}}, true);
  drawings[3] = makeDrawing({{1, 2, 0}}, false);  // still open when saved
  drawings[10] = makeDrawing({{1299, 799, 0}, {0, 0, 0}}, true);
  ASSERT_TRUE(save().ok);
  const std::string first = readBytes(gt());

  // Load into the same slots, as key s then key l does.
  ASSERT_TRUE(load().ok);
  // Three vertices and not six: loading replaces what the slot held.
  EXPECT_EQ(drawings[0].size(), 3u);
  EXPECT_EQ(drawings[3], makeDrawing({{1, 2, 0}}, true));
  EXPECT_EQ(drawings[10].size(), 2u);

  ASSERT_TRUE(save().ok);
  // Slot 3 was open at the first save and closed at the second, yet the bytes are equal. The
  // closed flag is therefore not part of the file, and loading sets it anew.
  EXPECT_EQ(readBytes(gt()), first);
}

TEST_F(DrawingsFile, FailedSaveKeepsThePreviousFileAndSaysSo) {
  drawings[0] = makeDrawing({{412, 305, 0}}, true);
  ASSERT_TRUE(save().ok);
  const std::string previous = readBytes(gt());

  // The temporary file cannot be created: a directory stands in its place.
  fs::create_directory(scratch_.path / "gt.xml.tmp");
  // The new content differs from the saved one, so a file that was overwritten in spite of the
  // failure would be noticed.
  drawings[0] = makeDrawing({{1, 1, 0}}, true);
  {
    const DrawingsFileResult result = save();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find((scratch_.path / "gt.xml").string()), std::string::npos) << result.message;
  }
  EXPECT_EQ(readBytes(gt()), previous);
  // This clears the way for the saves below, which need the same temporary name.
  fs::remove(scratch_.path / "gt.xml.tmp");

  // The target itself is a directory: the rename fails and no temporary is left.
  const fs::path other = scratch_.path / "sub";
  fs::create_directories(other / "gt.xml");
  {
    const DrawingsFileResult result = save("sub/gt.xml");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("sub/gt.xml"), std::string::npos) << result.message;
  }
  EXPECT_TRUE(fs::is_directory(other / "gt.xml"));
  EXPECT_FALSE(fs::exists(other / "gt.xml.tmp"));

  // Once the way is clear the next save goes through.
  EXPECT_TRUE(save().ok);
  // Slot 0 still holds the vertex (1, 1) from the failed attempt, so the content has to differ
  // from the first save.
  EXPECT_NE(readBytes(gt()), previous);
}

// ---------------------------------------------------------------------------
// The slots on screen.

struct Overlay : testing::Test {
  // It keeps the draw commands in a list instead of painting, and the tests ask for them by kind
  // in the order they were issued.
  RecordingRenderer renderer;
  ofTrueTypeFont font;  // not loaded: the recording renderer still lists the text
  std::vector<Drawing> drawings = std::vector<Drawing>(kDrawingSlotCount);
};

TEST_F(Overlay, EmptySlotsDrawNothing) {
  drawings[4].setClosed(true);
  // The fields are given in the order slots, drawing or idle, active slot. Slot 4 is closed and
  // also the active one here, and still gets no line, marker or key label, because it has no
  // vertices.
  drawDrawings(renderer, DrawingSet{drawings, true, 4}, font);
  EXPECT_TRUE(renderer.commands().empty());
  // Each style that was pushed must have been popped again, also when nothing is drawn.
  EXPECT_EQ(renderer.getStyleDepth(), 0u);
}

TEST_F(Overlay, ClosedSlotIsALoopAndTheOpenSlotAMarkedStrip) {
  drawings[0] = makeDrawing({{10, 20, 0}, {30, 20, 0}, {30, 40, 0}}, true);
  drawings[9] = makeDrawing({{100, 100, 0}, {120, 110, 0}}, false);
  drawDrawings(renderer, DrawingSet{drawings, true, 9}, font);

  const auto lines = renderer.commandsOf(DrawCommand::Polyline);
  // Just the two outlines: the zone with three vertices gets no arrowhead, and neither does the
  // slot being drawn. The check is fatal because both entries are indexed below.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].closed);
  EXPECT_EQ(lines[0].points, drawings[0].getVertices());  // window pixels, no shift
  EXPECT_FALSE(lines[1].closed);
  EXPECT_EQ(lines[1].points, drawings[9].getVertices());
  EXPECT_NE(lines[0].style.color, lines[1].style.color);
  EXPECT_FALSE(lines[0].style.fill);

  // Markers only on the open slot's vertices, centred on them.
  const auto marks = renderer.commandsOf(DrawCommand::Rectangle);
  ASSERT_EQ(marks.size(), 2u);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_EQ(marks[i].rect.getCenter(), drawings[9][i]);
    EXPECT_EQ(marks[i].style.color, lines[1].style.color);
  }

  // The zone's "in" near its vertex mean (23.3, 26.7), then the keys; the open slot shows no arrowhead.
  const auto labels = renderer.commandsOf(DrawCommand::String);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].text, "in");
  EXPECT_NEAR(labels[0].x, 23.3, 12);
  EXPECT_NEAR(labels[0].y, 26.7, 12);
  EXPECT_EQ(labels[0].style.color, lines[0].style.color);
  // Each key label is the slot's own key: 1 for slot 0 and r for slot 9. The latter is expected
  // within 12 pixels of its slot's first vertex, (100, 100).
  EXPECT_EQ(labels[1].text, "1");
  EXPECT_EQ(labels[2].text, "r");
  EXPECT_NEAR(labels[2].x, 100, 12);
  EXPECT_NEAR(labels[2].y, 100, 12);
  EXPECT_EQ(labels[2].style.color, lines[1].style.color);

  EXPECT_EQ(renderer.getStyleDepth(), 0u);
  // The drawing colours must not leak into whatever is painted next, so the current style is back
  // at the default colour.
  EXPECT_EQ(renderer.getStyle().color, ofColor());
}

TEST_F(Overlay, ReopenedClosedSlotIsShownOpenAndUnclosedIdleSlotAsAStrip) {
  drawings[2] = makeDrawing({{1, 1, 0}, {5, 5, 0}}, true);   // reopened empty-but-closed slot, now drawn into
  drawings[3] = makeDrawing({{9, 9, 0}, {15, 9, 0}}, false);  // left open by another slot's key
  drawDrawings(renderer, DrawingSet{drawings, true, 2}, font);
  const auto lines = renderer.commandsOf(DrawCommand::Polyline);
  ASSERT_EQ(lines.size(), 3u);  // slot 2, slot 3 and slot 3's arrowhead (the open slot has none)
  // Slot 2 has its closed flag set, but being the slot in work outweighs the flag and it is shown
  // as a strip.
  EXPECT_FALSE(lines[0].closed);
  EXPECT_FALSE(lines[1].closed);
  EXPECT_EQ(lines[2].points.size(), 3u);
  EXPECT_EQ(renderer.commandsOf(DrawCommand::Rectangle).size(), 2u);  // slot 2's vertices only

  // Without this the commands of the first drawing would be counted together with those of the
  // second.
  renderer.reset();
  drawDrawings(renderer, DrawingSet{drawings, false, 2}, font);  // idle: the flags decide
  const auto idle = renderer.commandsOf(DrawCommand::Polyline);
  // The order is slot 2, its arrowhead, slot 3, its arrowhead, which is why the lines themselves
  // are at 0 and 2.
  ASSERT_EQ(idle.size(), 4u);  // each line and its arrowhead
  EXPECT_TRUE(idle[0].closed);
  EXPECT_FALSE(idle[2].closed);
  EXPECT_TRUE(renderer.commandsOf(DrawCommand::Rectangle).empty());
}

// The arrowhead's base centre sits on the line's midpoint and its tip on the
// forward side: the right of vertex 0 -> vertex 1 on screen (y down), the
// side a forward crossing ends on.
TEST(LineArrowhead, TipPointsToTheForwardSide) {
  struct Case {
    const char* name;
    ofPoint from, to;
    ofPoint tipDirection;  // unit vector from the midpoint to the tip
  };
  // For a line with direction (dx, dy) the tip lies towards (-dy, dx). From (0, 0) to (100, 0) the
  // midpoint is (50, 0) and the tip is below it on screen, at a greater y. Swapping the ends turns
  // the arrow round.
  const Case cases[] = {
      {"rightwards_points_down", {0, 0, 0}, {100, 0, 0}, {0, 1, 0}},
      {"leftwards_points_up", {100, 0, 0}, {0, 0, 0}, {0, -1, 0}},
      {"downwards_points_left", {0, 0, 0}, {0, 100, 0}, {-1, 0, 0}},
      {"upwards_points_right", {0, 100, 0}, {0, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two points are the corners of the base and the third is the tip. The checks below
    // depend on that order.
    const std::vector<ofPoint> head = lineArrowhead(c.from, c.to);
    ASSERT_EQ(head.size(), 3u);
    const ofPoint mid((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2);
    EXPECT_NEAR((head[0].x + head[1].x) / 2, mid.x, 1e-4);
    EXPECT_NEAR((head[0].y + head[1].y) / 2, mid.y, 1e-4);
    const float tx = head[2].x - mid.x, ty = head[2].y - mid.y;
    const float length = std::sqrt(tx * tx + ty * ty);
    // This guards the divisions below, since a tip on the midpoint would have no direction.
    ASSERT_GT(length, 0.0f);
    EXPECT_NEAR(tx / length, c.tipDirection.x, 1e-4);
    EXPECT_NEAR(ty / length, c.tipDirection.y, 1e-4);
  }
  // Two equal ends give no direction, so there is no arrowhead, not even a degenerate one.
  EXPECT_TRUE(lineArrowhead({5, 5, 0}, {5, 5, 0}).empty());
}

TEST(DrawingSlotColors, AreAllDifferent) {
  // The inner loop starts at i + 1, so each pair is compared once and no colour is compared with
  // itself.
  for (int i = 0; i < kDrawingSlotCount; ++i)
    for (int j = i + 1; j < kDrawingSlotCount; ++j) EXPECT_NE(drawingSlotColor(i), drawingSlotColor(j)) << i << " " << j;
}

}  // namespace

// ---------------------------------------------------------------------------
// What save and load say, and the file's identity kept across a save.

TEST_F(DrawingsFile, SaveAndLoadSayWhatTheyDid) {
  drawings[0] = makeDrawing(kTwo, true);
  drawings[4] = makeDrawing({{7, 8, 0}}, true);
  const DrawingsFileResult saved = saveDrawingsFile(drawings, gt().string());
  EXPECT_TRUE(saved.ok);
  // The slot count covers the empty slots too, while the vertices are summed over all of them: 2
  // in slot 0 and 1 in slot 4 make 3.
  EXPECT_EQ(saved.message, "saved 11 slots (3 vertices) to " + gt().string());
  const DrawingsFileLoad loaded = loadDrawingsFile(std::vector<Drawing>(kDrawingSlotCount), gt().string());
  EXPECT_TRUE(loaded.result.ok);
  EXPECT_EQ(loaded.result.message, "loaded 11 slots from " + gt().string());
  EXPECT_EQ(loaded.slots[4].size(), 1u);
}

// Every load that fails names the file and why, changes no slot, and never
// blocks (a FIFO with no writer would hold a plain open for good).
TEST_F(DrawingsFile, LoadFailuresNameFileAndReason) {
  struct Row {
    const char* name;
    // This puts the wanted obstacle at the path. It returns void, which GoogleTest requires of a
    // function containing ASSERT_EQ. Such an assertion leaves just the lambda, not the whole test.
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  const Row rows[] = {
      {"missing", [](const fs::path&) {}, "No such file or directory"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder, not a regular file"},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "named pipe"},
      {"empty", [](const fs::path& p) { writeBytes(p, ""); }, "the file is empty"},
      {"malformed", [](const fs::path& p) { writeBytes(p, "<settings><shapes>"); }, "not well-formed XML"},
  };
  drawings[3] = makeDrawing(kTwo, false);
  const std::vector<Drawing> before = drawings;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // This clears what the row before left behind, be it a file, a folder or a pipe, and does
    // nothing when the path does not exist.
    fs::remove_all(gt());
    r.make(gt());
    // The load runs under a time limit, so one that blocks on the pipe is reported as a failure
    // instead of hanging the test run.
    const DrawingsFileLoad load = finishesWithin(10, [&] { return loadDrawingsFile(drawings, gt().string()); });
    const DrawingsFileResult& result = load.result;
    EXPECT_FALSE(result.ok);
    // Searching backwards from position 0 can match at the start alone, so this checks that the
    // message begins with the text.
    EXPECT_EQ(result.message.rfind("Setting file did not load correctly. " + gt().string() + ": ", 0), 0u)
        << result.message;
    EXPECT_NE(result.message.find(r.reason), std::string::npos) << result.message;
    // Even a failed load returns slots, and they equal the ones passed in.
    EXPECT_EQ(load.slots, before);
  }
}

// Through a symbolic link the file it points to is replaced and the link
// stays; the replaced file keeps its permission bits, whatever they are.
TEST_F(DrawingsFile, SaveThroughSymlinkKeepsLinkAndPermissionBits) {
  // The target lies in another folder than the link, so a save that replaced the link itself or
  // left its temporary file on either side can be told apart.
  const fs::path target = scratch_.path / "kept" / "drawings-of-site-4.xml";
  fs::create_directories(target.parent_path());
  // None of these is 0644, the mode a new file usually gets under a umask of 022, so bits that
  // were not carried over would be noticed.
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0604), fs::perms(0600)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // This removes the link and not its target. In the first round there is nothing to remove,
    // which is no error.
    fs::remove(gt());
    writeBytes(target, "old");
    fs::permissions(target, mode);
    fs::create_symlink(target, gt());
    // The vertex is made from the mode, so each round writes something different: 0640 is 416 in
    // decimal, 0604 is 388 and 0600 is 384.
    drawings[0] = makeDrawing({{static_cast<float>(static_cast<int>(mode)), 1, 0}}, true);
    const DrawingsFileResult result = saveDrawingsFile(drawings, gt().string());
    ASSERT_TRUE(result.ok) << result.message;
    // symlink_status looks at the link itself. The status call further down follows it to the
    // target.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(gt())));
    EXPECT_EQ(fs::read_symlink(gt()), target);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, mode);
    const DrawingsFileLoad back = loadDrawingsFile(std::vector<Drawing>(kDrawingSlotCount), gt().string());
    ASSERT_TRUE(back.result.ok);
    EXPECT_EQ(back.slots[0].getVertices(), drawings[0].getVertices());
    EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
    EXPECT_FALSE(fs::exists(gt().string() + ".tmp"));
  }
}

// No temporary file can be made beside the file: the save says it could not
// be done safely and the old file stays as it was.
TEST_F(DrawingsFile, SaveThatCannotBeAtomicSaysSoAndKeepsTheOldFile) {
  writeBytes(gt(), "previous");
  // The folder takes the name the temporary file needs, which makes the save fail before the old
  // file is touched.
  fs::create_directory(gt().string() + ".tmp");
  drawings[0] = makeDrawing(kTwo, true);
  const DrawingsFileResult result = saveDrawingsFile(drawings, gt().string());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find(gt().string()), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("the previous file is kept"), std::string::npos) << result.message;
  EXPECT_EQ(readBytes(gt()), "previous");
}
