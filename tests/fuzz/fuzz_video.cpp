// The video reader from bytes in memory (its custom I/O), as a hostile file
// would reach it: open (probe, index pass), then a few frames far apart at
// a smaller size and one in grey. No crash, leak or undefined behaviour;
// nothing over the pixel limit decoded; every frame given is the size asked
// and whole, or says why it is not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "ofVideoReader.h"

namespace {

constexpr std::uint64_t kMaxPixels = 1 << 20;

void checkFrame(const ofVideoFrame& frame, const ofVideoOutput& output, std::int64_t n) {
  FUZZ_CHECK(frame.frame == n);
  if (!frame.hasPixels()) {
    FUZZ_CHECK(!frame.message.empty());
    FUZZ_CHECK(frame.pixels.empty());
    return;
  }
  FUZZ_CHECK(frame.width == output.width && frame.height == output.height);
  FUZZ_CHECK(frame.channels == (output.format == ofVideoPixelFormat::grey ? 1 : 3));
  FUZZ_CHECK(frame.pixels.size() == static_cast<std::size_t>(frame.width) * frame.height * frame.channels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    silenceLogger();
    return true;
  }();
  (void)ready;
  ofVideoReaderSettings settings;
  settings.limits.maxPixels = kMaxPixels;
  settings.decoderThreads = 1;
  ofVideoOpenResult opened =
      ofVideoReader::openMemory(std::string(reinterpret_cast<const char*>(data), size), "fuzz-input", settings);
  if (!opened.ok()) {
    FUZZ_CHECK(!opened.message.empty());
    FUZZ_CHECK(opened.error != ofVideoOpenError::none);
    return 0;
  }
  ofVideoReader& reader = *opened.reader;
  const ofVideoInfo& info = reader.info();
  FUZZ_CHECK(info.frameCount > 0);
  FUZZ_CHECK(info.width > 0 && info.height > 0);
  FUZZ_CHECK(static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height) <= kMaxPixels);
  FUZZ_CHECK(reader.index().frameCount() <= info.frameCount);

  const std::int64_t last = info.frameCount - 1;
  const ofVideoOutput small{ofVideoPixelFormat::rgb, 32, 24};
  const ofVideoOutput grey{ofVideoPixelFormat::grey, 16, 16};
  for (std::int64_t n : {last, std::int64_t{0}, last / 2, last + 1}) checkFrame(reader.decodeFrame(n, small), small, n);
  checkFrame(reader.decodeFrame(1, grey), grey, 1);
  return 0;
}
