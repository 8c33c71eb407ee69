/*
 * Lays the reviewer's corrections over the automatic categories and words the outcome as labels
 * and inspector text. Corrections are found by object id, so they do not depend on list order,
 * while automatic categories are matched to trajectories by index. inspectorLines classifies again
 * from the measures and limits it is given, so its text follows a change of limits. Nothing here
 * keeps state or changes its arguments.
 */
#include "review/Corrections.h"

#include <algorithm>

#include "analysis/NumberText.h"

std::int32_t effectiveCategory(std::int32_t objectId, std::int32_t autoCategory, const Corrections& corrections) {
  const auto it = corrections.find(objectId);
  return it == corrections.end() ? autoCategory : it->second;
}

std::vector<std::int32_t> effectiveCategories(const std::vector<Trajectory>& trajectories,
                                              const std::vector<std::int32_t>& autoCategories,
                                              const Corrections& corrections) {
  // The result has the length of the automatic list; where that list is longer than the
  // trajectories, the surplus entries stay as they were.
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
  // Being in the map is what counts as corrected, even when the value equals the automatic
  // category: "category car (corrected, auto car)".
  if (correction != corrections.end())
    category = std::string("category ") + categoryWord(correction->second) + " (corrected, auto " +
               categoryWord(autoCategory) + ")";

  const std::size_t entries = trajectory.centers.size();
  std::int64_t distinct = 0;
  std::int64_t groups = 0;
  for (std::size_t k = 0; k < entries; ++k) {
    // Frames ascend, so a repeated frame follows its first entry.
    if (k == 0 || entryFrame(trajectory, k) != entryFrame(trajectory, k - 1)) ++distinct;
    // Counts entries, not frames, so two flagged entries in one frame count twice; entries past
    // the end of the flag list count as unflagged.
    if (k < trajectory.groupFlags.size() && trajectory.groupFlags[k] == 1) ++groups;
  }
  // Both end frames count, and 64 bits keep the subtraction from overflowing. Frames 120-290 span
  // 171, so 150 distinct frames leave 21 missed.
  const std::int64_t life = static_cast<std::int64_t>(trajectory.endFrame) - trajectory.startFrame + 1;
  const std::int64_t missed = std::max<std::int64_t>(0, life - distinct);

  std::vector<std::string> lines = {
      "id " + std::to_string(trajectory.objectId),
      category,
      classificationRuleText(measures, limits),
      "frames " + std::to_string(trajectory.startFrame) + "-" + std::to_string(trajectory.endFrame),
      "entries " + std::to_string(entries) + ", missed " + std::to_string(missed) + " frame" +
          (missed == 1 ? "" : "s") + " inside its life",
  };
  // A tracker-benchmark list has no group flag: its row values take that place.
  if (trajectory.attributes.empty()) lines.push_back("group entries " + std::to_string(groups));
  return lines;
}

std::optional<std::string> entryAttributesLine(const Trajectory& trajectory, std::int32_t frame) {
  if (trajectory.attributes.empty()) return std::nullopt;
  const std::string head = "frame " + std::to_string(frame) + ": ";
  // Frames ascend; a repeated frame shows its first entry.
  const auto at = std::lower_bound(trajectory.frames.begin(), trajectory.frames.end(), frame);
  // The position found in `frames` is used as the index into `attributes`, so the two lists must
  // run in parallel.
  const std::size_t k = static_cast<std::size_t>(at - trajectory.frames.begin());
  if (at == trajectory.frames.end() || *at != frame || k >= trajectory.attributes.size()) return head + "no row";
  const auto number = [](float value) {
    char text[kShortestFloatChars];
    return std::string(text, writeShortestFloat(text, value));
  };
  const EntryAttributes& a = trajectory.attributes[k];
  std::string line = head + "conf " + number(a.confidence);
  // -1 stands for a value the row does not give; a float holds -1 exactly, so the plain comparison
  // for visibility below is reliable.
  if (a.objectClass != -1) line += ", class " + std::to_string(a.objectClass);
  if (a.visibility != -1.0f) line += ", visibility " + number(a.visibility);
  return line;
}
