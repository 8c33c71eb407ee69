/*
 * Turns the text of a sequence folder's description into a checked record and derives the settings
 * of a run from it. A folder read goes from readSequenceFolder through readSequenceInfoFile, which
 * refuses oversized or non-text input, to parseSequenceInfo, which first collects the values with
 * their line numbers and checks them afterwards. chooseSequenceTracks and sequenceRun then work on
 * the results alone, without touching the disk. Failures travel as one-line messages in the
 * returned structs, and each step stops at the first one. sequenceRun relies on the parser's
 * checks, so a record built elsewhere has to meet the same rules.
 */
#include "config/SequenceInfo.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "analysis/NumberText.h"
#include "config/RunConfig.h"
#include "config/TrackerFormat.h"
#include "ofFile.h"
#include "ofUtils.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr int kLargestSeqLength = std::numeric_limits<int>::max() - 1;  // seqLength + 1 is the frame count
// Small enough that sequenceRun's conversion to float is exact: a float holds whole numbers up to
// 16,777,216 without rounding.
constexpr int kLargestImageSide = 1'000'000;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// A value without a comment after it: ';' or '#' after a blank starts one.
std::string_view withoutComment(std::string_view value) {
  // Starting at 1 keeps a ';' or '#' that opens the value, and one without a blank before it is
  // part of the value: "img1 ; left" gives "img1", "img#1" stays whole.
  for (std::size_t i = 1; i < value.size(); ++i)
    if ((value[i] == ';' || value[i] == '#') && (value[i - 1] == ' ' || value[i - 1] == '\t'))
      return trimmed(value.substr(0, i));
  return value;
}

struct Key {
  const char* name;
  bool required;
};
// The order is fixed: parseSequenceInfo picks values by position, 0 for name up to 6 for imExt, so
// a key added or moved here needs the same change in those indices.
constexpr Key kKeys[] = {{"name", false},     {"imDir", true},    {"frameRate", true}, {"seqLength", true},
                         {"imWidth", true},   {"imHeight", true}, {"imExt", true}};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

std::string quoted(std::string_view value) { return "\"" + std::string(value) + "\""; }

bool isRegularFile(const std::string& path) {
  // With an error code the query does not throw for a path that cannot be examined; it answers
  // false, so such a file counts as not there.
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

SequenceInfoRead parseSequenceInfo(std::string_view text, const std::string& fileName) {
  SequenceInfoRead out;
  auto fail = [&out](std::string message) {
    out.info.reset();
    out.error = std::move(message);
    return out;
  };
  // With the mark left in, the first line would not begin with '[' and a [Sequence] there would be
  // missed.
  if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) text.remove_prefix(kUtf8ByteOrderMark.size());

  std::int64_t sectionLine = 0;  // the [Sequence] line, 0 before it
  bool inSequence = false;
  // Views into text, not copies, so they hold only while the caller's text does. A line number of
  // 0 marks a key not given, which tells it apart from a key given with an empty value.
  std::string_view values[kKeyCount];
  std::int64_t valueLines[kKeyCount] = {};

  std::size_t start = 0;
  for (std::int64_t number = 1; start <= text.size(); ++number) {
    const std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    start = lf == std::string_view::npos ? text.size() + 1 : lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimmed(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const std::string where = fileName + " line " + std::to_string(number);
    if (line.find('\0') != std::string_view::npos) return fail(where + ": holds a zero byte");
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) return fail(where + ": section " + quoted(line) + " has no ']'");
      // line[0] is '[', so close is at least 1 and the length cannot wrap; what follows the ']' is
      // ignored.
      const bool sequence = sameWord(trimmed(line.substr(1, close - 1)), "Sequence");
      if (sequence && sectionLine != 0)
        return fail(where + ": [Sequence] again (first at line " + std::to_string(sectionLine) + ")");
      if (sequence) sectionLine = number;
      inSequence = sequence;
      continue;
    }
    if (!inSequence) continue;
    // '=' is looked for first, so "imDir=a:b" gives the value "a:b" rather than a split at the
    // colon.
    std::size_t separator = line.find('=');
    if (separator == std::string_view::npos) separator = line.find(':');
    if (separator == std::string_view::npos)
      return fail(where + ": " + quoted(line) + " is not \"key = value\"");
    const std::string_view key = trimmed(line.substr(0, separator));
    const std::string_view value = withoutComment(trimmed(line.substr(separator + 1)));
    for (std::size_t k = 0; k < kKeyCount; ++k) {
      // A key that matches no name falls through the whole loop and is ignored without a message.
      if (!sameWord(key, kKeys[k].name)) continue;
      if (valueLines[k] != 0)
        return fail(where + ": " + kKeys[k].name + " given again (first at line " + std::to_string(valueLines[k]) +
                    ")");
      values[k] = value;
      valueLines[k] = number;
    }
  }
  if (sectionLine == 0) return fail(fileName + ": no [Sequence] section");
  for (std::size_t k = 0; k < kKeyCount; ++k)
    if (kKeys[k].required && valueLines[k] == 0)
      return fail(fileName + ": [Sequence] (line " + std::to_string(sectionLine) + ") has no " + kKeys[k].name);

  SequenceInfo info;
  auto where = [&](std::size_t k) {
    return fileName + " line " + std::to_string(valueLines[k]) + ": " + kKeys[k].name + " " + quoted(values[k]);
  };
  auto whole = [&](std::size_t k, int lowest, int highest, int& into) {
    const WholeField field = readWholeField(values[k]);
    if (field.status != NumberField::kNumber || field.value < lowest || field.value > highest) return false;
    into = field.value;
    return true;
  };
  info.name = std::string(values[0]);
  info.imDir = std::string(values[1]);
  if (info.imDir.empty()) return fail(where(1) + " is empty: the folder of the frames is needed");
  // sequenceRun puts imDir into a printf-style pattern beside its %06d, where a second '%' would
  // read as another conversion.
  if (info.imDir.find('%') != std::string::npos)
    return fail(where(1) + " holds a '%', which a frame-name pattern cannot hold");
  const FloatField rate = readFloatField(values[2]);
  // Negating the comparison also refuses a NaN, which compares false with any number.
  if (rate.status != NumberField::kNumber || !(rate.value > 0.0f))
    return fail(where(2) + " is not a number above 0");
  info.frameRate = rate.value;
  if (!whole(3, 1, kLargestSeqLength, info.seqLength))
    return fail(where(3) + " is not a whole number from 1 to " + withThousands(kLargestSeqLength));
  if (!whole(4, 1, kLargestImageSide, info.imWidth))
    return fail(where(4) + " is not a whole number from 1 to " + withThousands(kLargestImageSide));
  if (!whole(5, 1, kLargestImageSide, info.imHeight))
    return fail(where(5) + " is not a whole number from 1 to " + withThousands(kLargestImageSide));
  info.imExt = std::string(values[6]);
  if (info.imExt.empty() || info.imExt == ".") return fail(where(6) + " is empty: the frames' extension is needed");
  if (info.imExt.find_first_of("/%") != std::string::npos)
    return fail(where(6) + " holds a '/' or '%', which an extension cannot hold");
  if (info.imExt[0] != '.') info.imExt.insert(0, ".");
  out.info = std::move(info);
  return out;
}

SequenceInfoRead readSequenceInfoFile(const std::string& path) {
  SequenceInfoRead out;
  const ofFileContents file = ofReadRegularFile(path, kSequenceInfoMaxBytes);
  if (file.error == ofFileError::tooLarge) {
    out.error = path + " is larger than " + std::to_string(kSequenceInfoMaxBytes / 1024) +
                " KB: it is not a sequence description";
    return out;
  }
  if (!file.ok()) {
    out.error = file.message;
    return out;
  }
  const std::string notText = ofNotTextReason(file.bytes);
  if (!notText.empty()) {
    out.error = path + " is not a text file: " + notText;
    return out;
  }
  return parseSequenceInfo(file.bytes, path);
}

SequenceTracks chooseSequenceTracks(const std::string& folderName, const std::optional<std::string>& tracksOption,
                                    bool hasGroundTruth, bool hasDetections) {
  SequenceTracks tracks;
  // The option wins without a check that the file exists. The last branch leaves path at its empty
  // default, which is how readSequenceFolder learns that there are no tracks.
  if (tracksOption) {
    tracks.path = *tracksOption;
    tracks.line = folderName + ": tracks from " + *tracksOption + " (--tracks)";
  } else if (hasGroundTruth) {
    tracks.path = kGroundTruthTracks;
    tracks.line = folderName + ": tracks from " + kGroundTruthTracks;
  } else if (hasDetections) {
    tracks.path = kDetectionTracks;
    tracks.line = folderName + ": tracks from " + kDetectionTracks + " (no " + kGroundTruthTracks + ")";
  } else {
    tracks.line = folderName + ": no tracks: neither " + kGroundTruthTracks + " nor " + kDetectionTracks +
                  " is there; name a file with --tracks FILE";
  }
  return tracks;
}

SequenceRun sequenceRun(const SequenceInfo& info, const SequenceTracks& tracks) {
  SequenceRun run;
  // back() needs a non-empty imDir, which the parser ensures. "img1" and ".jpg" give
  // "img1/%06d.jpg", and "img1/" gives the same.
  run.framePattern = info.imDir + (info.imDir.back() == '/' ? "" : "/") + "%06d" + info.imExt;
  run.tracksPath = tracks.path;
  // Frame 0 is counted though the images start at 1: 600 images make 601 frames, and the last
  // index is 600. The parser's upper limit keeps the sum within int.
  run.frameCount = info.seqLength + 1;
  run.regionOfInterest =
      ofRectangle(0.0f, 0.0f, static_cast<float>(info.imWidth), static_cast<float>(info.imHeight));
  run.frameRate = info.frameRate;
  return run;
}

bool isSequenceFolder(const std::string& folder) {
  std::error_code ec;
  const bool config = std::filesystem::exists(ofPathInFolder(folder, "CONFIG.txt"), ec);
  return !config && isRegularFile(ofPathInFolder(folder, kSequenceInfoName));
}

SequenceFolder readSequenceFolder(const std::string& folder, const std::optional<std::string>& tracksOption) {
  SequenceFolder out;
  const SequenceInfoRead read = readSequenceInfoFile(ofPathInFolder(folder, kSequenceInfoName));
  if (!read.info) {
    out.error = read.error;
    return out;
  }
  const SequenceTracks tracks =
      chooseSequenceTracks(folder, tracksOption, isRegularFile(ofPathInFolder(folder, kGroundTruthTracks)),
                           isRegularFile(ofPathInFolder(folder, kDetectionTracks)));
  // Set before the tracks are checked, so a caller gets the description even when the folder fails
  // for lack of tracks.
  out.info = read.info;
  if (tracks.path.empty()) {
    out.error = tracks.line;
    return out;
  }
  out.lines.push_back(tracks.line);
  out.run = sequenceRun(*read.info, tracks);
  return out;
}
