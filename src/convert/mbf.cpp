#include "convert/mbf.h"

#include "text/char_words.h"

#include <bit>
#include <cstring>

namespace {

constexpr unsigned EXPONENT_BIAS = 129;
constexpr unsigned DOUBLE_FRACTION_BITS = 55;
constexpr unsigned SINGLE_FRACTION_BITS = 23;

// The magnitude of a value as an unsigned number; unsigned negation gives
// 2^31 for the most negative value without overflow.
std::uint32_t magnitude_of(std::int32_t value) {
  return value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

// The position of the leading 1 of a magnitude that is not zero, 0 to 31.
unsigned exponent_of(std::uint32_t magnitude) {
  return static_cast<unsigned>(std::bit_width(magnitude)) - 1U;
}

}  // namespace

void put_mbf_double(mbf_double& target, std::int32_t value) {
  std::uint64_t word = 0;
  if (value != 0) {
    const std::uint32_t magnitude = magnitude_of(value);
    const unsigned exponent = exponent_of(magnitude);
    // The bits below the leading 1 land from fraction bit 54 downward: the
    // exponent is at most 31, so the shift is at least 24. The sign is bit
    // 55, the exponent byte above it.
    const std::uint32_t belowTop = magnitude ^ (std::uint32_t{1} << exponent);
    word = std::uint64_t{belowTop} << (DOUBLE_FRACTION_BITS - exponent);
    word |= std::uint64_t{value < 0 ? 1U : 0U} << DOUBLE_FRACTION_BITS;
    word |= std::uint64_t{exponent + EXPONENT_BIAS} << 56U;
  }
  store_word(target.bytes, word);
}

void put_mbf_single(mbf_single& target, std::int32_t value) {
  std::memset(target.bytes, 0, sizeof target.bytes);
  if (value == 0) return;
  const std::uint32_t magnitude = magnitude_of(value);
  const unsigned exponent = exponent_of(magnitude);
  const std::uint32_t belowTop = magnitude ^ (std::uint32_t{1} << exponent);
  // Bits that do not fit below the leading 1 are dropped: truncation toward
  // zero.
  const std::uint32_t fraction = exponent <= SINGLE_FRACTION_BITS
                                     ? belowTop << (SINGLE_FRACTION_BITS - exponent)
                                     : belowTop >> (exponent - SINGLE_FRACTION_BITS);
  target.bytes[0] = static_cast<std::uint8_t>(fraction);
  target.bytes[1] = static_cast<std::uint8_t>(fraction >> 8U);
  target.bytes[2] =
      static_cast<std::uint8_t>(((fraction >> 16U) & 0x7FU) | (value < 0 ? 0x80U : 0U));
  target.bytes[3] = static_cast<std::uint8_t>(exponent + EXPONENT_BIAS);
}

std::int32_t get_mbf_double(const mbf_double& source) {
  const std::uint64_t word = load_word(source.bytes);
  const auto exponentByte = static_cast<unsigned>(word >> 56U);
  // 0 is zero, 1 to 128 a magnitude below 1.
  if (exponentByte <= 128U) return 0;
  const bool negative = ((word >> DOUBLE_FRACTION_BITS) & 1U) != 0;
  const unsigned exponent = exponentByte - EXPONENT_BIAS;
  if (exponent >= 31U) return negative ? INT32_MIN : INT32_MAX;

  const std::uint64_t fraction = word & ((std::uint64_t{1} << DOUBLE_FRACTION_BITS) - 1U);
  // exponent is at most 30 here, so at least 25 fraction bits are shifted out:
  // those worth less than 1.
  const auto magnitude = static_cast<std::uint32_t>(
      (std::uint64_t{1} << exponent) + (fraction >> (DOUBLE_FRACTION_BITS - exponent)));
  // magnitude is below 2^31, so negating it cannot overflow.
  const auto result = static_cast<std::int32_t>(magnitude);
  return negative ? -result : result;
}
