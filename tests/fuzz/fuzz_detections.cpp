// The detection list: lines split, the frame range taken as the program takes
// it, then the whole PROCESS DATA step (building and classification). The
// parser and the builder are tuned for speed; each is checked against a plain
// reading of the format here, so the fuzzer finds any input on which the fast
// path and the plain one part ways.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "analysis/Classification.h"
#include "analysis/DetectionLine.h"
#include "analysis/ProcessData.h"
#include "analysis/Trajectory.h"
#include "config/RunConfig.h"
#include "ofUtils.h"

namespace {

// Frames past the end of the list: the builder must stop at the last line
// rather than read beyond it.
constexpr std::int64_t kExtraFrames = 3;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// Whether the C library's reader takes the whole field as a decimal number:
// strtoll for an id, strtod for a coordinate (which would also take blanks in
// front, hexadecimal and "inf" / "nan", so those are kept out first).
bool wholeNumber(std::string_view field, bool integer) {
  const std::string text(field);
  const char* c = text.c_str();
  if (*c == '+' || *c == '-') ++c;
  if (!((*c >= '0' && *c <= '9') || (!integer && *c == '.'))) return false;
  if (text.find_first_of("xX") != std::string::npos) return false;
  char* end = nullptr;
  if (integer) std::strtoll(text.c_str(), &end, 10);
  else std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// The line format read piece by piece with the general split and conversions.
// `closedObjects` is set to the number of objects a ", " closes (each is either
// read or counted as skipped), or -1 when the whole line is skipped.
std::vector<Detection> plainParse(std::string_view line, long* closedObjects = nullptr) {
  std::vector<Detection> out;
  if (closedObjects != nullptr) *closedObjects = -1;
  if (line == kLineTooLong || line.find('\0') != std::string_view::npos) return out;
  std::vector<std::string_view> halves, objects, fields;
  ofSplitStringView(line, " : ", halves);
  if (halves.size() < 2) return out;
  ofSplitStringView(halves[1], ", ", objects);
  if (closedObjects != nullptr) *closedObjects = static_cast<long>(objects.size()) - 1;
  for (std::size_t i = 0; i + 1 < objects.size(); ++i) {
    ofSplitStringView(objects[i], " ", fields);
    if (fields.size() < 6) continue;
    if (std::any_of(fields.begin(), fields.begin() + 6, [](std::string_view f) { return f.empty(); })) continue;
    // Only whole numbers are read; one the conversions would saturate, or
    // "inf"/"nan", drops the object.
    if (!wholeNumber(fields[0], true)) continue;
    if (!wholeNumber(fields[2], false) || !wholeNumber(fields[3], false) || !wholeNumber(fields[4], false) ||
        !wholeNumber(fields[5], false))
      continue;
    if (!ofIsIntInRange(fields[0])) continue;
    if (!ofIsFloatInRange(fields[2]) || !ofIsFloatInRange(fields[3]) || !ofIsFloatInRange(fields[4]) ||
        !ofIsFloatInRange(fields[5]))
      continue;
    Detection d;
    d.objectId = ofToInt(fields[0]);
    d.groupFlag = fields[1] == "group" ? 1 : 0;
    d.box = ofRectangle(ofToFloat(fields[2]), ofToFloat(fields[3]), ofToFloat(fields[4]), ofToFloat(fields[5]));
    out.push_back(d);
  }
  return out;
}

// Building as a reading of the format: one frame at a time, one detection at
// a time, each id found by a scan.
std::vector<Trajectory> plainBuild(const std::vector<std::string>& lines, int firstFrame, int lastFrame) {
  std::vector<Trajectory> out;
  for (std::int64_t frame = firstFrame; frame <= lastFrame; ++frame) {
    const auto index = static_cast<std::size_t>(frame - firstFrame);
    if (index >= lines.size()) break;
    for (const Detection& d : plainParse(lines[index])) {
      auto it = std::find_if(out.begin(), out.end(), [&](const Trajectory& t) { return t.objectId == d.objectId; });
      const bool zero = d.box.x == 0 && d.box.y == 0 && d.box.width == 0 && d.box.height == 0;
      if (it == out.end()) {
        Trajectory t;
        t.objectId = d.objectId;
        t.startFrame = static_cast<std::int32_t>(frame);
        out.push_back(t);
        it = out.end() - 1;
        it->centers.push_back(d.box.getCenter());
        it->groupFlags.push_back(d.groupFlag);
      } else if (zero) {
        it->centers.push_back(it->centers.back());
        it->groupFlags.push_back(it->groupFlags.back());
      } else {
        it->centers.push_back(d.box.getCenter());
        it->groupFlags.push_back(d.groupFlag);
      }
      it->boxes.push_back(d.box);
      it->frames.push_back(static_cast<std::int32_t>(frame));
      it->endFrame = static_cast<std::int32_t>(frame);
    }
  }
  return out;
}

bool sameDetection(const Detection& a, const Detection& b) {
  return a.objectId == b.objectId && a.groupFlag == b.groupFlag && a.box == b.box;
}

bool sameLists(const Trajectory& a, const Trajectory& b) {
  return a.objectId == b.objectId && a.startFrame == b.startFrame && a.endFrame == b.endFrame &&
         a.centers == b.centers && a.boxes == b.boxes && a.groupFlags == b.groupFlags &&
         a.frames == b.frames;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceLogger();
  ofSeedRandom(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = splitDetectionList(text);
  const int firstFrame = leadingFrameNumber(lines.front());

  // The last frame comes from CONFIG.txt in the program; here it follows the
  // list, from two frames before its first (an empty range) to a few frames
  // past its end, chosen by the input's length. Bounded so that a single
  // input never walks millions of missing frames.
  const std::int64_t wanted =
      static_cast<std::int64_t>(firstFrame) + static_cast<std::int64_t>(lines.size()) - 1 +
      static_cast<std::int64_t>(size % (kExtraFrames + 3)) - 2;
  const int lastFrame = static_cast<int>(std::clamp<std::int64_t>(wanted, INT_MIN, INT_MAX));

  // The fast line parser reads what the plain split reads, and every object it
  // leaves out is counted under one reason.
  std::vector<Detection> parsed;
  for (const std::string& line : lines) {
    parsed.clear();
    const DetectionLineResult read = parseDetectionLine(line, parsed);
    long closed = 0;
    const std::vector<Detection> plain = plainParse(line, &closed);
    FUZZ_CHECK(parsed.size() == plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) FUZZ_CHECK(sameDetection(parsed[i], plain[i]));
    FUZZ_CHECK((read.problem != DetectionLineProblem::none) == (closed < 0));
    if (closed >= 0) FUZZ_CHECK(static_cast<long>(parsed.size()) + read.badObjects() == closed);
  }

  // A region in the range of the boxes the list usually holds.
  const ofRectangle region(0.0f, 0.0f, 640.0f, 480.0f);

  NullBuffer nullBuffer;
  std::ostream progress(&nullBuffer);
  const BuiltTrajectories built = buildRunTrajectories(lines, firstFrame, lastFrame, progress);
  const std::vector<Trajectory>& trajectories = built.trajectories;
  const std::vector<std::int32_t> categories =
      classifyAllWithLimits(measureTrajectories(trajectories, region), ClassificationLimits());
  const std::vector<BikeMarker> markers = bikeMarkersFor(trajectories, categories);
  FUZZ_CHECK(categories.size() == trajectories.size());

  std::size_t bikes = 0;
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const Trajectory& t = trajectories[i];
    FUZZ_CHECK(t.centers.size() == t.boxes.size() && t.boxes.size() == t.groupFlags.size() &&
               t.frames.size() == t.centers.size());
    FUZZ_CHECK(!t.centers.empty());
    const std::int32_t category = categories[i];
    FUZZ_CHECK(category == kNoise || category == kCar || category == kBike);
    FUZZ_CHECK(t.startFrame <= t.endFrame);
    FUZZ_CHECK(t.startFrame >= firstFrame && t.endFrame <= lastFrame);
    if (category == kBike) {
      FUZZ_CHECK(bikes < markers.size());
      FUZZ_CHECK(markers[bikes].frame == bikeMarkerFrame(t.startFrame));
      ++bikes;
    }
  }
  FUZZ_CHECK(markers.size() == bikes);

  // Both lookups of the builder agree with the plain building.
  const std::vector<Trajectory> plain = plainBuild(lines, firstFrame, lastFrame);
  std::vector<Trajectory> scanned;
  buildTrajectoriesByLinearScan(lines, firstFrame, lastFrame, scanned, progress);
  FUZZ_CHECK(trajectories.size() == plain.size() && scanned.size() == plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    FUZZ_CHECK(sameLists(trajectories[i], plain[i]));
    FUZZ_CHECK(sameLists(scanned[i], plain[i]));
  }
  return 0;
}
