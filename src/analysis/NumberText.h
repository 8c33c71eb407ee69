#pragma once
// Numbers in the text of tables (the tracker-benchmark list and its export):
// a field that must be entirely a number, read exactly, and floats written in
// the shortest form that reads back to the same value.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

// Plain decimals, by far the most common in the files, read in one pass:
// digits with an optional sign (up to 18), or digits, a point and 1 to 10
// decimals ("130.6") below 2^24 as a whole number of decimals. The result is
// the correctly rounded float, as the general reader gives it (that number and
// the power of ten are exact floats, and IEEE division rounds their quotient
// correctly). Empty for anything else; the general reader decides then.
std::optional<float> readPlainDecimal(std::string_view field);

// The same rule on text that goes on after the number (a row of fields): the
// plain decimal at `begin`, read up to the first character that cannot
// continue it. `end` is null when the text there is no plain decimal (then
// the general reader decides); otherwise the caller checks what follows.
struct PlainNumberScan {
  const char* end = nullptr;
  float value = 0.0f;
};
inline PlainNumberScan scanPlainDecimal(const char* begin, const char* end);

// A plain integer at `begin`: an optional sign and 1 to 10 digits, read up to
// the first character that is not a digit; `end` null when there is none.
struct PlainIntegerScan {
  const char* end = nullptr;
  std::int64_t value = 0;
};
inline PlainIntegerScan scanPlainInteger(const char* begin, const char* end);

enum class NumberField {
  kNumber,
  kNotNumber,   // empty, or not entirely a number (letters, "0x11", "1,5", "1e")
  kNotWhole,    // a number where a whole one is needed ("17.9")
  kOutOfRange,  // inf or nan, or beyond the type (1e39 for a float, 2^31 for an id)
};

struct FloatField {
  NumberField status = NumberField::kNotNumber;
  float value = 0.0f;
};

// `field` (blanks and tabs around it ignored) read as a float when it is
// entirely a decimal number: an optional sign, digits with an optional point,
// an optional exponent. The correctly rounded float; a value too small for a
// float reads as 0 (with its sign). "inf", "nan" and values beyond the largest
// float are out of range.
FloatField readFloatField(std::string_view field);

struct WholeField {
  NumberField status = NumberField::kNotNumber;
  std::int32_t value = 0;
};

// `field` read as a 32-bit integer when it is entirely a number with a whole
// value ("17", "+17", "007", "17.0", "1.7e1"); "17.5" is not whole, 2147483648
// out of range.
WholeField readWholeField(std::string_view field);

// Whether `field` (blanks around it ignored) is entirely a number, as far as
// the general reader goes: "inf" and "nan" count, "0x11" and "" do not.
bool isNumberField(std::string_view field);

// Room for any float written by writeShortestFloat.
constexpr std::size_t kShortestFloatChars = 24;

// Writes `value` as std::to_chars writes it without a format (the shortest
// text that reads back to the same float, fixed or scientific, whichever is
// shorter) at `out`; returns the end. Common values (whole numbers below
// 10,000 and values with up to two decimals) are written without the general
// algorithm, with the same text.
char* writeShortestFloat(char* out, float value);

// Writes `value` in decimal digits (with '-' when below 0) at `out`, at most
// 20 characters; returns the end.
char* writeWholeNumber(char* out, std::int64_t value);

// ---------------------------------------------------------------------------
// The scans are inline: a table of numbers calls them for every field.

namespace number_text_detail {

inline constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
inline constexpr std::uint64_t kPowersOfTenWhole[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
inline constexpr std::uint64_t kExactFloatLimit = std::uint64_t{1} << 24;

// The rare paths stay out of line, so that the common one below inlines
// into the readers of rows.
[[gnu::noinline]] inline PlainNumberScan scanPlainDecimalBytewise(const char* begin, const char* end) {
  PlainNumberScan out;
  const char* p = begin;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  const char* digitsStart = p;
  std::uint64_t digits = 0;
  for (; p != end && p - digitsStart < 18; ++p) {
    const auto digit = static_cast<unsigned>(*p - '0');
    if (digit > 9) break;
    digits = digits * 10 + digit;
  }
  if (p == digitsStart) return out;
  if (p == end || *p != '.') {
    // Up to 18 digits: one rounding from the exact integer to float.
    const float magnitude = static_cast<float>(digits);
    out.value = negative ? -magnitude : magnitude;
    out.end = p;
    return out;
  }
  if (digits >= kExactFloatLimit) return out;
  const char* decimalsStart = ++p;
  for (; p != end; ++p) {
    const auto digit = static_cast<unsigned>(*p - '0');
    if (digit > 9) break;
    digits = digits * 10 + digit;
    if (digits >= kExactFloatLimit) return out;
  }
  const std::ptrdiff_t decimals = p - decimalsStart;
  if (decimals == 0 || decimals > 10) return out;
  const float magnitude = static_cast<float>(digits) / kPowersOfTen[decimals];
  out.value = negative ? -magnitude : magnitude;
  out.end = p;
  return out;
}

[[gnu::noinline]] inline PlainIntegerScan scanPlainIntegerBytewise(const char* begin, const char* end) {
  PlainIntegerScan out;
  const char* p = begin;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  const char* digitsStart = p;
  std::int64_t value = 0;
  for (; p != end && p - digitsStart < 10; ++p) {
    const auto digit = static_cast<unsigned>(*p - '0');
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  if (p == digitsStart) return out;
  out.value = negative ? -value : value;
  out.end = p;
  return out;
}

// How many of the 8 bytes at `p` are digits before the first that is not.
// A byte b is a digit when b - '0' is below 10: both b - '0' and b - '0' +
// 0x76 then keep their top bit clear. A borrow or carry only reaches bytes
// after the first non-digit, which do not count.
inline int leadingDigits(std::uint64_t chunk) {
  const std::uint64_t t = chunk - 0x3030303030303030u;
  const std::uint64_t flags = (t | (t + 0x7676767676767676u)) & 0x8080808080808080u;
  return flags == 0 ? 8 : __builtin_ctzll(flags) >> 3;
}

// The value of the first `count` (1 to 7) digits of `chunk`, the first digit
// most significant: the digits moved to the top bytes, then combined in pairs,
// fours and eights.
inline std::uint64_t digitsValue(std::uint64_t chunk, int count) {
  std::uint64_t v = (chunk - 0x3030303030303030u) << (64 - 8 * count);
  v = (v & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
  return (v & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
}

inline std::uint64_t load8(const char* p) {
  std::uint64_t chunk;
  std::memcpy(&chunk, p, sizeof chunk);
  return chunk;
}

}  // namespace number_text_detail

// Where eight bytes of the text remain, digits are taken eight at a time,
// without a branch per character; near the end of the text byte by byte.
[[gnu::always_inline]] inline PlainNumberScan scanPlainDecimal(const char* begin, const char* end) {
  using namespace number_text_detail;
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the digit chunks are read little-endian");
  PlainNumberScan out;
  const char* p = begin;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  if (end - p < 8) return scanPlainDecimalBytewise(begin, end);
  std::uint64_t chunk = load8(p);
  const int whole = leadingDigits(chunk);
  // Eight digits or more, or none: the bytewise scan decides.
  if (whole == 0 || whole == 8) return scanPlainDecimalBytewise(begin, end);
  const std::uint64_t integer = digitsValue(chunk, whole);
  p += whole;
  if (p == end || *p != '.') {
    const float magnitude = static_cast<float>(integer);
    out.value = negative ? -magnitude : magnitude;
    out.end = p;
    return out;
  }
  if (end - (p + 1) < 8) return scanPlainDecimalBytewise(begin, end);
  chunk = load8(p + 1);
  const int decimals = leadingDigits(chunk);
  if (decimals == 0 || decimals == 8) return scanPlainDecimalBytewise(begin, end);
  const std::uint64_t digits = integer * kPowersOfTenWhole[decimals] + digitsValue(chunk, decimals);
  if (digits >= kExactFloatLimit) return out;
  const float magnitude = static_cast<float>(digits) / kPowersOfTen[decimals];
  out.value = negative ? -magnitude : magnitude;
  out.end = p + 1 + decimals;
  return out;
}

[[gnu::always_inline]] inline PlainIntegerScan scanPlainInteger(const char* begin, const char* end) {
  using namespace number_text_detail;
  PlainIntegerScan out;
  const char* p = begin;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  if (end - p < 8) return scanPlainIntegerBytewise(begin, end);
  const std::uint64_t chunk = load8(p);
  const int count = leadingDigits(chunk);
  if (count == 0 || count == 8) return scanPlainIntegerBytewise(begin, end);
  const auto value = static_cast<std::int64_t>(digitsValue(chunk, count));
  out.value = negative ? -value : value;
  out.end = p + count;
  return out;
}
