#include "analysis/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {


std::string_view trimmed(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  return field;
}

// from_chars takes no '+': drop one, but not before another sign.
bool dropPlus(std::string_view& field) {
  if (field.empty() || field[0] != '+') return true;
  field.remove_prefix(1);
  return field.empty() || (field[0] != '-' && field[0] != '+');
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a number out of a type's range: whether it is too large (rather than too
// small). The text matched the number pattern, so its decimal exponent is the
// digits before the point (without leading zeros), or minus the zeros right
// after it, plus the written exponent.
bool tooLarge(std::string_view text) {
  std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  std::int64_t magnitude = 0;
  while (i < text.size() && text[i] == '0') ++i;
  bool leading = true;
  for (; i < text.size() && isDigit(text[i]); ++i) ++magnitude;
  if (magnitude > 0) leading = false;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && isDigit(text[i]); ++i) {
      if (!leading) continue;
      if (text[i] == '0') --magnitude;
      else leading = false;
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::int64_t exponent = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000);
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

// The general reading of a field that is not a plain decimal.
template <typename T>
struct GeneralRead {
  NumberField status = NumberField::kNotNumber;
  T value = 0;
};

template <typename T>
GeneralRead<T> readGeneral(std::string_view field) {
  GeneralRead<T> out;
  if (!dropPlus(field) || field.empty()) return out;
  const char* end = field.data() + field.size();
  const std::from_chars_result r = std::from_chars(field.data(), end, out.value);
  if (r.ptr != end || r.ec == std::errc::invalid_argument) {
    out.value = 0;
    return out;
  }
  if (r.ec == std::errc::result_out_of_range) {
    if (tooLarge(field)) {
      out.status = NumberField::kOutOfRange;
      out.value = 0;
      return out;
    }
    // Too small for the type: 0, with the sign written.
    out.status = NumberField::kNumber;
    out.value = field[0] == '-' ? -T(0) : T(0);
    return out;
  }
  // from_chars also takes "inf", "infinity" and "nan" as numbers.
  if (!std::isfinite(out.value)) {
    out.status = NumberField::kOutOfRange;
    out.value = 0;
    return out;
  }
  out.status = NumberField::kNumber;
  return out;
}

// "00" to "99", for writing two digits at a time.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes n below 10,000 in 1 to 4 digits.
char* writeUpTo4Digits(char* out, std::uint32_t n) {
  if (n < 10) {
    *out = static_cast<char>('0' + n);
    return out + 1;
  }
  if (n < 100) {
    std::memcpy(out, kTwoDigits + 2 * n, 2);
    return out + 2;
  }
  if (n < 1000) {
    *out = static_cast<char>('0' + n / 100);
    std::memcpy(out + 1, kTwoDigits + 2 * (n % 100), 2);
    return out + 3;
  }
  std::memcpy(out, kTwoDigits + 2 * (n / 100), 2);
  std::memcpy(out + 2, kTwoDigits + 2 * (n % 100), 2);
  return out + 4;
}

// Writes the decimal digits of `n` at `out`; returns the end.
char* writeDigits(char* out, std::uint64_t n) {
  if (n < 10000) return writeUpTo4Digits(out, static_cast<std::uint32_t>(n));
  if (n < 100000000) {
    const auto low = static_cast<std::uint32_t>(n % 10000);
    out = writeUpTo4Digits(out, static_cast<std::uint32_t>(n / 10000));
    std::memcpy(out, kTwoDigits + 2 * (low / 100), 2);
    std::memcpy(out + 2, kTwoDigits + 2 * (low % 100), 2);
    return out + 4;
  }
  return std::to_chars(out, out + 20, n).ptr;
}

}  // namespace

std::optional<float> readPlainDecimal(std::string_view field) {
  if (field.empty()) return std::nullopt;
  const char* end = field.data() + field.size();
  const PlainNumberScan scan = scanPlainDecimal(field.data(), end);
  if (scan.end != end) return std::nullopt;
  return scan.value;
}

FloatField readFloatField(std::string_view field) {
  field = trimmed(field);
  if (const std::optional<float> plain = readPlainDecimal(field)) return FloatField{NumberField::kNumber, *plain};
  const GeneralRead<float> general = readGeneral<float>(field);
  return FloatField{general.status, general.value};
}

WholeField readWholeField(std::string_view field) {
  field = trimmed(field);
  if (field.empty()) return WholeField{NumberField::kNotNumber, 0};
  // Plain integers, by far the most common, without the general reader.
  const char* end = field.data() + field.size();
  const PlainIntegerScan plain = scanPlainInteger(field.data(), end);
  if (plain.end == end) {
    if (plain.value < std::numeric_limits<std::int32_t>::min() || plain.value > std::numeric_limits<std::int32_t>::max())
      return WholeField{NumberField::kOutOfRange, 0};
    return WholeField{NumberField::kNumber, static_cast<std::int32_t>(plain.value)};
  }
  const GeneralRead<double> general = readGeneral<double>(field);
  if (general.status != NumberField::kNumber) return WholeField{general.status, 0};
  const double value = general.value;
  if (value != std::trunc(value)) return WholeField{NumberField::kNotWhole, 0};
  // A value too small for a double reads as 0, yet its digits are not all zero.
  if (value == 0.0 && field.substr(0, field.find_first_of("eE")).find_first_of("123456789") != std::string_view::npos)
    return WholeField{NumberField::kNotWhole, 0};
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return WholeField{NumberField::kOutOfRange, 0};
  return WholeField{NumberField::kNumber, static_cast<std::int32_t>(value)};
}

bool isNumberField(std::string_view field) {
  field = trimmed(field);
  if (!dropPlus(field) || field.empty()) return false;
  double value = 0;
  const char* end = field.data() + field.size();
  const std::from_chars_result r = std::from_chars(field.data(), end, value);
  return r.ptr == end && r.ec != std::errc::invalid_argument;
}

char* writeShortestFloat(char* out, float value) {
  // A value below 10,000 with at most two decimals: the fewest decimals that
  // read back to the same float are the shortest text, and for these
  // magnitudes the fixed form is shorter than the scientific one, so this is
  // the text std::to_chars writes.
  const float magnitude = std::fabs(value);
  if (magnitude < 10000.0f) {
    if (magnitude == std::trunc(magnitude)) {
      if (std::signbit(value)) *out++ = '-';
      return writeDigits(out, static_cast<std::uint64_t>(magnitude));
    }
    // n / 10^k reads back to the float when it lies within half a unit in
    // the last place of it: the float nearest to it is then this one. Below
    // 2^14 no such decimal lies exactly halfway between two floats, so there
    // is no tie to break. magnitude * 10^k is exact in double.
    std::uint32_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    // Half a unit is 2^(e - 127 - 24) for the float's exponent field e (1
    // for subnormal values), built as a double's bits.
    const std::uint64_t exponent = std::max<std::uint32_t>(bits >> 23, 1);
    const std::uint64_t halfUnitBits = (exponent - 127 - 24 + 1023) << 52;
    double halfUnit;
    std::memcpy(&halfUnit, &halfUnitBits, sizeof halfUnit);
    for (int decimals = 1; decimals <= 2; ++decimals) {
      const double scale = decimals == 1 ? 10.0 : 100.0;
      const double scaled = static_cast<double>(magnitude) * scale;
      // scaled is at least 0: adding a half and truncating rounds it.
      const auto n = static_cast<std::uint64_t>(scaled + 0.5);
      if (!(std::fabs(static_cast<double>(n) - scaled) < halfUnit * scale)) continue;
      if (std::signbit(value)) *out++ = '-';
      const std::uint64_t unit = decimals == 1 ? 10 : 100;
      out = writeDigits(out, n / unit);
      *out++ = '.';
      const std::uint64_t fraction = n % unit;
      if (decimals == 2 && fraction < 10) *out++ = '0';
      return writeDigits(out, fraction);
    }
  }
  return std::to_chars(out, out + kShortestFloatChars, value).ptr;
}

char* writeWholeNumber(char* out, std::int64_t value) {
  if (value < 0) {
    *out++ = '-';
    // Through the unsigned value, so the most negative number has its digits too.
    return writeDigits(out, 0 - static_cast<std::uint64_t>(value));
  }
  return writeDigits(out, static_cast<std::uint64_t>(value));
}
