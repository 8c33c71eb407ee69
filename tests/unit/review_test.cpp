// The review workbench's core: tunable limits and the rule text, bike markers
// from corrected categories, labels and the inspector, the review file, and
// choosing a trajectory by click or by key.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/Classification.h"
#include "review/Corrections.h"
#include "review/ReviewFile.h"
#include "review/Selection.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// The rule and its words.

TrajectoryMeasures measures(float path, float area, bool inside, std::int32_t first = 0, std::int32_t last = 0) {
  // Fills the measures by hand, so the rule can be tested without building a trajectory. The frame
  // defaults of 0 serve the rows that are never inside the region, where the expected text names
  // no frame.
  TrajectoryMeasures m;
  m.pathLength = path;
  m.meanBoxArea = area;
  m.entersRegion = inside;
  m.firstInsideFrame = first;
  m.lastInsideFrame = last;
  return m;
}

// One row of the rule table: the measures and limits go in, and the category and the exact
// sentence must come out. The text is compared whole, so a change in wording or rounding fails the
// row.
struct RuleCase {
  const char* name;
  TrajectoryMeasures measures;
  ClassificationLimits limits;
  std::int32_t category;
  const char* text;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const RuleCase& row, std::ostream* os) { *os << row.name; }

// Defined above the table because the rows copy it during static initialisation, which runs in
// order of definition within a translation unit.
const ClassificationLimits kDefaults;
// The order is noiseMaxPath, bikeMinPath, bikeMaxArea. The values are exact in binary, so a path
// can land precisely on a limit, and 237.5 against 150 shows that a limit is worded with a
// fraction only when it has one.
const ClassificationLimits kTuned{150.0f, 237.5f, 800.0f};

// The rows follow the order of the decisions: noise by path, car by path, car by area, then the
// region. Each limit belongs to the more cautious side: 200 is still noise, 400 still a car, and
// an area of 500 already a car. The tuned bike, with path 300 and area 600, would be a car by path
// under the defaults, so it shows that the passed limits are the ones used.
const RuleCase kRuleCases[] = {
    {"short_is_noise", measures(13.4f, 100, true, 3, 4), kDefaults, kNoise, "noise: path 13.4 <= 200"},
    {"path_exactly_200_is_noise", measures(200, 100, true, 3, 4), kDefaults, kNoise, "noise: path 200.0 <= 200"},
    {"path_just_over_200_is_car", measures(200.5f, 100, true, 3, 4), kDefaults, kCar, "car: path 200.5 <= 400"},
    {"path_300_is_car", measures(300, 100, true, 3, 4), kDefaults, kCar, "car: path 300.0 <= 400"},
    {"path_exactly_400_is_car", measures(400, 100, true, 3, 4), kDefaults, kCar, "car: path 400.0 <= 400"},
    // One decimal would read "400.0 > 400".
    {"path_a_hair_over_400_shows_the_digits", measures(400.01f, 160, true, 140, 171), kDefaults, kBike,
     "bike: path 400.01 > 400, mean box area 160.0 < 500, centre inside the region at frames 140-171"},
    {"large_box_is_car", measures(460, 960, true, 3, 4), kDefaults, kCar,
     "car: path 460.0 > 400 but mean box area 960.0 >= 500"},
    {"area_exactly_500_is_car", measures(460, 500, true, 3, 4), kDefaults, kCar,
     "car: path 460.0 > 400 but mean box area 500.0 >= 500"},
    {"never_inside_is_car", measures(480, 160, false), kDefaults, kCar,
     "car: path 480.0 > 400, mean box area 160.0 < 500, but never inside the region"},
    {"bike", measures(480, 160, true, 140, 171), kDefaults, kBike,
     "bike: path 480.0 > 400, mean box area 160.0 < 500, centre inside the region at frames 140-171"},
    {"bike_inside_at_one_frame", measures(480, 160, true, 140, 140), kDefaults, kBike,
     "bike: path 480.0 > 400, mean box area 160.0 < 500, centre inside the region at frame 140"},
    {"tuned_noise", measures(150, 100, true, 1, 2), kTuned, kNoise, "noise: path 150.0 <= 150"},
    {"tuned_car_by_path", measures(237.5f, 100, true, 1, 2), kTuned, kCar, "car: path 237.5 <= 237.5"},
    {"tuned_bike", measures(300, 600, true, 1, 2), kTuned, kBike,
     "bike: path 300.0 > 237.5, mean box area 600.0 < 800, centre inside the region at frames 1-2"},
};

// Holds no state of its own; the row reaches the test through GetParam().
class Rule : public testing::TestWithParam<RuleCase> {};

// The category and its explanation come from two separate calls, so both are checked on the same
// row. A change to one that misses the other shows up here.
TEST_P(Rule, CategoryAndWordsAgree) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(classifyWithLimits(c.measures, c.limits), c.category);
  EXPECT_EQ(classificationRuleText(c.measures, c.limits), c.text);
}

// The row name becomes part of the test name, so it must be unique within the table and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Branches, Rule, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Measures taken once, classification repeated.

Trajectory track(std::int32_t id, std::vector<ofPoint> centers, std::vector<std::int32_t> frames,
                 float boxSide = 10) {
  // Boxes and flags are sized from the centres, but the frames are taken as given, so the caller
  // must pass one frame for each centre.
  Trajectory t;
  t.objectId = id;
  t.centers = std::move(centers);
  // The boxes all sit at the origin because only their size matters to the measures: a side of 12
  // gives a mean area of 144. Region tests use the centres instead.
  t.boxes.assign(t.centers.size(), ofRectangle(0, 0, boxSide, boxSide));
  t.groupFlags.assign(t.centers.size(), 0);
  t.frames = std::move(frames);
  // Calling front() or back() on an empty vector is undefined, so a track without frames gets a
  // life of 0 to 0.
  t.startFrame = t.frames.empty() ? 0 : t.frames.front();
  t.endFrame = t.frames.empty() ? 0 : t.frames.back();
  return t;
}

// Given as x, y, width and height, so the region spans x 100 to 300 and y 0 to 200.
const ofRectangle kRegion(100, 0, 200, 200);

TEST(Measures, RegionFramesFollowTheEntriesFramesAndAnEdgeIsOutside) {
  // Entries at frames 10, 11, 15 (a gap), 16; the centre at x 100 is on the edge.
  const Trajectory t = track(1, {{50, 50}, {100, 50}, {150, 50}, {250, 50}}, {10, 11, 15, 16});
  // The third centre is the first one inside. Its frame must be read from the entry, 15; counting
  // on from the start frame would give 12, because of the gap.
  const TrajectoryMeasures m = measureTrajectory(t, kRegion);
  EXPECT_EQ(m.pathLength, t.pathLength());
  EXPECT_EQ(m.meanBoxArea, t.meanBoxArea());
  EXPECT_TRUE(m.entersRegion);
  EXPECT_EQ(m.firstInsideFrame, 15);
  EXPECT_EQ(m.lastInsideFrame, 16);

  // Both centres lie on the border, one on the left edge and one on the corner at x 300, y 0.
  // Touching the edge does not count, so the track never enters.
  const TrajectoryMeasures onEdge = measureTrajectory(track(2, {{100, 50}, {300, 0}}, {0, 1}), kRegion);
  EXPECT_FALSE(onEdge.entersRegion);
}

// The rule written out plainly, as the reference.
std::int32_t referenceCategory(const Trajectory& t, const ofRectangle& region, const ClassificationLimits& l) {
  // The order of the checks decides the result: a short path is noise whatever its boxes or
  // position. The comparisons include the limit itself, and must match the ones under test
  // exactly, since many random paths land on a limit.
  if (t.pathLength() <= l.noiseMaxPath) return kNoise;
  if (t.pathLength() <= l.bikeMinPath) return kCar;
  if (t.meanBoxArea() >= l.bikeMaxArea) return kCar;
  // A single centre inside is enough, and the edge is left to the same inside() call that the
  // region type provides.
  const bool inside = std::any_of(t.centers.begin(), t.centers.end(), [&](const ofPoint& c) { return region.inside(c); });
  return inside ? kBike : kCar;
}

// Makes tracks that move only to the right at a constant y, so the path is simply the sum of the
// steps between centres. These are small whole numbers, which a float holds exactly. Box areas
// range from 25 to 1225, on both sides of the area limit.
std::vector<Trajectory> randomList(std::size_t count, std::uint32_t seed) {
  // A fixed seed gives the same list on each run with the same standard library, so a failing
  // index can be looked up again. The distributions may draw other values with another library.
  std::mt19937 random(seed);
  // Whole steps, so that many paths land exactly on a limit.
  std::uniform_int_distribution<int> step(0, 60), side(5, 35), length(1, 25), start(0, 500);
  std::vector<Trajectory> list;
  for (std::size_t i = 0; i < count; ++i) {
    Trajectory t;
    t.objectId = static_cast<std::int32_t>(i);
    t.startFrame = start(random);
    // Two declarators are evaluated in order, so x is drawn before y. As arguments of one call
    // their order would be unspecified and the list could differ between compilers.
    float x = static_cast<float>(step(random) * 4), y = static_cast<float>(step(random) * 4);
    const int n = length(random);
    // Frames are consecutive here; gaps and repeats are covered by the hand-made tracks. The step
    // drawn after the last centre is unused, so n centres give n - 1 steps and a single centre
    // gives a path of 0.
    for (int k = 0; k < n; ++k) {
      t.centers.push_back(ofPoint(x, y, 0));
      const float s = static_cast<float>(side(random));
      t.boxes.push_back(ofRectangle(0, 0, s, s));
      t.groupFlags.push_back(0);
      t.frames.push_back(t.startFrame + k);
      x += static_cast<float>(step(random));
    }
    // Valid because the length is at least 1, so there is always a last frame.
    t.endFrame = t.frames.back();
    list.push_back(std::move(t));
  }
  return list;
}

TEST(Reclassify, EachSliderMoveEqualsAFreshClassification) {
  const std::vector<Trajectory> list = randomList(3000, 7);
  // Measured once, outside the loop: each new set of limits must be answered from these measures
  // alone, without going back to the trajectories.
  const std::vector<TrajectoryMeasures> m = measureTrajectories(list, kRegion);
  // The sliders moved one after the other, and back to the defaults.
  const ClassificationLimits moves[] = {
      {200, 400, 500}, {100, 400, 500}, {100, 250, 500}, {100, 250, 300}, {0, 0, 10000}, {200, 400, 500}};
  // The limits 0, 0, 10000 leave only tracks with no movement as noise and put every box under the
  // area limit, so the region alone decides the rest. Ending on the defaults again would reveal a
  // result that depended on the earlier moves.
  for (const ClassificationLimits& limits : moves) {
    SCOPED_TRACE(testing::Message() << limits.noiseMaxPath << " " << limits.bikeMinPath << " " << limits.bikeMaxArea);
    const std::vector<std::int32_t> categories = classifyAllWithLimits(m, limits);
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(categories.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
      ASSERT_EQ(categories[i], referenceCategory(list[i], kRegion, limits)) << "trajectory " << i;
  }
}

TEST(Reclassify, DefaultsGiveTheFixedLimitsAndAMarkerPerBikeInListOrder) {
  const std::vector<Trajectory> list = randomList(2000, 11);
  // Pins the default limits as numbers; the other tests refer to them only through kDefaults.
  EXPECT_EQ(kDefaults, (ClassificationLimits{200, 400, 500}));
  const std::vector<std::int32_t> categories = classifyAllWithLimits(measureTrajectories(list, kRegion), kDefaults);
  std::vector<std::int32_t> bikeStarts;
  for (std::size_t i = 0; i < list.size(); ++i) {
    ASSERT_EQ(categories[i], referenceCategory(list[i], kRegion, kDefaults)) << "trajectory " << i;
    // Collected in list order, the order in which the markers are expected. The start frames are
    // random, so markers sorted by frame would not match.
    if (categories[i] == kBike) bikeStarts.push_back(list[i].startFrame);
  }
  // Guards against an empty comparison: with no bikes in the random list, the marker checks below
  // would pass without testing anything.
  ASSERT_GT(bikeStarts.size(), 10u);
  const std::vector<BikeMarker> markers = bikeMarkersFor(list, categories);
  ASSERT_EQ(markers.size(), bikeStarts.size());
  // A marker stands five frames after the start of its bike's life, so a start at 100 gives 105.
  for (std::size_t i = 0; i < markers.size(); ++i) EXPECT_EQ(markers[i].frame, bikeStarts[i] + 5);
}

TEST(Markers, FollowTheCorrectedCategoriesInListOrder) {
  const std::vector<Trajectory> list = {track(5, {{0, 0}}, {100}), track(6, {{0, 0}}, {20}),
                                        track(7, {{0, 0}}, {50}), track(8, {{0, 0}}, {70})};
  const std::vector<std::int32_t> autoCategories = {kBike, kCar, kBike, kNoise};
  const Corrections corrections = {{6, kBike}, {7, kCar}, {99, kBike}};  // 99 is not in the list
  // Corrections are matched by object id, not by position. Id 6 turns from car to bike, id 7 from
  // bike to car, ids 5 and 8 keep their automatic category, and the entry for 99 is ignored.
  const std::vector<std::int32_t> effective = effectiveCategories(list, autoCategories, corrections);
  EXPECT_EQ(effective, (std::vector<std::int32_t>{kBike, kBike, kCar, kNoise}));
  const std::vector<BikeMarker> markers = bikeMarkersFor(list, effective);
  ASSERT_EQ(markers.size(), 2u);
  // Frame 105 comes before frame 25 because track 5 stands before track 6 in the list; markers are
  // not sorted by time.
  EXPECT_EQ(markers[0].frame, 105);
  EXPECT_EQ(markers[1].frame, 25);
}

TEST(Markers, CurrentMarkerIsClampedToTheNewCount) {
  // The count itself is a permitted index, so the result lies in 0 to count inclusive: 7 of 3
  // becomes 3, not 2. With a count of 0 only 0 is left, and negative values rise to 0.
  EXPECT_EQ(clampMarkerIndex(7, 3), 3);
  EXPECT_EQ(clampMarkerIndex(3, 3), 3);
  EXPECT_EQ(clampMarkerIndex(2, 3), 2);
  EXPECT_EQ(clampMarkerIndex(4, 0), 0);
  EXPECT_EQ(clampMarkerIndex(-1, 3), 0);
}

// ---------------------------------------------------------------------------
// Labels and the inspector.

TEST(Labels, CategoryWordIdAndACorrectionMark) {
  // The star follows the flag alone, not the category, so the same bike is written with or without
  // it. The number is the object id, not the position in the list.
  const Trajectory t = track(17, {{0, 0}}, {0});
  EXPECT_EQ(reviewLabel(t, kCar, false), "car_17");
  EXPECT_EQ(reviewLabel(t, kBike, false), "bike_17");
  EXPECT_EQ(reviewLabel(t, kBike, true), "bike_17*");
  EXPECT_EQ(reviewLabel(t, kNoise, true), "noise_17*");
}

TEST(Inspector, SummarisesTheTrackAndItsCorrection) {
  // Frames 140..150 with 141-143 missing and 145 twice: 11 frames of life, 7 distinct.
  Trajectory t = track(17, {{50, 50}, {90, 50}, {150, 50}, {160, 50}, {170, 50}, {180, 50}, {190, 50}, {600, 50}},
                       {140, 144, 145, 145, 146, 147, 148, 150}, 12);
  // Three flags are set, which gives the "group entries 3" line. They take no part in the
  // category.
  t.groupFlags = {0, 1, 1, 0, 0, 0, 1, 0};
  // The path runs from x 50 to 600, so 550, and the centres from 150 to 190 are inside, at frames
  // 145 to 148. Both rows of frame 145 count as entries, while the missed frames are 11 - 7 = 4:
  // 141, 142, 143 and 149.
  const TrajectoryMeasures m = measureTrajectory(t, kRegion);
  // The correction changes the category line only. The rule sentence still explains the automatic
  // result, so it says bike below a category of car.
  const std::vector<std::string> lines = inspectorLines(t, m, kDefaults, {{17, kCar}});
  const std::vector<std::string> expected = {
      "id 17",
      "category car (corrected, auto bike)",
      "bike: path 550.0 > 400, mean box area 144.0 < 500, centre inside the region at frames 145-148",
      "frames 140-150",
      "entries 8, missed 4 frames inside its life",
      "group entries 3",
  };
  EXPECT_EQ(lines, expected);
  // A correction for another id must leave this track alone; index 1 is the category line.
  EXPECT_EQ(inspectorLines(t, m, kDefaults, {{18, kCar}})[1], "category bike");
}

// A tracker-benchmark track: no group line; the row at the current frame
// gives its confidence, class and visibility, as far as the row has them.
TEST(Inspector, TrackerRowValuesAtTheCurrentFrame) {
  Trajectory t = track(5, {{10, 10}, {20, 10}, {30, 10}, {40, 10}}, {3, 4, 4, 6}, 12);
  // One attribute row per entry, in the order confidence, class, visibility. A class or visibility
  // of -1 is left out of the line, whereas a negative confidence such as -4.5 is a real value and
  // is shown.
  t.attributes = {{0.875f, 3, 0.25f}, {1.0f, -1, -1.0f}, {0.5f, 1, 1.0f}, {-4.5f, 7, -1.0f}};
  const TrajectoryMeasures m = measureTrajectory(t, kRegion);
  const std::vector<std::string> lines = inspectorLines(t, m, kDefaults, {});
  EXPECT_EQ(lines.size(), 5u);
  // A match at position 0 means the line starts with "entries ", so the group line that would
  // normally follow is absent.
  EXPECT_EQ(lines.back().rfind("entries ", 0), 0u) << lines.back();
  // A gap within the life, such as frame 5, and frames before or after it, 2 and 7, all answer "no
  // row". This is distinct from having no attributes at all, which gives no line.
  struct Row {
    std::int32_t frame;
    const char* line;
  } rows[] = {
      {3, "frame 3: conf 0.875, class 3, visibility 0.25"},
      {4, "frame 4: conf 1"},  // a repeated frame shows its first row
      {5, "frame 5: no row"},
      {6, "frame 6: conf -4.5, class 7"},
      {2, "frame 2: no row"},
      {7, "frame 7: no row"},
  };
  for (const Row& r : rows) EXPECT_EQ(entryAttributesLine(t, r.frame), std::optional<std::string>(r.line)) << r.frame;
  // Without attributes the group line comes back, with a count of 0 because track() clears the
  // flags.
  t.attributes.clear();  // the described list: no such line
  EXPECT_EQ(entryAttributesLine(t, 3), std::nullopt);
  EXPECT_EQ(inspectorLines(t, m, kDefaults, {}).back(), "group entries 0");
}

// ---------------------------------------------------------------------------
// The review file.

class ReviewFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folder.
    folder_ = fs::temp_directory_path() /
              ("review_test_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so an earlier run that was cut off may have left a folder of this
    // name.
    fs::remove_all(folder_);
    // The name of a parameterised test contains a slash, which makes this path two levels deep, so
    // the parent has to be created as well.
    fs::create_directories(folder_);
    // Only the path is set here. Each test decides whether a file, a folder or nothing stands
    // there.
    path_ = (folder_ / "review.json").string();
  }
  void TearDown() override {
    // One test removes write permission from the folder, and its entries could not be deleted
    // without it. TearDown also runs after a failed ASSERT, so this is the reliable place to
    // restore it.
    fs::permissions(folder_, fs::perms::owner_all);
    fs::remove_all(folder_);
  }
  // Binary mode keeps the bytes as given, which the size and hash checks rely on. The temporary
  // stream closes at the end of the statement, so the file is complete before anything reads it.
  void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> folderEntries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to compare them with a
    // fixed list. Listing everything also exposes a temporary file left behind by a save.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Values that are easy to damage on the way through JSON: 0.1 has no exact float, one id is
  // negative, and the time and the hash have more digits than a double can hold. The plain fields
  // also differ from the defaults, so a field that is not saved is noticed.
  ReviewSettings someSettings() {
    ReviewSettings s;
    s.thresholds = {150.5f, 0.1f, 800};
    s.corrections = {{17, kBike}, {-3, kNoise}, {4, kCar}};
    s.framesPerSecond = 12.5;
    s.cacheMegabytes = 16;
    s.maxMegapixels = 100;
    s.detectionList = DetectionListIdentity{123456789, 1700000000123456789, 0xfedcba9876543210ull};
    return s;
  }

  fs::path folder_;
  std::string path_;
};

// Leaves keptJson out of the comparison, so a test that cares about unknown keys has to look for
// them in the written text.
void expectSameSettings(const ReviewSettings& a, const ReviewSettings& b) {
  EXPECT_EQ(a.thresholds, b.thresholds);
  EXPECT_EQ(a.corrections, b.corrections);
  EXPECT_EQ(a.framesPerSecond, b.framesPerSecond);
  EXPECT_EQ(a.cacheMegabytes, b.cacheMegabytes);
  EXPECT_EQ(a.maxMegapixels, b.maxMegapixels);
  EXPECT_EQ(a.detectionList.has_value(), b.detectionList.has_value());
  // EXPECT_EQ does not stop the function, so this check is still needed to avoid dereferencing an
  // empty optional after a mismatch.
  if (a.detectionList && b.detectionList) {
    EXPECT_EQ(*a.detectionList, *b.detectionList);
  }
}

TEST_F(ReviewFileTest, RoundTripKeepsEveryFieldAndUnknownKeys) {
  // Only one of the three limits is present, so the other two must be filled from the defaults:
  // 200, 300, 500. The keys "future" and "curve" are unknown to the loader.
  writeText(path_, R"({"future": {"x": [1, 2]}, "thresholds": {"bikeMinPath": 300, "curve": "steep"}})");
  ReviewFile file(path_);
  ReviewLoad loaded = file.load();
  ASSERT_FALSE(loaded.damaged) << loaded.message;
  EXPECT_EQ(loaded.settings.thresholds, (ClassificationLimits{200, 300, 500}));

  ReviewSettings changed = someSettings();
  // The unknown keys travel from load to save in this field. Settings built afresh do not have
  // them, and without this copy the save would drop them.
  changed.keptJson = loaded.settings.keptJson;
  const std::optional<std::string> error = file.save(changed);
  ASSERT_FALSE(error) << *error;
  const std::string text = readText(path_);
  // The text itself is checked because other readers depend on its form: 0.1 is written in its
  // short form rather than with the float's extra digits, and the hash as a string of hexadecimal
  // digits.
  EXPECT_NE(text.find(R"("objectId": 17)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("bikeMinPath": 0.1)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("hash": "fedcba9876543210")"), std::string::npos) << text;

  // A new object has to get its values from the disk, not from anything the first one might still
  // hold.
  ReviewFile again(path_);
  const ReviewLoad reread = again.load();
  ASSERT_FALSE(reread.damaged) << reread.message;
  expectSameSettings(reread.settings, changed);
  // Another version's keys survive, at the top and inside a known section.
  EXPECT_NE(text.find(R"("future")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("curve": "steep")"), std::string::npos) << text;
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"review.json"});
}

TEST_F(ReviewFileTest, MissingFileGivesTheDefaultsAndWritesNothing) {
  ReviewFile file(path_);
  const ReviewLoad loaded = file.load();
  // A missing file is an ordinary first start: not damaged, no message, and the defaults in force.
  EXPECT_FALSE(loaded.exists);
  EXPECT_FALSE(loaded.damaged);
  EXPECT_TRUE(loaded.message.empty());
  expectSameSettings(loaded.settings, ReviewSettings());
  EXPECT_EQ(loaded.settings.thresholds, (ClassificationLimits{200, 400, 500}));
  EXPECT_EQ(loaded.settings.framesPerSecond, 25.0);
  EXPECT_EQ(loaded.settings.cacheMegabytes, 512);
  EXPECT_EQ(loaded.settings.maxMegapixels, 64.0);
  EXPECT_TRUE(folderEntries().empty());
}

// One unreadable file: its whole text, and a part of the message that must point to the fault.
// Only a part is compared, as the message also carries the path, which changes with each run.
struct DamageCase {
  const char* name;
  const char* text;
  const char* messagePart;
};
void PrintTo(const DamageCase& row, std::ostream* os) { *os << row.name; }

// The first rows are not valid JSON; the later ones parse but hold a wrong type or range, and
// their message names the place, as in "corrections[0].objectId". 1e400 is beyond a double and
// spoils the file even under a key the loader does not know. 4294967296 is 2^32, too large for 32
// bits. A limit may be 0, but the frame rate may not.
const DamageCase kDamageCases[] = {
    {"cut_short", "{\n  \"thresholds\": {\"noiseMaxPath\": 20", "line 2, column"},
    {"empty", "", "not valid JSON"},
    {"number_beyond_double", R"({"edits": {"log": [{"op": "delete", "id": 1e400}]}})",
     "not valid JSON: number overflow parsing '1e400'"},
    {"not_an_object", "[1, 2]", "\"(top level)\" must be an object"},
    {"limit_is_text", R"({"thresholds": {"bikeMinPath": "400"}})", "\"thresholds.bikeMinPath\" must be a number >= 0, found \"400\""},
    {"negative_limit", R"({"thresholds": {"noiseMaxPath": -1}})", "\"thresholds.noiseMaxPath\" must be a number >= 0"},
    {"section_is_list", R"({"playback": []})", "\"playback\" must be an object"},
    {"unknown_category", R"({"corrections": [{"objectId": 3, "category": "truck"}]})",
     "\"corrections[0].category\" must be \"noise\", \"car\" or \"bike\", found \"truck\""},
    {"id_too_large", R"({"corrections": [{"objectId": 4294967296, "category": "car"}]})",
     "\"corrections[0].objectId\" must be a whole number of 32 bits"},
    {"fractional_cache", R"({"playback": {"cacheMegabytes": 1.5}})", "\"playback.cacheMegabytes\" must be a whole number"},
    {"zero_fps", R"({"playback": {"framesPerSecond": 0}})", "\"playback.framesPerSecond\" must be a number > 0"},
    {"short_hash", R"({"detectionList": {"size": 1, "modificationTime": 2, "hash": "abc"}})",
     "\"detectionList.hash\" must be 16 hexadecimal digits"},
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class DamagedReviewFile : public ReviewFileTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedReviewFile, OneMessageDefaultsAndTheFileKeptUntilASave) {
  const DamageCase& c = GetParam();
  writeText(path_, c.text);
  ReviewFile file(path_);
  const ReviewLoad loaded = file.load();
  EXPECT_TRUE(loaded.exists);
  EXPECT_TRUE(loaded.damaged);
  EXPECT_NE(loaded.message.find("review file \"" + path_ + "\""), std::string::npos) << loaded.message;
  EXPECT_NE(loaded.message.find(c.messagePart), std::string::npos) << loaded.message;
  // The message must fit on one line, even when the damaged text itself contains line breaks.
  EXPECT_EQ(loaded.message.find('\n'), std::string::npos) << loaded.message;
  // One bad value rejects the whole file: nothing is taken over from its valid parts.
  expectSameSettings(loaded.settings, ReviewSettings());
  // Loading only reads. The damaged file stays in place, unchanged, until the user saves
  // something.
  EXPECT_EQ(readText(path_), c.text);
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"review.json"});

  // The first change keeps the damaged file aside, then writes the new one.
  ASSERT_FALSE(file.save(someSettings()));
  EXPECT_EQ(readText(path_ + ".bad"), c.text);
  // Read through a separate object, which shows that the new file on the disk is valid again.
  EXPECT_TRUE(ReviewFile(path_).load().settings.corrections == someSettings().corrections);
  // Later saves leave the kept copy alone.
  ReviewSettings later = someSettings();
  later.corrections.clear();
  // Saved through the same object that met the damage. Were the file moved aside a second time,
  // the kept copy would be overwritten by the settings from the first save.
  ASSERT_FALSE(file.save(later));
  EXPECT_EQ(readText(path_ + ".bad"), c.text);
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"review.json", "review.json.bad"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedReviewFile, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(ReviewFileTest, AFolderInTheWayIsDamagedAndNeverMoved) {
  fs::create_directory(path_);
  ReviewFile file(path_);
  const ReviewLoad loaded = file.load();
  EXPECT_TRUE(loaded.damaged);
  EXPECT_NE(loaded.message.find("not a regular file"), std::string::npos) << loaded.message;
  // Unlike a damaged file, a folder is not renamed to make room: the save fails, names the path,
  // and leaves no ".bad" entry.
  const std::optional<std::string> error = file.save(someSettings());
  ASSERT_TRUE(error);
  EXPECT_NE(error->find(path_), std::string::npos) << *error;
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"review.json"});
}

TEST_F(ReviewFileTest, FailedWriteLeavesTheOldFileUntouched) {
  const std::string old = "{\"thresholds\": {\"noiseMaxPath\": 10}}";
  writeText(path_, old);
  // A folder standing where the temporary file goes.
  fs::create_directory(path_ + ".tmp");
  // The setup depends on the save writing to the path plus ".tmp" first. If that name changes, the
  // folder no longer blocks anything and the save succeeds, so change both together.
  ReviewFile file(path_);
  ASSERT_FALSE(file.load().damaged);
  const std::optional<std::string> error = file.save(someSettings());
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("review file \"" + path_ + "\": not saved"), std::string::npos) << *error;
  EXPECT_EQ(readText(path_), old);
}

TEST_F(ReviewFileTest, UnwritableFolderGivesAClearErrorAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string old = "{}";
  writeText(path_, old);
  // Read and execute still allow the file to be found and loaded, but no entry can be created or
  // renamed in the folder. The file itself stays writable, so writing straight into it would
  // succeed and fail this test.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  ReviewFile file(path_);
  ASSERT_FALSE(file.load().damaged);
  const std::optional<std::string> error = file.save(someSettings());
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("Permission denied"), std::string::npos) << *error;
  EXPECT_EQ(readText(path_), old);
}

TEST_F(ReviewFileTest, SaveKeepsThePermissionBits) {
  writeText(path_, "{}");
  // Mode 640 is set explicitly. A save that replaces the file with a new one would otherwise leave
  // the mode that the process's umask gives.
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ReviewFile file(path_);
  file.load();
  const std::optional<std::string> error = file.save(someSettings());
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// ---------------------------------------------------------------------------
// Which detection list the corrections belong to.

TEST(ByteHash, DoesNotDependOnHowTheBytesArriveAndSeesEveryByte) {
  std::string bytes(1000, '\0');
  // Steps of 7 run through all 256 byte values before repeating, so neighbouring bytes differ and
  // a swapped or skipped piece changes the input.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  const std::uint64_t whole = detectionListHash(bytes.data(), bytes.size());
  for (std::size_t piece : {1u, 5u, 31u, 32u, 33u, 999u}) {
    ByteHasher hasher;
    // The last piece is cut to what remains: with pieces of 999 the second update gets a single
    // byte. Most of the sizes do not divide 1000, so short tails are covered too.
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      hasher.update(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(hasher.digest(), whole) << "pieces of " << piece;
  }
  for (std::size_t at : {0u, 31u, 500u, 998u, 999u}) {
    std::string changed = bytes;
    // Flips only the lowest bit, the smallest possible change, at the start, in the middle and in
    // the last bytes.
    changed[at] ^= 1;
    EXPECT_NE(detectionListHash(changed.data(), changed.size()), whole) << "byte " << at;
  }
  // The length counts as well: a list cut short by one byte, or one zero byte against none, must
  // not share a hash.
  EXPECT_NE(detectionListHash(bytes.data(), 999), detectionListHash(bytes.data(), 1000));
  EXPECT_NE(detectionListHash("", 0), detectionListHash("\0", 1));
}

TEST_F(ReviewFileTest, IdentityOfTheDetectionList) {
  const std::string list = (folder_ / "detections.txt").string();
  writeText(list, "0 : 1 car 1 2 3 4, \n");
  std::string error;
  const std::optional<DetectionListIdentity> first = detectionListIdentity(list, &error);
  ASSERT_TRUE(first) << error;
  // The literal is 20 bytes including the line break.
  EXPECT_EQ(first->size, 20u);
  EXPECT_EQ(first->hash, detectionListHash("0 : 1 car 1 2 3 4, \n", 20));
  EXPECT_EQ(*detectionListIdentity(list), *first);

  // Failure is an empty result with the reason in the string; the call above shows that the string
  // may be left out. A folder has no identity either.
  EXPECT_FALSE(detectionListIdentity((folder_ / "absent.txt").string(), &error));
  EXPECT_NE(error.find("absent.txt"), std::string::npos) << error;
  EXPECT_FALSE(detectionListIdentity(folder_.string(), &error));
}

TEST(Identity, CorrectionsApplyOnlyOnTheirList) {
  // The order is size, modification time, hash.
  const DetectionListIdentity made{100, 5, 42};
  ReviewSettings s;
  s.corrections = {{17, kBike}, {4, kCar}};

  // Nothing recorded (written by hand): they apply.
  ReviewInForce got = reviewInForce(s, made, "r.json");
  EXPECT_EQ(got.corrections, s.corrections);
  EXPECT_TRUE(got.warning.empty());

  s.detectionList = made;
  got = reviewInForce(s, made, "r.json");
  EXPECT_EQ(got.corrections, s.corrections);
  EXPECT_TRUE(got.warning.empty());

  // The same bytes with another modification time (a copy, an unzip): the same list.
  got = reviewInForce(s, DetectionListIdentity{100, 6, 42}, "r.json");
  EXPECT_EQ(got.corrections, s.corrections);
  EXPECT_TRUE(got.warning.empty());

  // A difference in size or in hash is enough on its own, while the time stays equal in both
  // cases. The warning gives the number of corrections held back, here 2.
  for (const DetectionListIdentity& other : {DetectionListIdentity{101, 5, 42}, DetectionListIdentity{100, 5, 43}}) {
    got = reviewInForce(s, other, "r.json");
    EXPECT_TRUE(got.corrections.empty());
    EXPECT_EQ(got.warning, "review file \"r.json\": 2 corrections were made on another detection list (size or "
                           "content differ); kept in the file, not applied");
  }
  // If the current list has no identity, nothing proves that the corrections belong to it, so they
  // are held back with a warning.
  got = reviewInForce(s, std::nullopt, "r.json");
  EXPECT_TRUE(got.corrections.empty());
  EXPECT_FALSE(got.warning.empty());
  EXPECT_EQ(s.corrections.size(), 2u);  // kept
}

TEST(Identity, ANewCorrectionOnAnotherListSetsTheOldOnesAside) {
  const DetectionListIdentity made{100, 5, 42}, now{200, 6, 43};
  ReviewSettings s;
  s.corrections = {{17, kBike}};
  s.detectionList = made;
  s.keptJson = R"({"extra": true})";
  // True means that corrections were set aside. They leave the active list, the new identity is
  // recorded, and the old entries are written under their own key next to the unknown keys already
  // kept.
  EXPECT_TRUE(adoptDetectionList(s, now));
  EXPECT_TRUE(s.corrections.empty());
  ASSERT_TRUE(s.detectionList);
  EXPECT_EQ(*s.detectionList, now);
  const std::string text = serializeReviewSettings(s);
  EXPECT_NE(text.find("setAsideCorrections"), std::string::npos) << text;
  EXPECT_NE(text.find("\"objectId\": 17"), std::string::npos) << text;
  EXPECT_NE(text.find("\"extra\": true"), std::string::npos) << text;

  // Same list, or nothing recorded yet: nothing is set aside.
  EXPECT_FALSE(adoptDetectionList(s, now));
  // With no identity recorded, the corrections are taken to belong to the current list: they stay
  // active and the identity is filled in.
  ReviewSettings fresh;
  fresh.corrections = {{1, kCar}};
  EXPECT_FALSE(adoptDetectionList(fresh, now));
  EXPECT_EQ(fresh.corrections.size(), 1u);
  EXPECT_EQ(*fresh.detectionList, now);
}

// ---------------------------------------------------------------------------
// Cycling the selection.

struct CycleCase {
  const char* name;
  int frame;
  bool showNoise;
  // A position in the list, not an object id; empty means nothing is selected.
  std::optional<std::size_t> current;
  int step;
  std::optional<std::size_t> expected;
};
void PrintTo(const CycleCase& row, std::ostream* os) { *os << row.name; }

// Lives: 0 [10,20] car, 1 [0,5] car, 2 [15,30] noise, 3 [12,12] bike, 4 [18,40] car.
const CycleCase kCycleCases[] = {
    {"next_from_nothing_is_the_first_live", 15, false, std::nullopt, +1, 0},
    {"previous_from_nothing_is_the_last_live", 19, false, std::nullopt, -1, 4},
    {"next_skips_the_dead_and_noise", 19, false, 0, +1, 4},
    {"next_wraps", 19, false, 4, +1, 0},
    {"previous_wraps", 19, false, 0, -1, 4},
    {"noise_shown_is_live", 19, true, 0, +1, 2},
    {"a_dead_selection_starts_afresh", 19, false, 1, +1, 0},
    {"next_after_the_last_live_wraps", 12, false, 3, +1, 0},
    {"last_frame_of_life_counts", 40, false, std::nullopt, +1, 4},
    {"none_live", 50, true, 4, +1, std::nullopt},
    {"the_only_live_selection_stays", 35, false, 4, -1, 4},
};

class Cycle : public testing::TestWithParam<CycleCase> {};

// A trajectory is live when the frame lies within its start and end, both included, and it is not
// hidden noise. At frame 19 with noise hidden, 0 and 4 are live, so a step forward from 0 gives 4
// and another wraps to 0. Selection 1 is dead there, so the step starts from the first live one
// instead of going on to 4.
TEST_P(Cycle, StepsThroughTheLiveInListOrder) {
  const CycleCase& c = GetParam();
  std::vector<Trajectory> list;
  // Only the life is filled in: the choice must rest on the start and end frames and the
  // categories, with no centres or boxes.
  for (const auto& [start, end] : std::vector<std::pair<int, int>>{{10, 20}, {0, 5}, {15, 30}, {12, 12}, {18, 40}}) {
    Trajectory t;
    t.startFrame = start;
    t.endFrame = end;
    list.push_back(t);
  }
  // Matched to the trajectories by position, so the order must follow the list above; index 2 is
  // the noise.
  const std::vector<std::int32_t> categories = {kCar, kCar, kNoise, kBike, kCar};
  EXPECT_EQ(cycleSelection(list, categories, c.frame, c.showNoise, c.current, c.step), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cycle, testing::ValuesIn(kCycleCases),
                         [](const testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.name); });

}  // namespace
