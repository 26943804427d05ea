// Whole numbers read from text.
#include "text/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(DecimalTextValue, ReadsTheLeadingNumberAndWrapsIn32Bits) {
  struct Case {
    const char* text;
    std::int32_t value;
  } const cases[] = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {"42", 42},
      {"+7", 7},
      {" \t\n\v\f\r-17x", -17},
      {"12 34", 12},
      {"- 5", 0},  // white space only before the sign
      {"0x10", 0},
      {"\x01"
       "5",
       0},  // other control characters are not white space
      {"2147483647", 2147483647},
      {"2147483648", INT32_MIN},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 2147483647},
      {"4294967295", -1},
      {"4294967301", 5},
      {"99999999999", 1215752191},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decimal_text_value(c.text), c.value) << '"' << c.text << '"';
    // The same text given by its ends, with digits behind them.
    const std::string bounded = std::string(c.text) + "77";
    EXPECT_EQ(decimal_text_value(bounded.data(), bounded.data() + bounded.size() - 2), c.value)
        << '"' << c.text << '"';
  }
}

TEST(DecimalTextValue, StopsAtTheEndOfTheTextOrAtAZeroByte) {
  const char text[] = " -12345";
  EXPECT_EQ(decimal_text_value(text, text + 4), -12);
  EXPECT_EQ(decimal_text_value(text, text + 2), 0);  // the sign alone
  EXPECT_EQ(decimal_text_value(text, text), 0);
  const char zero[] = {'4', '2', '\0', '7'};
  EXPECT_EQ(decimal_text_value(zero, zero + 4), 42);
}

}  // namespace
