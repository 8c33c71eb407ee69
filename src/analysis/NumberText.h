#pragma once
// Numbers in the text of tables (the tracker-benchmark list and its export):
// a field that must be entirely a number, read exactly, and floats written in
// the shortest form that reads back to the same value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Plain decimals, by far the most common in the files, read in one pass:
// digits with an optional sign (up to 18), or digits, a point and 1 to 10
// decimals ("130.6") below 2^24 as a whole number of decimals. The result is
// the correctly rounded float, as the general reader gives it (that number and
// the power of ten are exact floats, and IEEE division rounds their quotient
// correctly). Empty for anything else; the general reader decides then.
std::optional<float> readPlainDecimal(std::string_view field);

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
