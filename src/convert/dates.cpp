#include "convert/dates.h"

#include <cstring>

#include "text/ascii.h"
#include "text/char_words.h"

namespace {

constexpr std::int32_t ORDINARY_YEAR[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::int32_t LEAP_YEAR[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// A quarter day per year, kept in whole numbers: days since 1900 are
// (years × 36525) / 100.
constexpr std::int32_t CENTI_DAYS_PER_YEAR = 36525;
constexpr std::int32_t CENTI_DAYS_BEFORE_1900 = 1900 * CENTI_DAYS_PER_YEAR;

char date_text[9];

// The month (0 to 11) of each day of the year (1 to 366), for ordinary and
// leap years: the last month whose days-before count lies below the day.
// Indexed by leap year (0 or 1) first, so that choosing needs no branch.
struct MonthOfDay {
  std::uint8_t month[2][367];
};

constexpr MonthOfDay make_month_of_day() {
  MonthOfDay t{};
  for (std::int32_t d = 1; d <= 366; ++d) {
    for (std::uint8_t k = 1; k < 12; ++k) {
      if (ORDINARY_YEAR[k] < d) t.month[0][d] = k;
      if (LEAP_YEAR[k] < d) t.month[1][d] = k;
    }
  }
  return t;
}

constexpr MonthOfDay MONTH_OF_DAY = make_month_of_day();
constexpr const std::int32_t* DAYS_BEFORE_MONTH[2] = {ORDINARY_YEAR, LEAP_YEAR};

unsigned two_digit_value(const char* text) {
  return static_cast<unsigned>(text[0] - '0') * 10U + static_cast<unsigned>(text[1] - '0');
}

// The reader's walk over a month-day-year text: the parts it finds, and in
// `taken` how many characters it takes before the byte that ends it.
DateParts walk_date_text(const char* text, std::size_t& taken) {
  std::uint16_t parts[3] = {0, 0, 0};
  constexpr unsigned MAX_DIGITS[3] = {2, 2, 4};
  unsigned digits[3] = {0, 0, 0};
  unsigned field = 0;
  const char* const start = text;
  for (; *text != '\0'; ++text) {
    const char c = *text;
    const bool isDigit = is_ascii_digit(c);
    if (!isDigit || digits[field] == MAX_DIGITS[field]) {
      if (field == 2) break;
      ++field;
      if (!isDigit) continue;
    }
    // At most four digits, so the year stays below 10000.
    parts[field] = static_cast<std::uint16_t>(parts[field] * 10U + static_cast<unsigned>(c - '0'));
    ++digits[field];
  }
  taken = static_cast<std::size_t>(text - start);
  return {parts[0], parts[1], parts[2]};
}

}  // namespace

DateParts split_date_text(const char* text) {
  // The common MM-DD-YY, with any separators and nothing digit behind it.
  if (is_ascii_digit(text[0]) && is_ascii_digit(text[1]) && !is_ascii_digit(text[2]) &&
      text[2] != '\0' && is_ascii_digit(text[3]) && is_ascii_digit(text[4]) &&
      !is_ascii_digit(text[5]) && text[5] != '\0' && is_ascii_digit(text[6]) &&
      is_ascii_digit(text[7]) && !is_ascii_digit(text[8])) {
    return {static_cast<std::uint16_t>(two_digit_value(text)),
            static_cast<std::uint16_t>(two_digit_value(text + 3)),
            static_cast<std::uint16_t>(two_digit_value(text + 6))};
  }
  std::size_t taken = 0;
  return walk_date_text(text, taken);
}

std::size_t date_text_taken(const char* text) {
  std::size_t taken = 0;
  walk_date_text(text, taken);
  return taken;
}

std::uint16_t date_to_day_number(const char* text) {
  const DateParts parts = split_date_text(text);
  return day_number_of(parts.month, parts.day, parts.year);
}

std::uint16_t day_number_of(std::uint16_t month, std::uint16_t day, std::uint16_t shortOrFullYear) {
  if (month == 0 || day == 0 || month > 12) return 0;
  std::int32_t year = shortOrFullYear;
  if (year <= 99) year += year < 79 ? 2000 : 1900;
  // year is below 10000, so this stays far inside 32 bits.
  std::int32_t centiDays = year * CENTI_DAYS_PER_YEAR;
  // January and February of a leap year lie one day earlier, so that the
  // ordinary-year table serves leap years too.
  centiDays -= static_cast<std::int32_t>(static_cast<unsigned>(centiDays % 100 == 0) &
                                         static_cast<unsigned>(month < 3));
  const std::int32_t daysBefore = (centiDays - CENTI_DAYS_BEFORE_1900) / 100;
  const std::int32_t dayNumber = daysBefore + day + ORDINARY_YEAR[month - 1];
  if (dayNumber < 1 || dayNumber > 65535) return 0;
  return static_cast<std::uint16_t>(dayNumber);
}

namespace {

// MM-DD-YY of a day number that is not 0, the first character in the low byte.
std::uint64_t computed_text(std::uint16_t dayNumber) {
  const std::int32_t n = dayNumber;
  const std::int32_t years = n * 100 / CENTI_DAYS_PER_YEAR;  // since 1900, 0 to 179
  const std::int32_t centiDays = years * CENTI_DAYS_PER_YEAR;
  std::int32_t dayOfYear = n - centiDays / 100;
  // 1900 is not a leap year; every later fourth year is. Dates come in no
  // order, so the choice is made by arithmetic, not by a branch.
  const unsigned leap =
      static_cast<unsigned>(years != 0) & static_cast<unsigned>(centiDays % 100 == 0);
  dayOfYear += static_cast<std::int32_t>(leap);
  // The day of the year is 1 to 366, so the day is 1 to 31 and the year
  // below 180: every number has exactly two digits.
  const std::uint8_t month = MONTH_OF_DAY.month[leap][dayOfYear];
  const auto day = static_cast<std::uint32_t>(dayOfYear - DAYS_BEFORE_MONTH[leap][month]);
  const auto shortYear = static_cast<std::uint32_t>(years >= 100 ? years - 100 : years);
  return two_digits(month + 1U) | (std::uint64_t{'-'} << 16U) | (two_digits(day) << 24U) |
         (std::uint64_t{'-'} << 40U) | (two_digits(shortYear) << 48U);
}

}  // namespace

namespace dates_detail {

std::uint64_t made_day_texts[65536];
std::uint64_t made_part_texts[100 * PART_MONTHS * PART_DAYS];

std::uint64_t make_day_text(std::uint16_t dayNumber) {
  constexpr std::uint64_t NO_DATE = 0x30302D30302D3030U;  // "00-00-00", lowest byte first
  return made_day_texts[dayNumber] = dayNumber == 0 ? NO_DATE : computed_text(dayNumber);
}

}  // namespace dates_detail

const char* day_number_to_date(std::uint16_t dayNumber) {
  store_word(date_text, day_number_text(dayNumber));
  date_text[8] = '\0';
  return date_text;
}

namespace {

std::uint64_t computed_text_of(std::uint16_t month, std::uint16_t day, std::uint16_t year) {
  // A calendar date with a two-digit year lies inside the day-number range
  // and prints as itself.
  constexpr std::uint8_t DAYS_IN_MONTH[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year <= 99 && month >= 1 && month <= 12 && day >= 1) {
    // 2000 is a leap year; so is every fourth year from 1980 to 2076.
    const unsigned leap = month == 2 && year % 4 == 0 ? 1U : 0U;
    if (day <= DAYS_IN_MONTH[month] + leap) {
      return two_digits(month) | (std::uint64_t{'-'} << 16U) | (two_digits(day) << 24U) |
             (std::uint64_t{'-'} << 40U) | (two_digits(year) << 48U);
    }
  }
  return day_number_text(day_number_of(month, day, year));
}

}  // namespace

namespace dates_detail {

DateParts split_sized_any(const unsigned char* text, std::uint16_t size) {
  // The reader stops within DATE_TEXT_MOST bytes, so a longer field reads
  // the same as its first DATE_TEXT_MOST bytes.
  char copy[DATE_TEXT_MOST + 1] = {};
  std::memcpy(copy, text, size < DATE_TEXT_MOST ? size : DATE_TEXT_MOST);
  return split_date_text(copy);
}

std::uint64_t made_packed_digits[65536];

std::uint64_t make_packed_digits(std::uint16_t packed) {
  const DateParts d = packed_date_parts(packed);
  const std::uint64_t text = date_text_of(d.month, d.day, d.year);
  return made_packed_digits[packed] =
             (text & 0xFFFFU) | ((text >> 8U) & 0xFFFF0000U) | ((text >> 16U) & 0xFFFF00000000U);
}

std::uint64_t make_part_text(std::uint16_t month, std::uint16_t day, std::uint16_t year) {
  const std::uint64_t text = computed_text_of(month, day, year);
  if (year < 100 && month < PART_MONTHS && day < PART_DAYS) {
    made_part_texts[(std::size_t{year} * PART_MONTHS + month) * PART_DAYS + day] = text;
  }
  return text;
}

}  // namespace dates_detail

bool is_six_digit_date(const std::uint8_t* p) {
  for (int i = 0; i < 6; ++i) {
    if (!is_ascii_digit(static_cast<char>(p[i]))) return false;
  }
  const auto two = [p](int i) { return (p[i] - '0') * 10U + (p[i + 1] - '0'); };
  const unsigned m = two(0), d = two(2), y = two(4);
  return (m == 0 && d == 0 && y == 0) || is_real_date(m, d, y);
}
