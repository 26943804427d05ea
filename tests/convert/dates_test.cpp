// Date texts and day numbers.
#include "convert/dates.h"

#include <gtest/gtest.h>

#include <random>

#include <cstdint>
#include <string>

namespace {

// `taken`: the characters the reader takes before the byte that ends it.
TEST(SplitDateText, SeparatorsAndDigitLimitsMoveToTheNextNumber) {
  struct Case {
    const char* text;
    std::uint16_t month, day, year;
    std::size_t taken;
  } const cases[] = {
      {"12-31-99", 12, 31, 99, 8},
      {"12/31/99", 12, 31, 99, 8},
      {"12.31.1999", 12, 31, 1999, 10},
      {"123199", 12, 31, 99, 6},
      {"12311999", 12, 31, 1999, 8},
      {" 12-31-99", 0, 12, 31, 6},
      {"12--31-99", 12, 0, 31, 6},
      {"12-31-19-99", 12, 31, 19, 8},
      {"12-31-199999", 12, 31, 1999, 10},
      {"12-31-9910:30", 12, 31, 9910, 10},
      {"12-31", 12, 31, 0, 5},
      {"12-31--99", 12, 31, 0, 6},
      {"1-1-1", 1, 1, 1, 5},
      {"", 0, 0, 0, 0},
      {"99999999999", 99, 99, 9999, 8},
  };
  for (const Case& c : cases) {
    const DateParts p = split_date_text(c.text);
    EXPECT_EQ(p.month, c.month) << c.text;
    EXPECT_EQ(p.day, c.day) << c.text;
    EXPECT_EQ(p.year, c.year) << c.text;
    EXPECT_EQ(date_text_taken(c.text), c.taken) << c.text;
  }
}

TEST(DateToDayNumber, CenturyRuleLeapDaysAndDaysRunningOn) {
  struct Case {
    const char* text;
    std::uint16_t dayNumber;
    const char* printed;
  } const cases[] = {
      {"01-01-1900", 1, "01-01-00"},
      {"02-28-1900", 59, "02-28-00"},
      {"03-01-1900", 60, "03-01-00"},
      {"02-29-1900", 60, "03-01-00"},  // 1900 has no 29 February
      {"01-01-79", 28855, "01-01-79"},
      {"01-01-80", 29220, "01-01-80"},
      {"02-29-96", 35123, "02-29-96"},
      {"03-01-96", 35124, "03-01-96"},
      {"12-31-99", 36524, "12-31-99"},
      {"01-01-00", 36525, "01-01-00"},
      {"02-29-00", 36584, "02-29-00"},
      {"12-31-78", 65379, "12-31-78"},
      {"06-05-2079", 65535, "06-05-79"},
      {"00-00-00", 0, "00-00-00"},
      {"12-31", 36890, "12-31-00"},
      {"1231", 36890, "12-31-00"},
      {"12-31-", 36890, "12-31-00"},
      {"12-31--99", 36890, "12-31-00"},
      {"12-31-19-99", 43829, "12-31-19"},
      {"12-31-199999", 36524, "12-31-99"},
      {"01-32-95", 34730, "02-01-95"},
      {"02-01-95", 34730, "02-01-95"},
      {"02-29-95", 34758, "03-01-95"},
      {"03-01-95", 34758, "03-01-95"},
      {" 12-31-99", 0, "00-00-00"},
      {"12--31-99", 0, "00-00-00"},
      {"-12-31-99", 0, "00-00-00"},
      {"", 0, "00-00-00"},
      {"1-1-1", 36891, "01-01-01"},
      // Outside the months and outside the day-number range: no date.
      {"13-01-99", 0, "00-00-00"},
      {"99-99-9999", 0, "00-00-00"},
      {"01-01-1899", 0, "00-00-00"},
      {"06-06-2079", 0, "00-00-00"},
      {"12-31-9999", 0, "00-00-00"},
      {"12-99-1899", 68, "03-09-00"},  // runs on into 1900
  };
  for (const Case& c : cases) {
    const std::uint16_t n = date_to_day_number(c.text);
    EXPECT_EQ(n, c.dayNumber) << c.text;
    EXPECT_STREQ(day_number_to_date(n), c.printed) << c.text;
  }
}

TEST(DayNumberToDate, OneStaticBufferThatEveryCallOverwrites) {
  const char* first = day_number_to_date(365);
  EXPECT_STREQ(first, "12-31-00");
  const char* second = day_number_to_date(366);  // 1900 is not a leap year
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "01-01-01");
  EXPECT_STREQ(day_number_to_date(0), "00-00-00");
}

// Every day number prints as a date that reads back to it once its year is
// written with its century; the two-digit text of 1900 to 1978 reads as 2000
// to 2078 instead.
TEST(DayNumberToDate, EveryDayNumberReadsBackWithItsCentury) {
  for (std::uint32_t n = 1; n <= 65535; ++n) {
    const std::string text = day_number_to_date(static_cast<std::uint16_t>(n));
    ASSERT_EQ(text.size(), 8U) << n;
    const char* century = n < 36525 ? "19" : "20";
    const std::string full = text.substr(0, 6) + century + text.substr(6);
    ASSERT_EQ(date_to_day_number(full.c_str()), n) << text;
    const std::uint16_t shortRead = date_to_day_number(text.c_str());
    if (n >= 28855 && n <= 65379) {
      ASSERT_EQ(shortRead, n) << text;
    } else {
      ASSERT_NE(shortRead, n) << text;
    }
  }
}

// The text of a month, day and year is that of their day number, whether it
// is made for the first time or found again.
TEST(DateTextOf, IsTheTextOfTheDayNumber) {
  for (int round = 0; round < 2; ++round) {
    for (std::uint16_t year : {0, 1, 4, 78, 79, 96, 99, 100, 1899, 1900, 1996, 2000, 2078, 2079}) {
      for (std::uint16_t month = 0; month <= 16; ++month) {
        for (std::uint16_t day = 0; day <= 33; ++day) {
          ASSERT_EQ(date_text_of(month, day, year),
                    day_number_text(day_number_of(month, day, year)))
              << month << "-" << day << "-" << year;
        }
      }
    }
  }
}

// The word-at-a-time reading of a guarded date text says what the byte-wise
// one says, for texts near the common shape and far from it.
TEST(Dates, AGuardedDateTextSplitsAsAnyOther) {
  const unsigned char bytes[] = {'0', '1', '2',  '5',  '9',  '-',  '/',  ' ',  0,
                                 'a', ':', 0xCA, 0xCF, 0xFF, 0x2F, 0x3A, 0x39, 0x30};
  std::mt19937 random(11);
  for (int i = 0; i < 200000; ++i) {
    unsigned char text[16] = {};
    for (int k = 0; k < 9; ++k)
      text[k] = bytes[random() % sizeof bytes];
    // Mostly the common shape, so that its fast path is tried hard.
    if (i % 2 == 0) {
      for (int k : {0, 1, 3, 4, 6, 7})
        text[k] = static_cast<unsigned char>('0' + random() % 10);
    }
    const DateParts plain = split_date_text(reinterpret_cast<const char*>(text));
    const DateParts word = split_date_text_of_nine(text);
    ASSERT_EQ(word.month, plain.month) << i;
    ASSERT_EQ(word.day, plain.day) << i;
    ASSERT_EQ(word.year, plain.year) << i;
  }
}

}  // namespace
