#pragma once
// The reviewer's corrections (object id -> category), the category a
// trajectory counts in after them, its label, and the inspector's summary.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"
#include "analysis/Classification.h"

// objectId -> kNoise, kCar or kBike.
using Corrections = std::map<std::int32_t, std::int32_t>;

// The correction for `objectId` when there is one, else `autoCategory`.
std::int32_t effectiveCategory(std::int32_t objectId, std::int32_t autoCategory, const Corrections& corrections);

// effectiveCategory for every trajectory; `autoCategories` runs parallel to
// `trajectories`.
std::vector<std::int32_t> effectiveCategories(const std::vector<Trajectory>& trajectories,
                                              const std::vector<std::int32_t>& autoCategories,
                                              const Corrections& corrections);

// "car_17", "bike_4", "noise_9"; a corrected trajectory gets a mark: "bike_17*".
std::string reviewLabel(const Trajectory& trajectory, std::int32_t effectiveCategory, bool corrected);

// The inspector's text, one line each:
//   id 17
//   category bike (corrected, auto car)        or: category car
//   <the rule text of classificationRuleText>
//   frames 120-290
//   entries 150, missed 21 frames inside its life
//   group entries 12        (not for a tracker-benchmark track, whose format has no group flag)
// Missed frames: endFrame - startFrame + 1 minus the distinct frames with an entry.
std::vector<std::string> inspectorLines(const Trajectory& trajectory, const TrajectoryMeasures& measures,
                                        const ClassificationLimits& limits, const Corrections& corrections);

// The INSPECTOR's line for a tracker-benchmark track (one whose entries carry
// attributes) at `frame`: what its row there says beyond the box, e.g.
//   frame 412: conf 0.87, class 3, visibility 0.45
// (class and visibility left out when the row gives none), or
// "frame 412: no row" when the track has no entry there. None for a track of
// the described list, which has no such values.
std::optional<std::string> entryAttributesLine(const Trajectory& trajectory, std::int32_t frame);
