/*
 * Turns a run's detection list into tracks, categories and counts, and keeps them in step with the
 * reviewer's changes. Both processing paths end in build_, which applies the edit log, measures,
 * classifies and counts, in that order because each stage reads what the one before it left. Later
 * changes redo only the stages they affect, and a track edit patches the per-track lists in place.
 * settings_ holds what is saved, while applied_ holds the corrections in force for the current
 * list; the two differ when the file's corrections were made on another list. Per-track lists
 * share one index, so they must change together.
 */
#include "review/RunReview.h"

#include <utility>

#include "analysis/ProcessData.h"
#include "ofUtils.h"
#include "review/EditLog.h"

RunReview::RunReview(RunData run, ReviewSettings settings, std::string reviewFileName)
    : run_(std::move(run)), settings_(std::move(settings)), reviewFileName_(std::move(reviewFileName)) {}

// Single messages come first, then the notes on the list, then the skipped edits. A read error is
// not among them; it stays in listErrorMessage.
std::vector<std::string> ProcessOutcome::warnings() const {
  std::vector<std::string> lines;
  for (const std::string* line : {&noList, &skippedInput, &correctionsNotApplied})
    if (!line->empty()) lines.push_back(*line);
  lines.insert(lines.end(), listNotes.begin(), listNotes.end());
  lines.insert(lines.end(), skippedEdits.begin(), skippedEdits.end());
  return lines;
}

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
  // The list's notes are added only when the build reports itself as the first, so processing
  // again does not repeat them. An empty BuildReport goes to build_, since it describes skipped
  // lines of the other format.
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
  // The builder fills this list, so it is declared first and moved on only after finish().
  std::vector<Trajectory> trajectories;
  // Empty until the first line arrives, because the builder needs the first frame number and only
  // that line gives it.
  std::optional<TrajectoryStreamBuilder> builder;
  int firstFrame = 0;
  // Reseeding before each build restarts the random sequence, so the track colours do not depend
  // on what was drawn from it earlier.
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
        // Lines after the builder is full are passed over; the callback returns nothing, so it
        // cannot stop the read.
        if (!builder->full()) builder->addLine(line);
      },
      identify, settings_.detectionList);
  // On a failed read the review stays empty, as clear_ left it, and run_ keeps its earlier values.
  if (!read.report.ok()) {
    outcome.listRead = false;
    outcome.listError = read.report.error;
    outcome.listErrorMessage = read.report.message;
    return outcome;
  }
  // A list without lines never started the builder. It is started here with first frame 0, because
  // finish() on an empty optional would be undefined.
  if (!builder) start();
  const BuildReport report = builder->finish();
  progress.flush();
  run_.firstFrame = firstFrame;
  run_.detectionListFound = true;
  // Must be set before build_, which compares it with the recorded list to decide which
  // corrections and edits apply.
  run_.detectionListIdentity = read.identity;
  build_(std::move(trajectories), report, outcome);
  return outcome;
}

ProcessOutcome RunReview::processTrackerFile_(std::ostream& progress, bool keepAttributes) {
  ProcessOutcome outcome;
  clear_();
  // Without a recorded list there is nothing to compare with and everything applies, so no
  // identity is asked for.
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
  // The messages and the first frame are taken from the list now, because it is moved into the
  // build below.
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

// Empties everything derived from the tracks but keeps the settings, slots and counting options.
// The new revision makes remembered merge candidates stale, and counting the empty lists brings
// the counts to match.
void RunReview::clear_() {
  ++revision_;
  tracks_ = {};
  measures_ = {};
  autoCategories_ = {};
  categories_ = {};
  corrected_ = {};
  bikeMarkers_ = {};
  count_();
}

void RunReview::build_(std::vector<Trajectory> trajectories, const BuildReport& report, ProcessOutcome& outcome) {
  outcome.built = report;
  if (!report.clean()) outcome.skippedInput = skippedInputWarning(run_.detectionListPath, report);
  // The corrections and edits that apply to the list just read.
  ReviewInForce inForce = reviewInForce(settings_, run_.detectionListIdentity, reviewFileName_);
  applied_ = std::move(inForce.corrections);
  // The warning is given once in the life of this object, even if the list is processed again; the
  // corrections are held back each time regardless.
  if (!inForce.warning.empty() && !warnedCorrections_) {
    outcome.correctionsNotApplied = std::move(inForce.warning);
    warnedCorrections_ = true;
  }
  applyEdits_(std::move(trajectories), std::move(inForce.edits), outcome);
  measure_();
  classify_();
  count_();
}

// The edit log in force (merges, splits, removals), applied to the built
// trajectories in order before anything is measured.
void RunReview::applyEdits_(std::vector<Trajectory> trajectories, std::vector<TrackEdit> log,
                            ProcessOutcome& outcome) {
  // With nothing to apply, a fresh state takes the tracks as built, so no log from an earlier
  // build lingers.
  if (log.empty()) {
    tracks_ = TrackEditState();
    tracks_.trajectories = std::move(trajectories);
    return;
  }
  tracks_ = applyEditLog(std::move(trajectories), std::move(log));
  for (const std::string& line : skippedEditLines(tracks_))
    outcome.skippedEdits.push_back("review file \"" + reviewFileName_ + "\": " + line + "; skipped, kept in the log");
}

void RunReview::measure_() { measures_ = measureTrajectories(tracks_.trajectories, run_.config.regionOfInterest); }

void RunReview::classify_() {
  std::vector<Trajectory>& list = tracks_.trajectories;
  // The limits give each track a category, then a correction in force overrides it. Both lists are
  // kept, so removing a correction can bring the automatic category back.
  autoCategories_ = classifyAllWithLimits(measures_, settings_.thresholds);
  categories_ = effectiveCategories(list, autoCategories_, applied_);
  corrected_.assign(list.size(), false);
  for (std::size_t i = 0; i < list.size() && i < categories_.size(); ++i) {
    list[i].category = static_cast<TrajectoryCategory>(categories_[i]);
    corrected_[i] = applied_.count(list[i].objectId) != 0;
  }
  bikeMarkers_ = bikeMarkersFor(list, categories_);
}

// One count per track and slot, the crossing point chosen by the options
// (see analysis/Counting.h).
void RunReview::count_() {
  // A full recount over all tracks and slots. The index is built from crossings_, so it has to be
  // renewed whenever they are.
  crossings_ = computeCrossings(tracks_.trajectories, categories_, slots_, countingOptions_);
  counts_ = CrossingIndex(crossings_, slots_);
}

// Brings the per-track lists in line after tracks_ has already changed. Entries of tracks that
// stay are carried over, and only those put in are computed: with putIn = {4}, the callback gets k
// = 0 and works on list[4]. The order matters, as the automatic category reads the new measure and
// the final category reads the new automatic one.
void RunReview::followListChange_(const ListReshape& reshape, const std::vector<std::int32_t>& touchedIds) {
  ++revision_;
  std::vector<Trajectory>& list = tracks_.trajectories;
  const std::vector<std::size_t>& at = reshape.putIn;
  reshapeList(measures_, reshape,
              [&](std::size_t k) { return measureTrajectory(list[at[k]], run_.config.regionOfInterest); });
  reshapeList(autoCategories_, reshape,
              [&](std::size_t k) { return classifyWithLimits(measures_[at[k]], settings_.thresholds); });
  reshapeList(categories_, reshape, [&](std::size_t k) {
    return effectiveCategory(list[at[k]].objectId, autoCategories_[at[k]], applied_);
  });
  reshapeList(corrected_, reshape, [&](std::size_t k) { return applied_.count(list[at[k]].objectId) != 0; });
  // The tracks put back by an undo carry the category they had when taken out.
  for (std::size_t i : at) list[i].category = static_cast<TrajectoryCategory>(categories_[i]);
  bikeMarkers_ = bikeMarkersFor(list, categories_);
  // Only the touched tracks are counted again; the other crossings are moved in and reused, which
  // keeps a single edit cheap on a long list.
  crossings_ = recountTracks(std::move(crossings_), list, categories_, slots_, touchedIds, at, countingOptions_);
  counts_ = CrossingIndex(crossings_, slots_);
}

ReviewChange RunReview::saveEdits_() {
  ReviewChange change;
  change.changed = true;
  // Adoption comes before the log is copied. It may set the recorded log aside and start afresh,
  // and would otherwise take the new edit with it.
  if (run_.detectionListIdentity && adoptDetectionList(settings_, *run_.detectionListIdentity))
    change.warnings.push_back("review file \"" + reviewFileName_ +
                              "\": the corrections and edits made on another detection list are set aside in it");
  settings_.edits.log = tracks_.log;
  save_(change);
  return change;
}

TrackEditChange RunReview::editTracks(const TrackEdit& edit) {
  TrackEditChange done;
  done.result = applyTrackEdit(tracks_, edit);
  // A refused edit changes nothing and is not saved; its outcome goes back to the caller.
  if (!done.result.outcome.applied) return done;
  followListChange_(done.result.change.forward(), done.result.change.touchedIds());
  done.change = saveEdits_();
  return done;
}

ReviewChange RunReview::undoEdit(const TrackEditResult& result) {
  // Only the last edit in the log can be taken back. Any other one, or a result that was never
  // applied, returns an unchanged ReviewChange and writes nothing.
  if (!result.outcome.applied || tracks_.log.empty() || tracks_.log.back() != result.edit) return ReviewChange();
  followListChange_(::undoTrackEdit(tracks_, result), result.change.touchedIds());
  return saveEdits_();
}

// The end of the log is not compared here, so the caller must redo edits in the reverse of the
// order they were undone, as ReviewHistory hands them out.
ReviewChange RunReview::redoEdit(const TrackEditResult& result) {
  if (!result.outcome.applied) return ReviewChange();
  followListChange_(::redoTrackEdit(tracks_, result), result.change.touchedIds());
  return saveEdits_();
}

// Without an attached file the change lives in memory only and no error is reported. If saving
// fails, the change still stands in memory and the message goes into saveError.
void RunReview::save_(ReviewChange& change) {
  if (!file_) return;
  if (std::optional<std::string> error = file_->save(settings_)) change.saveError = std::move(*error);
}

ReviewChange RunReview::setLimits(const ClassificationLimits& limits) {
  ReviewChange change;
  // Equal limits return early, so a slider that did not move causes no recount and no write.
  // Measures do not depend on the limits and are kept.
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
    // Adoption runs first because it may empty settings_.corrections; the new entry then belongs
    // to the current list, and copying the whole map to applied_ brings in nothing from the other
    // one.
    if (run_.detectionListIdentity && adoptDetectionList(settings_, *run_.detectionListIdentity))
      change.warnings.push_back("review file \"" + reviewFileName_ +
                                "\": the corrections made on another detection list are set aside in it");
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

// Slots affect only the crossings, so categories stay as they are. Nothing is saved here.
void RunReview::setSlots(std::vector<Drawing> slots) {
  slots_ = std::move(slots);
  count_();
}

void RunReview::setCountingOptions(const CountingOptions& options) {
  countingOptions_ = options;
  count_();
}

std::optional<std::size_t> RunReview::findTrack(std::int32_t objectId) const {
  // The leading :: reaches the free function, which this member of the same name would otherwise
  // hide.
  return ::findTrack(tracks_.trajectories, objectId);
}

std::vector<MergeCandidate> RunReview::mergeCandidates(std::size_t i) const {
  if (i >= tracks_.trajectories.size()) return {};
  // Remembers the candidates of one track, so asking again for the same index is cheap. The
  // revision is checked too, because after a list change the same index can mean another track.
  if (!candidatesShown_ || candidatesShown_->revision != revision_ || candidatesShown_->index != i)
    candidatesShown_ = CandidatesShown{revision_, i, mergeCandidatesFor(tracks_.trajectories, i, settings_.edits.candidates)};
  return candidatesShown_->candidates;
}

std::vector<std::string> RunReview::inspectorText(std::size_t i) const {
  const std::vector<Trajectory>& list = tracks_.trajectories;
  // An index past either list gives no lines, which also covers a selection left over after the
  // lists were cleared.
  if (i >= list.size() || i >= measures_.size()) return {};
  std::vector<std::string> lines = inspectorLines(list[i], measures_[i], settings_.thresholds, applied_);
  for (std::string& line : inspectorEditLines(trackEditLines(tracks_, list[i].objectId), mergeCandidates(i)))
    lines.push_back(std::move(line));
  return lines;
}
