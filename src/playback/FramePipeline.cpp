/*
 * Opens up to two image sources, then answers frame numbers with pairs of decoded images, drawing
 * on a cache that workers fill ahead. A frame becomes one key per side in use; ready waits for
 * those keys, take decodes what is absent, and both hand the images to assemble_, which adds
 * layout sizes and measures a frame's bytes. That measure and the last request decide how far
 * ahead the workers go. One mutex guards the shared state and is released before calls into
 * ahead_, whose callbacks take it too. Until openSide_ has finished for each side in use, no
 * frames come out.
 */
#include "playback/FramePipeline.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ofTiming.h"
#include "playback/Playback.h"

namespace {

// Reach of the frames a video hands out on the way, at most.
constexpr std::size_t kMaxReachFrames = 2000;
// Opening progress goes to the console only for opens slower than this.
constexpr double kQuietOpenSeconds = 1.0;

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<const DecodedImage> noImage() {
  static const auto empty = std::make_shared<const DecodedImage>();
  return empty;
}

}  // namespace

// The constructor fixes setup, id and none; openSide_ fills in the rest under mutex_. permille is
// atomic because the progress callback writes it without that lock.
struct FramePipeline::Side {
  PipelineSide setup;
  std::uint64_t id = 0;                  // the cache key's source
  std::shared_ptr<FrameSource> source;  // once open
  bool none = false;                     // nothing on this side
  bool open = false;                     // opened, or failed to
  std::string error;                     // why it could not be opened
  std::optional<FrameExtent> declared;   // what a frame without pixels is laid out by
  // The opening's progress in thousandths, and when it started.
  std::atomic<int> permille{0};
  double openingSince = 0.0;
  int lastPrintedTenth = -1;
};

// Counts in long long so that stepping past the ends of int cannot overflow. Going forward from 98
// within 0 to 100 with a count of 5 gives 98, 99, 100. A start outside the range gives nothing,
// even when heading towards it.
std::vector<int> framesAhead(int nextFrame, int direction, int firstFrame, int lastFrame, int count) {
  std::vector<int> frames;
  const int step = direction < 0 ? -1 : 1;
  long long frame = nextFrame;
  for (int i = 0; i < count; ++i, frame += step) {
    if (frame < firstFrame || frame > lastFrame) break;
    frames.push_back(static_cast<int>(frame));
  }
  return frames;
}

std::uint32_t FramePipeline::scaleKey(float scale) {
  // Written as a negation so that NaN also gives 0, like zero and negative scales.
  if (!(scale > 0.0f) || scale >= 1.0f) return 0;
  std::uint32_t bits = 0;
  // The key is the float's exact bits, so scaleOfKey gets the same scale back, and scales that
  // differ even slightly are cached apart.
  std::memcpy(&bits, &scale, sizeof bits);
  return bits;
}

namespace {
float scaleOfKey(std::uint32_t key) {
  if (key == 0) return 1.0f;
  float scale = 1.0f;
  std::memcpy(&scale, &key, sizeof scale);
  return scale;
}
}  // namespace

FramePipeline::FramePipeline(PipelineSide frames, PipelineSide companion, const PipelineSettings& settings)
    : cache_(settings.cacheBytes),
      settings_(settings),
      ahead_(
          cache_, [this](const FrameKey& key, const std::atomic<bool>& stop) { return decode_(key, stop); },
          [this](std::uint64_t source) {
            // Sides never change source after opening; read without the lock
            // only once open (the opener set it before marking the side open).
            std::lock_guard<std::mutex> lock(mutex_);
            // Ids are the index plus one. The side is null until the constructor body creates it,
            // and its source is null until it is open; neither counts as serial.
            const Side* side = source >= 1 && source <= kSides ? sides_[source - 1].get() : nullptr;
            return side != nullptr && side->source != nullptr && !side->source->decodesInParallel();
          },
          settings.workerCount) {
  PipelineSide setups[kSides] = {std::move(frames), std::move(companion)};
  bool background = false;
  for (int i = 0; i < kSides; ++i) {
    auto side = std::make_unique<Side>();
    side->setup = std::move(setups[i]);
    side->id = static_cast<std::uint64_t>(i + 1);
    side->none = !side->setup.open;
    side->open = side->none;
    background = background || (!side->none && side->setup.openInBackground);
    sides_[i] = std::move(side);
  }
  // These sides are opened before the thread starts, and the thread takes the others one after
  // another, so no two openings overlap.
  for (int i = 0; i < kSides; ++i)
    if (!sides_[i]->none && !sides_[i]->setup.openInBackground) openSide_(i, cancelOpening_);
  if (background) {
    opener_ = std::thread([this] {
      ofSetCurrentThreadName("open-video");
      for (int i = 0; i < kSides; ++i)
        if (!sides_[i]->none && sides_[i]->setup.openInBackground && !cancelOpening_) openSide_(i, cancelOpening_);
    });
  }
}

// The threads use this object's members, so they are joined before any member is destroyed.
FramePipeline::~FramePipeline() { stop(); }

void FramePipeline::openSide_(int index, const std::atomic<bool>& cancel) {
  Side& side = *sides_[index];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    side.openingSince = secondsNow();
  }
  const ofVideoProgressFunction progress = [&side, &cancel](const ofVideoIndexProgress& p) {
    // Without a known total there is nothing to divide by. The cap of 999 keeps an unfinished
    // opening at 99% or less; 350 of 1000 bytes gives 350, shown as 35%.
    if (p.bytesTotal > 0)
      side.permille = static_cast<int>(std::min<std::uint64_t>(999, p.bytesRead * 1000 / p.bytesTotal));
    return !cancel.load();
  };
  // Runs without mutex_, so news() can report progress meanwhile. The results are published
  // together under one lock: whoever sees open set also sees source, error and declared.
  FrameSourceOpening opened = side.setup.open(cancel, progress);
  std::optional<FrameExtent> declared;
  if (opened.source != nullptr) declared = opened.source->declaredExtent();
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::string& note : opened.notes) news_.warnings.push_back(std::move(note));
  if (!opened.ok() && !cancel.load()) news_.warnings.push_back(opened.error);
  const double took = secondsNow() - side.openingSince;
  if (side.setup.openInBackground && took > kQuietOpenSeconds && opened.source != nullptr) {
    char text[64];
    std::snprintf(text, sizeof text, " open after %.1f s", took);
    news_.notices.push_back(side.setup.group + text);
  }
  side.source = std::shared_ptr<FrameSource>(std::move(opened.source));
  side.error = opened.error;
  side.declared = declared;
  side.open = true;
}

bool FramePipeline::allOpen_() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& side : sides_)
    if (!side->open) return false;
  return true;
}

bool FramePipeline::isOpen() const { return allOpen_(); }

// The caller holds mutex_, since scale_ is read here. Keys come in side order with no slot for an
// unused side, and assemble_ relies on that.
std::vector<FrameKey> FramePipeline::keysOf_(int frame) const {
  std::vector<FrameKey> keys;
  const std::uint32_t scale = scaleKey(scale_);
  for (const auto& side : sides_)
    if (!side->none) keys.push_back(FrameKey{side->id, frame, scale});
  return keys;
}

// Images of the old scale stay cached until evicted; keys built from now on do not match them.
void FramePipeline::setShownScale(float scale) {
  std::lock_guard<std::mutex> lock(mutex_);
  scale_ = scale;
}

float FramePipeline::shownScale() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scale_;
}

// Copies what it needs under mutex_ and decodes without it, so other threads are not held up; the
// copied pointer keeps the source alive. A side that failed to open yields an image without
// pixels, while null means no answer.
std::shared_ptr<const DecodedImage> FramePipeline::decode_(const FrameKey& key, const std::atomic<bool>& stop) {
  std::shared_ptr<FrameSource> source;
  std::string error;
  std::string group;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (key.source < 1 || key.source > kSides) return nullptr;
    const Side& side = *sides_[key.source - 1];
    source = side.source;
    error = side.error;
    group = side.setup.group;
  }
  if (source == nullptr) {
    // Said once when the side failed to open.
    auto missing = std::make_shared<DecodedImage>();
    missing->problem = ImageProblem::missing;
    missing->message = error;
    missing->announced = true;
    return missing;
  }
  SourceFrameRequest request;
  request.frame = key.frame;
  request.scale = scaleOfKey(key.scale);
  request.cancel = &stop;
  // A video hands out the frames it decodes on the way that the cache can use.
  SourceFramesOnTheWay onTheWay;
  const bool serial = !source->decodesInParallel();
  if (serial) {
    // Asked about frames passed on the way, say 40 to 49 when decoding towards 50. The requested
    // frame is left out because it comes back as the return value.
    onTheWay.wants = [&](int frame) {
      return frame != key.frame && withinReach_(frame) && ahead_.needs(FrameKey{key.source, frame, key.scale});
    };
    onTheWay.take = [&](int frame, DecodedImage&& image) {
      ahead_.offer(FrameKey{key.source, frame, key.scale}, std::make_shared<const DecodedImage>(std::move(image)));
    };
  }
  DecodedImage image;
  {
    const ofTimedSpan timed(serial ? "video" : "image");
    image = source->decode(request, serial ? &onTheWay : nullptr);
  }
  // A decode given up on stop is no answer: nothing is kept.
  if (stop.load()) return nullptr;
  if (image.width > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    Side& side = *sides_[key.source - 1];
    // If the source declared no size, the first image with pixels sets it and later ones leave it
    // alone.
    if (!side.declared) side.declared = FrameExtent{image.fullWidth, image.fullHeight};
  }
  return std::make_shared<const DecodedImage>(std::move(image));
}

std::shared_ptr<const DecodedFrame> FramePipeline::assemble_(int frame,
                                                             std::vector<std::shared_ptr<const DecodedImage>> images) {
  auto decoded = std::make_shared<DecodedFrame>();
  decoded->frame = frame;
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t at = 0;
  std::size_t bytes = 0;
  for (int i = 0; i < kSides; ++i) {
    const Side& side = *sides_[i];
    std::shared_ptr<const DecodedImage> image = noImage();
    // images has entries only for sides in use, so it is indexed by at, not i: without a first
    // side, images[0] is the companion's.
    if (!side.none && at < images.size() && images[at] != nullptr) image = images[at];
    if (!side.none) ++at;
    FrameExtent extent;
    if (image->width > 0) {
      // The full size keeps the layout the same whatever scale was decoded.
      extent = FrameExtent{image->fullWidth, image->fullHeight};
    } else if (side.declared) {
      extent = *side.declared;
    }
    bytes += image->byteCount();
    (i == 0 ? decoded->image : decoded->companion) = std::move(image);
    (i == 0 ? decoded->imageExtent : decoded->companionExtent) = extent;
  }
  // The latest frame serves as the estimate for coming requests. Since byteCount includes the
  // struct itself, 0 only means that no frame was assembled yet.
  bytesPerFrame_ = bytes;
  return decoded;
}

std::shared_ptr<const DecodedFrame> FramePipeline::ready(int frame, double seconds) {
  if (!allOpen_()) return nullptr;
  std::vector<FrameKey> keys;
  bool tooSmall = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    keys = keysOf_(frame);
    tooSmall = bytesPerFrame_ > cache_.byteLimit();
  }
  // A cache that holds no frame keeps nothing the workers decode.
  if (tooSmall) return take(frame);
  const ofTimedSpan timed("wait");
  std::vector<std::shared_ptr<const DecodedImage>> images = ahead_.waitFor(keys, seconds);
  // Anything but one image per key counts as not ready, because assemble_ matches images to sides
  // by position.
  if (images.size() != keys.size()) return nullptr;
  return assemble_(frame, std::move(images));
}

std::shared_ptr<const DecodedFrame> FramePipeline::take(int frame) {
  if (!allOpen_()) return nullptr;
  std::vector<FrameKey> keys;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    keys = keysOf_(frame);
  }
  std::vector<std::shared_ptr<const DecodedImage>> images;
  {
    const ofTimedSpan timed("take");
    for (const FrameKey& key : keys) images.push_back(ahead_.takeOrDecode(key));
  }
  return assemble_(frame, std::move(images));
}

// The caller holds mutex_. Two 1920 x 1080 images take about 12.4 MB, so a 512 MiB cache gives 21,
// cut to 16 by the default setting; 100 MiB would give 4. The result is at least 1.
int FramePipeline::framesAheadLocked_() const {
  const int most = std::max(1, settings_.framesAhead);
  if (bytesPerFrame_ == 0) return most;
  // At most half the cache ahead, so the frames behind stay for stepping back.
  const std::size_t fit = cache_.byteLimit() / (2 * bytesPerFrame_);
  return static_cast<int>(std::clamp<std::size_t>(fit, 1, static_cast<std::size_t>(most)));
}

bool FramePipeline::withinReach_(int frame) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (frame < requestFirst_ || frame > requestLast_) return false;
  // Multiplying by the direction makes frames ahead positive: for a request at 50 going back,
  // frame 45 is at distance 5.
  const long long distance = (static_cast<long long>(frame) - requestFrame_) * requestDirection_;
  if (requestDirection_ > 0) return distance >= 0 && distance < framesAheadLocked_();
  // Behind a step back: as many frames as half the cache holds.
  std::size_t reach = static_cast<std::size_t>(framesAheadLocked_());
  // Stepping back may exceed the framesAhead setting, since frames earlier in a group are decoded
  // on the way anyway.
  if (bytesPerFrame_ > 0) reach = std::max(reach, cache_.byteLimit() / (2 * bytesPerFrame_));
  return distance >= 0 && static_cast<std::size_t>(distance) <= std::min(reach, kMaxReachFrames);
}

void FramePipeline::requestAhead(int nextFrame, int direction, int firstFrame, int lastFrame) {
  std::vector<FrameKey> keys;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the workers get new keys, and even while a side is opening, so withinReach_
    // judges a decode already running by the new position.
    requestFrame_ = nextFrame;
    requestDirection_ = direction < 0 ? -1 : 1;
    requestFirst_ = firstFrame;
    requestLast_ = lastFrame;
    bool open = true;
    for (const auto& side : sides_) open = open && side->open;
    // Nothing is queued in this case and the request is not repeated from here, so the caller has
    // to ask again once the sides are open.
    if (!open) return;
    const std::uint32_t scale = scaleKey(scale_);
    for (int frame : framesAhead(nextFrame, requestDirection_, firstFrame, lastFrame, framesAheadLocked_()))
      for (const auto& side : sides_)
        if (!side->none) keys.push_back(FrameKey{side->id, frame, scale});
    // Once: frames of the range a video does not hold.
    if (!rangeChecked_) {
      rangeChecked_ = true;
      for (const auto& side : sides_) {
        const auto* video = dynamic_cast<const VideoFrameSource*>(side->source.get());
        if (video == nullptr) continue;
        const long long first = video->firstFrameNumber();
        const long long end = first + video->info().frameCount;  // one past its last frame
        // Counts the range's frames before the video's first, then those from its end on. For a
        // range of 1 to 100 and a video holding 0 to 89, end is 90, below is 0 and beyond is 101 -
        // 90 = 11.
        const long long below = std::max(0LL, std::min<long long>(lastFrame + 1LL, first) - firstFrame);
        const long long beyond = std::max(0LL, lastFrame + 1LL - std::max<long long>(end, firstFrame));
        if (below + beyond == 0) continue;
        std::string line = "CONFIG.txt: video " + side->setup.group + " holds frames " + std::to_string(first) + " to " +
                           std::to_string(end - 1) + " of the range " + std::to_string(firstFrame) + " to " +
                           std::to_string(lastFrame) + ": " + std::to_string(below + beyond) +
                           (below + beyond == 1 ? " frame is" : " frames are") + " missing";
        news_.warnings.push_back(line);
      }
    }
  }
  ahead_.request(std::move(keys));
}

void FramePipeline::pause() { ahead_.pause(); }

void FramePipeline::stop() {
  // Set before the join, which would otherwise wait for the whole opening.
  cancelOpening_ = true;
  if (opener_.joinable()) opener_.join();
  ahead_.stop();
}

FrameNews FramePipeline::news() {
  std::lock_guard<std::mutex> lock(mutex_);
  FrameNews out = std::move(news_);
  // A moved-from value has unspecified contents, so the store is reset for the next call.
  news_ = FrameNews();
  const double now = secondsNow();
  for (auto& side : sides_) {
    if (side->open || side->none || !side->setup.openInBackground || side->openingSince == 0.0) continue;
    const int permille = side->permille.load();
    char text[32];
    std::snprintf(text, sizeof text, " %d%%", permille / 10);
    out.opening = "opening " + side->setup.group + text;
    // The console hears of slow opens only, every tenth of the way.
    if (now - side->openingSince > kQuietOpenSeconds && permille / 100 > side->lastPrintedTenth) {
      // At 357 thousandths the text says 35% and the tenth is 3, so the next notice waits for 400.
      side->lastPrintedTenth = permille / 100;
      out.notices.push_back(out.opening);
    }
    break;
  }
  return out;
}

std::string FramePipeline::groupOf(int side) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return side >= 0 && side < kSides ? sides_[side]->setup.group : std::string();
}

// Asks the source for the name outside the lock, through a copied pointer. A side without a
// source, or an index out of range, gives an empty name.
std::string FramePipeline::fileOf(int side, int frame) const {
  std::shared_ptr<FrameSource> source;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (side < 0 || side >= kSides) return std::string();
    source = sides_[side]->source;
  }
  return source != nullptr ? source->nameOf(frame) : std::string();
}
