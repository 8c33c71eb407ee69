#pragma once
// Local date-times in ISO 8601 form, for counts binned by clock time.
//
// A count runs on the clock of the place it was filmed: the times carry no time
// zone and nothing is converted (a daylight-saving change inside a sequence is
// not seen). The calendar is the Gregorian one, extended backwards.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct LocalDateTime {
  // Microseconds since 1970-01-01T00:00:00 on the same clock.
  std::int64_t microseconds = 0;

  friend bool operator==(LocalDateTime a, LocalDateTime b) { return a.microseconds == b.microseconds; }
  friend bool operator!=(LocalDateTime a, LocalDateTime b) { return a.microseconds != b.microseconds; }
  friend bool operator<(LocalDateTime a, LocalDateTime b) { return a.microseconds < b.microseconds; }
};

constexpr std::int64_t kMicrosecondsPerMinute = 60'000'000;

struct LocalDateTimeParse {
  std::optional<LocalDateTime> value;
  std::string error;  // "" when read, else the reason, naming the text
};

// Reads `YYYY-MM-DDTHH:MM:SS`, optionally followed by `.` and 1 to 9 digits of
// a second (kept to the microsecond; further digits are dropped). Anything
// else (a missing part, a time zone, a space for the T, February 30) is an
// error whose message quotes the text and shows the form expected.
LocalDateTimeParse parseLocalDateTime(std::string_view text);

// `YYYY-MM-DDTHH:MM:SS`, with `.` and the fraction of a second (no trailing
// zeros) only when it is not whole. Reads back to the same value.
std::string formatLocalDateTime(LocalDateTime time);
