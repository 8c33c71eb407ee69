#pragma once
// The review of one run, as one value: detection list -> trajectories ->
// track edits -> measures -> limits -> categories -> corrections -> bike
// markers -> crossings and counts. The window and trackreview-report use it
// the same way: they make it from the run's data and review settings, process
// it once, then ask it questions and (the window) hand it changes.
//
// Each change recomputes only the stages after it:
//   process(), processFile()   everything, from the detection list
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
//  - with a review file attached (saveChangesTo), every change of the
//    settings is written to it at once.
// Limits:
//  - the track-edit stage applies nothing yet: it is where the edit log in
//    force will be applied to the built trajectories, before they are measured.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Classification.h"
#include "analysis/Counting.h"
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
  // The warning of a window whose list could not be read ("PROCESS DATA: no
  // detection list ..."); "" otherwise.
  std::string noList;
};

// What a change did.
struct ReviewChange {
  bool changed = false;  // false: nothing to do (same limits, no correction to remove)
  // Lines for the console: corrections set aside.
  std::vector<std::string> warnings;
  // The review file could not be written (naming it); "" when saved or not attached.
  std::string saveError;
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

  // --- Questions ------------------------------------------------------------
  const RunData& run() const { return run_; }
  int firstFrame() const { return run_.firstFrame; }
  int lastFrame() const { return run_.lastFrame; }
  const ReviewSettings& settings() const { return settings_; }
  const ClassificationLimits& limits() const { return settings_.thresholds; }
  // Bumped by every process: indices into the trajectories of an earlier
  // revision mean nothing now.
  std::uint64_t revision() const { return revision_; }

  // In order of first appearance; each one's `category` is its category after
  // the corrections in force, as the scene draws it.
  const std::vector<Trajectory>& trajectories() const { return trajectories_; }
  // Parallel to trajectories().
  const std::vector<TrajectoryMeasures>& measures() const { return measures_; }
  const std::vector<std::int32_t>& autoCategories() const { return autoCategories_; }
  const std::vector<std::int32_t>& categories() const { return categories_; }
  const std::vector<bool>& corrected() const { return corrected_; }
  std::int32_t category(std::size_t i) const { return categories_.at(i); }
  bool isCorrected(std::size_t i) const { return corrected_.at(i); }
  // The corrections in force for this list, and its edit log in force.
  const Corrections& correctionsApplied() const { return applied_; }
  const std::vector<TrackEdit>& editsInForce() const { return editsInForce_; }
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
  // Corrections.h); empty for an index out of range.
  std::vector<std::string> inspectorText(std::size_t i) const;

 private:
  // processFile for a tracker-benchmark list.
  ProcessOutcome processTrackerFile_(std::ostream& progress, bool keepAttributes);
  // The stages, in order.
  void clear_();
  void build_(std::vector<Trajectory> trajectories, const BuildReport& report, ProcessOutcome& outcome);
  void applyEdits_();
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

  std::vector<Trajectory> trajectories_;
  std::vector<TrajectoryMeasures> measures_;
  std::vector<std::int32_t> autoCategories_;
  Corrections applied_;
  std::vector<TrackEdit> editsInForce_;
  std::vector<std::int32_t> categories_;
  std::vector<bool> corrected_;
  std::vector<BikeMarker> bikeMarkers_;
  std::vector<Drawing> slots_;
  CountingOptions countingOptions_;
  std::vector<Crossing> crossings_;
  CrossingIndex counts_;
};
