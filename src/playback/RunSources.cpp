#include "playback/RunSources.h"

#include <chrono>

#include "ofImage.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {

std::string linePrefix(const std::string& text, int lineNumber) {
  return "CONFIG.txt line " + std::to_string(lineNumber) + " \"" + text + "\": ";
}

// The file name of a path: what follows its last '/'.
std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SourceClassification classifyRunLine(const std::string& text, int lineNumber, const std::string& dataFolder) {
  const std::string resolved = ofPathInFolder(dataFolder, text);
  SourceClassification classified = classifySourceLine(text, resolved, pathKindOf(resolved), lineNumber == 2);
  if (!classified.error.empty()) classified.error = linePrefix(text, lineNumber) + classified.error;
  return classified;
}

FrameSourceOpening openRunSource(const std::string& text, int lineNumber, const RunSourceSettings& settings,
                                 const ofVideoProgressFunction& progress, const std::atomic<bool>* cancel) {
  FrameSourceOpening out;
  const SourceClassification classified = classifyRunLine(text, lineNumber, settings.dataFolder);
  if (!classified.spec) {
    // This error already has its line prefix from classifyRunLine; only errors from
    // openFrameSource get one below, so none is prefixed twice.
    out.error = classified.error;
    return out;
  }
  FrameSourceSettings source;
  source.limits = settings.limits;
  source.firstFrameNumber = settings.firstFrameNumber;
  source.companion = lineNumber == 2;
  // The index is named after the last part of the path only: for "/videos/a/clip.mkv" the name is
  // "clip.mkv.index", looked up against the data folder.
  source.indexPath = ofPathInFolder(settings.dataFolder, fileNameOf(classified.spec->path) + ".index");
  source.decoderThreads = settings.decoderThreads;
  source.progress = progress;
  source.cancel = cancel;
  out = openFrameSource(*classified.spec, lineNumber == 2 ? ".png" : ".jpg", source);
  if (!out.error.empty()) out.error = linePrefix(text, lineNumber) + out.error;
  return out;
}

std::optional<int> countSourceFrames(const std::string& dataFolder, const std::string& lineOne, int firstFrameNumber) {
  RunSourceSettings settings;
  settings.dataFolder = dataFolder;
  settings.firstFrameNumber = firstFrameNumber;
  settings.limits = ofGetImageDecodeLimits();
  // A long video without a cached index takes a while: after a second the
  // console hears of it every tenth of the way.
  const auto start = std::chrono::steady_clock::now();
  int printed = 0;
  const ofVideoProgressFunction progress = [&](const ofVideoIndexProgress& p) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Multiplying before dividing keeps the tenths: 350 of 1000 bytes gives 3. An unknown total of
    // 0 counts as no progress and avoids dividing by zero.
    const int tenth = p.bytesTotal > 0 ? static_cast<int>(p.bytesRead * 10 / p.bytesTotal) : 0;
    // A tenth is printed at most once, and skipped ones are not made up: going from 1 to 4 prints
    // only 40%. The last tenth is left out, as the count is then done.
    if (seconds > 1.0 && tenth > printed && tenth < 10) {
      printed = tenth;
      ofLog(OF_LOG_NOTICE, "counting the frames of " + lineOne + " (line 4 \"auto\"): " + std::to_string(tenth * 10) + "%");
    }
    return true;
  };
  const FrameSourceOpening opened = openRunSource(lineOne, 1, settings, progress);
  // A line that cannot be classified and a source that cannot be opened both end here as an empty
  // result; the error text is not passed on.
  if (opened.source == nullptr) return std::nullopt;
  return opened.source->autoFrameCount();
}
