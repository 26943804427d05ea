// The number formatters against printf itself.
#include "text/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(NumberFormat, GivesTheBytesOfThePrintfFormats) {
  std::mt19937 random(7);
  std::vector<std::int32_t> values = {
      0,       1,       -1,      9,        10,        -9,        -10,
      99,      100,     999999,  1000000,  -999999,   -1000000,  1234565,
      1234575, 9999995, 1000005, 99999950, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  for (std::int32_t v = 999990; v <= 1000200; ++v)
    values.push_back(v);
  for (int i = 0; i < 20000; ++i) {
    const auto v = static_cast<std::int32_t>(random());
    values.push_back(v);
    values.push_back(v >> (i % 31));
  }
  char expected[32];
  char actual[32];
  for (std::int32_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    std::snprintf(expected, sizeof expected, "%lu", static_cast<unsigned long>(u));
    ASSERT_EQ(std::string(actual, format_unsigned(actual, u)), expected) << u;
    std::snprintf(expected, sizeof expected, "%ld", static_cast<long>(v));
    ASSERT_EQ(std::string(actual, format_decimal(actual, v)), expected) << v;
    std::snprintf(expected, sizeof expected, "%02ld", static_cast<long>(v % 1000));
    ASSERT_EQ(std::string(actual, format_two_digits(actual, v % 1000)), expected) << v;
    std::snprintf(expected, sizeof expected, "%Lg", static_cast<long double>(v));
    ASSERT_EQ(std::string(actual, format_general(actual, v)), expected) << v;
  }
}

}  // namespace
