#include "analysis/TrajectoryBuilder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "analysis/DetectionLine.h"
#include "ofUtils.h"

namespace {

constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();
constexpr std::int64_t kProgressEvery = 500;
constexpr float kColorMinSaturation = 0.55f;
constexpr float kColorMinValue = 0.8f;
constexpr float kColorMinLuma = 0.4f;

// Each id has exactly one trajectory, so looking it up in an index gives the
// same trajectory as the scan from the front.
class IdIndex {
 public:
  explicit IdIndex(const std::vector<Trajectory>& trajectories) {
    index_.reserve(std::max<std::size_t>(1024, trajectories.size() * 2));
    for (std::size_t i = 0; i < trajectories.size(); ++i) added(trajectories[i].objectId, i);
  }
  std::size_t find(std::int32_t id, const std::vector<Trajectory>&) const {
    const auto it = index_.find(id);
    return it == index_.end() ? kNotFound : it->second;
  }
  // Keeps the first trajectory of an id, like the scan would.
  void added(std::int32_t id, std::size_t index) { index_.emplace(id, index); }

 private:
  std::unordered_map<std::int32_t, std::size_t> index_;
};

class LinearScan {
 public:
  explicit LinearScan(const std::vector<Trajectory>&) {}
  std::size_t find(std::int32_t id, const std::vector<Trajectory>& trajectories) const {
    for (std::size_t i = 0; i < trajectories.size(); ++i)
      if (trajectories[i].objectId == id) return i;
    return kNotFound;
  }
  void added(std::int32_t, std::size_t) {}
};

void noteBadLine(BuildReport& report, std::int64_t lineNumber) {
  if (report.firstBadLine == 0) report.firstBadLine = lineNumber;
}

// A detection read, waiting to be appended to its trajectory.
struct Pending {
  std::uint32_t trajectory;
  std::int32_t frame;
  std::int32_t groupFlag;
  ofRectangle box;
};

// Frames read before their detections are appended. Growing tens of thousands
// of lists one push at a time spent most of the building in the allocator;
// counting a chunk first lets every list grow once per chunk (a list that
// starts and ends in the chunk gets exactly its size) while the buffer stays small.
constexpr std::int64_t kChunkFrames = 1024;

template <typename T>
void reserveFor(std::vector<T>& list, std::size_t needed) {
  if (needed <= list.capacity()) return;
  list.reserve(std::max(needed, list.capacity() + list.capacity() / 2));
}

void appendDetection(Trajectory& t, const Pending& p, bool groupFlags, const EntryAttributes* attributes) {
  // An all-zero box is a frame without a real box for a known object: its
  // centre (0, 0) would add a jump to the corner and back to the path, so the
  // last centre and flag stand in. The box itself is kept, and its area of 0
  // lowers the mean. A first detection is taken as it is, even an all-zero
  // box: there is no earlier centre to stand in for it.
  if (isAllZeroBox(p.box) && !t.centers.empty()) {
    const ofPoint lastCenter = t.centers.back();
    const std::int32_t lastFlag = t.groupFlags.empty() ? p.groupFlag : t.groupFlags.back();
    t.centers.push_back(lastCenter);
    if (groupFlags) t.groupFlags.push_back(lastFlag);
  } else {
    t.centers.push_back(p.box.getCenter());
    if (groupFlags) t.groupFlags.push_back(p.groupFlag);
  }
  t.boxes.push_back(p.box);
  t.frames.push_back(p.frame);
  if (attributes != nullptr) t.attributes.push_back(*attributes);
  t.endFrame = p.frame;
}

// The building, one line at a time, so that a caller may stream the list. The
// whole-list functions below feed it every line of the range.
template <typename Lookup>
class Builder {
 public:
  Builder(int firstFrame, int lastFrame, std::vector<Trajectory>& trajectories, std::ostream& progress,
          bool groupFlags = true, bool attributes = false)
      : groupFlags_(groupFlags),
        attributes_(attributes),
        firstFrame_(firstFrame),
        // Wide arithmetic: the range may span more than an int can count.
        frames_(static_cast<std::int64_t>(lastFrame) - firstFrame + 1),
        trajectories_(trajectories),
        progress_(progress),
        lookup_(trajectories),
        pendingCount_(trajectories.size(), 0) {
    progress_ << "Loading trajectories: ";
  }

  bool full() const { return index_ >= frames_; }

  // Line index_ of the range, frame firstFrame + index_. Ignored once the range is full.
  void addLine(std::string_view text) {
    if (full()) return;
    const std::int64_t index = index_++;
    const auto frame = static_cast<std::int32_t>(firstFrame_ + index);
    detections_.clear();
    const DetectionLineResult line = parseDetectionLine(text, detections_);
    switch (line.problem) {
      case DetectionLineProblem::none: break;
      case DetectionLineProblem::noSeparator: ++report_.skippedLines; break;
      case DetectionLineProblem::zeroByte: ++report_.zeroByteLines; break;
      case DetectionLineProblem::tooLong: ++report_.longLines; break;
    }
    report_.skippedObjects += line.skippedObjects;
    report_.emptyFieldObjects += line.emptyFieldObjects;
    report_.notNumberObjects += line.notNumberObjects;
    report_.outOfRangeObjects += line.outOfRangeObjects;
    if (line.problem != DetectionLineProblem::none || line.badObjects() > 0) noteBadLine(report_, index + 1);
    if (index % kProgressEvery == 0) progress_ << frame << ", ";
    addDetections(frame, detections_.data(), detections_.size(), nullptr);
    if ((index + 1) % kChunkFrames == 0) flush();
  }

  // The lines of the range that never came are counted as missing.
  BuildReport finish() {
    if (index_ < frames_) {
      report_.missingLines = frames_ - index_;
      noteBadLine(report_, index_ + 1);
    }
    flush();
    progress_ << "\n done loading. \n";
    return report_;
  }

  // The detections of a list that names each frame (tracker-benchmark rows),
  // in any order: frames ascend from firstFrame and may skip frames without
  // detections. A known id gets its detection appended, once per frame (later
  // ones are dropped); new ids get their trajectories in ascending id order,
  // the first detection of each. The result is what addLine gives for the
  // frame's detections sorted by id with repeats removed, without sorting
  // them all: only the few new ids of a frame are sorted. Progress names the
  // first frame given in each block of 500 frames, which for a list with
  // every frame is what addLine writes. Returns how many detections were dropped.
  std::size_t addFrame(std::int32_t frame, const Detection* detections, std::size_t count,
                       const EntryAttributes* attributes) {
    const std::int64_t index = static_cast<std::int64_t>(frame) - firstFrame_;
    const std::int64_t block = index / kProgressEvery;
    if (block != progressBlock_) {
      progressBlock_ = block;
      progress_ << frame << ", ";
    }
    const std::int64_t chunk = index / kChunkFrames;
    if (chunk != chunk_) {
      flush();
      chunk_ = chunk;
    }
    // Trajectories given to the builder already end at their last frame.
    for (std::size_t i = lastFrame_.size(); i < trajectories_.size(); ++i)
      lastFrame_.push_back(trajectories_[i].frames.empty() ? kNoFrame : trajectories_[i].endFrame);

    std::size_t dropped = 0;
    newIds_.clear();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = lookup_.find(detections[k].objectId, trajectories_);
      if (at == kNotFound) {
        newIds_.push_back(NewId{detections[k].objectId, static_cast<std::uint32_t>(k)});
      } else if (lastFrame_[at] == frame) {
        ++dropped;
      } else {
        lastFrame_[at] = frame;
        pend(at, frame, detections[k], attributes != nullptr ? &attributes[k] : nullptr);
      }
    }
    // New ids by id, then place, so the first detection of each comes first.
    // A frame has a few; a crowded one gets the library's sort.
    auto before = [](const NewId& a, const NewId& b) { return a.id != b.id ? a.id < b.id : a.at < b.at; };
    if (newIds_.size() > 16) {
      std::sort(newIds_.begin(), newIds_.end(), before);
    } else {
      for (std::size_t i = 1; i < newIds_.size(); ++i) {
        const NewId id = newIds_[i];
        std::size_t j = i;
        for (; j > 0 && before(id, newIds_[j - 1]); --j) newIds_[j] = newIds_[j - 1];
        newIds_[j] = id;
      }
    }
    for (std::size_t i = 0; i < newIds_.size(); ++i) {
      if (i > 0 && newIds_[i].id == newIds_[i - 1].id) {
        ++dropped;
        continue;
      }
      const std::size_t at = createTrajectory(newIds_[i].id, frame);
      lastFrame_.push_back(frame);
      const std::uint32_t k = newIds_[i].at;
      pend(at, frame, detections[k], attributes != nullptr ? &attributes[k] : nullptr);
    }
    return dropped;
  }

  // Ends a building by addFrame.
  void finishFrames() {
    flush();
    progress_ << "\n done loading. \n";
  }

 private:
  void addDetections(std::int32_t frame, const Detection* detections, std::size_t count,
                     const EntryAttributes* attributes) {
    for (std::size_t k = 0; k < count; ++k) {
      const Detection& d = detections[k];
      std::size_t at = lookup_.find(d.objectId, trajectories_);
      if (at == kNotFound) at = createTrajectory(d.objectId, frame);
      pend(at, frame, d, attributes != nullptr ? &attributes[k] : nullptr);
    }
  }

  // A new trajectory at the end of the list. Its lists are filled when the
  // chunk is flushed; the colour is drawn now, so colours follow the order of
  // first appearance.
  std::size_t createTrajectory(std::int32_t id, std::int32_t frame) {
    Trajectory t;
    t.objectId = id;
    t.startFrame = t.endFrame = frame;
    t.category = kUnclassified;
    t.color = randomTrajectoryColor();
    const std::size_t at = trajectories_.size();
    lookup_.added(id, at);
    trajectories_.push_back(std::move(t));
    pendingCount_.push_back(0);
    return at;
  }

  void pend(std::size_t at, std::int32_t frame, const Detection& d, const EntryAttributes* attributes) {
    if (pendingCount_[at]++ == 0) touched_.push_back(static_cast<std::uint32_t>(at));
    pending_.push_back(Pending{static_cast<std::uint32_t>(at), frame, d.groupFlag, d.box});
    if (attributes_) pendingAttributes_.push_back(attributes != nullptr ? *attributes : EntryAttributes());
  }

  void flush() {
    for (std::uint32_t at : touched_) {
      Trajectory& t = trajectories_[at];
      reserveFor(t.centers, t.centers.size() + pendingCount_[at]);
      reserveFor(t.boxes, t.boxes.size() + pendingCount_[at]);
      if (groupFlags_) reserveFor(t.groupFlags, t.groupFlags.size() + pendingCount_[at]);
      reserveFor(t.frames, t.frames.size() + pendingCount_[at]);
      if (attributes_) reserveFor(t.attributes, t.attributes.size() + pendingCount_[at]);
      pendingCount_[at] = 0;
    }
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const Pending& p = pending_[i];
      appendDetection(trajectories_[p.trajectory], p, groupFlags_, attributes_ ? &pendingAttributes_[i] : nullptr);
    }
    pending_.clear();
    pendingAttributes_.clear();
    touched_.clear();
  }

  bool groupFlags_;
  bool attributes_;
  std::int64_t firstFrame_;
  std::int64_t frames_;
  std::int64_t index_ = 0;
  std::vector<Trajectory>& trajectories_;
  std::ostream& progress_;
  Lookup lookup_;
  BuildReport report_;
  std::vector<Detection> detections_;
  std::vector<Pending> pending_;
  std::vector<EntryAttributes> pendingAttributes_;  // parallel to pending_ when attributes are kept
  std::vector<std::uint32_t> pendingCount_;  // per trajectory, this chunk
  std::int64_t progressBlock_ = -1;          // addFrame: block of 500 frames last named
  std::int64_t chunk_ = 0;                   // addFrame: chunk of the frames pending
  // addFrame: the last frame each trajectory has an entry for, pending ones included.
  static constexpr std::int64_t kNoFrame = std::numeric_limits<std::int64_t>::min();
  std::vector<std::int64_t> lastFrame_;
  struct NewId {
    std::int32_t id;
    std::uint32_t at;  // place among the frame's detections
  };
  std::vector<NewId> newIds_;  // addFrame: the frame's ids without a trajectory yet
  std::vector<std::uint32_t> touched_;       // trajectories with a count
};

template <typename Lookup, typename Line>
BuildReport build(const std::vector<Line>& lines, int firstFrame, int lastFrame,
                  std::vector<Trajectory>& trajectories, std::ostream& progress) {
  Builder<Lookup> builder(firstFrame, lastFrame, trajectories, progress);
  // Stops at the last line that exists; the rest of the range is missing.
  for (std::size_t i = 0; i < lines.size() && !builder.full(); ++i) builder.addLine(lines[i]);
  return builder.finish();
}

}  // namespace

namespace {

// Hue in [0, 6), saturation and value already within their floors.
ofColor trajectoryColorFromHsv(float hue, float saturation, float value) {
  // Saturated and bright, so a trail is neither lost on asphalt nor washed
  // out on white markings.
  const float sector = std::floor(hue);
  const float f = hue - sector;
  const float p = value * (1.0f - saturation);
  const float q = value * (1.0f - saturation * f);
  const float t = value * (1.0f - saturation * (1.0f - f));
  float r = value, g = t, b = p;
  switch (static_cast<int>(sector)) {
    case 1: r = q; g = value; b = p; break;
    case 2: r = p; g = value; b = t; break;
    case 3: r = p; g = q; b = value; break;
    case 4: r = t; g = p; b = value; break;
    case 5: r = value; g = p; b = q; break;
    default: break;
  }
  // Deep blues and purples are still dark: lift them toward white until
  // their luma reaches the floor; that keeps the hue.
  const float luma = 0.299f * r + 0.587f * g + 0.114f * b;
  if (luma < kColorMinLuma) {
    const float lift = (kColorMinLuma - luma) / (1.0f - luma);
    r += (1.0f - r) * lift;
    g += (1.0f - g) * lift;
    b += (1.0f - b) * lift;
  }
  // Channels below 255: value and lift both stay under 1.
  return ofColor(r * 255.0f, g * 255.0f, b * 255.0f, 255.0f);
}

}  // namespace

ofColor randomTrajectoryColor() {
  // Three draws per colour, one by one (the order of evaluation of arguments
  // is unspecified): hue, saturation, value.
  const float hue = ofRandom(0.0f, 6.0f);
  const float saturation = ofRandom(kColorMinSaturation, 1.0f);
  const float value = ofRandom(kColorMinValue, 1.0f);
  return trajectoryColorFromHsv(hue, saturation, value);
}

ofColor trajectoryColorForId(std::int32_t objectId) {
  // splitmix64 of the id gives three well-mixed 21-bit fractions in [0, 1).
  std::uint64_t z = static_cast<std::uint64_t>(static_cast<std::uint32_t>(objectId)) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  const auto fraction = [z](int shift) {
    return static_cast<float>((z >> shift) & 0x1FFFFFu) / static_cast<float>(1u << 21);
  };
  return trajectoryColorFromHsv(fraction(0) * 6.0f,
                                kColorMinSaturation + fraction(21) * (1.0f - kColorMinSaturation),
                                kColorMinValue + fraction(42) * (1.0f - kColorMinValue));
}


BuildReport buildTrajectories(const std::vector<std::string>& detectionLines, int firstFrame,
                              int lastFrame, std::vector<Trajectory>& trajectories,
                              std::ostream& progress) {
  return build<IdIndex>(detectionLines, firstFrame, lastFrame, trajectories, progress);
}

BuildReport buildTrajectories(const std::vector<std::string_view>& detectionLines, int firstFrame, int lastFrame,
                              std::vector<Trajectory>& trajectories, std::ostream& progress) {
  return build<IdIndex>(detectionLines, firstFrame, lastFrame, trajectories, progress);
}

BuildReport buildTrajectoriesByLinearScan(const std::vector<std::string>& detectionLines,
                                          int firstFrame, int lastFrame,
                                          std::vector<Trajectory>& trajectories,
                                          std::ostream& progress) {
  return build<LinearScan>(detectionLines, firstFrame, lastFrame, trajectories, progress);
}

struct TrajectoryStreamBuilder::State {
  State(int firstFrame, int lastFrame, std::vector<Trajectory>& trajectories, std::ostream& progress,
        bool groupFlags)
      : builder(firstFrame, lastFrame, trajectories, progress, groupFlags) {}
  Builder<IdIndex> builder;
};

TrajectoryStreamBuilder::TrajectoryStreamBuilder(int firstFrame, int lastFrame, std::vector<Trajectory>& trajectories,
                                                 std::ostream& progress, GroupFlags groupFlags)
    : state_(std::make_unique<State>(firstFrame, lastFrame, trajectories, progress,
                                     groupFlags == GroupFlags::kKept)) {}

TrajectoryStreamBuilder::~TrajectoryStreamBuilder() = default;

bool TrajectoryStreamBuilder::full() const { return state_->builder.full(); }

void TrajectoryStreamBuilder::addLine(std::string_view line) { state_->builder.addLine(line); }

BuildReport TrajectoryStreamBuilder::finish() { return state_->builder.finish(); }

struct TrajectoryFrameBuilder::State {
  State(int firstFrame, std::vector<Trajectory>& trajectories, std::ostream& progress, EntryListChoice lists)
      : builder(firstFrame, firstFrame, trajectories, progress, lists.groupFlags, lists.attributes),
        firstFrame(firstFrame) {}
  Builder<IdIndex> builder;
  std::int64_t firstFrame;
  std::int64_t lastFrame = std::numeric_limits<std::int64_t>::min();
  bool finished = false;
};

TrajectoryFrameBuilder::TrajectoryFrameBuilder(int firstFrame, std::vector<Trajectory>& trajectories,
                                               std::ostream& progress, EntryListChoice lists)
    : state_(std::make_unique<State>(firstFrame, trajectories, progress, lists)) {}

TrajectoryFrameBuilder::~TrajectoryFrameBuilder() = default;

std::size_t TrajectoryFrameBuilder::addFrame(int frame, const Detection* detections, std::size_t count,
                                             const EntryAttributes* attributes) {
  assert(!state_->finished && frame >= state_->firstFrame && frame > state_->lastFrame);
  state_->lastFrame = frame;
  return state_->builder.addFrame(frame, detections, count, attributes);
}

void TrajectoryFrameBuilder::finish() {
  if (state_->finished) return;
  state_->finished = true;
  state_->builder.finishFrames();
}
