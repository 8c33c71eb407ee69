#pragma once
// The review of one run, as one value: detection list -> trajectories ->
// track edits -> measures -> limits -> categories -> corrections -> bike
// markers -> crossings and counts. The window and trackreview-report use it
// the same way: they make it from the run's data and review settings, process
// it once, then ask it questions and (the window) hand it changes.
//
// Each change recomputes only the stages after it:
//   process(), processFile()   everything, from the detection list
//   editTracks(), undoEdit(), redoEdit()   the touched tracks: measures,
//                              categories, crossings; then markers, count index
//   setLimits(), correct()     categories, markers, crossings
//   setSlots(), setCountingOptions()   crossings
// The trajectories are built and classified once per process.
//
// Implemented:
//  - the detection list is read once: the window's lines come with the run
//    data (read at start-up, with the list's identity from the same pass);
//    the report streams the file and keeps no line (group flags left out),
//    hashing it in the same pass only when corrections wait for a list;
//  - corrections and edits apply only to the list they were made on, known by
//    its content (see ReviewFile.h); the warning that they are not applied is
//    given once;
//  - the edit log in force is applied to the built trajectories before they
//    are measured (analysis/TrackEdits.h), so corrections name the ids as
//    they are after the edits; an edit that cannot apply is skipped with one
//    line and stays in the log;
//  - with a review file attached (saveChangesTo), every change of the
//    settings is written to it at once; after an edit, undo or redo the
//    saved log is the log of the tracks on screen.
// Limits:
//  - an edit takes copies of the tracks it touches (TrackEditResult), so its
//    cost follows their size, not the list's; the crossings are re-sorted and
//    the count index and bike markers rebuilt (one pass over the crossings
//    and the tracks, no track's entries read).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Classification.h"
#include "analysis/Counting.h"
#include "analysis/TrackCandidates.h"
#include "analysis/TrackEdits.h"
#include "analysis/Trajectory.h"
#include "analysis/TrajectoryBuilder.h"
#include "config/RunData.h"
#include "drawings/Drawing.h"
#include "ofFile.h"
#include "review/Corrections.h"
#include "review/ReviewFile.h"

// What a process run met, in the order a console shows it.
struct ProcessOutcome {
  // False when there was no list to build from: in the window, a list that
  // could not be read at start-up (the warning says so); in the report, the
  // file could not be read now (listError, listErrorMessage).
  bool listRead = true;
  ofFileError listError = ofFileError::none;
  std::string listErrorMessage;  // the reader's message, naming the file
  BuildReport built;
  // One line each, "" for none: input the building could not use, and
  // corrections and edits kept in the review file but not applied to this list.
  std::string skippedInput;
  std::string correctionsNotApplied;
  // A tracker-benchmark list: what its reading (the report's) and its first
  // building left out, one line each (trackerReadMessages,
  // trackerBuildMessages); the window's lines of the reading come with the
  // run data. Given once: a later process of the same rows says nothing.
  std::vector<std::string> listNotes;
  // One line per edit of the log in force that could not apply, naming the
  // review file and the edit: "review file "data/review.json": edit 3: cannot
  // merge 23 into 17: ...; skipped, kept in the log".
  std::vector<std::string> skippedEdits;
  // The warning of a window whose list could not be read ("PROCESS DATA: no
  // detection list ..."); "" otherwise.
  std::string noList;

  // The window's warning lines, in this order: noList, skippedInput,
  // correctionsNotApplied, listNotes, skippedEdits (the empty ones left out).
  std::vector<std::string> warnings() const;
};

// What a change did.
struct ReviewChange {
  bool changed = false;  // false: nothing to do (same limits, no correction to remove)
  // Lines for the console: corrections set aside.
  std::vector<std::string> warnings;
  // The review file could not be written (naming it); "" when saved or not attached.
  std::string saveError;
};

// What an edit of the tracks did: `result.outcome` says what was done, or
// (not applied) why it was refused, in which case nothing changed and
// `change.changed` is false. An applied result is what undoEdit and redoEdit
// take back.
struct TrackEditChange {
  TrackEditResult result;
  ReviewChange change;
};

class RunReview {
 public:
  RunReview() = default;
  // `run` as loaded from the data folder (loadRunData for the window,
  // loadRunSettings for the report), `settings` as read from the review file
  // `reviewFileName` (which names it in messages).
  RunReview(RunData run, ReviewSettings settings, std::string reviewFileName);

  // --- Changes --------------------------------------------------------------
  // From now on every change of the settings is written to `file` at once.
  void saveChangesTo(ReviewFile file);
  // PROCESS DATA over the lines (or the tracker-benchmark rows) read at
  // start-up: everything from nothing.
  ProcessOutcome process(std::ostream& progress);
  // The same with the list read now from its file, line by line, no line
  // kept; a tracker-benchmark list keeps its rows' confidence, class and
  // visibility only with `keepAttributes` (an export needs them).
  ProcessOutcome processFile(std::ostream& progress, bool keepAttributes = false);
  ReviewChange setLimits(const ClassificationLimits& limits);
  // Corrects the trajectory of `objectId` to `category`, or removes its
  // correction (none; only a correction in force can be removed).
  ReviewChange correct(std::int32_t objectId, std::optional<std::int32_t> category);
  // The drawing slots the counts are taken through, and how (which point of a
  // box crosses).
  void setSlots(std::vector<Drawing> slots);
  void setCountingOptions(const CountingOptions& options);
  // Merge, split or delete (analysis/TrackEdits.h) on the tracks as they are
  // now; the edit joins the end of the log, which is saved.
  TrackEditChange editTracks(const TrackEdit& edit);
  // Takes back (puts back) an applied edit: the latest edit on the log (the
  // latest undone one), as the undo history hands them back. Anything else
  // changes nothing (changed false).
  ReviewChange undoEdit(const TrackEditResult& result);
  ReviewChange redoEdit(const TrackEditResult& result);

  // --- Questions ------------------------------------------------------------
  const RunData& run() const { return run_; }
  int firstFrame() const { return run_.firstFrame; }
  int lastFrame() const { return run_.lastFrame; }
  const ReviewSettings& settings() const { return settings_; }
  const ClassificationLimits& limits() const { return settings_.thresholds; }
  // Bumped whenever the list changes (process, edit, undo, redo): indices into
  // the trajectories of an earlier revision mean nothing now.
  std::uint64_t revision() const { return revision_; }

  // In order of first appearance, after the edits; each one's `category` is
  // its category after the corrections in force, as the scene draws it.
  const std::vector<Trajectory>& trajectories() const { return tracks_.trajectories; }
  // Parallel to trajectories().
  const std::vector<TrajectoryMeasures>& measures() const { return measures_; }
  const std::vector<std::int32_t>& autoCategories() const { return autoCategories_; }
  const std::vector<std::int32_t>& categories() const { return categories_; }
  const std::vector<bool>& corrected() const { return corrected_; }
  std::int32_t category(std::size_t i) const { return categories_.at(i); }
  bool isCorrected(std::size_t i) const { return corrected_.at(i); }
  // The corrections in force for this list, and its edit log in force (the
  // log read for this list, then the edits made since; skipped ones included).
  const Corrections& correctionsApplied() const { return applied_; }
  const std::vector<TrackEdit>& editsInForce() const { return tracks_.log; }
  // The edited list with its log and each edit's outcome.
  const TrackEditState& trackEdits() const { return tracks_; }
  // The id a split made now gets (one above any id in the list or the log).
  std::optional<std::int32_t> nextFreeTrackId() const { return ::nextFreeTrackId(tracks_); }
  // The merge candidates of trajectory `i`, best first, at most three, under
  // the review file's limits (edits.maxGapFrames / maxGapPixels).
  std::vector<MergeCandidate> mergeCandidates(std::size_t i) const;
  // The index of the trajectory of `objectId`, if there is one.
  std::optional<std::size_t> findTrack(std::int32_t objectId) const;

  const std::vector<BikeMarker>& bikeMarkers() const { return bikeMarkers_; }
  // Every crossing of the slots by cars and bikes, in frame order, and the
  // index that counts them up to a frame.
  const std::vector<Crossing>& crossings() const { return crossings_; }
  const CrossingIndex& counts() const { return counts_; }
  const std::vector<Drawing>& slots() const { return slots_; }
  const CountingOptions& countingOptions() const { return countingOptions_; }

  // The INSPECTOR's lines for trajectory `i` (see inspectorLines in
  // Corrections.h), then its edits and merge candidates (inspectorEditLines
  // in EditLog.h); empty for an index out of range.
  std::vector<std::string> inspectorText(std::size_t i) const;

 private:
  // processFile for a tracker-benchmark list.
  ProcessOutcome processTrackerFile_(std::ostream& progress, bool keepAttributes);
  // The stages, in order.
  void clear_();
  void build_(std::vector<Trajectory> trajectories, const BuildReport& report, ProcessOutcome& outcome);
  void applyEdits_(std::vector<Trajectory> trajectories, std::vector<TrackEdit> log, ProcessOutcome& outcome);
  // After the list changed as `reshape` says: the parallel lists follow, the
  // tracks put in are measured, classified and counted, the others keep
  // theirs; the crossings of `touchedIds` are taken again.
  void followListChange_(const ListReshape& reshape, const std::vector<std::int32_t>& touchedIds);
  // Records the list (setting aside what was made on another one), copies the
  // log into the settings and saves.
  ReviewChange saveEdits_();
  void measure_();
  void classify_();
  void count_();
  void save_(ReviewChange& change);

  RunData run_;
  ReviewSettings settings_;
  std::string reviewFileName_;
  std::optional<ReviewFile> file_;
  bool warnedCorrections_ = false;
  std::uint64_t revision_ = 0;

  TrackEditState tracks_;  // the trajectories, their edit log and its outcomes
  std::vector<TrajectoryMeasures> measures_;
  std::vector<std::int32_t> autoCategories_;
  Corrections applied_;
  std::vector<std::int32_t> categories_;
  std::vector<bool> corrected_;
  std::vector<BikeMarker> bikeMarkers_;
  std::vector<Drawing> slots_;
  CountingOptions countingOptions_;
  std::vector<Crossing> crossings_;
  CrossingIndex counts_;
  // The INSPECTOR asks every frame; the candidates of one track at one
  // revision are looked for once.
  struct CandidatesShown {
    std::uint64_t revision = 0;
    std::size_t index = 0;
    std::vector<MergeCandidate> candidates;
  };
  mutable std::optional<CandidatesShown> candidatesShown_;
};
