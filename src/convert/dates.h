// Dates as 16-bit day numbers: 1 is 1 January 1900, 65535 is 5 June 2079, and
// 0 means no date.
#pragma once

#include <cstdint>

struct DateParts {
  std::uint16_t month;
  std::uint16_t day;
  std::uint16_t year;
};

// Month, day and year of a month-day-year text (NUL-terminated). Any
// non-digit moves on to the next number, and so does a digit once the month
// or the day holds two digits; the year takes up to four digits and nothing
// is read after it. Numbers that are not reached stay 0.
DateParts split_date_text(const char* text);

// The day number of a month-day-year text; two-digit years 00 to 78 are 2000
// to 2078 and 79 to 99 are 1979 to 1999. A day past the end of its month runs
// on into the next. 0 when the month or the day is 0, the month is above 12,
// or the date lies outside the day-number range.
std::uint16_t date_to_day_number(const char* text);

// The same for the parts of a date that is already split.
std::uint16_t day_number_of(std::uint16_t month, std::uint16_t day, std::uint16_t year);

// The MM-DD-YY text of a day number, "00-00-00" for 0. The text lives in one
// static buffer that the next call overwrites.
const char* day_number_to_date(std::uint16_t dayNumber);

// The same eight characters in a word, the first in the low byte.
std::uint64_t day_number_text(std::uint16_t dayNumber);
