#include "review/Corrections.h"

#include <algorithm>

std::int32_t effectiveCategory(std::int32_t objectId, std::int32_t autoCategory, const Corrections& corrections) {
  const auto it = corrections.find(objectId);
  return it == corrections.end() ? autoCategory : it->second;
}

std::vector<std::int32_t> effectiveCategories(const std::vector<Trajectory>& trajectories,
                                              const std::vector<std::int32_t>& autoCategories,
                                              const Corrections& corrections) {
  std::vector<std::int32_t> categories(autoCategories);
  if (corrections.empty()) return categories;
  const std::size_t n = std::min(trajectories.size(), categories.size());
  for (std::size_t i = 0; i < n; ++i)
    categories[i] = effectiveCategory(trajectories[i].objectId, categories[i], corrections);
  return categories;
}

std::string reviewLabel(const Trajectory& trajectory, std::int32_t category, bool corrected) {
  return std::string(categoryWord(category)) + "_" + std::to_string(trajectory.objectId) + (corrected ? "*" : "");
}

std::vector<std::string> inspectorLines(const Trajectory& trajectory, const TrajectoryMeasures& measures,
                                        const ClassificationLimits& limits, const Corrections& corrections) {
  const std::int32_t autoCategory = classifyWithLimits(measures, limits);
  const auto correction = corrections.find(trajectory.objectId);
  std::string category = std::string("category ") + categoryWord(autoCategory);
  if (correction != corrections.end())
    category = std::string("category ") + categoryWord(correction->second) + " (corrected, auto " +
               categoryWord(autoCategory) + ")";

  const std::size_t entries = trajectory.centers.size();
  std::int64_t distinct = 0;
  std::int64_t groups = 0;
  for (std::size_t k = 0; k < entries; ++k) {
    // Frames ascend, so a repeated frame follows its first entry.
    if (k == 0 || entryFrame(trajectory, k) != entryFrame(trajectory, k - 1)) ++distinct;
    if (k < trajectory.groupFlags.size() && trajectory.groupFlags[k] == 1) ++groups;
  }
  const std::int64_t life = static_cast<std::int64_t>(trajectory.endFrame) - trajectory.startFrame + 1;
  const std::int64_t missed = std::max<std::int64_t>(0, life - distinct);

  return {
      "id " + std::to_string(trajectory.objectId),
      category,
      classificationRuleText(measures, limits),
      "frames " + std::to_string(trajectory.startFrame) + "-" + std::to_string(trajectory.endFrame),
      "entries " + std::to_string(entries) + ", missed " + std::to_string(missed) + " frame" +
          (missed == 1 ? "" : "s") + " inside its life",
      "group entries " + std::to_string(groups),
  };
}
