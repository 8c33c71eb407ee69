#include "analysis/TrajectoryBuilder.h"

#include <algorithm>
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

bool isAllZero(const ofRectangle& box) {
  return box.x == 0.0f && box.y == 0.0f && box.width == 0.0f && box.height == 0.0f;
}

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

void appendDetection(Trajectory& t, const Pending& p) {
  // An all-zero box is a frame without a real box for a known object: its
  // centre (0, 0) would add a jump to the corner and back to the path, so the
  // last centre and flag stand in. The box itself is kept, and its area of 0
  // lowers the mean. A first detection is taken as it is, even an all-zero
  // box: there is no earlier centre to stand in for it.
  if (isAllZero(p.box) && !t.centers.empty()) {
    const ofPoint lastCenter = t.centers.back();
    const std::int32_t lastFlag = t.groupFlags.empty() ? p.groupFlag : t.groupFlags.back();
    t.centers.push_back(lastCenter);
    t.groupFlags.push_back(lastFlag);
  } else {
    t.centers.push_back(p.box.getCenter());
    t.groupFlags.push_back(p.groupFlag);
  }
  t.boxes.push_back(p.box);
  t.frames.push_back(p.frame);
  t.endFrame = p.frame;
}

template <typename Lookup, typename Line>
BuildReport build(const std::vector<Line>& lines, int firstFrame, int lastFrame,
                  std::vector<Trajectory>& trajectories, std::ostream& progress) {
  BuildReport report;
  Lookup lookup(trajectories);
  std::vector<Detection> detections;
  std::vector<Pending> pending;
  std::vector<std::uint32_t> pendingCount(trajectories.size(), 0);  // per trajectory, this chunk
  std::vector<std::uint32_t> touched;                              // trajectories with a count
  progress << "Loading trajectories: ";

  auto flush = [&] {
    for (std::uint32_t at : touched) {
      Trajectory& t = trajectories[at];
      reserveFor(t.centers, t.centers.size() + pendingCount[at]);
      reserveFor(t.boxes, t.boxes.size() + pendingCount[at]);
      reserveFor(t.groupFlags, t.groupFlags.size() + pendingCount[at]);
      reserveFor(t.frames, t.frames.size() + pendingCount[at]);
      pendingCount[at] = 0;
    }
    for (const Pending& p : pending) appendDetection(trajectories[p.trajectory], p);
    pending.clear();
    touched.clear();
  };

  // Wide arithmetic: the range may span more than an int can count.
  const std::int64_t frames = static_cast<std::int64_t>(lastFrame) - firstFrame + 1;
  const std::int64_t available = static_cast<std::int64_t>(lines.size());
  for (std::int64_t index = 0; index < frames; ++index) {
    if (index >= available) {
      report.missingLines = frames - index;
      noteBadLine(report, index + 1);
      break;
    }
    const auto frame = static_cast<std::int32_t>(firstFrame + index);
    detections.clear();
    const DetectionLineResult line = parseDetectionLine(lines[static_cast<std::size_t>(index)], detections);
    if (!line.hasSeparator) {
      ++report.skippedLines;
      noteBadLine(report, index + 1);
    } else if (line.skippedObjects > 0 || line.outOfRangeObjects > 0) {
      report.skippedObjects += line.skippedObjects;
      report.outOfRangeObjects += line.outOfRangeObjects;
      noteBadLine(report, index + 1);
    }
    if (index % kProgressEvery == 0) progress << frame << ", ";

    for (const Detection& d : detections) {
      std::size_t at = lookup.find(d.objectId, trajectories);
      if (at == kNotFound) {
        // The lists are filled when the chunk is flushed; the colour is drawn
        // now, so colours follow the order of first appearance.
        Trajectory t;
        t.objectId = d.objectId;
        t.startFrame = t.endFrame = frame;
        t.category = kUnclassified;
        t.color = randomTrajectoryColor();
        at = trajectories.size();
        lookup.added(d.objectId, at);
        trajectories.push_back(std::move(t));
        pendingCount.push_back(0);
      }
      if (pendingCount[at]++ == 0) touched.push_back(static_cast<std::uint32_t>(at));
      pending.push_back(Pending{static_cast<std::uint32_t>(at), frame, d.groupFlag, d.box});
    }
    if ((index + 1) % kChunkFrames == 0) flush();
  }
  flush();
  progress << "\n done loading. \n";
  return report;
}

}  // namespace

ofColor randomTrajectoryColor() {
  // Three draws per colour, one by one (the order of evaluation of arguments
  // is unspecified): hue, saturation, value. Saturated and bright, so a trail
  // is neither lost on asphalt nor washed out on white markings.
  const float hue = ofRandom(0.0f, 6.0f);
  const float saturation = ofRandom(kColorMinSaturation, 1.0f);
  const float value = ofRandom(kColorMinValue, 1.0f);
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
