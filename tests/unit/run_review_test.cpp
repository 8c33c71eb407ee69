// The run review as one value: the window's path (lines read at start-up)
// and the report's (the list streamed) give the same review; each change
// recomputes what follows it; corrections stay tied to their list; changes are
// saved when a review file is attached.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "config/RunData.h"
#include "review/RunReview.h"

namespace fs = std::filesystem;

namespace {

// The report fixture's folder: four tracks in frames 10..20,
//   1  path 450, mean area 100, inside the region  -> bike (marker 15)
//   2  path 300, never inside                       -> car
//   3  one entry                                    -> noise
//   4  path 450, mean area 900                      -> car
// and one object with too few fields on line 7.
class RunReviewTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"CONFIG.txt", "detections.txt"})
      fs::copy_file(fs::path(TR_FIXTURES) / "report" / name, scratch_.path / name);
  }
  std::string folder() const { return scratch_.folder(); }
  std::string reviewPath() const { return (scratch_.path / "review.json").string(); }
  // As the window makes it: run data with the list's lines.
  RunReview windowReview(ReviewSettings settings = ReviewSettings()) const {
    return RunReview(loadRunData(folder()), std::move(settings), reviewPath());
  }
  // As the report makes it: settings only, the list read when processed.
  RunReview reportReview(ReviewSettings settings = ReviewSettings()) const {
    return RunReview(loadRunSettings(folder()), std::move(settings), reviewPath());
  }
  // A line across the paths of tracks 1 and 4 (frame x 180), as stored:
  // window pixels at scale 1.
  static std::vector<Drawing> lineAcrossTrackOne() {
    std::vector<Drawing> slots(kDrawingSlotCount);
    slots[0].addVertex(200, 0);
    slots[0].addVertex(200, 100);
    return slots;
  }

  ScratchFolder scratch_;
};

std::vector<std::int32_t> idsOf(const RunReview& review) {
  std::vector<std::int32_t> ids;
  for (const Trajectory& t : review.trajectories()) ids.push_back(t.objectId);
  return ids;
}

TEST_F(RunReviewTest, WindowAndReportGiveTheSameReview) {
  RunReview window = windowReview();
  RunReview report = reportReview();
  window.setSlots(lineAcrossTrackOne());
  report.setSlots(lineAcrossTrackOne());
  std::ostringstream windowProgress, reportProgress;
  const ProcessOutcome a = window.process(windowProgress);
  const ProcessOutcome b = report.processFile(reportProgress);

  EXPECT_TRUE(a.listRead);
  EXPECT_TRUE(b.listRead);
  EXPECT_EQ(windowProgress.str(), reportProgress.str());
  EXPECT_EQ(a.skippedInput, b.skippedInput);
  EXPECT_NE(a.skippedInput.find("detection list \"" + folder() + "detections.txt\": skipped 0 lines and 1 object"),
            std::string::npos)
      << a.skippedInput;
  EXPECT_EQ(window.firstFrame(), 10);
  EXPECT_EQ(report.firstFrame(), 10);
  EXPECT_EQ(idsOf(window), (std::vector<std::int32_t>{1, 2, 4, 3}));
  EXPECT_EQ(idsOf(report), idsOf(window));
  EXPECT_EQ(window.categories(), (std::vector<std::int32_t>{kBike, kCar, kCar, kNoise}));
  EXPECT_EQ(report.categories(), window.categories());
  EXPECT_EQ(report.autoCategories(), window.autoCategories());
  for (std::size_t i = 0; i < window.trajectories().size(); ++i) {
    EXPECT_EQ(report.measures()[i].pathLength, window.measures()[i].pathLength) << i;
    EXPECT_EQ(report.measures()[i].meanBoxArea, window.measures()[i].meanBoxArea) << i;
    EXPECT_EQ(report.trajectories()[i].color, window.trajectories()[i].color) << i;
    // The category the scene draws by is the one after corrections.
    EXPECT_EQ(window.trajectories()[i].category, window.categories()[i]) << i;
  }
  ASSERT_EQ(window.bikeMarkers().size(), 1u);
  EXPECT_EQ(window.bikeMarkers()[0].frame, 15);
  EXPECT_EQ(report.bikeMarkers().size(), 1u);
  ASSERT_EQ(window.crossings().size(), 2u);
  EXPECT_EQ(window.crossings()[0].objectId, 1);
  EXPECT_EQ(window.crossings()[1].objectId, 4);
  EXPECT_EQ(report.crossings().size(), 2u);
  EXPECT_EQ(window.counts().countUpTo(0, kBike, CrossingDirection::kForward, 20) +
                window.counts().countUpTo(0, kBike, CrossingDirection::kBackward, 20),
            1);
  // The report keeps no group flags; the window does, for the INSPECTOR.
  EXPECT_TRUE(report.trajectories()[3].groupFlags.empty());
  EXPECT_EQ(window.trajectories()[3].groupFlags, std::vector<std::int32_t>{1});
}

// The fixture's tracks as tracker-benchmark rows, newest first: without the
// box 0 0 0 0 (that format has no "repeat the last centre"), with an
// untracked row, a repeated (frame, id) and a row after the last frame.
std::string fixtureAsTrackerRows() {
  std::vector<std::string> rows = {"10,1,0,45,10,10,0.5,1,0.25", "10,2,0,300,20,20,1", "11,2,100,300,20,20,1",
                                   "12,3,7,7,7,7,0.1", "13,2,300,300,20,20,1"};
  for (int f = 11; f <= 19; ++f)
    rows.push_back(std::to_string(f) + ",1," + std::to_string(50 * (f - 10)) + ",45,10,10,0.75,1,1");
  for (int f = 11; f <= 20; ++f) rows.push_back(std::to_string(f) + ",4," + std::to_string(50 * (f - 11)) + ",45,30,30,1");
  rows.push_back("12,-1,5,5,5,5,1");
  rows.push_back("13,4,999,999,1,1,1");  // repeats (13, 4): left out
  rows.push_back("25,9,1,1,1,1,1");      // after the last frame 20: left out
  std::string text;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) text += *it + "\n";
  return text;
}

// A tracker-benchmark list on line 3: the window (rows read at start-up, built
// at PROCESS DATA, kept for the next) and the report (streamed) give the same
// review; the corrections made on it apply; each note comes once.
TEST_F(RunReviewTest, TrackerListInTheWindowAndTheReport) {
  std::ofstream(scratch_.path / "detections.txt", std::ios::binary | std::ios::trunc) << fixtureAsTrackerRows();
  ReviewSettings settings;
  settings.corrections = {{4, kBike}};
  settings.detectionList = detectionListIdentity((scratch_.path / "detections.txt").string());
  const RunData data = loadRunData(folder());
  EXPECT_EQ(data.warnings, (std::vector<std::string>{"detections.txt: 1 untracked row (id -1) left out"}));
  RunReview window(data, settings, reviewPath());
  RunReview report = reportReview(settings);
  std::ostringstream windowProgress, reportProgress;
  const ProcessOutcome a = window.process(windowProgress);
  const ProcessOutcome b = report.processFile(reportProgress, true);
  ASSERT_TRUE(a.listRead);
  ASSERT_TRUE(b.listRead);
  EXPECT_EQ(windowProgress.str(), reportProgress.str());
  const std::vector<std::string> built = {"detections.txt: 1 repeated row (a frame and id met before) left out",
                                          "detections.txt: 1 row after the last frame 20 left out"};
  EXPECT_EQ(a.listNotes, built);
  std::vector<std::string> all = data.warnings;
  all.insert(all.end(), built.begin(), built.end());
  EXPECT_EQ(b.listNotes, all);

  EXPECT_EQ(window.firstFrame(), 1);
  EXPECT_EQ(idsOf(window), (std::vector<std::int32_t>{1, 2, 4, 3}));
  EXPECT_EQ(idsOf(report), idsOf(window));
  EXPECT_EQ(window.categories(), (std::vector<std::int32_t>{kBike, kCar, kBike, kNoise}));
  EXPECT_EQ(report.categories(), window.categories());
  EXPECT_EQ(window.correctionsApplied().size(), 1u);
  for (std::size_t i = 0; i < window.trajectories().size(); ++i) {
    EXPECT_EQ(report.trajectories()[i].centers, window.trajectories()[i].centers) << i;
    EXPECT_EQ(report.trajectories()[i].frames, window.trajectories()[i].frames) << i;
    EXPECT_EQ(report.trajectories()[i].color, window.trajectories()[i].color) << i;
  }
  // Each entry keeps its row's confidence, class and visibility.
  const Trajectory& one = window.trajectories()[0];
  ASSERT_EQ(one.attributes.size(), one.frames.size());
  EXPECT_EQ(one.attributes[0].confidence, 0.5f);
  EXPECT_EQ(one.attributes[0].objectClass, 1);
  EXPECT_EQ(one.attributes[0].visibility, 0.25f);
  EXPECT_EQ(report.trajectories()[0].attributes.size(), one.frames.size());

  // PROCESS DATA again: the same trajectories from the kept build, no note.
  const std::vector<Trajectory> once = window.trajectories();
  std::ostringstream again;
  const ProcessOutcome c = window.process(again);
  EXPECT_TRUE(c.listNotes.empty()) << testing::PrintToString(c.listNotes);
  EXPECT_EQ(again.str(), windowProgress.str());
  ASSERT_EQ(window.trajectories().size(), once.size());
  for (std::size_t i = 0; i < once.size(); ++i) {
    EXPECT_EQ(window.trajectories()[i].centers, once[i].centers) << i;
    EXPECT_EQ(window.trajectories()[i].color, once[i].color) << i;
  }
  EXPECT_EQ(window.categories(), report.categories());
}

TEST_F(RunReviewTest, ProcessingAgainRebuildsFromNothing) {
  RunReview review = windowReview();
  std::ostringstream progress;
  review.process(progress);
  const std::uint64_t first = review.revision();
  const std::vector<Trajectory> once = review.trajectories();
  review.process(progress);
  EXPECT_GT(review.revision(), first);
  ASSERT_EQ(review.trajectories().size(), once.size());
  for (std::size_t i = 0; i < once.size(); ++i) {
    EXPECT_EQ(review.trajectories()[i].centers, once[i].centers) << i;
    EXPECT_EQ(review.trajectories()[i].color, once[i].color) << i;
  }
  EXPECT_EQ(review.bikeMarkers().size(), 1u);
}

// Each change recomputes what follows it: categories, markers and counts for
// limits and corrections; counts for the slots.
TEST_F(RunReviewTest, ChangesRecomputeTheStagesAfterThem) {
  RunReview review = windowReview();
  std::ostringstream progress;
  review.process(progress);
  review.setSlots(lineAcrossTrackOne());
  ASSERT_EQ(review.crossings().size(), 2u);
  EXPECT_EQ(review.crossings()[0].category, kBike);

  // Limits: the bike's path no longer reaches the bike path limit.
  ReviewChange change = review.setLimits(ClassificationLimits{200, 450, 500});
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(review.category(0), kCar);
  EXPECT_TRUE(review.bikeMarkers().empty());
  ASSERT_EQ(review.crossings().size(), 2u);
  EXPECT_EQ(review.crossings()[0].category, kCar);
  EXPECT_FALSE(review.setLimits(ClassificationLimits{200, 450, 500}).changed) << "the same limits again";

  // A correction wins over the limits, everywhere; only one in force can be removed.
  change = review.correct(1, kBike);
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(review.category(0), kBike);
  EXPECT_EQ(review.autoCategories()[0], kCar);
  EXPECT_TRUE(review.isCorrected(0));
  EXPECT_EQ(review.bikeMarkers().size(), 1u);
  EXPECT_EQ(review.crossings()[0].category, kBike);
  EXPECT_EQ(review.inspectorText(0).at(1), "category bike (corrected, auto car)");
  EXPECT_TRUE(review.correct(1, std::nullopt).changed);
  EXPECT_FALSE(review.isCorrected(0));
  EXPECT_FALSE(review.correct(1, std::nullopt).changed) << "nothing left to remove";
  EXPECT_EQ(review.category(0), kCar);

  // How a box crosses: counts only. The bottom centre of track 1's 10 x 10
  // boxes runs 5 pixels lower, still through the line.
  CountingOptions bottom;
  bottom.anchor = CountingAnchor::kBottomCentre;
  review.setCountingOptions(bottom);
  EXPECT_EQ(review.crossings().size(), 2u);
  EXPECT_EQ(review.countingOptions().anchor, CountingAnchor::kBottomCentre);

  // Slots: counts only.
  review.setSlots(std::vector<Drawing>(kDrawingSlotCount));
  EXPECT_TRUE(review.crossings().empty());
  EXPECT_EQ(review.category(0), kCar);
  EXPECT_TRUE(review.inspectorText(99).empty());
  EXPECT_EQ(review.findTrack(4), std::optional<std::size_t>(2));
  EXPECT_EQ(review.findTrack(5), std::nullopt);
}

// Corrections belong to the list they were made on: the window's identity is
// taken as the list is read at start-up; the report hashes the list only when
// a recorded list waits to be matched.
TEST_F(RunReviewTest, CorrectionsApplyOnlyToTheirListAndTheWarningComesOnce) {
  const std::optional<DetectionListIdentity> identity = detectionListIdentity(folder() + "detections.txt");
  ASSERT_TRUE(identity);
  ReviewSettings matching;
  matching.corrections = {{2, kBike}};
  matching.detectionList = identity;
  ReviewSettings other = matching;
  other.detectionList->hash ^= 1;

  std::ostringstream progress;
  RunReview window = windowReview(matching);
  EXPECT_EQ(window.run().detectionListIdentity, identity);
  EXPECT_EQ(window.process(progress).correctionsNotApplied, "");
  EXPECT_EQ(window.category(1), kBike);
  RunReview report = reportReview(matching);
  report.processFile(progress);
  EXPECT_EQ(report.run().detectionListIdentity, identity);
  EXPECT_EQ(report.category(1), kBike);

  RunReview elsewhere = windowReview(other);
  const ProcessOutcome first = elsewhere.process(progress);
  EXPECT_NE(first.correctionsNotApplied.find("1 correction was made on another detection list"), std::string::npos)
      << first.correctionsNotApplied;
  EXPECT_EQ(elsewhere.category(1), kCar);
  EXPECT_EQ(elsewhere.process(progress).correctionsNotApplied, "") << "said once";

  // A new correction on this list sets the other list's aside.
  const ReviewChange change = elsewhere.correct(4, kBike);
  ASSERT_EQ(change.warnings.size(), 1u);
  EXPECT_NE(change.warnings[0].find("set aside"), std::string::npos);
  EXPECT_EQ(elsewhere.settings().detectionList, identity);
  EXPECT_EQ(elsewhere.settings().corrections, (Corrections{{4, kBike}}));

  // Nothing to match: the report does not read the list twice over.
  RunReview plain = reportReview();
  plain.processFile(progress);
  EXPECT_FALSE(plain.run().detectionListIdentity);
}

TEST_F(RunReviewTest, ChangesAreSavedToAnAttachedFileAndAFailedSaveSaysSo) {
  RunReview review = windowReview();
  std::ostringstream progress;
  review.process(progress);
  review.saveChangesTo(ReviewFile(reviewPath()));
  EXPECT_EQ(review.setLimits(ClassificationLimits{100, 400, 500}).saveError, "");
  ReviewLoad saved = ReviewFile(reviewPath()).load();
  EXPECT_EQ(saved.settings.thresholds, (ClassificationLimits{100, 400, 500}));
  EXPECT_EQ(review.correct(3, kCar).saveError, "");
  saved = ReviewFile(reviewPath()).load();
  EXPECT_EQ(saved.settings.corrections, (Corrections{{3, kCar}}));
  EXPECT_EQ(saved.settings.detectionList, review.run().detectionListIdentity) << "the list it was made on";

  // A folder where the temporary file goes: the change stands, the save fails.
  fs::create_directory(reviewPath() + ".tmp");
  const ReviewChange change = review.setLimits(ClassificationLimits{150, 400, 500});
  EXPECT_TRUE(change.changed);
  EXPECT_NE(change.saveError.find("review file \"" + reviewPath() + "\": not saved"), std::string::npos)
      << change.saveError;
  EXPECT_EQ(review.limits(), (ClassificationLimits{150, 400, 500}));

  // Without a file nothing is written.
  fs::remove(reviewPath() + ".tmp");
  fs::remove(reviewPath());
  RunReview unsaved = windowReview();
  unsaved.setLimits(ClassificationLimits{1, 2, 3});
  EXPECT_FALSE(fs::exists(reviewPath()));
}

TEST_F(RunReviewTest, AListThatCannotBeReadGivesNothingToReviewAndSaysWhy) {
  fs::remove(scratch_.path / "detections.txt");
  std::ostringstream progress;
  RunReview window = windowReview();
  const ProcessOutcome noList = window.process(progress);
  EXPECT_FALSE(noList.listRead);
  EXPECT_EQ(noList.noList,
            "PROCESS DATA: no detection list (\"detections.txt\" on line 3 of CONFIG.txt could not be read)");
  EXPECT_TRUE(window.trajectories().empty());
  EXPECT_TRUE(progress.str().empty());

  RunReview report = reportReview();
  const ProcessOutcome missing = report.processFile(progress);
  EXPECT_FALSE(missing.listRead);
  EXPECT_EQ(missing.listError, ofFileError::missing);
  // A FIFO in its place is refused without blocking.
  ASSERT_EQ(::mkfifo((scratch_.path / "detections.txt").c_str(), 0600), 0);
  const ProcessOutcome fifo = finishesWithin(10, [&] { return reportReview().processFile(progress); });
  EXPECT_EQ(fifo.listError, ofFileError::notRegular);
  EXPECT_NE(fifo.listErrorMessage.find("named pipe"), std::string::npos) << fifo.listErrorMessage;
}

}  // namespace
