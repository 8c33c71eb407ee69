/*
 * Turns the first two run lines into the two sides of a FramePipeline and hands that pipeline out
 * as a FrameProvider. The settings are settled first, then each line becomes a PipelineSide
 * carrying a function that opens its source through openRunSource. The adapter class forwards its
 * calls to the pipeline, where side 0 holds the frames and side 1 the companion.
 */
#include "playback/PipelineProvider.h"

#include <cmath>
#include <utility>

#include "ofImage.h"
#include "playback/RunSources.h"

namespace {

class PipelineFrames : public FrameProvider {
 public:
  PipelineFrames(PipelineSide frames, PipelineSide companion, const PipelineSettings& settings)
      : pipeline_(std::move(frames), std::move(companion), settings) {}

  std::shared_ptr<const DecodedFrame> ready(int frame, double seconds) override {
    return pipeline_.ready(frame, seconds);
  }
  std::shared_ptr<const DecodedFrame> take(int frame) override { return pipeline_.take(frame); }
  void requestAhead(int nextFrame, int direction, int firstFrame, int lastFrame) override {
    pipeline_.requestAhead(nextFrame, direction, firstFrame, lastFrame);
  }
  void setShownScale(float scale) override { pipeline_.setShownScale(scale); }
  FrameNews news() override { return pipeline_.news(); }
  void stop() override { pipeline_.stop(); }
  FrameFiles filesOf(int frame) const override {
    return FrameFiles{pipeline_.groupOf(0), pipeline_.fileOf(0, frame), pipeline_.groupOf(1),
                      pipeline_.fileOf(1, frame)};
  }

 private:
  FramePipeline pipeline_;
};

// How line `lineNumber` opens: a video in the background (probed, indexed),
// anything else at once; "-" not at all.
PipelineSide sideOf(const std::string& text, int lineNumber, const RunSourceSettings& settings) {
  PipelineSide side;
  side.group = text;
  const SourceClassification classified = classifyRunLine(text, lineNumber, settings.dataFolder);
  // For "-" the side goes back with its group text but no open function. A line that fails
  // classification has no spec, so it passes this test and gets an open function; openRunSource
  // then classifies it again and returns the error.
  if (classified.spec && classified.spec->kind == SourceKind::none) return side;
  side.openInBackground = classified.spec && classified.spec->kind == SourceKind::video;
  // Text and settings are captured by value because the function outlives the references passed in
  // here.
  side.open = [text, lineNumber, settings](const std::atomic<bool>& cancel, const ofVideoProgressFunction& progress) {
    return openRunSource(text, lineNumber, settings, progress, &cancel);
  };
  return side;
}

}  // namespace

std::unique_ptr<FrameProvider> openFramePipeline(const RunSourceLines& lines, const PipelineProviderSettings& settings) {
  const double megapixels =
      std::isfinite(settings.maxMegapixels) && settings.maxMegapixels > 0 ? settings.maxMegapixels : 64.0;
  ofSetImageMaxPixels(static_cast<std::uint64_t>(megapixels * 1e6));
  RunSourceSettings sources;
  sources.dataFolder = lines.dataFolder;
  sources.firstFrameNumber = lines.firstFrameNumber;
  // Read after ofSetImageMaxPixels, so the sources work with the limit just set.
  sources.limits = ofGetImageDecodeLimits();
  sources.decoderThreads = settings.decoderThreads;
  PipelineSettings pipeline;
  const std::int64_t megabytes = settings.cacheMegabytes >= 0 ? settings.cacheMegabytes : 512;
  // Shifting by 20 turns megabytes into bytes: 512 becomes 536870912. Zero is kept as a budget of
  // no bytes.
  pipeline.cacheBytes = static_cast<std::size_t>(megabytes) << 20;
  pipeline.workerCount = settings.workerCount;
  return std::make_unique<PipelineFrames>(sideOf(lines.frameLine, 1, sources), sideOf(lines.companionLine, 2, sources),
                                          pipeline);
}
