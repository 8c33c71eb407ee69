#include "playback/PipelineProvider.h"

#include <cmath>
#include <utility>

#include "ofImage.h"
#include "playback/FrameLoader.h"
#include "playback/Playback.h"

namespace {

class PipelineFrames : public FrameProvider {
 public:
  PipelineFrames(FrameSources folders, const PipelineSettings& settings)
      : folders_(folders), pipeline_(std::move(folders), settings) {}

  std::shared_ptr<const DecodedFrame> take(int frame) override { return pipeline_.take(frame); }
  void requestAhead(int nextFrame, int direction, int firstFrame, int lastFrame) override {
    pipeline_.requestAhead(nextFrame, direction, firstFrame, lastFrame);
  }
  void stop() override { pipeline_.stop(); }
  FrameFiles filesOf(int frame) const override {
    const SequenceFramePaths paths = sequenceFramePaths(folders_, frame);
    return FrameFiles{folders_.frameFolder, paths.image, folders_.companionFolder, paths.companion};
  }

 private:
  FrameSources folders_;
  FramePipeline pipeline_;
};

}  // namespace

std::unique_ptr<FrameProvider> openFramePipeline(FrameSources folders, const PipelineProviderSettings& settings) {
  const double megapixels =
      std::isfinite(settings.maxMegapixels) && settings.maxMegapixels > 0 ? settings.maxMegapixels : 64.0;
  ofSetImageMaxPixels(static_cast<std::uint64_t>(megapixels * 1e6));
  PipelineSettings pipeline;
  pipeline.limits = ofGetImageDecodeLimits();
  const std::int64_t megabytes = settings.cacheMegabytes >= 0 ? settings.cacheMegabytes : 512;
  pipeline.cacheBytes = static_cast<std::size_t>(megabytes) << 20;
  return std::make_unique<PipelineFrames>(std::move(folders), pipeline);
}
