// Real numbers read from text, and brought back to 32 bits.
#include "convert/real_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Reading stops at the first character that cannot continue a decimal number, and what came before
// it counts: "  -2.5e2x" gives -250. An exponent without digits is dropped, so "1e+" is 1. The
// hexadecimal forms end at their x with only a zero read.
TEST(RealTextValue, ReadsDecimalFormsOnly) {
  struct Case {
    const char* text;
    long double value;
  } const cases[] = {
      {"12.75", 12.75L}, {"  -2.5e2x", -250.0L}, {"+.5", 0.5L}, {"5.", 5.0L},        {"1e", 1.0L},
      {"1e+", 1.0L},     {"1E3", 1000.0L},       {".", 0.0L},   {"", 0.0L},          {"abc", 0.0L},
      {"0x10", 0.0L},    {"-0X1p4", 0.0L},       {"inf", 0.0L}, {"-infinity", 0.0L}, {"nan", 0.0L},
      {"NAN(1)", 0.0L},  {"0.1", 0.1L},  // extended precision, not double
  };
  for (const Case& c : cases)
    EXPECT_EQ(real_text_value(c.text), c.value) << '"' << c.text << '"';
  // The exponent is beyond the largest long double, so the result must overflow to infinity.
  EXPECT_TRUE(std::isinf(real_text_value("1e5000")));
}

// The value is cut toward zero to a 64-bit integer whose low half is the result: 4294967301 is
// 2^32 + 5 and gives 5. What does not fit in 64 bits gives 0, the low half of -2^63, as do NaN and
// the infinities.
TEST(TruncateReal, KeepsLow32BitsOfTheTruncated64BitValue) {
  constexpr long double inf = std::numeric_limits<long double>::infinity();
  struct Case {
    long double value;
    std::int32_t result;
  } const cases[] = {
      {0.0L, 0},
      {2.9L, 2},
      {-2.9L, -2},
      {-0.5L, 0},
      {2147483647.0L, 2147483647},
      {2147483648.0L, INT32_MIN},
      {4294967301.0L, 5},
      {-4294967303.0L, -7},
      {9223372036854774784.0L, -1024},  // 2^63 - 1024: still inside 64 bits
      {-9223372036854775808.0L, 0},     // -2^63 itself
      {9223372036854775808.0L, 0},      // 2^63: the integer indefinite
      {1e30L, 0},
      {-1e30L, 0},
      {inf, 0},
      {-inf, 0},
      {std::numeric_limits<long double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(truncate_real(c.value), c.result) << c.value;
}

}  // namespace
