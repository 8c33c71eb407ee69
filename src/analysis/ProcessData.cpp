/*
 * Turns detection lines into trajectories from a freshly seeded random generator, and words the
 * input the builder had to skip. A BuildReport links the two halves: buildRunTrajectories stores
 * it beside the trajectories, and skippedInputWarning later reads its counters to make one line of
 * text.
 */
#include "analysis/ProcessData.h"

#include "ofFile.h"
#include "ofUtils.h"

namespace {

std::string count(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string skippedInputWarning(const std::string& detectionListName, const BuildReport& report) {
  if (report.clean()) return std::string();
  std::string text = "detection list \"" + detectionListName + "\": skipped " +
                     count(report.badLines(), "line", "lines") + " and " +
                     count(report.badObjects(), "object", "objects") + ", first at line " +
                     std::to_string(report.firstBadLine) + " (";
  std::string details;
  auto add = [&details](std::int64_t n, const char* one, const char* many, const std::string& why) {
    // A zero counter adds nothing, and the comma goes in only once some text exists, so counters
    // of 1, 0 and 2 give two parts with one separator.
    if (n == 0) return;
    if (!details.empty()) details += ", ";
    details += count(n, one, many) + " " + why;
  };
  add(report.skippedLines, "line", "lines", "without \" : \"");
  add(report.zeroByteLines, "line", "lines", "with a zero byte");
  // Shifting by 20 divides by 1,048,576, giving whole megabytes rounded down, so the text follows
  // the constant.
  add(report.longLines, "line", "lines", "over " + std::to_string(kDefaultMaxLineBytes >> 20) + " MB");
  add(report.skippedObjects, "object", "objects", "with fewer than six fields");
  add(report.emptyFieldObjects, "object", "objects", "with an empty field");
  add(report.notNumberObjects, "object", "objects", "with a field that is not a number");
  add(report.outOfRangeObjects, "object", "objects", "with a number out of range");
  add(report.missingLines, "line", "lines", "missing after the end of the list");
  return text + details + ")";
}

BuiltTrajectories buildRunTrajectories(const std::vector<std::string>& detectionLines, int firstFrame,
                                       int lastFrame, std::ostream& progress) {
  BuiltTrajectories built;
  // Must run before the build: ofSeedRandom resets the generator shared by the whole program, so
  // later ofRandom calls elsewhere continue from this sequence too.
  ofSeedRandom(kTrajectoryColorSeed);
  built.report = buildTrajectories(detectionLines, firstFrame, lastFrame, built.trajectories, progress);
  progress.flush();
  return built;
}
