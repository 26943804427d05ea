// Packed reals in the Microsoft Binary Format, handled as whole numbers only:
// the program never does arithmetic on them, so bit operations on the bytes
// take the place of a floating-point unit.
#pragma once

#include <bit>
#include <cstdint>

#include "text/char_words.h"

// 8-byte packed real, lowest byte first: a 55-bit fraction in bytes 0 to 6
// (the sign in bit 7 of byte 6) and the exponent in byte 7.
struct mbf_double {
  std::uint8_t bytes[8];
};

// 4-byte packed real, lowest byte first: a 23-bit fraction in bytes 0 to 2
// (the sign in bit 7 of byte 2) and the exponent in byte 3.
struct mbf_single {
  std::uint8_t bytes[4];
};

static_assert(sizeof(mbf_double) == 8);
static_assert(sizeof(mbf_single) == 4);

namespace mbf_detail {

inline constexpr unsigned EXPONENT_BIAS = 129;
inline constexpr unsigned DOUBLE_FRACTION_BITS = 55;
inline constexpr unsigned SINGLE_FRACTION_BITS = 23;

// The magnitude of a value as an unsigned number; unsigned negation gives
// 2^31 for the most negative value without overflow.
inline std::uint32_t magnitude_of(std::int32_t value) {
  return value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

// The position of the leading 1 of a magnitude that is not zero, 0 to 31.
inline unsigned exponent_of(std::uint32_t magnitude) {
  return static_cast<unsigned>(std::bit_width(magnitude)) - 1U;
}

}  // namespace mbf_detail

// Writes `value` exactly; zero is all zero bytes. Inline: every packed real
// of every record passes here.
inline void put_mbf_double(mbf_double& target, std::int32_t value) {
  std::uint64_t word = 0;
  if (value != 0) {
    const std::uint32_t magnitude = mbf_detail::magnitude_of(value);
    const unsigned exponent = mbf_detail::exponent_of(magnitude);
    // The bits below the leading 1 land from fraction bit 54 downward: the
    // exponent is at most 31, so the shift is at least 24. The sign is bit
    // 55, the exponent byte above it.
    const std::uint32_t belowTop = magnitude ^ (std::uint32_t{1} << exponent);
    word = std::uint64_t{belowTop} << (mbf_detail::DOUBLE_FRACTION_BITS - exponent);
    word |= std::uint64_t{value < 0 ? 1U : 0U} << mbf_detail::DOUBLE_FRACTION_BITS;
    word |= std::uint64_t{exponent + mbf_detail::EXPONENT_BIAS} << 56U;
  }
  store_word(target.bytes, word);
}

// Writes `value`, exactly when its magnitude is below 2^24; above that the top
// 24 bits are kept and the lower ones dropped.
void put_mbf_single(mbf_single& target, std::int32_t value);

// The packed real truncated toward zero. A magnitude of 2^31 or more saturates
// to 2147483647 or -2147483648.
inline std::int32_t get_mbf_double(const mbf_double& source) {
  const std::uint64_t word = load_word(source.bytes);
  const auto exponentByte = static_cast<unsigned>(word >> 56U);
  // 0 is zero, 1 to 128 a magnitude below 1.
  if (exponentByte <= 128U) return 0;
  const bool negative = ((word >> mbf_detail::DOUBLE_FRACTION_BITS) & 1U) != 0;
  const unsigned exponent = exponentByte - mbf_detail::EXPONENT_BIAS;
  if (exponent >= 31U) return negative ? INT32_MIN : INT32_MAX;

  const std::uint64_t fraction =
      word & ((std::uint64_t{1} << mbf_detail::DOUBLE_FRACTION_BITS) - 1U);
  // exponent is at most 30 here, so at least 25 fraction bits are shifted out:
  // those worth less than 1.
  const auto magnitude = static_cast<std::uint32_t>(
      (std::uint64_t{1} << exponent) + (fraction >> (mbf_detail::DOUBLE_FRACTION_BITS - exponent)));
  // magnitude is below 2^31, so negating it cannot overflow.
  const auto result = static_cast<std::int32_t>(magnitude);
  return negative ? -result : result;
}

// Why the 8 bytes at `bytes` are no packed real of a field: a zero exponent
// under non-zero bytes is no normalised zero, and a magnitude below 1 or of
// 2^31 or more is out of the range of whole 32-bit numbers the fields hold.
enum class PackedRealFault : std::uint8_t { NONE, NOT_NORMALISED, OUT_OF_RANGE };

inline PackedRealFault packed_real_fault(const std::uint8_t* bytes) {
  const std::uint8_t exponent = bytes[7];
  if (exponent == 0) {
    for (int i = 0; i < 7; ++i) {
      if (bytes[i] != 0) return PackedRealFault::NOT_NORMALISED;
    }
    return PackedRealFault::NONE;
  }
  // The exponent of 1 is 129, of 2^31 it is 160.
  if (exponent < mbf_detail::EXPONENT_BIAS || exponent >= mbf_detail::EXPONENT_BIAS + 31U) {
    return PackedRealFault::OUT_OF_RANGE;
  }
  return PackedRealFault::NONE;
}
