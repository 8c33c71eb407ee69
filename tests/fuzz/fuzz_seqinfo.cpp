// seqinfo.ini: whatever the bytes, a description read whole or one error
// naming the file; a description read gives a usable run, and written out
// again it reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "config/SequenceInfo.h"

namespace {

std::string written(const SequenceInfo& info) {
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.17g", info.frameRate);
  return "[Sequence]\nname=" + info.name + "\nimDir=" + info.imDir + "\nframeRate=" + rate +
         "\nseqLength=" + std::to_string(info.seqLength) + "\nimWidth=" + std::to_string(info.imWidth) +
         "\nimHeight=" + std::to_string(info.imHeight) + "\nimExt=" + info.imExt + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceLogger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SequenceInfoRead read = parseSequenceInfo(text, "seq/seqinfo.ini");
  FUZZ_CHECK(read.info.has_value() == read.error.empty());
  if (!read.info) {
    FUZZ_CHECK(read.error.rfind("seq/seqinfo.ini", 0) == 0);
    FUZZ_CHECK(read.error.find('\n') == std::string::npos);
    return 0;
  }
  const SequenceInfo& info = *read.info;
  FUZZ_CHECK(info.seqLength >= 1 && info.imWidth >= 1 && info.imHeight >= 1);
  FUZZ_CHECK(info.frameRate > 0 && info.frameRate < 1e39);
  FUZZ_CHECK(!info.imDir.empty() && info.imExt.size() >= 2 && info.imExt[0] == '.');

  SequenceTracks tracks = chooseSequenceTracks("seq", std::nullopt, size % 2 == 0, size % 3 == 0);
  if (tracks.path.empty()) tracks.path = "gt/gt.txt";
  const SequenceRun run = sequenceRun(info, tracks);
  FUZZ_CHECK(run.frameCount == info.seqLength + 1 && run.frameCount > 1);
  // The pattern holds exactly one field, "%06d".
  FUZZ_CHECK(run.framePattern.find('%') == run.framePattern.rfind('%'));
  FUZZ_CHECK(run.framePattern.find("%06d") != std::string::npos);
  FUZZ_CHECK(run.regionOfInterest.width == static_cast<float>(info.imWidth));

  // Written out and read again: the same description. A CR inside a value
  // would end up at the end of a line, where it is taken as the line break's.
  if ((info.name + info.imDir + info.imExt).find('\r') != std::string::npos) return 0;
  const SequenceInfoRead again = parseSequenceInfo(written(info), "again");
  FUZZ_CHECK(again.info.has_value());
  FUZZ_CHECK(again.info->name == info.name && again.info->imDir == info.imDir && again.info->imExt == info.imExt);
  FUZZ_CHECK(again.info->seqLength == info.seqLength && again.info->imWidth == info.imWidth &&
             again.info->imHeight == info.imHeight && again.info->frameRate == info.frameRate);
  return 0;
}
