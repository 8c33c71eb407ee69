#include "config/RunData.h"

#include <filesystem>
#include <system_error>

#include "analysis/DetectionLine.h"
#include "ofFile.h"
#include "ofUtils.h"

namespace {

bool anyObject(const std::vector<std::string>& lines) {
  std::vector<Detection> objects;
  for (const std::string& line : lines) {
    parseDetectionLine(line, objects);
    if (!objects.empty()) return true;
  }
  return false;
}

std::string plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string regionText(const ofRectangle& r) {
  auto n = [](float v) { return std::to_string(static_cast<long long>(v)); };
  return n(r.x) + ", " + n(r.y) + ", " + n(r.width) + ", " + n(r.height);
}

}  // namespace

std::string detectionListProblem(const std::string& name, const std::string& reason, const std::string& origin) {
  return "detection list \"" + name + "\" (" + origin + "): " + reason;
}

std::string detectionListPathIn(const std::string& dataFolder, const std::string& lineThree) {
  return ofPathInFolder(dataFolder, lineThree);
}

DetectionListRead readDetectionListLines(const std::string& path,
                                         const std::function<void(std::string_view line)>& onLine, bool identify,
                                         const std::optional<DetectionListIdentity>& recorded) {
  return readDetectionListFile(
      path,
      [&onLine](const ofTextLine& line) {
        // The piece after the final line break is no line of the list:
        // counting it would make every list that ends as text files do look
        // one line short.
        if (line.last && !line.tooLong && line.text.empty() && line.number > 1) return;
        onLine(line.tooLong ? kLineTooLong : line.text);
      },
      identify, recorded);
}

TrackerListRead readTrackerListWithIdentity(const std::string& path, EntryListChoice lists, bool identify,
                                            const std::optional<DetectionListIdentity>& recorded) {
  TrackerListReader reader(lists);
  DetectionListRead read = readDetectionListFile(
      path,
      [&reader](const ofTextLine& line) {
        // As for the described list, the empty piece after the final line
        // break is no line (it would only count as a blank one); a final
        // piece over the limit is.
        if (line.last && !line.tooLong && line.text.empty() && line.number > 1) return;
        reader.addLine(line);
      },
      identify, recorded);
  return TrackerListRead{reader.finish(), std::move(read)};
}

DetectionListRead readDetectionListFile(const std::string& path,
                                        const std::function<void(const ofTextLine& line)>& onLine, bool identify,
                                        const std::optional<DetectionListIdentity>& recorded) {
  DetectionListRead read;
  // A file with the recorded size and time is the recorded list: no hash.
  const ofFileIdentity file = ofGetFileIdentity(path);
  const bool asRecorded = identify && recorded && file.exists && file.size == recorded->size &&
                          file.modifiedNanoseconds == recorded->modificationTime;
  ByteHasher hasher;
  const auto hash = [&hasher](std::string_view bytes) { hasher.update(bytes.data(), bytes.size()); };
  read.report = ofReadLines(path, onLine, kDefaultMaxLineBytes,
                            identify && !asRecorded ? std::function<void(std::string_view)>(hash) : nullptr);
  if (!identify || !read.report.ok()) return read;
  if (!asRecorded) {
    read.identity = DetectionListIdentity{read.report.bytesRead, read.report.modifiedNanoseconds, hasher.digest()};
  } else if (read.report.modifiedNanoseconds == recorded->modificationTime) {
    // (Not replaced between the look and the read: a list replaced then is
    // left without an identity, as one that cannot be read.)
    read.identity = recorded;
  }
  return read;
}

namespace {

// The folder as a name in messages: without the '/' a data-path root ends in.
std::string folderName(const std::string& dataFolder) {
  if (dataFolder.size() > 1 && dataFolder.back() == '/') return dataFolder.substr(0, dataFolder.size() - 1);
  return dataFolder;
}

// What a sequence folder's run stands for, in the terms of CONFIG.txt.
RunConfig sequenceConfig(const SequenceRun& run) {
  RunConfig config;
  config.frameFolder = run.framePattern;
  config.companionFolder = run.companion;
  config.detectionListPath = run.tracksPath;
  config.frameCount = run.frameCount;
  config.regionOfInterest = run.regionOfInterest;
  config.regionText = regionText(run.regionOfInterest);
  return config;
}

// CONFIG.txt or seqinfo.ini, and where the detection list is: everything but
// the list itself.
RunData runSettings(const std::string& dataFolder, const std::optional<std::string>& tracks) {
  RunData data;
  if (isSequenceFolder(dataFolder)) {
    SequenceFolder sequence = readSequenceFolder(folderName(dataFolder), tracks);
    if (!sequence.run) {
      data.configError = std::move(sequence.error);
      return data;
    }
    data.sequence = std::move(sequence.info);
    data.notes = std::move(sequence.lines);
    data.config = sequenceConfig(*sequence.run);
    data.detectionListOrigin = kListOfSequence;
    if (sequence.run->frameRate > 0.0) data.framesPerSecond = sequence.run->frameRate;
  } else {
    RunConfigLoad config = loadRunConfig(dataFolder);
    data.config = std::move(config.config);
    data.configError = std::move(config.error);
  }
  data.lastFrame = lastFrameOf(data.config.frameCount);
  if (tracks) {
    // Found from the working directory, as a file named on a command line is.
    data.detectionListName = *tracks;
    data.detectionListPath = *tracks;
    data.detectionListOrigin = kListFromTracksOption;
  } else {
    data.detectionListName = data.config.detectionListPath;
    data.detectionListPath = detectionListPathIn(dataFolder, data.config.detectionListPath);
  }
  return data;
}

// The tracker-benchmark list of `data`, read whole with its identity: its
// rows kept for PROCESS DATA, its first frame, and what reading left out.
// False when it could not be read (`failure` says why).
bool readTrackerTracks(RunData& data, ofLineReadReport& failure) {
  TrackerListRead read = readTrackerListWithIdentity(data.detectionListPath, EntryListChoice(), true);
  if (!read.read.report.ok()) {
    failure = read.read.report;
    return false;
  }
  data.detectionListIdentity = read.read.identity;
  data.firstFrame = read.list.firstFrame();
  for (std::string& line : trackerReadMessages(data.detectionListName, read.list.report))
    data.warnings.push_back(std::move(line));
  if (read.list.report.rows == 0)
    data.warnings.push_back("detection list \"" + data.detectionListName + "\": no object in its " +
                            plural(read.list.report.lines, "line", "lines") + ": PROCESS DATA will find nothing");
  data.trackerTracks = std::make_shared<TrackerTracks>(std::move(read.list));
  return true;
}

}  // namespace

RunData loadRunData(const std::string& dataFolder, const RunDataOptions& options) {
  RunData data = runSettings(dataFolder, options.tracks);
  const std::string& name = data.detectionListName;
  if (name.empty()) {
    data.detectionLines = std::vector<std::string>(1);
    if (data.configError.empty())
      data.warnings.push_back(detectionListProblem(name, "line 3 is empty", data.detectionListOrigin));
  } else {
    data.listFormat = detectDetectionListFormatOfFile(data.detectionListPath);
    data.firstFrameNumber = firstFrameNumberOf(data.listFormat);
    ofLineReadReport failure;
    if (data.listFormat == DetectionListFormat::kTrackerBenchmark) {
      data.detectionListFound = readTrackerTracks(data, failure);
    } else {
      std::vector<std::string> lines;
      const DetectionListRead read = readDetectionListLines(
          data.detectionListPath, [&lines](std::string_view line) { lines.emplace_back(line); }, true);
      data.detectionListFound = read.report.ok();
      if (data.detectionListFound) {
        if (lines.empty()) lines.emplace_back();
        data.detectionLines = std::move(lines);
        data.detectionListIdentity = read.identity;
        data.firstFrame = leadingFrameNumber(data.detectionLines.front());
      } else {
        failure = read.report;
      }
    }
    if (!data.detectionListFound) {
      // A missing list reads as one empty line, as an empty file does.
      data.detectionLines = std::vector<std::string>(1);
      const std::string line = detectionListProblem(name, failure.message, data.detectionListOrigin);
      if (failure.error == ofFileError::unreadable) data.detectionListError = line;
      data.warnings.push_back(line);
    }
  }
  if (!data.configError.empty()) return data;

  if (data.config.frameCount <= data.firstFrame)
    data.warnings.push_back((data.sequence ? "seqinfo.ini: seqLength " + std::to_string(data.sequence->seqLength) +
                                                 " ends before"
                                           : "CONFIG.txt: frame count " + std::to_string(data.config.frameCount) +
                                                 " is not above") +
                            " the list's first frame " + std::to_string(data.firstFrame) +
                            ": there are no frames to show");
  if (data.detectionListFound && !data.trackerTracks && !anyObject(data.detectionLines))
    data.warnings.push_back("detection list \"" + name + "\": no object in its " +
                            plural(static_cast<long long>(data.detectionLines.size()), "line", "lines") +
                            ": PROCESS DATA will find nothing");
  const std::string region = regionOfInterestProblem(data.config);
  if (!region.empty()) data.warnings.push_back("CONFIG.txt " + region + ": it is read as " +
                                               regionText(data.config.regionOfInterest));
  return data;
}

RunData loadRunSettings(const std::string& dataFolder, const RunDataOptions& options) {
  RunData data = runSettings(dataFolder, options.tracks);
  std::error_code ignored;
  // Follows symbolic links; the report's own read refuses anything else with its reason.
  data.detectionListFound =
      !data.detectionListName.empty() && std::filesystem::is_regular_file(data.detectionListPath, ignored);
  if (data.detectionListFound) {
    data.listFormat = detectDetectionListFormatOfFile(data.detectionListPath);
    data.firstFrameNumber = firstFrameNumberOf(data.listFormat);
  }
  return data;
}
