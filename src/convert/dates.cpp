#include "convert/dates.h"

namespace {

constexpr std::int32_t ORDINARY_YEAR[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::int32_t LEAP_YEAR[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// A quarter day per year, kept in whole numbers: days since 1900 are
// (years × 36525) / 100.
constexpr std::int32_t CENTI_DAYS_PER_YEAR = 36525;
constexpr std::int32_t CENTI_DAYS_BEFORE_1900 = 1900 * CENTI_DAYS_PER_YEAR;

char date_text[9];

void put_two_digits(char* out, std::uint32_t value) {
  out[0] = static_cast<char>('0' + value / 10U);
  out[1] = static_cast<char>('0' + value % 10U);
}

}  // namespace

DateParts split_date_text(const char* text) {
  std::uint16_t parts[3] = {0, 0, 0};
  constexpr unsigned MAX_DIGITS[3] = {2, 2, 4};
  unsigned digits[3] = {0, 0, 0};
  unsigned field = 0;
  for (; *text != '\0'; ++text) {
    const char c = *text;
    const bool isDigit = c >= '0' && c <= '9';
    if (!isDigit || digits[field] == MAX_DIGITS[field]) {
      if (field == 2) break;
      ++field;
      if (!isDigit) continue;
    }
    // At most four digits, so the year stays below 10000.
    parts[field] = static_cast<std::uint16_t>(parts[field] * 10U + static_cast<unsigned>(c - '0'));
    ++digits[field];
  }
  return {parts[0], parts[1], parts[2]};
}

std::uint16_t date_to_day_number(const char* text) {
  return day_number_of(split_date_text(text));
}

std::uint16_t day_number_of(DateParts parts) {
  if (parts.month == 0 || parts.day == 0 || parts.month > 12) return 0;
  std::int32_t year = parts.year;
  if (year <= 99) year += year < 79 ? 2000 : 1900;
  // year is below 10000, so this stays far inside 32 bits.
  std::int32_t centiDays = year * CENTI_DAYS_PER_YEAR;
  // January and February of a leap year lie one day earlier, so that the
  // ordinary-year table serves leap years too.
  if (centiDays % 100 == 0 && parts.month < 3) --centiDays;
  const std::int32_t daysBefore = (centiDays - CENTI_DAYS_BEFORE_1900) / 100;
  const std::int32_t dayNumber = daysBefore + parts.day + ORDINARY_YEAR[parts.month - 1];
  if (dayNumber < 1 || dayNumber > 65535) return 0;
  return static_cast<std::uint16_t>(dayNumber);
}

const char* day_number_to_date(std::uint16_t dayNumber) {
  if (dayNumber == 0) {
    for (unsigned i = 0; i < 8; ++i)
      date_text[i] = (i == 2 || i == 5) ? '-' : '0';
    date_text[8] = '\0';
    return date_text;
  }
  const std::int32_t n = dayNumber;
  const std::int32_t years = n * 100 / CENTI_DAYS_PER_YEAR;  // since 1900, 0 to 179
  const std::int32_t centiDays = years * CENTI_DAYS_PER_YEAR;
  std::int32_t dayOfYear = n - centiDays / 100;
  // 1900 is not a leap year; every later fourth year is.
  const bool leap = years != 0 && centiDays % 100 == 0;
  if (leap) ++dayOfYear;
  const std::int32_t* table = leap ? LEAP_YEAR : ORDINARY_YEAR;
  unsigned month = 0;
  for (unsigned k = 1; k < 12; ++k) {
    if (table[k] < dayOfYear) month = k;
  }
  // The day of the year is 1 to 366, so the day is 1 to 31 and the year below
  // 180: every number has exactly two digits.
  const auto day = static_cast<std::uint32_t>(dayOfYear - table[month]);
  const auto shortYear = static_cast<std::uint32_t>(years >= 100 ? years - 100 : years);
  put_two_digits(date_text, month + 1U);
  date_text[2] = '-';
  put_two_digits(date_text + 3, day);
  date_text[5] = '-';
  put_two_digits(date_text + 6, shortYear);
  date_text[8] = '\0';
  return date_text;
}
