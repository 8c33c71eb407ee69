#include "review/RunReview.h"

#include <utility>

#include "analysis/ProcessData.h"
#include "ofUtils.h"

RunReview::RunReview(RunData run, ReviewSettings settings, std::string reviewFileName)
    : run_(std::move(run)), settings_(std::move(settings)), reviewFileName_(std::move(reviewFileName)) {}

void RunReview::saveChangesTo(ReviewFile file) { file_ = std::move(file); }

ProcessOutcome RunReview::process(std::ostream& progress) {
  ProcessOutcome outcome;
  // The old lists go first, so a second run does not hold two sets at once.
  clear_();
  if (!run_.detectionListFound) {
    // Counting every frame as a missing line would blame the list's content.
    outcome.listRead = false;
    const bool lineThree = run_.detectionListOrigin == std::string(kListOnLineThree);
    outcome.noList = std::string(kNoDetectionList) + " (\"" + run_.detectionListName + "\" " +
                     (lineThree ? "on " : "from ") + run_.detectionListOrigin + " could not be read)";
    return outcome;
  }
  if (run_.trackerTracks) {
    TrackerTracks::Build built = run_.trackerTracks->build(run_.firstFrame, run_.lastFrame, progress);
    if (built.first) outcome.listNotes = trackerBuildMessages(run_.detectionListName, built.report);
    build_(std::move(built.trajectories), BuildReport(), outcome);
    return outcome;
  }
  BuiltTrajectories built = buildRunTrajectories(run_.detectionLines, run_.firstFrame, run_.lastFrame, progress);
  build_(std::move(built.trajectories), built.report, outcome);
  return outcome;
}

ProcessOutcome RunReview::processFile(std::ostream& progress, bool keepAttributes) {
  if (run_.listFormat == DetectionListFormat::kTrackerBenchmark) return processTrackerFile_(progress, keepAttributes);
  ProcessOutcome outcome;
  clear_();
  // Straight into the trajectories: no line is kept, so memory is the
  // trajectories (without their group flags, which nothing here reads) and
  // one read buffer. The list is hashed in the same pass only when
  // corrections or edits wait for a recorded list, and not even then when its
  // size and time are the recorded ones.
  const bool identify =
      (!settings_.corrections.empty() || !settings_.edits.log.empty()) && settings_.detectionList.has_value();
  std::vector<Trajectory> trajectories;
  std::optional<TrajectoryStreamBuilder> builder;
  int firstFrame = 0;
  ofSeedRandom(kTrajectoryColorSeed);
  const auto start = [&] {
    builder.emplace(firstFrame, run_.lastFrame, trajectories, progress, TrajectoryStreamBuilder::GroupFlags::kLeftOut);
  };
  const DetectionListRead read = readDetectionListLines(
      run_.detectionListPath,
      [&](std::string_view line) {
        if (!builder) {
          firstFrame = leadingFrameNumber(line);
          start();
        }
        if (!builder->full()) builder->addLine(line);
      },
      identify, settings_.detectionList);
  if (!read.report.ok()) {
    outcome.listRead = false;
    outcome.listError = read.report.error;
    outcome.listErrorMessage = read.report.message;
    return outcome;
  }
  if (!builder) start();
  const BuildReport report = builder->finish();
  progress.flush();
  run_.firstFrame = firstFrame;
  run_.detectionListFound = true;
  run_.detectionListIdentity = read.identity;
  build_(std::move(trajectories), report, outcome);
  return outcome;
}

ProcessOutcome RunReview::processTrackerFile_(std::ostream& progress, bool keepAttributes) {
  ProcessOutcome outcome;
  clear_();
  const bool identify =
      (!settings_.corrections.empty() || !settings_.edits.log.empty()) && settings_.detectionList.has_value();
  TrackerListRead read = readTrackerListWithIdentity(run_.detectionListPath, EntryListChoice{false, keepAttributes},
                                                     identify, settings_.detectionList);
  if (!read.read.report.ok()) {
    outcome.listRead = false;
    outcome.listError = read.read.report.error;
    outcome.listErrorMessage = read.read.report.message;
    return outcome;
  }
  outcome.listNotes = trackerReadMessages(run_.detectionListName, read.list.report);
  run_.firstFrame = read.list.firstFrame();
  run_.detectionListFound = true;
  run_.detectionListIdentity = read.read.identity;
  ofSeedRandom(kTrajectoryColorSeed);
  TrackerBuild built = buildTrackerTrajectories(std::move(read.list), run_.firstFrame, run_.lastFrame, progress);
  progress.flush();
  for (std::string& line : trackerBuildMessages(run_.detectionListName, built.report))
    outcome.listNotes.push_back(std::move(line));
  build_(std::move(built.trajectories), BuildReport(), outcome);
  return outcome;
}

void RunReview::clear_() {
  ++revision_;
  trajectories_ = {};
  measures_ = {};
  autoCategories_ = {};
  categories_ = {};
  corrected_ = {};
  bikeMarkers_ = {};
  count_();
}

void RunReview::build_(std::vector<Trajectory> trajectories, const BuildReport& report, ProcessOutcome& outcome) {
  trajectories_ = std::move(trajectories);
  outcome.built = report;
  if (!report.clean()) outcome.skippedInput = skippedInputWarning(run_.detectionListPath, report);
  // The corrections and edits that apply to the list just read.
  ReviewInForce inForce = reviewInForce(settings_, run_.detectionListIdentity, reviewFileName_);
  applied_ = std::move(inForce.corrections);
  editsInForce_ = std::move(inForce.edits);
  if (!inForce.warning.empty() && !warnedCorrections_) {
    outcome.correctionsNotApplied = std::move(inForce.warning);
    warnedCorrections_ = true;
  }
  applyEdits_();
  measure_();
  classify_();
  count_();
}

// The edit log in force (editsInForce_: merges, splits, removals) goes here,
// applied to the built trajectories in order before anything is measured
// (analysis/TrackEdits.h).
void RunReview::applyEdits_() {}

void RunReview::measure_() { measures_ = measureTrajectories(trajectories_, run_.config.regionOfInterest); }

void RunReview::classify_() {
  autoCategories_ = classifyAllWithLimits(measures_, settings_.thresholds);
  categories_ = effectiveCategories(trajectories_, autoCategories_, applied_);
  corrected_.assign(trajectories_.size(), false);
  for (std::size_t i = 0; i < trajectories_.size() && i < categories_.size(); ++i) {
    trajectories_[i].category = static_cast<TrajectoryCategory>(categories_[i]);
    corrected_[i] = applied_.count(trajectories_[i].objectId) != 0;
  }
  bikeMarkers_ = bikeMarkersFor(trajectories_, categories_);
}

// One count per track and slot, the crossing point chosen by the options
// (see analysis/Counting.h).
void RunReview::count_() {
  crossings_ = computeCrossings(trajectories_, categories_, slots_, countingOptions_);
  counts_ = CrossingIndex(crossings_, slots_);
}

void RunReview::save_(ReviewChange& change) {
  if (!file_) return;
  if (std::optional<std::string> error = file_->save(settings_)) change.saveError = std::move(*error);
}

ReviewChange RunReview::setLimits(const ClassificationLimits& limits) {
  ReviewChange change;
  if (limits == settings_.thresholds) return change;
  change.changed = true;
  settings_.thresholds = limits;
  classify_();
  count_();
  save_(change);
  return change;
}

ReviewChange RunReview::correct(std::int32_t objectId, std::optional<std::int32_t> category) {
  ReviewChange change;
  if (category) {
    if (run_.detectionListIdentity && adoptDetectionList(settings_, *run_.detectionListIdentity))
      change.warnings.push_back("review file: the corrections made on another detection list are set aside in it");
    settings_.corrections[objectId] = *category;
    applied_ = settings_.corrections;
  } else {
    // Only a correction in force can be removed; ones set aside stay as they are.
    if (applied_.erase(objectId) == 0) return change;
    settings_.corrections.erase(objectId);
  }
  change.changed = true;
  classify_();
  count_();
  save_(change);
  return change;
}

void RunReview::setSlots(std::vector<Drawing> slots) {
  slots_ = std::move(slots);
  count_();
}

void RunReview::setCountingOptions(const CountingOptions& options) {
  countingOptions_ = options;
  count_();
}

std::optional<std::size_t> RunReview::findTrack(std::int32_t objectId) const {
  for (std::size_t i = 0; i < trajectories_.size(); ++i)
    if (trajectories_[i].objectId == objectId) return i;
  return std::nullopt;
}

std::vector<std::string> RunReview::inspectorText(std::size_t i) const {
  if (i >= trajectories_.size() || i >= measures_.size()) return {};
  return inspectorLines(trajectories_[i], measures_[i], settings_.thresholds, applied_);
}
