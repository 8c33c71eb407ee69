/*
 * Finds pairs of tracks that may be one object split in two, by extrapolating each track's end
 * motion across the gap between them. Each track is reduced to a TrackEnds, and candidateGap alone
 * decides whether two of them, earlier one first, match. The single-track scan, the index queries
 * and the full pair list differ only in how they pick the pairs to test, so a change to the
 * matching rule belongs in candidateGap.
 */
#include "analysis/TrackCandidates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "analysis/Counting.h"

namespace {

// An entry without a stored frame number is taken to lie on consecutive frames from startFrame:
// with startFrame 100, entry 3 is frame 103.
std::int32_t frameOf(const Trajectory& t, std::size_t entry) {
  return entry < t.frames.size() ? t.frames[entry] : t.startFrame + static_cast<std::int32_t>(entry);
}

// Needs n of at least 1 and reorders the values. After nth_element nothing before mid exceeds
// values[mid], so for an even n the lower middle is the largest of that front part: 4, 1, 3, 2
// gives upper 3, lower 2 and a median of 2.5.
double median(double* values, std::size_t n) {
  const std::size_t mid = n / 2;
  std::nth_element(values, values + mid, values + n);
  const double upper = values[mid];
  if (n % 2 == 1) return upper;
  const double lower = *std::max_element(values, values + mid);
  return (lower + upper) / 2.0;
}

// Theil-Sen over entries first..first+count-1: the median slope of every pair
// of entries at different frames, per axis.
TrackVelocity velocityOver(const Trajectory& t, std::size_t first, std::size_t count) {
  // Eight entries make 8 * 7 / 2 = 28 pairs, so the arrays hold every pair only while count stays
  // within kVelocityEntries; both callers clamp it.
  constexpr std::size_t kMaxPairs = kVelocityEntries * (kVelocityEntries - 1) / 2;
  std::array<double, kMaxPairs> xs{}, ys{};
  std::size_t pairs = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    for (std::size_t j = i + 1; j < first + count; ++j) {
      const std::int32_t frames = frameOf(t, j) - frameOf(t, i);
      // Skips equal or descending frames, which would divide by zero or turn the slope round.
      if (frames <= 0) continue;
      xs[pairs] = (static_cast<double>(t.centers[j].x) - t.centers[i].x) / frames;
      ys[pairs] = (static_cast<double>(t.centers[j].y) - t.centers[i].y) / frames;
      ++pairs;
    }
  }
  if (pairs == 0) return {};
  // Each axis takes its own median. With x at 0, 2, 30, 6, 8 on consecutive frames, the ten slopes
  // sort to -24, -11, six times 2, 15, 28, so the result is 2 despite the jump to 30.
  return {median(xs.data(), pairs), median(ys.data(), pairs)};
}

}  // namespace

TrackVelocity velocityAtEnd(const Trajectory& trajectory) {
  const std::size_t n = trajectory.centers.size();
  // The clamp also keeps n - count from wrapping below zero on a short track; 20 entries start at
  // entry 12, 5 entries at entry 0.
  const std::size_t count = std::min(n, kVelocityEntries);
  return velocityOver(trajectory, n - count, count);
}

TrackVelocity velocityAtStart(const Trajectory& trajectory) {
  return velocityOver(trajectory, 0, std::min(trajectory.centers.size(), kVelocityEntries));
}

TrackEnds trackEnds(const Trajectory& t) {
  TrackEnds e;
  e.objectId = t.objectId;
  if (t.centers.empty()) return e;
  e.hasEntries = true;
  e.startFrame = frameOf(t, 0);
  e.endFrame = frameOf(t, t.centers.size() - 1);
  e.startX = t.centers.front().x;
  e.startY = t.centers.front().y;
  e.endX = t.centers.back().x;
  e.endY = t.centers.back().y;
  e.startVelocity = velocityAtStart(t);
  e.endVelocity = velocityAtEnd(t);
  return e;
}

double candidateGap(const TrackEnds& first, const TrackEnds& second, const MergeCandidateSettings& settings) {
  if (!first.hasEntries || !second.hasEntries) return -1.0;
  // Widened to 64 bits before subtracting, so frames far apart cannot overflow. Tracks that
  // overlap or share a frame give a gap below 1 and are refused.
  const std::int64_t gap = static_cast<std::int64_t>(second.startFrame) - first.endFrame;
  if (gap < 1 || gap > settings.maxGapFrames) return -1.0;
  const double frames = static_cast<double>(gap);
  // If the first track ends at x 100 moving 5 per frame and the second starts at 123 four frames
  // later, forward predicts 120 and misses by 3. With a start velocity of 6, backward reaches 99
  // and misses by 1, so with equal y the gap is 1.
  const double forward = std::hypot(first.endX + first.endVelocity.x * frames - second.startX,
                                    first.endY + first.endVelocity.y * frames - second.startY);
  const double backward = std::hypot(second.startX - second.startVelocity.x * frames - first.endX,
                                     second.startY - second.startVelocity.y * frames - first.endY);
  const double pixels = std::min(forward, backward);
  // A distance is never negative, so -1 cannot be mistaken for a real gap, while 0 is a perfect
  // match; callers must test for below zero.
  return pixels <= settings.maxGapPixels ? pixels : -1.0;
}

namespace {

// The id settles ties in both gaps, so which candidates survive the cut does not depend on the
// order they were found in.
void bestFirst(std::vector<MergeCandidate>& found, std::size_t most) {
  std::sort(found.begin(), found.end(), [](const MergeCandidate& a, const MergeCandidate& b) {
    return std::tie(a.gapPixels, a.gapFrames, a.objectId) < std::tie(b.gapPixels, b.gapFrames, b.objectId);
  });
  if (found.size() > most) found.resize(most);
}

}  // namespace

std::vector<MergeCandidate> mergeCandidatesFor(const std::vector<Trajectory>& trajectories, std::size_t track,
                                               const MergeCandidateSettings& settings, std::size_t most) {
  std::vector<MergeCandidate> found;
  if (track >= trajectories.size() || trajectories[track].centers.empty() || settings.maxGapFrames < 1) return found;
  const TrackEnds self = trackEnds(trajectories[track]);
  const std::int64_t maxGap = settings.maxGapFrames;
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const Trajectory& t = trajectories[i];
    if (i == track || t.centers.empty()) continue;
    // Frames first: velocities only for the few tracks in the window.
    const std::int64_t start = frameOf(t, 0), end = frameOf(t, t.centers.size() - 1);
    // For a track over frames 10 to 50 and a limit of 25, a follower must start in 51..75 and a
    // predecessor must end in -15..9. The 64-bit maxGap keeps these sums from overflowing.
    const bool after = start > self.endFrame && start <= self.endFrame + maxGap;
    const bool before = end < self.startFrame && end >= self.startFrame - maxGap;
    if (!after && !before) continue;
    const TrackEnds other = trackEnds(t);
    // The earlier track has to be the first argument, hence the swap.
    const double pixels = after ? candidateGap(self, other, settings) : candidateGap(other, self, settings);
    if (pixels < 0.0) continue;
    const std::int32_t frames = after ? other.startFrame - self.endFrame : self.startFrame - other.endFrame;
    found.push_back({i, t.objectId, after, frames, pixels});
  }
  bestFirst(found, most);
  return found;
}

MergeCandidateIndex::MergeCandidateIndex(const std::vector<Trajectory>& trajectories, MergeCandidateSettings settings)
    : settings_(settings), ends_(trajectories.size()) {
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    // Tracks without entries still get a slot, so positions in ends_ equal positions in the list;
    // they are only left out of the two sorted orders.
    ends_[i] = trackEnds(trajectories[i]);
    if (ends_[i].hasEntries) byStart_.push_back(i);
  }
  byEnd_ = byStart_;
  std::sort(byStart_.begin(), byStart_.end(),
            [this](std::size_t a, std::size_t b) { return ends_[a].startFrame < ends_[b].startFrame; });
  std::sort(byEnd_.begin(), byEnd_.end(),
            [this](std::size_t a, std::size_t b) { return ends_[a].endFrame < ends_[b].endFrame; });
}

std::vector<MergeCandidate> MergeCandidateIndex::candidatesFor(std::size_t track, std::size_t most) const {
  std::vector<MergeCandidate> found;
  if (track >= ends_.size() || settings_.maxGapFrames < 1) return found;
  const TrackEnds& self = ends_[track];
  if (!self.hasEntries) return found;
  const std::int64_t maxGap = settings_.maxGapFrames;

  // After: tracks starting in end+1 .. end+maxGap.
  auto from = std::lower_bound(byStart_.begin(), byStart_.end(), static_cast<std::int64_t>(self.endFrame) + 1,
                               [this](std::size_t i, std::int64_t f) { return ends_[i].startFrame < f; });
  // lower_bound skipped every start up to the track's own end, so the walk can stop at the first
  // start beyond the window.
  for (; from != byStart_.end() && ends_[*from].startFrame <= self.endFrame + maxGap; ++from) {
    const double pixels = candidateGap(self, ends_[*from], settings_);
    if (pixels >= 0.0)
      found.push_back({*from, ends_[*from].objectId, true, ends_[*from].startFrame - self.endFrame, pixels});
  }
  // Before: tracks ending in start-maxGap .. start-1.
  auto back = std::lower_bound(byEnd_.begin(), byEnd_.end(), static_cast<std::int64_t>(self.startFrame) - maxGap,
                               [this](std::size_t i, std::int64_t f) { return ends_[i].endFrame < f; });
  for (; back != byEnd_.end() && ends_[*back].endFrame < self.startFrame; ++back) {
    const double pixels = candidateGap(ends_[*back], self, settings_);
    if (pixels >= 0.0)
      found.push_back({*back, ends_[*back].objectId, false, self.startFrame - ends_[*back].endFrame, pixels});
  }
  // Both sides compete for the same places, so all the candidates returned may lie on one side.
  bestFirst(found, most);
  return found;
}

std::vector<CandidatePair> MergeCandidateIndex::allPairs() const {
  std::vector<CandidatePair> pairs;
  if (settings_.maxGapFrames < 1) return pairs;
  const std::int64_t maxGap = settings_.maxGapFrames;
  auto next = byStart_.begin();
  // Tracks in order of their end, so the window of starts only moves forward.
  for (std::size_t a : byEnd_) {
    const TrackEnds& first = ends_[a];
    while (next != byStart_.end() && ends_[*next].startFrame <= first.endFrame) ++next;
    // Walks a copy of next because neighbouring windows overlap: with a limit of 25, ends at 50
    // and 52 look at starts 51..75 and 53..77.
    for (auto b = next; b != byStart_.end() && ends_[*b].startFrame <= first.endFrame + maxGap; ++b) {
      const double pixels = candidateGap(first, ends_[*b], settings_);
      if (pixels >= 0.0)
        pairs.push_back({a, *b, first.objectId, ends_[*b].objectId, ends_[*b].startFrame - first.endFrame, pixels});
    }
  }
  // byEnd_ leaves tracks with the same end frame in no particular order; the ids and gaps compared
  // here fix the order of their rows.
  std::sort(pairs.begin(), pairs.end(), [this](const CandidatePair& x, const CandidatePair& y) {
    return std::tie(ends_[x.first].endFrame, x.firstId, x.gapPixels, x.gapFrames, x.secondId) <
           std::tie(ends_[y.first].endFrame, y.firstId, y.gapPixels, y.gapFrames, y.secondId);
  });
  return pairs;
}

void writeCandidatePairsHeader(std::ostream& out) { out << "sequence,first_id,second_id,gap_frames,gap_pixels\n"; }

void writeCandidatePairRows(std::ostream& out, const std::string& sequence, const std::vector<CandidatePair>& pairs) {
  const std::string field = csvField(sequence);
  char pixels[32];
  for (const CandidatePair& p : pairs) {
    // Rounding happens only in the text, so 12.34 prints as 12.3; the limit and the sorting used
    // the full value.
    std::snprintf(pixels, sizeof pixels, "%.1f", p.gapPixels);
    out << field << ',' << p.firstId << ',' << p.secondId << ',' << p.gapFrames << ',' << pixels << '\n';
  }
}
