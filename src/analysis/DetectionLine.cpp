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

enum class FieldRead { ok, notNumber, outOfRange };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Past an optional sign.
std::size_t afterSign(std::string_view field) {
  return !field.empty() && (field[0] == '-' || field[0] == '+') ? 1 : 0;
}

// Digits from `i` on; returns the position after them.
std::size_t skipDigits(std::string_view field, std::size_t i) {
  while (i < field.size() && isDigit(field[i])) ++i;
  return i;
}

// Sign, digits with an optional point and decimals (or a point and decimals),
// an optional exponent: the whole field, nothing before or after.
bool isEntireDecimal(std::string_view field) {
  std::size_t i = afterSign(field);
  const std::size_t integerEnd = skipDigits(field, i);
  bool digits = integerEnd > i;
  i = integerEnd;
  if (i < field.size() && field[i] == '.') {
    const std::size_t fractionEnd = skipDigits(field, i + 1);
    digits = digits || fractionEnd > i + 1;
    i = fractionEnd;
  }
  if (!digits) return false;
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    ++i;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
    const std::size_t exponentEnd = skipDigits(field, i);
    if (exponentEnd == i) return false;
    i = exponentEnd;
  }
  return i == field.size();
}

bool isEntireInteger(std::string_view field) {
  const std::size_t i = afterSign(field);
  return i < field.size() && skipDigits(field, i) == field.size();
}

// "inf", "nan" and their longer spellings, any case, after an optional sign:
// not finite numbers, so out of range rather than text.
bool spellsInfinityOrNan(std::string_view field) {
  const std::string_view rest = field.substr(afterSign(field));
  if (rest.size() < 3) return false;
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  const char head[3] = {lower(rest[0]), lower(rest[1]), lower(rest[2])};
  return std::string_view(head, 3) == "inf" || std::string_view(head, 3) == "nan";
}

// A field that is entirely a number is read as the general reader reads it
// (the plain ones in one pass, with the same result); saturation and "inf" /
// "nan" may not stand for a coordinate.
FieldRead readCoordinate(std::string_view field, float& value) {
  if (readPlainCoordinate(field, value)) return FieldRead::ok;
  if (spellsInfinityOrNan(field)) return FieldRead::outOfRange;
  if (!isEntireDecimal(field)) return FieldRead::notNumber;
  if (!ofIsFloatInRange(field)) return FieldRead::outOfRange;
  value = ofToFloat(field);
  return FieldRead::ok;
}

FieldRead readId(std::string_view field, std::int32_t& value) {
  bool negative;
  std::uint64_t digits;
  if (readDigits(field, 9, negative, digits)) {
    const auto magnitude = static_cast<std::int32_t>(digits);
    value = negative ? -magnitude : magnitude;
    return FieldRead::ok;
  }
  if (!isEntireInteger(field)) return FieldRead::notNumber;
  if (!ofIsIntInRange(field)) return FieldRead::outOfRange;
  value = ofToInt(field);
  return FieldRead::ok;
}

}  // namespace

DetectionLineResult parseDetectionLine(std::string_view line, std::vector<Detection>& out) {
  DetectionLineResult result;
  if (line == kLineTooLong) {
    result.problem = DetectionLineProblem::tooLong;
    return result;
  }
  if (std::memchr(line.data(), '\0', line.size()) != nullptr) {
    result.problem = DetectionLineProblem::zeroByte;
    return result;
  }
  const std::size_t separator = findFrameSeparator(line, 0);
  if (separator == kNotFound) {
    result.problem = DetectionLineProblem::noSeparator;
    return result;
  }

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
    bool empty = false;
    for (const std::string_view& field : fields) empty = empty || field.empty();
    if (empty) {
      ++result.emptyFieldObjects;
      continue;
    }
    Detection d;
    float coordinates[4];
    FieldRead read = readId(fields[0], d.objectId);
    // One reason per object: text that is not a number before a number out of range.
    for (int i = 0; i < 4; ++i) {
      const FieldRead field = readCoordinate(fields[2 + i], coordinates[i]);
      if (field == FieldRead::notNumber) read = FieldRead::notNumber;
      else if (field == FieldRead::outOfRange && read == FieldRead::ok) read = FieldRead::outOfRange;
    }
    if (read == FieldRead::notNumber) {
      ++result.notNumberObjects;
      continue;
    }
    if (read == FieldRead::outOfRange) {
      ++result.outOfRangeObjects;
      continue;
    }
    d.groupFlag = fields[1] == "group" ? 1 : 0;
    d.box = ofRectangle(coordinates[0], coordinates[1], coordinates[2], coordinates[3]);
    out.push_back(d);
  }
  return result;
}
