// Image loading through the platform's image type, from bytes: the input is
// written to a file and loaded as a frame (three channels) and as an icon
// (alpha kept). No crash, no exception, nothing over the pixel limit decoded,
// and a loaded image's pixel count matches its size. The limit is set low so
// a header that declares a huge image is refused from the header, and the
// fuzzer's memory limits catch any decode that allocates what the header said.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "ofImage.h"

namespace {

constexpr std::uint64_t kMaxPixels = 4000000;

const std::string& scratchPath() {
  static const std::string path = "/tmp/fuzz-images-" + std::to_string(::getpid()) + ".img";
  return path;
}

void checkLoad(const std::string& path, bool keepAlpha) {
  ofImage image;
  std::string said;
  const bool loaded = image.load(path, &said, ofImageLoadSettings{keepAlpha});
  FUZZ_CHECK(loaded == image.isAllocated());
  if (!loaded) return;
  const std::uint64_t pixels = static_cast<std::uint64_t>(image.getWidth()) * image.getHeight();
  FUZZ_CHECK(pixels <= kMaxPixels);
  FUZZ_CHECK(image.getNumChannels() == 3 || (keepAlpha && image.getNumChannels() == 4));
  FUZZ_CHECK(image.getPixels().size() == pixels * static_cast<std::uint64_t>(image.getNumChannels()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    silenceLogger();
    ofSetImageMaxPixels(kMaxPixels);
    return true;
  }();
  (void)ready;
  std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  checkLoad(scratchPath(), false);
  checkLoad(scratchPath(), true);
  return 0;
}
