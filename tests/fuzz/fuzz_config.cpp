// CONFIG.txt and the detection list as the program reads them: the file read in
// text mode, the five lines of the run configuration, the list split into
// lines (also piece by piece as a large list is read) and the frame range.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "config/RunConfig.h"
#include "ofFile.h"
#include "ofUtils.h"

namespace {

// The input goes through the real file reads via an in-memory file: nothing
// touches the disk, and nothing is left behind when the fuzzer stops.
int memoryFile = -1;
std::string memoryPath;

bool writeMemoryFile(const std::uint8_t* data, std::size_t size) {
  if (::ftruncate(memoryFile, 0) != 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(memoryFile, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Text mode, spelled out: the bytes without the CR of every CR LF (zero bytes
// kept).
std::string textMode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceLogger();
  memoryFile = ::memfd_create("trackreview-fuzz", 0);
  FUZZ_CHECK(memoryFile >= 0);
  memoryPath = "/proc/self/fd/" + std::to_string(memoryFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(writeMemoryFile(data, size));

  const ofFileContents read = ofReadRegularFile(memoryPath, std::size_t{1} << 30);
  FUZZ_CHECK(read.ok() && read.bytes == bytes);
  const std::string text = ofToTextMode(read.bytes);
  FUZZ_CHECK(text == textMode(bytes));

  // The raw bytes too: the parser must stand whatever a caller hands it.
  for (const std::string* input : {&text, &bytes}) {
    const RunConfigParse parse = parseRunConfig(*input);
    const RunConfig& config = parse.config;
    // A rejected file always says what it lacks; line 5 is four numbers or not.
    FUZZ_CHECK(parse.ok() == parse.missing.empty());
    FUZZ_CHECK(isFourNumbers(config.regionText) == regionOfInterestProblem(config).empty());
    // Line 1 is taken verbatim.
    FUZZ_CHECK(config.frameFolder == input->substr(0, input->find('\n')));
    const int lastFrame = lastFrameOf(config.frameCount);
    FUZZ_CHECK(lastFrame <= config.frameCount);
    const float sliderMax = sliderMaximum(leadingFrameNumber(config.frameFolder), lastFrame);
    FUZZ_CHECK(sliderMax == sliderMax);  // not NaN
  }

  // The same bytes as a detection list: read line by line, it gives the
  // lines of the whole text split at once, and the reader sees every byte.
  const std::vector<std::string> lines = splitDetectionList(text);
  FUZZ_CHECK(!lines.empty());
  std::vector<std::string> pieces;
  std::string seen;
  const ofLineReadReport report = ofReadLines(
      memoryPath, [&pieces](const ofTextLine& line) { pieces.emplace_back(line.text); }, kDefaultMaxLineBytes,
      [&seen](std::string_view chunk) { seen.append(chunk); });
  FUZZ_CHECK(report.ok() && pieces == lines && seen == bytes);
  leadingFrameNumber(lines.front());
  return 0;
}
