// Dates as 16-bit day numbers: 1 is 1 January 1900, 65535 is 5 June 2079, and
// 0 means no date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/field_kinds.h"
#include "text/ascii.h"
#include "text/char_words.h"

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

// How many characters of the month-day-year text at `text` its reader
// takes: numbers and separators up to the byte that ends the year (at most
// DATE_TEXT_MOST - 1 of them).
std::size_t date_text_taken(const char* text);

// The same for a text of which nine bytes can be read whatever they hold, as
// from any field of the source record buffer with its guard: the common
// MM-DD-YY is told a word at a time. That saves 31 instructions a record on
// bench/run's example layout and 62 on layout2 over split_date_text (counted
// with callgrind as bench/run counts them).
inline DateParts split_date_text_of_nine(const unsigned char* text);

// The same for the text of the first `size` bytes at `text`, `size` being 8
// or more, as though a zero byte followed them: nothing past them is read.
inline DateParts split_sized_date_text(const unsigned char* text, std::uint16_t size);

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

// The day numbers that a two-digit year gives back: 1 January 1979 to
// 31 December 2078.
inline constexpr std::uint16_t FIRST_TWO_DIGIT_DAY = 28855;
inline constexpr std::uint16_t LAST_TWO_DIGIT_DAY = 65379;

inline constexpr std::int32_t MINUTES_A_DAY = 24 * 60;

// Whether month `m` has a day `d` in year `y` (a year divisible by 4 has
// 29 February).
constexpr bool is_real_date(unsigned m, unsigned d, unsigned y) {
  constexpr unsigned DAYS[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > DAYS[m - 1]) return false;
  return !(m == 2 && d == 29 && y % 4 != 0);
}

// Whether the six characters at `p` are MMDDYY of a real date, or 000000 for
// none.
bool is_six_digit_date(const std::uint8_t* p);

// Whether the five characters at `p` are a time of day: two digits of hours
// below 24, a separator that is no digit, two digits of minutes below 60.
constexpr bool is_time_of_day(const std::uint8_t* p) {
  const auto digit = [p](int i) { return is_ascii_digit(static_cast<char>(p[i])); };
  if (!digit(0) || !digit(1) || digit(2) || !digit(3) || !digit(4)) return false;
  const unsigned hours = (p[0] - '0') * 10U + (p[1] - '0');
  const unsigned minutes = (p[3] - '0') * 10U + (p[4] - '0');
  return hours < 24 && minutes < 60;
}

namespace dates_detail {

// Each text once it has been made: the dates of one users file repeat, and
// no text is 0, so 0 marks one not made yet. Pages that no date reaches are
// never touched. Only a date field fed by a day number, or by a date that
// does not print as itself (a four-digit year, a day past its month's end),
// comes here: with the example layout's last-call date read from a word, 56
// instructions a record fewer than making every text (callgrind, as
// bench/run counts them); neither bench layout has such a field.
extern std::uint64_t made_day_texts[65536];
std::uint64_t make_day_text(std::uint16_t dayNumber);

// The same by month, day and two-digit year, for months and days below 16
// and 32: the texts of date fields of every kind. 102 instructions a record
// fewer on bench/run's example layout and 100 on layout2 than making each
// text again (callgrind, as bench/run counts them).
inline constexpr std::size_t PART_MONTHS = 16;
inline constexpr std::size_t PART_DAYS = 32;
extern std::uint64_t made_part_texts[100 * PART_MONTHS * PART_DAYS];
std::uint64_t make_part_text(std::uint16_t month, std::uint16_t day, std::uint16_t year);

}  // namespace dates_detail

// The month, day and two-digit year a packed DOS date prints as, before they
// are read back as a date.
inline DateParts packed_date_parts(std::uint16_t packed) {
  return {static_cast<std::uint16_t>((packed >> 5U) & 0x0FU),
          static_cast<std::uint16_t>(packed & 0x1FU),
          static_cast<std::uint16_t>(((packed >> 9U) + 1980U) % 100U)};
}

namespace dates_detail {

// The MMDDYY digits of each packed DOS date once they have been made, as
// for made_part_texts: a date field fed by a packed date looks its digits
// up by the packed date alone. 49 instructions a record fewer on bench/run's
// example layout (two such fields) and 23 on layout2 (one) than looking the
// text up by its parts (callgrind, as bench/run counts them).
extern std::uint64_t made_packed_digits[65536];
std::uint64_t make_packed_digits(std::uint16_t packed);

}  // namespace dates_detail

// The MMDDYY digits of a packed DOS date in a word, the first in the low
// byte: what its day number prints as, without the dashes.
inline std::uint64_t packed_date_digits(std::uint16_t packed) {
  const std::uint64_t digits = dates_detail::made_packed_digits[packed];
  return digits != 0 ? digits : dates_detail::make_packed_digits(packed);
}

// The same eight characters in a word, the first in the low byte.
inline std::uint64_t day_number_text(std::uint16_t dayNumber) {
  const std::uint64_t text = dates_detail::made_day_texts[dayNumber];
  return text != 0 ? text : dates_detail::make_day_text(dayNumber);
}

// The MM-DD-YY text, in a word, of the day number of `month`, `day` and
// `year` as day_number_of reads them: day_number_text(day_number_of(...)).
inline std::uint64_t date_text_of(std::uint16_t month, std::uint16_t day, std::uint16_t year) {
  using namespace dates_detail;
  if (year < 100 && month < PART_MONTHS && day < PART_DAYS) {
    const std::uint64_t text =
        made_part_texts[(std::size_t{year} * PART_MONTHS + month) * PART_DAYS + day];
    if (text != 0) return text;
  }
  return make_part_text(month, day, year);
}

namespace dates_detail {

// MM-DD-YY in the first eight bytes at `text`, with any separators but a
// zero byte: its parts, told a word at a time. Whether a digit follows is the
// caller's to know.
inline bool split_common_shape(const unsigned char* text, DateParts& parts) {
  // Each byte less '0': a digit becomes 0 to 9, and that is so exactly when
  // neither the byte nor the byte plus 6 has a bit above the low four (no
  // carry crosses a byte while all of them are that small).
  const std::uint64_t x = load_word(text) ^ (BYTE_ONES * '0');
  constexpr std::uint64_t DIGIT_PLACES = 0xFFFF00FFFF00FFFFU;  // bytes 0, 1, 3, 4, 6 and 7
  constexpr std::uint64_t HIGH_NIBBLES = BYTE_ONES * 0xF0U;
  const bool digits = ((x | (x + BYTE_ONES * 6U)) & HIGH_NIBBLES & DIGIT_PLACES) == 0;
  const auto separator = [](unsigned char c) {
    return c != '\0' && !is_ascii_digit(static_cast<char>(c));
  };
  if (!digits || !separator(text[2]) || !separator(text[5])) return false;
  // Tens in bytes 0, 3 and 6, ones behind each: every sum stays in its byte.
  constexpr std::uint64_t TENS = 0x00FF0000FF0000FFU;
  const std::uint64_t sums = (x & TENS) * 10U + ((x >> 8U) & TENS);
  parts = {static_cast<std::uint16_t>(sums & 0xFFU),
           static_cast<std::uint16_t>((sums >> 24U) & 0xFFU),
           static_cast<std::uint16_t>((sums >> 48U) & 0xFFU)};
  return true;
}

}  // namespace dates_detail

inline DateParts split_date_text_of_nine(const unsigned char* text) {
  DateParts parts;
  if (!is_ascii_digit(static_cast<char>(text[8])) &&
      dates_detail::split_common_shape(text, parts)) {
    return parts;
  }
  return split_date_text(reinterpret_cast<const char*>(text));
}

namespace dates_detail {
// split_sized_date_text for any shape.
DateParts split_sized_any(const unsigned char* text, std::uint16_t size);
}  // namespace dates_detail

inline DateParts split_sized_date_text(const unsigned char* text, std::uint16_t size) {
  DateParts parts;
  if ((size == DATE_TEXT_SIZED || !is_ascii_digit(static_cast<char>(text[8]))) &&
      dates_detail::split_common_shape(text, parts)) {
    return parts;
  }
  return dates_detail::split_sized_any(text, size);
}
