#pragma once
// Likely breaks of one vehicle into two ids: track B starts shortly after
// track A ends, near where A would be by then. Shown per track (its merge
// candidates) and written for a whole run (the switch-candidates report).
//
// A pair (A, B) is a candidate when B's first frame is 1..maxGapFrames frames
// after A's last, and its pixel gap is at most maxGapPixels. The pixel gap is
// the smaller of two misses over those frames: A's last position carried
// forward by A's velocity at its end, against B's first position; and B's
// first position carried back by B's velocity at its start, against A's last
// position. Taking the smaller makes the pair look the same from either
// track: B's list shows A (backwards) with the numbers A's list shows for B.
// Velocities are per frame, from the last (first) few entries of a track by
// the median of the pairwise slopes (Theil-Sen), so one jumpy box does not
// throw the estimate and gaps in the track count as the frames they are.
//
// Cost: the index sorts the tracks by start and by end frame once; a query
// looks only at the tracks in its window of frames, never at all pairs. For
// one track after an edit, mergeCandidatesFor needs no index: one pass over
// the list, velocities only for the tracks in the window.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"

struct MergeCandidateSettings {
  std::int32_t maxGapFrames = 25;
  double maxGapPixels = 60.0;
};

// Velocity in frame pixels per frame.
struct TrackVelocity {
  double x = 0.0;
  double y = 0.0;
};

// How many entries at an end of a track the velocity is estimated from.
constexpr std::size_t kVelocityEntries = 8;

// At the end (last kVelocityEntries entries) or the start (first ones); zero
// for a track with fewer than two distinct frames.
TrackVelocity velocityAtEnd(const Trajectory& trajectory);
TrackVelocity velocityAtStart(const Trajectory& trajectory);

// What the candidates look at of one track: its first and last entry and the
// velocity at each end. hasEntries is false for a track without entries.
struct TrackEnds {
  std::int32_t objectId = 0;
  bool hasEntries = false;
  std::int32_t startFrame = 0;
  std::int32_t endFrame = 0;
  double startX = 0, startY = 0, endX = 0, endY = 0;
  TrackVelocity startVelocity, endVelocity;
};
TrackEnds trackEnds(const Trajectory& trajectory);

// The pixel gap of `first` followed by `second` when they are a candidate
// pair under `settings`; negative when not.
double candidateGap(const TrackEnds& first, const TrackEnds& second, const MergeCandidateSettings& settings);

// One candidate seen from a track.
struct MergeCandidate {
  std::size_t index = 0;  // in the list the index was built on
  std::int32_t objectId = 0;
  bool after = true;        // it starts after the track ends; false: it ends before the track starts
  std::int32_t gapFrames = 0;  // >= 1
  double gapPixels = 0.0;
};

// One candidate pair of a run: `first` ends before `second` starts.
struct CandidatePair {
  std::size_t first = 0;  // indices in the list
  std::size_t second = 0;
  std::int32_t firstId = 0;
  std::int32_t secondId = 0;
  std::int32_t gapFrames = 0;
  double gapPixels = 0.0;
};

// The candidates of trajectories[track], best first (smaller pixel gap, then
// smaller frame gap, then smaller id), at most `most`; the same as
// MergeCandidateIndex::candidatesFor, without building an index.
std::vector<MergeCandidate> mergeCandidatesFor(const std::vector<Trajectory>& trajectories, std::size_t track,
                                               const MergeCandidateSettings& settings = {}, std::size_t most = 3);

class MergeCandidateIndex {
 public:
  MergeCandidateIndex() = default;
  // Keeps what it needs of each track (ends, positions, velocities), not the
  // list: rebuild it after the list changes.
  explicit MergeCandidateIndex(const std::vector<Trajectory>& trajectories, MergeCandidateSettings settings = {});

  // The track's candidates on both sides, ordered as by mergeCandidatesFor.
  std::vector<MergeCandidate> candidatesFor(std::size_t track, std::size_t most = 3) const;

  // Every candidate pair, ordered by the frame where the first track ends,
  // then the first id, then best first.
  std::vector<CandidatePair> allPairs() const;

 private:
  MergeCandidateSettings settings_;
  std::vector<TrackEnds> ends_;
  std::vector<std::size_t> byStart_;  // tracks with entries, by start frame
  std::vector<std::size_t> byEnd_;    // the same, by end frame
};

// The switch-candidates report: sequence,first_id,second_id,gap_frames,gap_pixels
// (gap_pixels with one decimal), one row per pair in the order given. Header
// and rows end with '\n'; `sequence` is written as a CSV field.
void writeCandidatePairsHeader(std::ostream& out);
void writeCandidatePairRows(std::ostream& out, const std::string& sequence, const std::vector<CandidatePair>& pairs);
