#include "convert/mbf.h"

#include <cstring>

using namespace mbf_detail;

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
