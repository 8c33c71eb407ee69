// CONFIG.txt text and the first detection line: the parsers that turn them into
// the run configuration and the frame range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "config/RunConfig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceLogger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  RunConfig config;
  std::string missing;
  const bool ok = parseRunConfig(text, config, missing);
  // A rejected file always says what it lacks.
  FUZZ_CHECK(ok || !missing.empty());
  // Line 1 is taken verbatim.
  FUZZ_CHECK(config.frameFolder == text.substr(0, text.find('\n')));

  // The same bytes as a detection list: the frame range derived from it.
  const std::vector<std::string> lines = splitDetectionList(text);
  FUZZ_CHECK(!lines.empty());
  const int firstFrame = leadingFrameNumber(lines.front());
  const int lastFrame = lastFrameOf(config.frameCount);
  FUZZ_CHECK(lastFrame <= config.frameCount);
  const float sliderMax = sliderMaximum(firstFrame, lastFrame);
  FUZZ_CHECK(sliderMax == sliderMax);  // not NaN
  return 0;
}
