// The detection list: lines split, the frame range taken as the program takes
// it, then the whole PROCESS DATA step (building and classification).
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "analysis/Classification.h"
#include "analysis/ProcessData.h"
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

bool sameLists(const Trajectory& a, const Trajectory& b) {
  return a.objectId == b.objectId && a.startFrame == b.startFrame && a.endFrame == b.endFrame &&
         a.centers == b.centers && a.boxes == b.boxes && a.groupFlags == b.groupFlags;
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

  // A region in the range of the boxes the list usually holds.
  const ofRectangle region(0.0f, 0.0f, 640.0f, 480.0f);

  NullBuffer nullBuffer;
  std::ostream progress(&nullBuffer);
  std::vector<Trajectory> trajectories;
  std::vector<BikeMarker> markers;
  runProcessData(lines, firstFrame, lastFrame, region, "fuzz input", trajectories, markers, progress);

  std::size_t bikes = 0;
  for (const Trajectory& t : trajectories) {
    FUZZ_CHECK(t.centers.size() == t.boxes.size() && t.boxes.size() == t.groupFlags.size());
    FUZZ_CHECK(!t.centers.empty());
    FUZZ_CHECK(t.category == kNoise || t.category == kCar || t.category == kBike);
    FUZZ_CHECK(t.startFrame <= t.endFrame);
    FUZZ_CHECK(t.startFrame >= firstFrame && t.endFrame <= lastFrame);
    if (t.category == kBike) {
      FUZZ_CHECK(bikes < markers.size());
      FUZZ_CHECK(markers[bikes].frame == bikeMarkerFrame(t.startFrame));
      ++bikes;
    }
  }
  FUZZ_CHECK(markers.size() == bikes);

  // The id index must find exactly what the scan from the front finds.
  std::vector<Trajectory> scanned;
  buildTrajectoriesByLinearScan(lines, firstFrame, lastFrame, scanned, progress);
  FUZZ_CHECK(scanned.size() == trajectories.size());
  for (std::size_t i = 0; i < scanned.size(); ++i) FUZZ_CHECK(sameLists(scanned[i], trajectories[i]));
  return 0;
}
