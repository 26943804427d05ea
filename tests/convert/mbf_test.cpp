// Whole numbers in and out of the packed real forms.
#include "convert/mbf.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>

namespace {

using Bytes8 = std::array<std::uint8_t, 8>;
using Bytes4 = std::array<std::uint8_t, 4>;

// Returns the bytes as an array, which can be compared with == and printed by the test library
// when a check fails.
Bytes8 put_double(std::int32_t value) {
  mbf_double target;
  std::memset(target.bytes, 0xAA, sizeof target.bytes);  // every byte must be written
  put_mbf_double(target, value);
  Bytes8 out;
  std::memcpy(out.data(), target.bytes, out.size());
  return out;
}

Bytes4 put_single(std::int32_t value) {
  mbf_single target;
  // As above, a byte the function leaves alone shows up as 0xAA instead of a chance zero.
  std::memset(target.bytes, 0xAA, sizeof target.bytes);
  put_mbf_single(target, value);
  Bytes4 out;
  std::memcpy(out.data(), target.bytes, out.size());
  return out;
}

std::int32_t get_double(const Bytes8& bytes) {
  mbf_double source;
  std::memcpy(source.bytes, bytes.data(), bytes.size());
  return get_mbf_double(source);
}

// The last byte is the exponent, where 0x81 stands for 2^0. The byte before it holds the sign in
// its top bit and then the upper fraction bits; the leading 1 is not stored. 10 is 1.25 * 2^3,
// giving exponent 0x84 and fraction byte 0x20, and -10 only adds the sign bit, giving 0xA0. Zero
// is all zero bytes.
TEST(PackedReal, WorkedValuesInBothFormsAndBothDirections) {
  struct Case {
    std::int32_t value;
    Bytes8 packed8;
    // Empty where the value needs more than 24 significant bits and the short form cannot hold it
    // exactly. INT32_MIN is a power of two, so it fits.
    std::optional<Bytes4> packed4;
  } const cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0}, Bytes4{0, 0, 0, 0}},
      {1, {0, 0, 0, 0, 0, 0, 0, 0x81}, Bytes4{0, 0, 0, 0x81}},
      {-1, {0, 0, 0, 0, 0, 0, 0x80, 0x81}, Bytes4{0, 0, 0x80, 0x81}},
      {10, {0, 0, 0, 0, 0, 0, 0x20, 0x84}, Bytes4{0, 0, 0x20, 0x84}},
      {-10, {0, 0, 0, 0, 0, 0, 0xA0, 0x84}, Bytes4{0, 0, 0xA0, 0x84}},
      {1000, {0, 0, 0, 0, 0, 0, 0x7A, 0x8A}, Bytes4{0, 0, 0x7A, 0x8A}},
      {1024, {0, 0, 0, 0, 0, 0, 0x00, 0x8B}, Bytes4{0, 0, 0x00, 0x8B}},
      {65535, {0, 0, 0, 0, 0, 0xFF, 0x7F, 0x90}, Bytes4{0, 0xFF, 0x7F, 0x90}},
      {100000, {0, 0, 0, 0, 0, 0x50, 0x43, 0x91}, Bytes4{0, 0x50, 0x43, 0x91}},
      {16777215, {0, 0, 0, 0, 0xFF, 0xFF, 0x7F, 0x98}, Bytes4{0xFF, 0xFF, 0x7F, 0x98}},
      {123456789, {0, 0, 0, 0xA0, 0xA2, 0x79, 0x6B, 0x9B}, std::nullopt},
      {2147483647, {0, 0, 0, 0xFE, 0xFF, 0xFF, 0x7F, 0x9F}, std::nullopt},
      {INT32_MIN, {0, 0, 0, 0, 0, 0, 0x80, 0xA0}, Bytes4{0, 0, 0x80, 0xA0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(put_double(c.value), c.packed8) << c.value;
    EXPECT_EQ(get_double(c.packed8), c.value) << c.value;
    if (c.packed4) {
      EXPECT_EQ(put_single(c.value), *c.packed4) << c.value;
    }
  }
}

// Truncation acts on the magnitude, so -3.5 gives -3 and not -4. With exponent byte 0x9F the value
// is 2^30 times the fraction, so 30 of the 55 fraction bits count and 25 drop out. Four low bytes
// of FF set 32 bits, of which 7 remain: 127.
TEST(PackedReal, ReadingTruncatesTowardZero) {
  struct Case {
    const char* name;
    Bytes8 packed;
    std::int32_t value;
  } const cases[] = {
      {"2.5", {0, 0, 0, 0, 0, 0, 0x20, 0x82}, 2},
      {"-2.5", {0, 0, 0, 0, 0, 0, 0xA0, 0x82}, -2},
      {"3.5", {0, 0, 0, 0, 0, 0, 0x60, 0x82}, 3},
      {"-3.5", {0, 0, 0, 0, 0, 0, 0xE0, 0x82}, -3},
      {"-3.99..., all fraction bits set", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x82}, -3},
      {"e = 30 takes fraction bits from bit 25 up",
       {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x9F},
       1073741824 + 127},
      {"2^31 - 1 from a full fraction",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x9F},
       2147483647},
      {"-(2^31 - 1)", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x9F}, -2147483647},
  };
  for (const Case& c : cases)
    EXPECT_EQ(get_double(c.packed), c.value) << c.name;
}

// Exponent byte 128 covers magnitudes from 0.5 to just under 1, so nothing whole is left, whatever
// the sign and fraction.
TEST(PackedReal, ExponentBytes0To128ReadAsZero) {
  for (unsigned e = 0; e <= 128; ++e) {
    for (std::uint8_t fill : {0x00, 0x7F, 0xFF}) {
      const Bytes8 packed = {fill, fill, fill, fill,
                             fill, fill, fill, static_cast<std::uint8_t>(e)};
      EXPECT_EQ(get_double(packed), 0) << "exponent " << e << " fill " << int{fill};
    }
  }
  // The next exponent is the first to give a whole part: just under 2 in magnitude, negative,
  // hence -1.
  EXPECT_EQ(get_double({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 129}), -1);
}

// Exponent byte 160 stands for 2^31, one more than INT32_MAX. On the negative side -2^31 itself
// still fits, so there the limit is also an exact value.
TEST(PackedReal, MagnitudesFrom2To31SaturateWhenRead) {
  for (unsigned e = 160; e <= 255; ++e) {
    for (std::uint8_t fill : {0x00, 0x55, 0xFF}) {
      Bytes8 packed = {fill, fill, fill, fill, fill, fill, 0, static_cast<std::uint8_t>(e)};
      packed[6] = fill & 0x7F;
      EXPECT_EQ(get_double(packed), INT32_MAX) << "exponent " << e;
      packed[6] |= 0x80;
      EXPECT_EQ(get_double(packed), INT32_MIN) << "exponent " << e;
    }
  }
}

TEST(PackedReal, EveryValueSurvivesTheDoubleFormAndSmallOnesTheSingleForm) {
  std::mt19937 random(20240607);
  std::vector<std::int32_t> values = {-1, INT32_MIN, INT32_MAX, INT32_MIN + 1, 1, 2, 3};
  // Stops at 2^30, so neither the additions nor the negation below can overflow. The neighbours of
  // a power of two are where the exponent changes.
  for (int bit = 0; bit < 31; ++bit) {
    const std::int32_t power = std::int32_t{1} << bit;
    for (std::int32_t v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (int i = 0; i < 20000; ++i)
    values.push_back(static_cast<std::int32_t>(random()));

  for (std::int32_t v : values) {
    // Holds for all 32-bit values because the long form has 55 fraction bits and they need at most
    // 31.
    EXPECT_EQ(get_double(put_double(v)), v);
    // The single form shares the exponent and the top fraction bits.
    if (v > -16777216 && v < 16777216) {
      // Below 2^24 in magnitude a value has at most 23 fraction bits. They all lie in the last
      // four bytes of the long form, which are then exactly the short form.
      const Bytes8 d = put_double(v);
      EXPECT_EQ(put_single(v), (Bytes4{d[4], d[5], d[6], d[7]})) << v;
    }
  }
}

// At 2^24 the last fraction bit is worth 2. 16777219 is 3 above that, or 1.5 steps, and keeps 1;
// 16777217 loses its odd 1 altogether. Negative values lose bits in the same way, toward zero.
TEST(PackedReal, SingleFormTruncatesBeyond24Bits) {
  struct Case {
    std::int32_t value;
    Bytes4 packed;
  } const cases[] = {
      {16777216, {0, 0, 0, 0x99}},           {16777217, {0, 0, 0, 0x99}},
      {16777219, {0x01, 0, 0, 0x99}},  // rounding would give 02
      {-16777219, {0x01, 0, 0x80, 0x99}},    {2147483647, {0xFF, 0xFF, 0x7F, 0x9F}},
      {123456789, {0xA2, 0x79, 0x6B, 0x9B}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(put_single(c.value), c.packed) << c.value;
}

}  // namespace
