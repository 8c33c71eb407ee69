// The widget kit driven without a window: layout, mouse and key input, events
// per panel, visibility, colours and what a panel draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "RecordingRenderer.h"
#include "TestSupport.h"
#include "ofEvents.h"
#include "ofUtils.h"
#include "ofxUI.h"

namespace fs = std::filesystem;

// Readable failure messages for rectangles and colours.
void PrintTo(const ofRectangle& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}
// The int casts make the channels print as numbers; a channel stored in a char-sized type would
// otherwise go to the stream as a character.
void PrintTo(const ofColor& c, std::ostream* os) {
  *os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

namespace {

// Arrow key codes handed to keyPressed. They lie above 255, so they cannot collide with a plain
// character such as 'a', which the tests send through the same parameter.
constexpr int kLeft = 356, kUp = 357, kRight = 358, kDown = 359;

// Records every event of the panels it listens to, with the state read at the
// moment of the event (as the application's listener does).
struct EventLog {
  // The defaults matter: an event from a toggle leaves sliderValue at 0 and an event from a slider
  // leaves toggleValue false, so a test should read the field that fits the widget it acted on.
  struct Entry {
    std::string name;
    bool toggleValue = false;
    float sliderValue = 0;
  };
  std::vector<Entry> entries;
  // Copies name and value out of the event instead of keeping the widget pointer. A drag that
  // reports 50, 100, 0 and 75 can then be checked step by step afterwards, although the slider
  // itself holds just the last value.
  void onEvent(ofxUIEventArgs& e) {
    Entry entry;
    entry.name = e.getName();
    // getToggle and getSlider act as type tests here: a null result means the sender is of another
    // kind, and the matching field keeps its default.
    if (ofxUIToggle* t = e.getToggle()) entry.toggleValue = t->getValue();
    if (ofxUISlider* s = e.getSlider()) entry.sliderValue = s->getScaledValue();
    entries.push_back(entry);
  }
  // Registers the address of this log with the panel, so the log must stay where it is and be
  // alive for each event that follows. Calling it on two panels would collect both into one list,
  // in the order of arrival.
  void listen(ofxUICanvas& canvas) { ofAddListener(canvas.newGUIEvent, this, &EventLog::onEvent); }
};

// A data folder of our own for each test, so fonts and images are exactly what
// the test puts there.
class DataFolder {
 public:
  // The GUI subfolder is made up front because cv::imwrite does not create missing folders, and
  // the image test writes GUI/play.png.
  DataFolder() { fs::create_directories(scratch_.path / "GUI"); }
  fs::path path(const std::string& name) const { return scratch_.path / name; }
  // The tests that need a font call this before they build their canvas. Calling it twice on one
  // folder throws, since fs::copy_file refuses an existing target by default.
  void installFont() const { fs::copy_file(TR_TEST_FONT, path(ofxUIFontSet::kFontFile)); }

 private:
  ScratchFolder scratch_;
  // Must stay below scratch_: members are built in order of declaration and this one takes
  // scratch_.folder(). Destruction runs in reverse, so the root object goes before the folder it
  // was given.
  DataPathRoot root_{scratch_.folder()};
};

ofPoint centre(const ofRectangle& r) { return r.getCenter(); }

// Matches position and size exactly and keeps the drawing order, so the first element is the
// bottommost rectangle painted at that place. Filled rectangles and outlines both count, which is
// why callers also look at style.fill.
std::vector<DrawCommand> rectanglesAt(const RecordingRenderer& r, const ofRectangle& where) {
  std::vector<DrawCommand> out;
  for (const DrawCommand& c : r.commandsOf(DrawCommand::Rectangle))
    if (c.rect == where) out.push_back(c);
  return out;
}

// ---------------------------------------------------------------------------
// Layout

struct PlacementRow {
  const char* what;
  bool right;
  float width, height;
  // Absolute window coordinates, so the panel's own origin of (10, 20) is included.
  ofRectangle expected;
};

// The rows build on each other in one panel, so changing or inserting one shifts those after it.
// Padding is 4: the first widget lands at 10 + 4 = 14 and 20 + 4 = 24, the next one right at 14 +
// 30 + 4 = 48. Going down returns to x 14 and uses the height of the last widget, 16, giving 24 +
// 16 + 4 = 44. The last row gives 44 + 30 + 4 = 78.
TEST(WidgetLayout, WidgetsGoBelowOrRightOfTheLastOneAdded) {
  DataFolder data;
  ofxUICanvas canvas(10, 20, 200, 100);
  const PlacementRow rows[] = {
      {"first widget sits at the padding", false, 30, 10, {14, 24, 30, 10}},
      {"right: top edges level", true, 20, 16, {48, 24, 20, 16}},
      {"down: left padding, under the last one", false, 10, 10, {14, 44, 10, 10}},
      {"right again", true, 50, 5, {28, 44, 50, 5}},
      {"right of a short widget keeps its top", true, 8, 30, {82, 44, 8, 30}},
      {"down goes under the last, not the tallest", false, 12, 12, {14, 78, 12, 12}},
  };
  for (const PlacementRow& row : rows) {
    SCOPED_TRACE(row.what);
    // The raw pointer is handed to the canvas and not deleted by the test; the same holds for the
    // other widgets created in these tests. It is used afterwards only while the canvas is alive.
    auto* toggle = new ofxUIToggle(row.what, false, row.width, row.height);
    if (row.right)
      canvas.addWidgetRight(toggle);
    else
      canvas.addWidgetDown(toggle);
    EXPECT_EQ(toggle->getRect(), row.expected);
  }
  EXPECT_EQ(canvas.getRect(), ofRectangle(10, 20, 200, 100)) << "adding widgets does not resize the panel";
}

// A widget created without a width takes the panel's width less padding on both sides, 460 - 2 * 4
// = 452, while one with its own size keeps it.
TEST(WidgetLayout, SpacerAndLabelToggleSpanThePanelLessPadding) {
  DataFolder data;
  ofxUICanvas canvas(20, 460, 460, 150);
  ofxUISpacer* spacer = canvas.addSpacer(1);
  auto* toggle = canvas.addWidgetDown(new ofxUILabelToggle("PROCESS DATA", false));
  auto* narrow = canvas.addWidgetDown(new ofxUILabelToggle("NARROW", false, 100, 30));
  EXPECT_EQ(spacer->getRect(), ofRectangle(24, 464, 452, 1));
  EXPECT_EQ(toggle->getRect(), ofRectangle(24, 469, 452, OFX_UI_BUTTON_HEIGHT));
  // The y of 489 is 469 + 16 + 4, so this row also fixes OFX_UI_BUTTON_HEIGHT at 16. Changing that
  // constant means changing this number.
  EXPECT_EQ(narrow->getRect(), ofRectangle(24, 489, 100, 30));
}

// The panel's origin stays and its size becomes the extent of the widgets plus padding. For
// "grows" the second toggle starts at 4 + 20 + 4 = 28 and ends at 38, so the height is 42; the
// width follows the wider toggle, 4 + 80 + 4 = 88. With no widgets there is no extent to wrap and
// the size is left alone.
TEST(WidgetLayout, FitToWidgetsWrapsThemInPadding) {
  DataFolder data;
  struct Row {
    const char* what;
    ofRectangle panel;
    std::vector<ofRectangle> toggles;  // only width and height used, all added down
    ofRectangle expected;
  };
  const Row rows[] = {
      {"grows", {0, 0, 10, 10}, {{0, 0, 50, 20}, {0, 0, 80, 10}}, {0, 0, 88, 42}},
      {"shrinks", {5, 5, 500, 500}, {{0, 0, 20, 20}}, {5, 5, 28, 28}},
      {"no widgets: unchanged", {1, 2, 3, 4}, {}, {1, 2, 3, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ofxUICanvas canvas(row.panel.x, row.panel.y, row.panel.width, row.panel.height);
    for (const ofRectangle& r : row.toggles) canvas.addWidgetDown(new ofxUIToggle("T", false, r.width, r.height));
    canvas.autoSizeToFitWidgets();
    EXPECT_EQ(canvas.getRect(), row.expected);
  }
}

// The main panel's recipe: the slider's bar sits level with the play button, and
// the fitted panel holds the whole slider, text line included, with or without
// the kit's font.
TEST(WidgetLayout, MainPanelRecipeFitsWithAndWithoutFont) {
  for (const bool withFont : {false, true}) {
    SCOPED_TRACE(withFont ? "font present" : "font missing");
    // Created inside the loop so that each pass starts with an empty folder; one shared by both
    // passes would carry files over from one to the next.
    DataFolder data;
    if (withFont) data.installFont();
    ofxUICanvas canvas(10, 630, 1000, 100);
    // Confirms that the pass really runs in the state it is named for, so the font-missing pass
    // cannot succeed by finding a font elsewhere.
    EXPECT_EQ(canvas.getFonts().isLoaded(OFX_UI_FONT_SMALL), withFont);
    canvas.addSpacer(1);
    auto* label = canvas.addWidgetDown(new ofxUILabel("MAIN CONTROL", OFX_UI_FONT_MEDIUM));
    auto* play = canvas.addWidgetDown(new ofxUIImageToggle(22, 18, false, "GUI/play.png", "PLAY_MAIN_BT", OFX_UI_FONT_SMALL));
    auto* slider = new ofxUISlider("TIME: ", 0, 99, 0, 960, 16);
    canvas.addWidgetRight(slider);
    canvas.autoSizeToFitWidgets();

    // 630 + 4 of padding, 1 for the spacer and 4 for the gap give 639. The label's size depends on
    // whether a font is present, so it is only required to be positive, and the widgets below are
    // checked relative to its bottom edge.
    EXPECT_EQ(label->getRect().y, 639);
    EXPECT_GT(label->getRect().height, 0);
    EXPECT_GT(label->getRect().width, 0);
    EXPECT_EQ(play->getRect(), ofRectangle(14, label->getRect().getMaxY() + 4, 22, 18));
    // x is 14 + 22 + 4 = 40, right of the play button. The bar ends at 1000, short of the spacer's
    // end at 1006, so the spacer decides the fitted width.
    EXPECT_EQ(slider->getBarRect(), ofRectangle(40, play->getRect().y, 960, 16));
    EXPECT_GT(slider->getRect().height, 16) << "the text line under the bar belongs to the slider";
    const ofRectangle panel = canvas.getRect();
    EXPECT_EQ(panel.width, 1000) << "the spacer (992 wide) is the widest widget";
    EXPECT_EQ(panel.getMaxY(), slider->getRect().getMaxY() + 4);
  }
}

// Text must stay inside the widget that draws it, so that fit-to-widgets holds it.
TEST(WidgetLayout, TextStaysInsideItsWidget) {
  DataFolder data;
  data.installFont();
  ofxUICanvas canvas(0, 0, 300, 200);
  const ofxUIFontSet& fonts = canvas.getFonts();
  // An assertion rather than an expectation, because the measurements below mean nothing without a
  // loaded font.
  ASSERT_TRUE(fonts.isLoaded(OFX_UI_FONT_LARGE));
  struct Row {
    ofxUIWidget* widget;
    int size;
  };
  // Entries of a braced list are evaluated from first to last, so the widgets are added in row
  // order. The size in each row is the font the widget is expected to draw with; the toggle and
  // the slider choose theirs themselves. The letters g and y reach below the baseline, which puts
  // the lower edge to the test.
  const Row rows[] = {
      {canvas.addWidgetDown(new ofxUILabel("Large gy", OFX_UI_FONT_LARGE)), OFX_UI_FONT_LARGE},
      {canvas.addWidgetDown(new ofxUILabel("Medium gy", OFX_UI_FONT_MEDIUM)), OFX_UI_FONT_MEDIUM},
      {canvas.addWidgetDown(new ofxUILabel("Small gy", OFX_UI_FONT_SMALL)), OFX_UI_FONT_SMALL},
      {canvas.addWidgetDown(new ofxUILabelToggle("TOGGLE gy", true)), OFX_UI_FONT_MEDIUM},
      {canvas.addWidgetDown(new ofxUISlider("TIME: ", -1000, 1000, -999.5f, 200, 16)), OFX_UI_FONT_SMALL},
  };
  RecordingRenderer r;
  canvas.draw(r);
  const std::vector<DrawCommand> strings = r.commandsOf(DrawCommand::String);
  // Each widget here must draw exactly one string, in the order added, because the loop pairs
  // strings[i] with rows[i] by index.
  ASSERT_EQ(strings.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const DrawCommand& s = strings[i];
    SCOPED_TRACE(s.text);
    const ofRectangle box = rows[i].widget->getRect();
    const ofTrueTypeFont& font = fonts.font(rows[i].size);
    EXPECT_GE(s.x, box.x);
    EXPECT_LE(s.x + font.stringWidth(s.text), box.getMaxX());
    // s.y is the baseline. The ascender is subtracted to get the top of the text; the descender
    // height is negative, so subtracting it below moves down to the bottom of the text.
    EXPECT_GE(s.y - font.getAscenderHeight(), box.y);
    EXPECT_LE(s.y - font.getDescenderHeight(), box.getMaxY());
  }
}

// Compares addresses, not contents: both panels must return a reference to the same font set
// object while both are alive.
TEST(WidgetLayout, PanelsShareOneFontSetPerFile) {
  DataFolder data;
  ofxUICanvas a(0, 0, 10, 10);
  ofxUICanvas b(0, 0, 10, 10);
  EXPECT_EQ(&a.getFonts(), &b.getFonts());
}

// ---------------------------------------------------------------------------
// Slider input

class SliderTest : public ::testing::Test {
 protected:
  // The bar is read after the slider is added, since adding is what places it. It is a copy, so it
  // keeps the original place when a test moves the panel. googletest builds a new fixture for each
  // test, so the slider starts at 0 every time.
  SliderTest() {
    slider = new ofxUISlider("TIME: ", 0, 100, 0, 200, 16);
    canvas.addWidgetDown(slider);
    log.listen(canvas);
    bar = slider->getBarRect();
  }
  // Half-way down the bar, 4 + 16 / 2 = 12, well inside both edges.
  float barY() const { return bar.y + bar.height / 2; }

  // Declared before the canvas so that the data folder is in place when the canvas is built, and
  // is removed only after the canvas is gone.
  DataFolder data;
  ofxUICanvas canvas{0, 0, 300, 100};
  ofxUISlider* slider = nullptr;
  ofRectangle bar;
  EventLog log;
};

// The value is the pointer's distance from the bar's left end over its width, so x = 54 gives (54
// - 4) / 200 = 0.25, or 25. Both ends belong to the bar: x = 204 and y = 20 are hits, x = 205 is a
// miss. The misses come last and expect 75, the value left by the last hit, so the order of the
// rows matters.
TEST_F(SliderTest, PressMapsThePointerOntoTheRange) {
  ASSERT_EQ(bar, ofRectangle(4, 4, 200, 16));
  struct Row {
    const char* what;
    float x, y;
    bool hit;
    float value;  // after the press (unchanged when not hit)
  };
  const Row rows[] = {
      {"bar start", 4, 12, true, 0},
      {"bar end", 204, 12, true, 100},
      {"quarter", 54, 12, true, 25},
      {"top edge", 104, 4, true, 50},
      {"bottom edge", 154, 20, true, 75},
      {"left of the bar", 3, 12, false, 75},
      {"right of the bar", 205, 12, false, 75},
      {"on the text under the bar", 50, 25, false, 75},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    log.entries.clear();
    EXPECT_EQ(canvas.mousePressed(row.x, row.y, 0), row.hit);
    canvas.mouseReleased(row.x, row.y, 0);
    EXPECT_FLOAT_EQ(slider->getScaledValue(), row.value);
    // A press and its release report once each.
    EXPECT_EQ(log.entries.size(), row.hit ? 2u : 0u);
  }
}

TEST_F(SliderTest, MovedPanelTakesItsWidgetsAlong) {
  // The widgets shift by the same amount as the panel, so the bar goes from (4, 4) to (14, 304). A
  // press at x = 64 is then 50 of 200 px along, which is 25.
  canvas.setPosition(10, 300);
  EXPECT_EQ(canvas.getRect(), ofRectangle(10, 300, 300, 100));
  EXPECT_EQ(slider->getBarRect(), ofRectangle(14, 304, 200, 16));
  EXPECT_FALSE(canvas.mousePressed(54, 12, 0)) << "the old place takes no press";
  EXPECT_TRUE(canvas.mousePressed(64, 312, 0));
  canvas.mouseReleased(64, 312, 0);
  EXPECT_FLOAT_EQ(slider->getScaledValue(), 25);
  canvas.setPosition(0, 0);
  EXPECT_EQ(slider->getBarRect(), bar) << "moving back restores every place";
}

// The press takes hold of the slider, and from then on only the pointer's x counts, cut off at the
// ends. The release sets and reports a value too: 150 of 200 px gives the final 75, even though
// the pointer is above the bar by then. That makes four events: one press, two drags, one release.
TEST_F(SliderTest, DragKeepsWorkingOutsideTheBarAndReportsEveryMove) {
  canvas.mousePressed(bar.x + 100, barY(), 0);
  canvas.mouseDragged(bar.x + 300, barY() + 50, 0);  // past the right end, below the panel
  const float atRightBeyond = slider->getScaledValue();
  canvas.mouseDragged(bar.x - 40, barY(), 0);  // past the left end
  const float atLeftBeyond = slider->getScaledValue();
  canvas.mouseReleased(bar.x + 150, barY() - 30, 0);
  EXPECT_FLOAT_EQ(atRightBeyond, 100);
  EXPECT_FLOAT_EQ(atLeftBeyond, 0);
  ASSERT_EQ(log.entries.size(), 4u);
  const float expected[] = {50, 100, 0, 75};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(log.entries[i].name, "TIME: ");
    EXPECT_FLOAT_EQ(log.entries[i].sliderValue, expected[i]) << "event " << i;
  }
  // Once released, dragging no longer moves it.
  canvas.mouseDragged(bar.x, barY(), 0);
  canvas.mouseReleased(bar.x, barY(), 0);
  EXPECT_EQ(log.entries.size(), 4u);
  EXPECT_FLOAT_EQ(slider->getScaledValue(), 75);
}

TEST_F(SliderTest, DragThatStartedOffTheBarDoesNothing) {
  // This point is inside the 300 x 100 panel but right of and below the bar, which ends at (204,
  // 20). The slider is therefore not held, and dragging across it later must not pick it up.
  canvas.mousePressed(250, 50, 0);
  canvas.mouseDragged(bar.x + 100, barY(), 0);
  canvas.mouseReleased(bar.x + 100, barY(), 0);
  EXPECT_TRUE(log.entries.empty());
  EXPECT_FLOAT_EQ(slider->getScaledValue(), 0);
}

// The value carries over from row to row, starting at 50 and moving by the increment of 2.5. The
// ignored keys must leave it at 50, from which the last row reaches 52.5.
TEST_F(SliderTest, ArrowKeysStepOnlyWhileThePointerRestsOnTheBar) {
  slider->setIncrement(2.5f);
  slider->setValue(50);
  struct Row {
    const char* what;
    ofPoint pointer;
    bool dragged;  // pointer reported by a drag rather than a move
    int key;
    bool reports;
    float value;
  };
  const ofPoint on(bar.x + 10, barY());
  // Same x as the point on the bar and 30 px below it, so nothing but the vertical distance takes
  // the pointer off the slider.
  const ofPoint off(bar.x + 10, bar.getMaxY() + 30);
  const Row rows[] = {
      {"right adds", on, false, kRight, true, 52.5f},
      {"up adds", on, false, kUp, true, 55},
      {"left subtracts", on, false, kLeft, true, 52.5f},
      {"down subtracts", on, false, kDown, true, 50},
      {"other keys are ignored", on, false, 'a', false, 50},
      {"pointer off the slider", off, false, kRight, false, 50},
      {"pointer known from a drag", on, true, kUp, true, 52.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    log.entries.clear();
    // No button was pressed before this drag, so it merely tells the panel where the pointer is.
    // The single event expected below comes from the key, not from the drag.
    if (row.dragged)
      canvas.mouseDragged(row.pointer.x, row.pointer.y, 0);
    else
      canvas.mouseMoved(row.pointer.x, row.pointer.y);
    // keyPressed returns whether a widget used the key, which here goes together with whether an
    // event is raised.
    EXPECT_EQ(canvas.keyPressed(row.key), row.reports);
    EXPECT_FLOAT_EQ(slider->getScaledValue(), row.value);
    ASSERT_EQ(log.entries.size(), row.reports ? 1u : 0u);
    if (row.reports) {
      EXPECT_FLOAT_EQ(log.entries[0].sliderValue, row.value);
    }
  }
}

// 90 + 30 stops at 100, a second step stays at 100, and 10 - 30 stops at 0. The three events are
// the three key presses; the one that changes nothing counts as well, and the setValue calls
// between them do not.
TEST_F(SliderTest, ArrowKeysClampAtTheEndsAndStillReport) {
  canvas.mouseMoved(bar.x + 1, barY());
  slider->setIncrement(30);
  slider->setValue(90);
  canvas.keyPressed(kRight);
  EXPECT_FLOAT_EQ(slider->getScaledValue(), 100);
  canvas.keyPressed(kRight);
  EXPECT_FLOAT_EQ(slider->getScaledValue(), 100);
  slider->setValue(10);
  canvas.keyPressed(kDown);
  EXPECT_FLOAT_EQ(slider->getScaledValue(), 0);
  EXPECT_EQ(log.entries.size(), 3u);
}

TEST_F(SliderTest, SetValueClampsAndRaisesNoEvent) {
  // Pairs of the value set and the value expected. NaN has its own row because comparisons with it
  // are false, so a clamp made of comparisons can let it through; here it must end at the minimum.
  const float rows[][2] = {{42.5f, 42.5f}, {-1, 0}, {1000, 100}, {100, 100}, {NAN, 0}};
  for (const auto& row : rows) {
    slider->setValue(row[0]);
    EXPECT_FLOAT_EQ(slider->getScaledValue(), row[1]) << "set " << row[0];
    // getValue is the position within the range from 0 to 1, while getScaledValue is in the
    // slider's own units: 42.5 of 0 to 100 is 0.425.
    EXPECT_FLOAT_EQ(slider->getValue(), row[1] / 100) << "set " << row[0];
  }
  EXPECT_TRUE(log.entries.empty());
}

// A slider whose maximum is below its minimum (last frame before the first)
// still maps its left end to the minimum and keeps values between the two.
TEST(SliderRange, ReversedAndEmptyRangesStayWithinTheirEnds) {
  DataFolder data;
  struct Row {
    const char* what;
    float min, max, initial;
    float pressAt;  // fraction of the bar
    float expectedPress, expectedAfterRight;
  };
  // A press at half of 0 to -10 gives 0 + 0.5 * -10 = -5. The right arrow then adds the default
  // increment of 1 to the number, giving -4, which lies nearer the bar's left end. At 0 the same
  // step is cut back to 0, the upper end of the reversed range. The initial values 5 and -20 lie
  // outside the range and must be brought inside.
  const Row rows[] = {
      {"reversed", 0, -10, 5, 0.5f, -5, -4},
      {"reversed, left end", 0, -10, -20, 0, 0, 0},
      {"reversed, right end", 0, -10, 0, 1, -10, -9},
      {"empty", 0, 0, 3, 0.7f, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ofxUICanvas canvas(0, 0, 200, 50);
    auto* slider = new ofxUISlider("S", row.min, row.max, row.initial, 100, 10);
    canvas.addWidgetDown(slider);
    // Sorted here because row.min is the larger of the two in the reversed rows.
    const float lo = std::min(row.min, row.max), hi = std::max(row.min, row.max);
    EXPECT_GE(slider->getScaledValue(), lo);
    EXPECT_LE(slider->getScaledValue(), hi);
    const ofRectangle bar = slider->getBarRect();
    canvas.mousePressed(bar.x + row.pressAt * bar.width, bar.y + 1, 0);
    canvas.mouseReleased(bar.x + row.pressAt * bar.width, bar.y + 1, 0);
    EXPECT_FLOAT_EQ(slider->getScaledValue(), row.expectedPress);
    // For the empty range the position would be 0 / 0 if computed plainly. NaN fails both of these
    // comparisons, so they also check that a real number comes back.
    EXPECT_GE(slider->getValue(), 0);
    EXPECT_LE(slider->getValue(), 1);
    canvas.mouseMoved(bar.x + 1, bar.y + 1);
    canvas.keyPressed(kRight);
    EXPECT_FLOAT_EQ(slider->getScaledValue(), row.expectedAfterRight);
  }
}

// ---------------------------------------------------------------------------
// A slider's value typed in

constexpr int kReturn = 13, kEscape = 27, kBackspace = 8;

// One typing session from opening to closing. The last character of keys must be Enter or Escape,
// because the test expects typing to be over after it.
struct TypingCase {
  const char* name;
  float min, max;
  std::string keys;  // '\r' Enter, '\x1b' Escape, '\b' Backspace; others as typed
  // Compared just before the last key is sent, as that key ends the session. It shows which
  // characters were accepted, apart from what the final number becomes.
  std::string shownWhileTyping;  // the typed text before the last key
  bool reports;
  float value;  // afterwards (the slider starts at 200)
};
// Found by googletest through the argument's type, so a failing case shows its name instead of a
// dump of the struct's bytes.
void PrintTo(const TypingCase& row, std::ostream* os) { *os << row.name; }

// In "359\b0\r" the backspace removes the 9 and the 0 follows, giving 350. In the twelve-character
// row the thirteenth digit is dropped, and 123456789012 is then clamped to 1e9. When adding a row,
// do not put a hex digit straight after \x1b in the same literal: C++ would read it as part of the
// escape.
const TypingCase kTypingCases[] = {
    {"whole_number", 0, 1000, "350\r", "350", true, 350},
    {"decimal", 0, 1000, "12.75\r", "12.75", true, 12.75f},
    {"backspace_takes_the_last_character_back", 0, 1000, "359\b0\r", "350", true, 350},
    {"letters_and_a_second_point_are_ignored", 0, 1000, "4a.5.x\r", "4.5", true, 4.5f},
    {"above_the_range_is_clamped", 0, 1000, "99999\r", "99999", true, 1000},
    {"minus_only_where_the_range_has_negatives", 0, 1000, "-5\r", "5", true, 5},
    {"negative_range_takes_a_minus_at_the_start", -50, 50, "-25\r", "-25", true, -25},
    {"minus_after_a_digit_is_ignored", -50, 50, "2-5\r", "25", true, 25},
    {"at_most_twelve_characters", 0, 1e9f, "1234567890123\r", "123456789012", true, 1e9f},
    {"escape_leaves_the_value", 0, 1000, "350\x1b", "350", false, 200},
    {"enter_on_nothing_leaves_the_value", 0, 1000, "\r", "", false, 200},
    {"a_lone_point_is_not_a_number", 0, 1000, ".\r", ".", false, 200},
    {"the_same_value_still_reports", 0, 1000, "200\r", "200", true, 200},
};

class SliderTyping : public testing::TestWithParam<TypingCase> {};

TEST_P(SliderTyping, EnterSetsTheNumberTypedEscapeLeavesIt) {
  const TypingCase& c = GetParam();
  DataFolder data;
  ofxUICanvas canvas(0, 0, 300, 100);
  auto* slider = new ofxUISlider("NOISE PATH: ", c.min, c.max, 200, 144, 10);
  slider->setTypeable(true);
  canvas.addWidgetDown(slider);
  EventLog log;
  log.listen(canvas);

  const ofRectangle text = slider->getValueTextRect();
  // The slider sits at (4, 4) with a bar 10 high. The line starts 2 px under it, 4 + 10 + 2 = 16,
  // and takes the rest of the slider's height, hence the minus 12. Its width is the bar's, not
  // that of the text.
  EXPECT_EQ(text, ofRectangle(4, 16, 144, slider->getRect().height - 12));
  EXPECT_TRUE(canvas.mousePressed(text.x + 100, text.getCenter().y, 0));
  canvas.mouseReleased(text.x + 100, text.getCenter().y, 0);
  // Must hold before the keys are sent; otherwise they would go to the arrow key rule and each
  // later check would fail for the wrong reason.
  ASSERT_TRUE(canvas.isTyping());
  EXPECT_EQ(canvas.typingSlider(), slider);
  // Typing starts from an empty line, not from the current 200, which is why Enter straight away
  // has nothing to apply.
  EXPECT_EQ(slider->getTypedText(), "");
  for (std::size_t i = 0; i < c.keys.size(); ++i) {
    const char k = c.keys[i];
    if (i + 1 == c.keys.size()) {
      EXPECT_EQ(slider->getTypedText(), c.shownWhileTyping);
    }
    const int key = k == '\r' ? kReturn : k == '\x1b' ? kEscape : k == '\b' ? kBackspace : k;
    // Every key goes to the value while it is typed, the arrows' pointer rule aside.
    EXPECT_TRUE(canvas.keyPressed(key)) << "key " << i;
  }
  EXPECT_FALSE(canvas.isTyping());
  EXPECT_FLOAT_EQ(slider->getScaledValue(), c.value);
  // The press that opened the line and its release are included in this count, so they must have
  // raised nothing. Enter on a valid number reports once; Escape, or Enter without a number, does
  // not report.
  ASSERT_EQ(log.entries.size(), c.reports ? 1u : 0u);
  if (c.reports) {
    EXPECT_EQ(log.entries[0].name, "NOISE PATH: ");
    EXPECT_FLOAT_EQ(log.entries[0].sliderValue, c.value);
  }
}

// The last argument builds the name of each case. googletest wants these names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, SliderTyping, testing::ValuesIn(kTypingCases), CaseName());

TEST(SliderTypingOpen, OnlyATypeableSlidersNumberOpensItAndAPressElsewhereCloses) {
  DataFolder data;
  ofxUICanvas canvas(0, 0, 400, 100);
  auto* plain = new ofxUISlider("TIME: ", 0, 100, 10, 144, 10);
  auto* typeable = new ofxUISlider("BIKE AREA: ", 0, 3000, 500, 144, 10);
  typeable->setTypeable(true);
  canvas.addWidgetDown(plain);
  canvas.addWidgetRight(typeable);
  EventLog log;
  log.listen(canvas);

  // The number of a slider that is not typeable: nothing happens.
  const ofRectangle plainText = plain->getValueTextRect();
  EXPECT_FALSE(canvas.mousePressed(plainText.x + 5, plainText.getCenter().y, 0));
  EXPECT_FALSE(canvas.isTyping());

  const ofRectangle text = typeable->getValueTextRect();
  canvas.mousePressed(text.x + 5, text.getCenter().y, 0);
  canvas.keyPressed('7');
  // A press on the typed line again keeps it open; the typed text stays.
  canvas.mousePressed(text.getMaxX(), text.getMaxY(), 0);
  EXPECT_EQ(typeable->getTypedText(), "7");
  // A press on the other slider's bar closes the typing unchanged and moves that slider.
  const ofRectangle bar = plain->getBarRect();
  EXPECT_TRUE(canvas.mousePressed(bar.x + bar.width / 2, bar.getCenter().y, 0));
  canvas.mouseReleased(bar.x + bar.width / 2, bar.getCenter().y, 0);
  EXPECT_FALSE(canvas.isTyping());
  // The 7 typed so far is dropped: closing by a press elsewhere acts like Escape, not like Enter.
  EXPECT_FLOAT_EQ(typeable->getScaledValue(), 500);
  // Both events are the press and release on the other slider's bar. Opening, typing and pressing
  // the line again added none.
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[0].name, "TIME: ");
  // Closed, keys reach the arrows' rule again and digits do nothing.
  EXPECT_FALSE(canvas.keyPressed('5'));

  // A hidden slider's number opens nothing.
  typeable->setVisible(false);
  EXPECT_FALSE(canvas.mousePressed(text.x + 5, text.getCenter().y, 0));
  EXPECT_FALSE(canvas.isTyping());
}

TEST(SliderTypingDrawing, TheLineShowsWhatIsTypedOnADarkGround) {
  DataFolder data;
  ofxUICanvas canvas(0, 0, 300, 100);
  auto* slider = new ofxUISlider("NOISE PATH: ", 0, 1000, 200, 144, 10);
  slider->setTypeable(true);
  canvas.addWidgetDown(slider);
  const ofRectangle text = slider->getValueTextRect();
  // Two recorders keep the frames apart, so the idle frame can be checked for the absence of what
  // the typing frame shows.
  RecordingRenderer idle, typing;
  canvas.draw(idle);
  canvas.mousePressed(text.x + 5, text.getCenter().y, 0);
  canvas.keyPressed('4');
  canvas.keyPressed('2');
  canvas.draw(typing);
  auto strings = [](const RecordingRenderer& r) {
    std::vector<std::string> out;
    for (const DrawCommand& c : r.commandsOf(DrawCommand::String)) out.push_back(c.text);
    return out;
  };
  EXPECT_EQ(strings(idle), std::vector<std::string>{"NOISE PATH: 200.00"});
  // While typing, the entered characters replace the number and an underscore marks where the next
  // one goes. The old 200.00 must not show next to them.
  EXPECT_EQ(strings(typing), std::vector<std::string>{"NOISE PATH: 42_"});
  // The ground covers exactly the rectangle that takes the press, and the idle frame must have no
  // rectangle there.
  const std::vector<DrawCommand> grounds = rectanglesAt(typing, text);
  ASSERT_FALSE(grounds.empty());
  EXPECT_TRUE(grounds[0].style.fill);
  EXPECT_LT(grounds[0].style.color.r, 40);
  EXPECT_TRUE(rectanglesAt(idle, text).empty());
  // Each style saved during drawing was restored, so the typing branch leaves nothing behind for
  // whatever is drawn next.
  EXPECT_EQ(typing.getStyleDepth(), 0u);
}

// ---------------------------------------------------------------------------
// Toggles, visibility, events per panel

TEST(WidgetToggle, EventCarriesTheValueAfterTheFlip) {
  DataFolder data;
  ofxUICanvas canvas(0, 0, 300, 100);
  EventLog log;
  log.listen(canvas);
  // addWidgetDown returns the base widget pointer, so the type is restored with static_cast. It
  // does no check at run time; it is valid here because each widget is created as a kind of toggle
  // on the same line.
  ofxUIToggle* toggles[] = {
      static_cast<ofxUIToggle*>(canvas.addWidgetDown(new ofxUILabelToggle("LABEL", false))),
      static_cast<ofxUIToggle*>(canvas.addWidgetDown(new ofxUIImageToggle(22, 18, true, "GUI/none.png", "IMAGE", 2))),
      static_cast<ofxUIToggle*>(canvas.addWidgetDown(new ofxUIToggle("PLAIN", false, 10, 10))),
  };
  for (ofxUIToggle* t : toggles) {
    SCOPED_TRACE(t->getName());
    const bool start = t->getValue();
    // Two clicks bring the toggle back to its start value, so both directions of the flip are
    // covered, whether it began on or off.
    for (int click = 1; click <= 2; ++click) {
      log.entries.clear();
      const ofPoint c = centre(t->getRect());
      EXPECT_TRUE(canvas.mousePressed(c.x, c.y, 0));
      canvas.mouseReleased(c.x, c.y, 0);
      ASSERT_EQ(log.entries.size(), 1u) << "one event per click, none on release";
      EXPECT_EQ(log.entries[0].name, t->getName());
      const bool expected = click == 1 ? !start : start;
      EXPECT_EQ(log.entries[0].toggleValue, expected);
      EXPECT_EQ(t->getValue(), expected);
    }
  }
}

TEST(WidgetToggle, LabelsAndSpacersNeverReport) {
  DataFolder data;
  ofxUICanvas canvas(0, 0, 300, 100);
  EventLog log;
  log.listen(canvas);
  ofxUIWidget* spacer = canvas.addSpacer(6);
  ofxUIWidget* label = canvas.addWidgetDown(new ofxUILabel("OPTIONS", OFX_UI_FONT_MEDIUM));
  for (ofxUIWidget* w : {spacer, label}) {
    const ofPoint c = centre(w->getRect());
    EXPECT_FALSE(canvas.mousePressed(c.x, c.y, 0)) << w->getName();
    // Puts the pointer on the widget before the arrow key is sent, so the refusal comes from the
    // kind of widget and not from the pointer being elsewhere.
    canvas.mouseMoved(c.x, c.y);
    EXPECT_FALSE(canvas.keyPressed(kRight)) << w->getName();
  }
  EXPECT_TRUE(log.entries.empty());
}

TEST(WidgetVisibility, HiddenWidgetIsNeitherHitNorDrawnAndNeighboursStay) {
  DataFolder data;
  ofxUICanvas canvas(20, 460, 460, 150);
  EventLog log;
  log.listen(canvas);
  auto* first = canvas.addWidgetDown(new ofxUILabelToggle("PROCESS DATA", false));
  auto* second = canvas.addWidgetDown(new ofxUILabelToggle("SHOW/HIDE DRAWINGS", true));
  auto* slider = static_cast<ofxUISlider*>(canvas.addWidgetDown(new ofxUISlider("S", 0, 10, 0, 100, 10)));
  // A copy taken before the widget above is hidden. Hiding must leave a gap rather than pull the
  // ones below it up.
  const ofRectangle secondBefore = second->getRect();

  // Hides one widget by toggling and the other by setting, so both ways are covered.
  first->toggleVisible();
  slider->setVisible(false);
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(second->getRect(), secondBefore);

  for (ofxUIWidget* hidden : {first, static_cast<ofxUIWidget*>(slider)}) {
    const ofPoint c = centre(hidden->getRect());
    EXPECT_FALSE(canvas.mousePressed(c.x, c.y, 0)) << hidden->getName();
    canvas.mouseReleased(c.x, c.y, 0);
  }
  // Rests the pointer on the hidden bar, where a visible slider would react to the arrow key.
  canvas.mouseMoved(slider->getBarRect().x + 1, slider->getBarRect().y + 1);
  EXPECT_FALSE(canvas.keyPressed(kRight));
  EXPECT_TRUE(log.entries.empty());
  EXPECT_FALSE(static_cast<ofxUIToggle*>(first)->getValue());

  RecordingRenderer r;
  canvas.draw(r);
  EXPECT_TRUE(rectanglesAt(r, first->getRect()).empty());
  EXPECT_TRUE(rectanglesAt(r, slider->getBarRect()).empty());
  EXPECT_FALSE(rectanglesAt(r, second->getRect()).empty());
  for (const DrawCommand& s : r.commandsOf(DrawCommand::String)) {
    EXPECT_NE(s.text, "PROCESS DATA");
    // The slider is named "S" and its value is 0, so its line would be the name directly followed
    // by the number and would contain "S0".
    EXPECT_EQ(s.text.find("S0"), std::string::npos);
  }

  // The neighbour still works, and showing the widget again brings it back.
  const ofPoint c = centre(second->getRect());
  EXPECT_TRUE(canvas.mousePressed(c.x, c.y, 0));
  first->toggleVisible();
  const ofPoint f = centre(first->getRect());
  EXPECT_TRUE(canvas.mousePressed(f.x, f.y, 0));
  // The presses on second and first report once each. The earlier presses on hidden widgets left
  // no entries, so index 1 is the widget shown again.
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[1].name, "PROCESS DATA");
}

TEST(WidgetEvents, EachPanelReportsOnlyItsOwnWidgets) {
  DataFolder data;
  ofxUICanvas a(0, 0, 100, 40);
  ofxUICanvas b(0, 100, 100, 40);
  auto* ta = a.addWidgetDown(new ofxUIToggle("A", false, 20, 20));
  auto* tb = b.addWidgetDown(new ofxUIToggle("B", false, 20, 20));
  EventLog logA, logB;
  logA.listen(a);
  logB.listen(b);

  // Through the application-wide events, as the loop delivers a click.
  for (ofxUIWidget* w : {tb, ta, tb}) {
    ofMouseEventArgs press;
    // Both panels receive each press from the shared event; the panels do not overlap, so the
    // position alone decides which of them has a widget under it.
    press.x = centre(w->getRect()).x;
    press.y = centre(w->getRect()).y;
    ofEvents().mousePressed.notify(press);
  }
  ASSERT_EQ(logA.entries.size(), 1u);
  EXPECT_EQ(logA.entries[0].name, "A");
  ASSERT_EQ(logB.entries.size(), 2u);
  EXPECT_EQ(logB.entries[0].name, "B");
  EXPECT_EQ(logB.entries[1].name, "B");
}

// A listener that hides the toggle it hears (as PROCESS DATA does) leaves the
// panel consistent for the release that follows.
TEST(WidgetEvents, ListenerMayHideTheWidgetItHears) {
  DataFolder data;
  ofxUICanvas canvas(0, 0, 100, 100);
  auto* t = canvas.addWidgetDown(new ofxUIToggle("ONCE", false, 20, 20));
  struct Hider {
    int calls = 0;
    void onEvent(ofxUIEventArgs& e) {
      ++calls;
      // Runs while the panel is still inside mousePressed, so the widget disappears in the middle
      // of its own press.
      e.widget->toggleVisible();
    }
  } hider;
  ofAddListener(canvas.newGUIEvent, &hider, &Hider::onEvent);
  const ofPoint c = centre(t->getRect());
  for (int i = 0; i < 2; ++i) {
    canvas.mousePressed(c.x, c.y, 0);
    canvas.mouseReleased(c.x, c.y, 0);
  }
  // The first press reports and hides the toggle. Its release and the whole second click then meet
  // a hidden widget, so the count stays at 1.
  EXPECT_EQ(hider.calls, 1);
  EXPECT_FALSE(t->isVisible());
}

TEST(WidgetEvents, DeletedPanelLeavesTheApplicationEvents) {
  DataFolder data;
  ofCoreEvents& ev = ofEvents();
  // Counts are compared with a starting point rather than with zero, so listeners registered
  // elsewhere do not matter. Both arrays must list the events in the same order, because the check
  // goes by index.
  const std::size_t before[] = {ev.draw.size(), ev.mousePressed.size(), ev.mouseDragged.size(),
                                ev.mouseReleased.size(), ev.mouseMoved.size(), ev.keyPressed.size()};
  // Held by a unique_ptr so that the panel can be destroyed in the middle of the test while the
  // events live on.
  auto canvas = std::make_unique<ofxUICanvas>(0, 0, 100, 100);
  canvas->addWidgetDown(new ofxUIToggle("T", false, 20, 20));
  EXPECT_EQ(ev.draw.size(), before[0] + 1);
  EXPECT_EQ(ev.mousePressed.size(), before[1] + 1);
  canvas.reset();
  const std::size_t after[] = {ev.draw.size(), ev.mousePressed.size(), ev.mouseDragged.size(),
                               ev.mouseReleased.size(), ev.mouseMoved.size(), ev.keyPressed.size()};
  for (std::size_t i = 0; i < std::size(before); ++i) EXPECT_EQ(after[i], before[i]) << "event " << i;

  // Input and drawing after the deletion reach nothing (the sanitizer build
  // would catch a dangling listener here).
  ofMouseEventArgs press;
  press.x = press.y = 10;
  ev.mousePressed.notify(press);
  ofEventArgs frame;
  ev.draw.notify(frame);
}

// ---------------------------------------------------------------------------
// Colours and drawing

TEST(WidgetColours, WidgetColourAppliesOnlyToWidgetsPresent) {
  DataFolder data;
  ofxUICanvas canvas(20, 460, 460, 150);
  ofxUIWidget* spacer = canvas.addSpacer(1);
  ofxUIWidget* label = canvas.addWidgetDown(new ofxUILabel("OPTIONS", OFX_UI_FONT_MEDIUM));
  const ofColor panelBack = ofColor(80, 80, 80, 100);
  const ofColor white = ofColor(255, 255, 255, 100);
  canvas.setColorBack(panelBack);
  // Applies to the spacer and the label already in the panel. It is not remembered for widgets
  // added afterwards, which get the panel's default, so the order of these calls decides the
  // colours.
  canvas.setWidgetColor(OFX_UI_WIDGET_COLOR_BACK, white);
  ofxUIWidget* later = canvas.addWidgetDown(new ofxUILabelToggle("PROCESS DATA", false));

  const ofColor defaultBack = canvas.getDefaultWidgetColor(OFX_UI_WIDGET_COLOR_BACK);
  // If the default were the same white, the checks on later could not tell the two cases apart.
  ASSERT_NE(defaultBack, white);
  EXPECT_EQ(spacer->getColorBack(), white);
  EXPECT_EQ(label->getColorBack(), white);
  EXPECT_EQ(later->getColorBack(), defaultBack);
  EXPECT_EQ(canvas.getColorBack(), panelBack);

  // What is drawn: the panel first, in its colour, then each widget's back rectangle in its own.
  RecordingRenderer r;
  canvas.draw(r);
  const auto rects = r.commandsOf(DrawCommand::Rectangle);
  ASSERT_FALSE(rects.empty());
  EXPECT_EQ(rects.front().rect, canvas.getRect());
  EXPECT_EQ(rects.front().style.color, panelBack);
  EXPECT_TRUE(rects.front().style.fill);
  struct Row {
    ofxUIWidget* widget;
    ofColor back;
  };
  for (const Row& row : {Row{spacer, white}, Row{label, white}, Row{later, defaultBack}}) {
    const auto at = rectanglesAt(r, row.widget->getRect());
    ASSERT_FALSE(at.empty()) << row.widget->getName();
    // The first rectangle recorded at a widget's place is its back; fills and outlines with the
    // same rectangle come after it.
    EXPECT_EQ(at.front().style.color, row.back) << row.widget->getName();
    EXPECT_TRUE(at.front().style.fill) << row.widget->getName();
  }
  EXPECT_EQ(r.getStyleDepth(), 0u) << "the panel restores the style it changed";
  EXPECT_EQ(r.getStyle().color, ofColor());
}

TEST(WidgetDrawing, ToggleStateAndSliderFillShow) {
  DataFolder data;
  ofxUICanvas canvas(0, 0, 300, 100);
  auto* on = canvas.addWidgetDown(new ofxUIToggle("ON", true, 20, 20));
  auto* off = canvas.addWidgetRight(new ofxUIToggle("OFF", false, 20, 20));
  auto* slider = static_cast<ofxUISlider*>(canvas.addWidgetDown(new ofxUISlider("TIME: ", 0, 10, 2.5f, 200, 16)));
  RecordingRenderer r;
  canvas.draw(r);
  // No colour has been set on this panel, so its default is what the widgets use.
  const ofColor fill = canvas.getDefaultWidgetColor(OFX_UI_WIDGET_COLOR_FILL);
  // Needs both the fill flag and the colour, because a widget's back and its outline can have the
  // same rectangle as its fill.
  auto filledWith = [&](const ofRectangle& where, const ofColor& color) {
    for (const DrawCommand& c : rectanglesAt(r, where))
      if (c.style.fill && c.style.color == color) return true;
    return false;
  };
  EXPECT_TRUE(filledWith(on->getRect(), fill));
  EXPECT_FALSE(filledWith(off->getRect(), fill));
  const ofRectangle bar = slider->getBarRect();
  // 2.5 in a range of 0 to 10 is 0.25 of the way, and 0.25 * 200 gives a fill 50 px wide from the
  // bar's left end, at the bar's full height.
  EXPECT_TRUE(filledWith(ofRectangle(bar.x, bar.y, 50, bar.height), fill)) << "a quarter of 200 px";

  bool valueShown = false;
  for (const DrawCommand& s : r.commandsOf(DrawCommand::String))
    valueShown = valueShown || (s.text == "TIME: 2.50" && s.y > bar.getMaxY());
  EXPECT_TRUE(valueShown) << "name and value go under the bar";
}

// Draws through the application's draw event into the current renderer, after
// whatever the application drew.
TEST(WidgetDrawing, DrawEventPaintsIntoTheCurrentRenderer) {
  DataFolder data;
  ofxUICanvas canvas(10, 630, 1000, 100);
  canvas.setColorBack(ofColor(50, 50, 50, 100));
  RecordingRenderer r;
  ofSetCurrentRenderer(&r);
  r.drawLine(ofPoint(0, 0), ofPoint(1, 1));  // the application's own drawing
  ofEventArgs frame;
  ofEvents().draw.notify(frame);
  // Cleared before the recorder goes out of scope, so the global pointer does not outlive the
  // object it points to.
  ofSetCurrentRenderer(nullptr);
  ASSERT_GE(r.commands().size(), 2u);
  EXPECT_EQ(r.commands()[0].kind, DrawCommand::Line);
  // The panel has no widgets, yet it still draws its back, and after the line recorded first. A
  // panel that painted ahead of the application would be covered by it.
  EXPECT_EQ(r.commands()[1].kind, DrawCommand::Rectangle);
  EXPECT_EQ(r.commands()[1].rect, canvas.getRect());
  EXPECT_EQ(r.commands()[1].style.color, ofColor(50, 50, 50, 100));
}

// The play icon is resampled to the button's size once, keeping alpha; the
// renderer then draws it at that size on the button.
TEST(WidgetDrawing, ImageToggleDrawsItsImageAtWidgetSize) {
  DataFolder data;
  // 44 x 36, left half opaque blue, right half transparent red (BGRA on disk).
  cv::Mat source(36, 44, CV_8UC4, cv::Scalar(0, 0, 255, 0));
  source(cv::Rect(0, 0, 22, 36)).setTo(cv::Scalar(255, 0, 0, 255));
  ASSERT_TRUE(cv::imwrite(data.path("GUI/play.png").string(), source));

  ofxUICanvas canvas(10, 630, 1000, 100);
  auto* play = static_cast<ofxUIImageToggle*>(
      canvas.addWidgetDown(new ofxUIImageToggle(22, 18, false, "GUI/play.png", "PLAY_MAIN_BT", OFX_UI_FONT_SMALL)));
  const ofImage& image = play->getImage();
  // These must hold before the pixels are read: the last offset used, (17 * 22 + 21) * 4 + 3 =
  // 1583, is the final byte of a 22 x 18 image with 4 channels.
  ASSERT_EQ(image.getWidth(), 22);
  ASSERT_EQ(image.getHeight(), 18);
  ASSERT_EQ(image.getNumChannels(), 4);
  struct Pixel {
    int x, y;
    unsigned char r, g, b, a;
  };
  for (const Pixel& p : {Pixel{0, 0, 0, 0, 255, 255}, Pixel{10, 17, 0, 0, 255, 255}, Pixel{11, 0, 255, 0, 0, 0},
                         Pixel{21, 17, 255, 0, 0, 0}}) {
    // Rows follow each other without gaps, 4 bytes a pixel in the order red, green, blue, alpha,
    // so the file's blue-first order has been swapped by now. Pixel (10, 17) starts at (17 * 22 +
    // 10) * 4 = 1536. The transparent half must still hold red 255, so alpha has not been
    // multiplied into the colour.
    const unsigned char* px = &image.getPixels()[(p.y * 22 + p.x) * 4];
    EXPECT_EQ(px[0], p.r) << p.x << "," << p.y;
    EXPECT_EQ(px[2], p.b) << p.x << "," << p.y;
    EXPECT_EQ(px[3], p.a) << p.x << "," << p.y;
  }

  RecordingRenderer r;
  canvas.draw(r);
  const auto images = r.commandsOf(DrawCommand::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].rect, play->getRect());
}

TEST(WidgetDrawing, MissingImageLeavesAPlainButton) {
  DataFolder data;
  ofxUICanvas canvas(0, 0, 100, 100);
  auto* play = canvas.addWidgetDown(new ofxUIImageToggle(22, 18, false, "GUI/play.png", "PLAY_MAIN_BT", 2));
  // The size comes from the constructor's 22 x 18, not from the image, so a missing file does not
  // disturb the layout of the widgets around it.
  EXPECT_EQ(play->getRect(), ofRectangle(4, 4, 22, 18));
  RecordingRenderer r;
  canvas.draw(r);
  EXPECT_TRUE(r.commandsOf(DrawCommand::Image).empty());
  EXPECT_FALSE(rectanglesAt(r, play->getRect()).empty());
}

}  // namespace
