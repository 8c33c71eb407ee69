#include "config/RunData.h"

#include <sys/stat.h>

#include "ofUtils.h"

namespace {

bool isRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

RunData loadRunData(const std::string& dataFolder) {
  RunData data;
  loadRunConfig(dataFolder, data.config, data.configError);
  data.detectionListPath = pathInDataFolder(dataFolder, data.config.detectionListPath);
  data.detectionListFound = !data.config.detectionListPath.empty() && isRegularFile(data.detectionListPath);
  // A missing list reads as one empty line, as an empty file does.
  data.detectionLines = data.detectionListFound ? ofReadTextFileLines(data.detectionListPath)
                                                : std::vector<std::string>(1);
  data.firstFrame = data.detectionLines.empty() ? 0 : leadingFrameNumber(data.detectionLines.front());
  data.lastFrame = lastFrameOf(data.config.frameCount);
  return data;
}

RunData loadRunSettings(const std::string& dataFolder) {
  RunData data;
  loadRunConfig(dataFolder, data.config, data.configError);
  data.detectionListPath = pathInDataFolder(dataFolder, data.config.detectionListPath);
  data.detectionListFound = !data.config.detectionListPath.empty() && isRegularFile(data.detectionListPath);
  data.lastFrame = lastFrameOf(data.config.frameCount);
  return data;
}
