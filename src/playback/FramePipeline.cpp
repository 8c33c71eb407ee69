#include "playback/FramePipeline.h"

#include <utility>

#include "ofUtils.h"
#include "playback/FrameLoader.h"
#include "playback/FrameSource.h"
#include "playback/Playback.h"

bool RememberedRefusals::find(const std::string& path, const ofFileIdentity& identity, DecodedImage& outcome) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = entries_.find(path);
  if (found == entries_.end() || !(found->second.identity == identity)) return false;
  outcome = DecodedImage();
  outcome.problem = found->second.problem;
  outcome.message = found->second.message;
  outcome.decoderMessage = found->second.decoderMessage;
  return true;
}

void RememberedRefusals::remember(const std::string& path, const ofFileIdentity& identity,
                                  const DecodedImage& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_[path] = Entry{identity, outcome.problem, outcome.message, outcome.decoderMessage};
}

std::size_t RememberedRefusals::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

namespace {

ImageProblem problemOf(ofDecodeStatus status) {
  switch (status) {
    case ofDecodeStatus::decoded: return ImageProblem::none;
    case ofDecodeStatus::damaged: return ImageProblem::damaged;
    case ofDecodeStatus::refused: return ImageProblem::refused;
    case ofDecodeStatus::failed: return ImageProblem::failed;
    case ofDecodeStatus::missing: return ImageProblem::missing;
    case ofDecodeStatus::notRegularFile: return ImageProblem::notRegularFile;
  }
  return ImageProblem::failed;
}

}  // namespace

DecodedImage decodeImage(const std::string& path, const ofDecodeLimits& limits, RememberedRefusals& refusals) {
  DecodedImage image;
  const ofFileIdentity identity = ofGetFileIdentity(path);
  if (identity.exists && refusals.find(path, identity, image)) return image;
  ofPixelBuffer buffer;
  const ofDecodeResult result = ofDecodeImageFile(path, limits, buffer);
  image.problem = problemOf(result.status);
  image.message = result.message;
  image.decoderMessage = result.decoderMessage;
  if (result.hasPixels()) {
    image.width = buffer.getWidth();
    image.height = buffer.getHeight();
    image.rgb = buffer.releaseBytes();
  } else if (identity.exists && image.problem != ImageProblem::missing) {
    refusals.remember(path, identity, image);
  }
  return image;
}

FramePipeline::FramePipeline(FrameSources sources, const PipelineSettings& settings)
    : sources_(std::move(sources)),
      limits_(settings.limits),
      framesAhead_(settings.framesAhead),
      cache_(settings.cacheBytes),
      ahead_(
          cache_,
          [this](const FrameKey& key, const std::atomic<bool>& stopRequested) {
            return decodeFrame(key.frame, &stopRequested);
          },
          settings.workerCount) {}

FramePipeline::~FramePipeline() { stop(); }

namespace {

// A folder line names frame f's file as "<folder>/%07d<extension>"; a
// file-name pattern (a sequence folder's img1/%06d.jpg) names it itself; "-"
// names no file (no companion: an empty path, decoded as nothing).
std::string sourceFilePath(const std::string& dataFolder, const std::string& line, int frame,
                           const std::string& extension) {
  if (line == "-") return std::string();
  if (looksLikePattern(line)) {
    const FileNamePatternParse parse = parseFileNamePattern(line);
    if (parse.pattern) return ofPathInFolder(dataFolder, parse.pattern->format(frame));
  }
  return framePath(dataFolder, line, frame, extension);
}

}  // namespace

SequenceFramePaths sequenceFramePaths(const FrameSources& sources, int frame) {
  return SequenceFramePaths{sourceFilePath(sources.dataFolder, sources.frameFolder, frame, ".jpg"),
                            sourceFilePath(sources.dataFolder, sources.companionFolder,
                                           stepFrame(frame, -sources.companionFrameOffset), ".png")};
}

std::shared_ptr<const DecodedFrame> FramePipeline::decodeFrame(int frame, const std::atomic<bool>* stopRequested) {
  auto decoded = std::make_shared<DecodedFrame>();
  decoded->frame = frame;
  const SequenceFramePaths paths = sequenceFramePaths(sources_, frame);
  decoded->image = decodeImage(paths.image, limits_, refusals_);
  // Quitting waits for at most one file in hand.
  if (stopRequested != nullptr && stopRequested->load()) return nullptr;
  if (!paths.companion.empty()) decoded->companion = decodeImage(paths.companion, limits_, refusals_);
  return decoded;
}

std::shared_ptr<const DecodedFrame> FramePipeline::take(int frame) {
  std::shared_ptr<const DecodedFrame> decoded = ahead_.takeOrDecode(FrameKey{kSource, frame});
  // After stop() the pool may give nothing: decode here.
  return decoded != nullptr ? decoded : decodeFrame(frame, nullptr);
}

void FramePipeline::requestAhead(int nextFrame, int direction, int firstFrame, int lastFrame) {
  AheadRequest request;
  request.source = kSource;
  request.currentFrame = nextFrame;
  request.direction = direction < 0 ? -1 : 1;
  request.firstFrame = firstFrame;
  request.lastFrame = lastFrame;
  request.frameCount = framesAhead_;
  ahead_.request(request);
}

void FramePipeline::pause() { ahead_.pause(); }

void FramePipeline::stop() { ahead_.stop(); }
