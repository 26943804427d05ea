// The number formatters against printf itself.
#include "text/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/whole_numbers.h"

namespace {

TEST(NumberFormat, GivesTheBytesOfThePrintfFormats) {
  const std::vector<std::int32_t> values = whole_number_probes();
  char expected[32];
  char actual[32];
  for (std::int32_t v : values) {
    // The same 32 bits without a sign: -1 is tried as 4294967295.
    const auto u = static_cast<std::uint32_t>(v);
    std::snprintf(expected, sizeof expected, "%lu", static_cast<unsigned long>(u));
    // What the formatter returns bounds the string, so `actual` needs no terminating zero.
    ASSERT_EQ(std::string(actual, format_unsigned(actual, u)), expected) << u;
    std::snprintf(expected, sizeof expected, "%ld", static_cast<long>(v));
    ASSERT_EQ(std::string(actual, format_decimal(actual, v)), expected) << v;
    // The remainder keeps the sign of `v`, so this covers -999 to 999: 1000005 gives "05", and -5
    // gives "-5", its sign filling one of the two places.
    std::snprintf(expected, sizeof expected, "%02ld", static_cast<long>(v % 1000));
    ASSERT_EQ(std::string(actual, format_two_digits(actual, v % 1000)), expected) << v;
    // %Lg keeps six significant digits: 999999 stays as it is, while 1000000 turns into "1e+06".
    std::snprintf(expected, sizeof expected, "%Lg", static_cast<long double>(v));
    ASSERT_EQ(std::string(actual, format_general(actual, v)), expected) << v;
  }
}

TEST(NumberFormat, GroupsACountInThrees) {
  // The largest value has 20 digits and six commas, the longest text a count can give.
  const struct {
    std::uint64_t n;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {950000, "950,000"},
               {1234567, "1,234,567"},
               {UINT64_MAX, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases)
    EXPECT_EQ(grouped(c.n), c.text);
}

TEST(NumberFormat, CountsWithTheNounTheCountTakes) {
  // Only 1 takes the singular, 0 the plural, and the number is grouped as well.
  const struct {
    std::uint64_t n;
    const char* text;
  } cases[] = {{0, "0 users"}, {1, "1 user"}, {2, "2 users"}, {1234, "1,234 users"}};
  for (const auto& c : cases)
    EXPECT_EQ(counted(c.n, "user", "users"), c.text);
}

}  // namespace
