// Drawings changed since the last save or load: kept on quit in
// gt.xml.unsaved, and the start-up notice that tells how to get them back.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawings/DrawingsFile.h"
#include "drawings/UnsavedDrawings.h"
#include "ofLog.h"

namespace {

// Builds a drawing by adding the points in order and then setting the flag, so two calls with the
// same points differ only in the closed flag.
Drawing polyline(std::vector<ofPoint> points, bool closed = false) {
  Drawing d;
  for (const ofPoint& p : points) d.addVertex(p);
  d.setClosed(closed);
  return d;
}

// All other slots stay default-constructed, which stands for empty in these tests. `slot` must be
// below kDrawingSlotCount, because operator[] does no range check.
std::vector<Drawing> slotsWith(std::size_t slot, const Drawing& d) {
  std::vector<Drawing> slots(kDrawingSlotCount);
  slots[slot] = d;
  return slots;
}

// ---------------------------------------------------------------------------
// What counts as a change.

struct ChangeCase {
  const char* name;
  // The test also compares the pair the other way round, so a row's expected result has to hold in
  // both directions.
  std::vector<Drawing> now, then;
  bool changed;
};
// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// failure messages instead of its raw bytes.
void PrintTo(const ChangeCase& row, std::ostream* os) { *os << row.name; }

// Must stay above kChangeCases: objects at namespace scope in one file are initialised in order,
// and the table copies this one.
const Drawing kTriangle = polyline({{10, 10}, {50, 10}, {30, 40}});

// The rows mark the line between a change and none. Moving one y from 40 to 41, dropping a point
// or using slot 4 instead of 3 counts; a different closed flag, a different z or a shorter list of
// empty slots does not.
const ChangeCase kChangeCases[] = {
    {"empty_at_start", std::vector<Drawing>(kDrawingSlotCount), std::vector<Drawing>(kDrawingSlotCount), false},
    {"point_added", slotsWith(3, kTriangle), std::vector<Drawing>(kDrawingSlotCount), true},
    {"same_points", slotsWith(3, kTriangle), slotsWith(3, kTriangle), false},
    // The file does not keep the closed flag: closing a slot changes nothing it holds.
    {"only_closed", slotsWith(3, polyline({{10, 10}, {50, 10}, {30, 40}}, true)), slotsWith(3, kTriangle), false},
    // A slot key pressed twice opens the slot afresh and wipes it.
    {"slot_wiped", std::vector<Drawing>(kDrawingSlotCount), slotsWith(3, kTriangle), true},
    {"point_moved", slotsWith(3, polyline({{10, 10}, {50, 10}, {30, 41}})), slotsWith(3, kTriangle), true},
    {"same_points_other_slot", slotsWith(4, kTriangle), slotsWith(3, kTriangle), true},
    {"last_point_removed", slotsWith(3, polyline({{10, 10}, {50, 10}})), slotsWith(3, kTriangle), true},
    // z is not written either.
    {"only_z", slotsWith(0, polyline({{1, 2, 7}})), slotsWith(0, polyline({{1, 2, 0}})), false},
    {"fewer_slots_counted_as_empty", std::vector<Drawing>(2), std::vector<Drawing>(kDrawingSlotCount), false},
};

class Changed : public testing::TestWithParam<ChangeCase> {};

TEST_P(Changed, ComparesWhatTheFileWouldHold) {
  EXPECT_EQ(drawingsChanged(GetParam().now, GetParam().then), GetParam().changed);
  EXPECT_EQ(drawingsChanged(GetParam().then, GetParam().now), GetParam().changed);
}

// The row names become part of the test names, so they have to be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Changed, testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The start-up notice from the two files' stamps.

struct NoticeCase {
  const char* name;
  // Each stamp is a pair of "exists" and a time. The table writes 0 as the time of a file that
  // does not exist.
  FileStamp drawings, unsaved;
  const char* consoleLine;  // "" for none
};
void PrintTo(const NoticeCase& row, std::ostream* os) { *os << row.name; }

// Equal times count as not newer: 100 against 100 gives no notice, 101 against 100 gives one.
// Without a drawings file there is nothing to replace, so that row's text drops the part in
// brackets.
const NoticeCase kNoticeCases[] = {
    {"no_unsaved_file", {true, 100}, {false, 0}, ""},
    {"unsaved_older", {true, 200}, {true, 100}, ""},
    {"unsaved_same_time", {true, 100}, {true, 100}, ""},
    {"unsaved_newer",
     {true, 100},
     {true, 101},
     "unsaved drawings from the last session are in data/gt.xml.unsaved: to load them, rename it to gt.xml "
     "(this replaces the saved data/gt.xml) and press l"},
    {"no_drawings_file",
     {false, 0},
     {true, 5},
     "unsaved drawings from the last session are in data/gt.xml.unsaved: to load them, rename it to gt.xml "
     "and press l"},
};

class Notice : public testing::TestWithParam<NoticeCase> {};

TEST_P(Notice, ToldOnlyWhenTheUnsavedFileIsNewer) {
  const NoticeCase& c = GetParam();
  const UnsavedNotice notice = unsavedDrawingsNotice("data/gt.xml", c.drawings, c.unsaved);
  EXPECT_EQ(notice.consoleLine, c.consoleLine);
  // empty() has to agree with the console line, since callers use it to decide whether there is
  // anything to tell.
  EXPECT_EQ(notice.empty(), std::string(c.consoleLine).empty());
  if (!notice.empty()) {
    // The text for the screen names the files without their folder and stays the same whether or
    // not gt.xml exists.
    EXPECT_EQ(notice.screenText, "Unsaved drawings in gt.xml.unsaved: rename it to gt.xml, press l");
  } else {
    EXPECT_EQ(notice.screenText, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Notice, testing::ValuesIn(kNoticeCases),
                         [](const testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// On disk.

class UnsavedFiles : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place; dir_ then takes the finished
    // name.
    char pattern[] = "/tmp/trackreview-unsaved-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    drawings_ = dir_ + "/gt.xml";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A file that cannot be opened gives an empty string, the same as an empty file.
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Sets the file's time relative to now, so a test can put two files in order without waiting
  // between writes.
  static void setAge(const std::string& p, int secondsAgo) {
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() -
                                            std::chrono::seconds(secondsAgo));
  }
  std::string dir_, drawings_;
};

TEST_F(UnsavedFiles, QuitKeepsChangedSlotsBesideTheUntouchedFile) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call.
  std::ofstream(drawings_) << "as the user saved it";
  const std::vector<Drawing> saved(kDrawingSlotCount);
  const std::vector<Drawing> now = slotsWith(2, kTriangle);

  EXPECT_EQ(saveDrawingsOnQuit(saved, saved, drawings_), "");
  EXPECT_FALSE(std::filesystem::exists(drawings_ + ".unsaved"));

  EXPECT_EQ(saveDrawingsOnQuit(now, saved, drawings_),
            "drawings changed since the last save: kept in " + drawings_ + ".unsaved (" + drawings_ +
                " is unchanged)");
  EXPECT_EQ(contents(drawings_), "as the user saved it");
  EXPECT_FALSE(std::filesystem::exists(drawings_ + ".unsaved.tmp"));

  // The same format as the drawings file: it loads back into the same slots.
  const DrawingsFileLoad back = loadDrawingsText(contents(drawings_ + ".unsaved"), std::vector<Drawing>(kDrawingSlotCount));
  // Fatal on failure: comparing the slots of a load that did not succeed would tell nothing.
  ASSERT_TRUE(back.result.ok);
  EXPECT_FALSE(drawingsChanged(back.slots, now));

  // Newer than gt.xml now: the next start tells.
  setAge(drawings_, 60);
  EXPECT_EQ(checkUnsavedDrawings(drawings_).consoleLine,
            "unsaved drawings from the last session are in " + drawings_ +
                ".unsaved: to load them, rename it to gt.xml (this replaces the saved " + drawings_ + ") and press l");
  // A save after that makes gt.xml the newer one: nothing to tell.
  setAge(drawings_ + ".unsaved", 120);
  EXPECT_TRUE(checkUnsavedDrawings(drawings_).empty());
}

TEST_F(UnsavedFiles, QuitSaveThatFailsSaysSoAndLeavesNoFile) {
  // A folder under the temporary file's name makes creating that file fail whatever the user's
  // rights, even for root.
  std::filesystem::create_directory(drawings_ + ".unsaved.tmp");
  const std::string line = saveDrawingsOnQuit(slotsWith(0, kTriangle), std::vector<Drawing>(kDrawingSlotCount), drawings_);
  EXPECT_EQ(line, "drawings changed since the last save are lost: cannot save " + drawings_ +
                      ".unsaved: cannot create " + drawings_ + ".unsaved.tmp: Is a directory");
  EXPECT_FALSE(std::filesystem::exists(drawings_ + ".unsaved"));
}

TEST_F(UnsavedFiles, FolderNamedLikeTheUnsavedFileIsNotOne) {
  // gt.xml does not exist here, so counting this folder as an unsaved file would bring up the
  // notice for a lone unsaved file.
  std::filesystem::create_directory(drawings_ + ".unsaved");
  EXPECT_FALSE(stampOf(drawings_ + ".unsaved").exists);
  EXPECT_TRUE(checkUnsavedDrawings(drawings_).empty());
  EXPECT_EQ(unsavedDrawingsPath("data/gt.xml"), "data/gt.xml.unsaved");
}

}  // namespace
