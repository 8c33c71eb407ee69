#pragma once
// Which trajectories are alive (and drawn) at a frame, and stepping the
// selection through them. A click selects through what the scene drew
// (hitDrawnTrack in display/SceneRenderer.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/Trajectory.h"

// Alive at `frame`: startFrame <= frame <= endFrame, and drawn: noise only
// when `showNoise`. `categories` (the effective ones) runs parallel to
// `trajectories`.
bool isLiveAt(const Trajectory& trajectory, std::int32_t category, int frame, bool showNoise);

// The next (step +1) or previous (step -1) live trajectory after `current` in
// list order, wrapping around; from no selection, or one not live at `frame`,
// the first (+1) or last (-1) live one. None when nothing is live.
std::optional<std::size_t> cycleSelection(const std::vector<Trajectory>& trajectories,
                                          const std::vector<std::int32_t>& categories, int frame, bool showNoise,
                                          std::optional<std::size_t> current, int step);
