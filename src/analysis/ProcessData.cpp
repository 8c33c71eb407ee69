#include "analysis/ProcessData.h"

#include "ofUtils.h"

namespace {

std::string count(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string skippedInputWarning(const std::string& detectionListName, const BuildReport& report) {
  if (report.clean()) return std::string();
  std::string text = "detection list \"" + detectionListName + "\": skipped " +
                     count(report.skippedLines + report.missingLines, "line", "lines") + " and " +
                     count(report.skippedObjects + report.outOfRangeObjects, "object", "objects") + ", first at line " +
                     std::to_string(report.firstBadLine) + " (";
  std::string details;
  auto add = [&details](const std::string& part) {
    if (!details.empty()) details += ", ";
    details += part;
  };
  if (report.skippedLines > 0) add(count(report.skippedLines, "line", "lines") + " without \" : \"");
  if (report.skippedObjects > 0)
    add(count(report.skippedObjects, "object", "objects") + " with fewer than six fields");
  if (report.outOfRangeObjects > 0)
    add(count(report.outOfRangeObjects, "object", "objects") + " with a number out of range");
  if (report.missingLines > 0)
    add(count(report.missingLines, "line", "lines") + " missing after the end of the list");
  return text + details + ")";
}

BuiltTrajectories buildRunTrajectories(const std::vector<std::string>& detectionLines, int firstFrame,
                                       int lastFrame, std::ostream& progress) {
  BuiltTrajectories built;
  ofSeedRandom(kTrajectoryColorSeed);
  built.report = buildTrajectories(detectionLines, firstFrame, lastFrame, built.trajectories, progress);
  progress.flush();
  return built;
}
