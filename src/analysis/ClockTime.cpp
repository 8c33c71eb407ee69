/*
 * Converts between local date-time text and a count of microseconds from 1970-01-01T00:00:00,
 * without any time zone. Parsing checks the form first, then the fraction and what follows it,
 * then the ranges, and only then does the calendar arithmetic; the first failure ends it with a
 * message that quotes the input. Formatting runs the other way, splitting the count into days and
 * time of day. The two day conversions are inverses and must keep the same constants.
 */
#include "analysis/ClockTime.h"

#include <cstdio>

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr std::int64_t kMicrosecondsPerDay = 86'400 * kMicrosecondsPerSecond;

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table directly; the parser checks it before
// calling.
int daysInMonth(std::int64_t year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given date (H. Hinnant's days_from_civil):
// years counted from March, so the leap day is the last day of a year.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted by 399 to round down: year -1
  // falls in era -1, not 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // March becomes month 0 and February 11. The fraction 153/5 reproduces the run of 31 and 30 day
  // months: 1 April gives (153 + 2) / 5 = 31, the days of March.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 146097 is the days in 400 years, and 719468 moves the origin from 0000-03-01 to 1970-01-01.
  // For that date, era 4 gives 584388 and the day of era is 135080, which together leave 0.
  return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
  std::int64_t year;
  int month, day;
};

// Undoes daysFromCivil step by step. Day 0 becomes 719468, which is era 4, year of era 369 and day
// of year 306, and so 1 January 1970.
CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Removing the leap days passed so far makes every year 365 days long for the division; without
  // it, days near a year's end could land in the next year.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number of `count` digits at `at`, or -1 when one of them is not a digit.
std::int64_t digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  // Too short a text also yields -1, which lets the parser read all its fields before it has
  // checked the length.
  if (at + count > text.size()) return -1;
  std::int64_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!isDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

LocalDateTimeParse refused(std::string_view text, const std::string& reason) {
  LocalDateTimeParse result;
  result.error = "\"" + std::string(text) +
                 "\" is not a local date-time YYYY-MM-DDTHH:MM:SS (e.g. 2026-03-14T07:00:00): " + reason;
  return result;
}

}  // namespace

LocalDateTimeParse parseLocalDateTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS: 19 characters with the separators at fixed places.
  const std::int64_t year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  const std::int64_t hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
  // The length test comes first so that the indexing after it stays within the text.
  const bool separators = text.size() >= 19 && text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
                          text[13] == ':' && text[16] == ':';
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !separators)
    return refused(text, "it does not have that form");
  std::int64_t fraction = 0;  // microseconds
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    std::size_t digits = 0;
    // Digits past the sixth are counted but dropped, so ".1234567" is cut to 123456 microseconds,
    // not rounded.
    for (++at; at < text.size() && isDigit(text[at]); ++at, ++digits)
      if (digits < 6) fraction = fraction * 10 + (text[at] - '0');
    if (digits == 0 || digits > 9) return refused(text, "the fraction of a second needs 1 to 9 digits");
    // Short fractions are scaled up to microseconds: ".5" is read as 5 and becomes 500000.
    for (; digits < 6; ++digits) fraction *= 10;
  }
  if (at < text.size()) {
    const char c = text[at];
    if (c == 'Z' || c == 'z' || c == '+' || c == '-')
      return refused(text, "it gives a time zone; write the local time of the recording without one");
    return refused(text, "there is more after the seconds");
  }
  // The month has to be checked before the day, because both the month length and the month name
  // are looked up by it.
  if (month < 1 || month > 12) return refused(text, "month " + std::to_string(month) + " is not 1 to 12");
  const int monthDays = daysInMonth(year, static_cast<int>(month));
  if (day < 1 || day > monthDays)
    return refused(text, std::string(kMonthNames[month - 1]) + " " + std::to_string(year) + " has days 1 to " +
                             std::to_string(monthDays));
  if (hour > 23) return refused(text, "hour " + std::to_string(hour) + " is not 0 to 23");
  if (minute > 59) return refused(text, "minute " + std::to_string(minute) + " is not 0 to 59");
  // Second 60 is refused, so a leap second cannot be entered.
  if (second > 59) return refused(text, "second " + std::to_string(second) + " is not 0 to 59");

  const std::int64_t days = daysFromCivil(year, static_cast<int>(month), static_cast<int>(day));
  LocalDateTimeParse result;
  result.value = LocalDateTime{days * kMicrosecondsPerDay +
                               ((hour * 60 + minute) * 60 + second) * kMicrosecondsPerSecond + fraction};
  return result;
}

std::string formatLocalDateTime(LocalDateTime time) {
  std::int64_t days = time.microseconds / kMicrosecondsPerDay;
  std::int64_t ofDay = time.microseconds % kMicrosecondsPerDay;
  // The remainder is negative for times before 1970, so one day is borrowed. A count of -1 becomes
  // day -1 with 86399999999 microseconds, printed as 1969-12-31T23:59:59.999999.
  if (ofDay < 0) {
    ofDay += kMicrosecondsPerDay;
    --days;
  }
  const CivilDate date = civilFromDays(days);
  const std::int64_t seconds = ofDay / kMicrosecondsPerSecond;
  std::int64_t fraction = ofDay % kMicrosecondsPerSecond;
  char text[64];
  int length = std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lld",
                             static_cast<long long>(date.year), date.month, date.day,
                             static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                             static_cast<long long>(seconds % 60));
  std::string result(text, static_cast<std::size_t>(length));
  if (fraction != 0) {
    int digits = 6;
    // Trailing zeros are stripped while the width shrinks with them; the loop ends because the
    // fraction is not zero. The width restores leading zeros: 50000 becomes 5 with width 2,
    // printed as ".05".
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    length = std::snprintf(text, sizeof text, ".%0*lld", digits, static_cast<long long>(fraction));
    result.append(text, static_cast<std::size_t>(length));
  }
  return result;
}
