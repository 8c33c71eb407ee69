#include "review/Selection.h"

#include <algorithm>

bool isLiveAt(const Trajectory& trajectory, std::int32_t category, int frame, bool showNoise) {
  if (category == kNoise && !showNoise) return false;
  return frame >= trajectory.startFrame && frame <= trajectory.endFrame;
}

std::optional<std::size_t> cycleSelection(const std::vector<Trajectory>& trajectories,
                                          const std::vector<std::int32_t>& categories, int frame, bool showNoise,
                                          std::optional<std::size_t> current, int step) {
  const std::size_t n = std::min(trajectories.size(), categories.size());
  if (n == 0) return std::nullopt;
  const bool forward = step >= 0;
  auto live = [&](std::size_t i) { return isLiveAt(trajectories[i], categories[i], frame, showNoise); };
  // Start just before the first (or after the last) when there is no live
  // selection, so the first candidate looked at is the first (last) entry.
  std::size_t at;
  if (current && *current < n && live(*current)) at = *current;
  else at = forward ? n - 1 : 0;
  // n steps come back to the start: a selection that is the only live one stays.
  for (std::size_t tried = 0; tried < n; ++tried) {
    at = forward ? (at + 1) % n : (at + n - 1) % n;
    if (live(at)) return at;
  }
  return std::nullopt;
}
