#include "analysis/DetectionLine.h"

#include <cstdint>
#include <cstring>

#include "ofUtils.h"

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;
constexpr int kFieldCount = 6;
constexpr std::size_t kSeparatorLength = 3;   // " : "
constexpr std::size_t kTerminatorLength = 2;  // ", "

// Leftmost " : " starting at or after `from`. Looks for the rare ':' and checks
// its neighbours, rather than stopping at every blank of the line.
std::size_t findFrameSeparator(std::string_view text, std::size_t from) {
  std::size_t colon = from + 1;
  while (colon + 1 < text.size()) {
    const void* hit = std::memchr(text.data() + colon, ':', text.size() - 1 - colon);
    if (hit == nullptr) return kNotFound;
    colon = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (text[colon - 1] == ' ' && text[colon + 1] == ' ') return colon - 1;
    ++colon;
  }
  return kNotFound;
}

// Leftmost ", " starting at or after `from`.
std::size_t findObjectTerminator(std::string_view text, std::size_t from) {
  while (from + 1 < text.size()) {
    const void* hit = std::memchr(text.data() + from, ',', text.size() - 1 - from);
    if (hit == nullptr) return kNotFound;
    const auto comma = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (text[comma + 1] == ' ') return comma;
    from = comma + 1;
  }
  return kNotFound;
}

// Cuts `object` at single blanks into the first six fields; returns how many
// it found (fields after the sixth are ignored).
int splitFields(std::string_view object, std::string_view (&fields)[kFieldCount]) {
  int count = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < object.size(); ++i) {
    if (object[i] != ' ') continue;
    fields[count++] = object.substr(start, i - start);
    if (count == kFieldCount) return count;
    start = i + 1;
  }
  fields[count++] = object.substr(start);
  return count;
}

// Ids that are plain digits with an optional sign, by far the most common,
// convert here without the general number reader, with the same result.
// Anything else goes through ofToFloat / ofToInt, after the range checks below.
bool readDigits(std::string_view field, std::size_t maxDigits, bool& negative, std::uint64_t& value) {
  std::size_t i = 0;
  negative = false;
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) {
    negative = field[0] == '-';
    i = 1;
  }
  if (i == field.size() || field.size() - i > maxDigits) return false;
  value = 0;
  for (; i < field.size(); ++i) {
    const auto digit = static_cast<unsigned>(field[i] - '0');
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  return true;
}

// Plain coordinates, by far the most common, convert here in one pass without
// the general reader, with the same result:
// - digits with an optional sign, up to 18: an integer that converts to float
//   with a single rounding either way;
// - digits, a point and 1 to 10 decimals ("130.6"), fewer than 2^24 as a whole
//   number of decimals: that number and the power of ten are exact floats, and
//   IEEE division rounds their quotient correctly, as the general reader does.
bool readPlainCoordinate(std::string_view field, float& value) {
  constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  std::size_t i = 0;
  const bool negative = !field.empty() && field[0] == '-';
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) i = 1;
  const std::size_t digitsStart = i;
  std::uint64_t digits = 0;
  for (; i < field.size() && i - digitsStart < 18; ++i) {
    const auto digit = static_cast<unsigned>(field[i] - '0');
    if (digit > 9) break;
    digits = digits * 10 + digit;
  }
  const std::size_t integerDigits = i - digitsStart;
  if (integerDigits == 0) return false;
  if (i == field.size()) {
    const float magnitude = static_cast<float>(digits);
    value = negative ? -magnitude : magnitude;
    return true;
  }
  if (field[i] != '.' || digits >= (1u << 24)) return false;
  const std::size_t decimals = field.size() - i - 1;
  if (decimals == 0 || decimals > 10) return false;
  for (++i; i < field.size(); ++i) {
    const auto digit = static_cast<unsigned>(field[i] - '0');
    if (digit > 9) return false;
    digits = digits * 10 + digit;
    if (digits >= (1u << 24)) return false;
  }
  const float magnitude = static_cast<float>(digits) / kPowersOfTen[decimals];
  value = negative ? -magnitude : magnitude;
  return true;
}

// The general reader saturates and reads "inf" / "nan" as 0; neither may stand
// for a coordinate, so such fields are recognised here first. `value` is the
// field read as described when it is in range.
bool readCoordinate(std::string_view field, float& value) {
  if (readPlainCoordinate(field, value)) return true;
  if (!ofIsFloatInRange(field)) return false;
  value = ofToFloat(field);
  return true;
}

bool readId(std::string_view field, std::int32_t& value) {
  bool negative;
  std::uint64_t digits;
  if (readDigits(field, 9, negative, digits)) {
    const auto magnitude = static_cast<std::int32_t>(digits);
    value = negative ? -magnitude : magnitude;
    return true;
  }
  if (!ofIsIntInRange(field)) return false;
  value = ofToInt(field);
  return true;
}

}  // namespace

DetectionLineResult parseDetectionLine(std::string_view line, std::vector<Detection>& out) {
  DetectionLineResult result;
  const std::size_t separator = findFrameSeparator(line, 0);
  if (separator == kNotFound) return result;
  result.hasSeparator = true;

  // Only the piece between the first and a possible second " : " holds objects.
  std::string_view objects = line.substr(separator + kSeparatorLength);
  objects = objects.substr(0, findFrameSeparator(objects, 0));

  // Every piece that a ", " closes is an object; the piece after the last one
  // never is.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = findObjectTerminator(objects, start);
    if (end == kNotFound) break;
    const std::string_view object = objects.substr(start, end - start);
    start = end + kTerminatorLength;

    std::string_view fields[kFieldCount];
    if (splitFields(object, fields) < kFieldCount) {
      ++result.skippedObjects;
      continue;
    }
    Detection d;
    float x, y, width, height;
    if (!readId(fields[0], d.objectId) || !readCoordinate(fields[2], x) || !readCoordinate(fields[3], y) ||
        !readCoordinate(fields[4], width) || !readCoordinate(fields[5], height)) {
      ++result.outOfRangeObjects;
      continue;
    }
    d.groupFlag = fields[1] == "group" ? 1 : 0;
    d.box = ofRectangle(x, y, width, height);
    out.push_back(d);
  }
  return result;
}
