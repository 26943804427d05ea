// Packed reals in the Microsoft Binary Format, handled as whole numbers only:
// the program never does arithmetic on them, so bit operations on the bytes
// take the place of a floating-point unit.
#pragma once

#include <cstdint>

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

// Writes `value` exactly; zero is all zero bytes.
void put_mbf_double(mbf_double& target, std::int32_t value);

// Writes `value`, exactly when its magnitude is below 2^24; above that the top
// 24 bits are kept and the lower ones dropped.
void put_mbf_single(mbf_single& target, std::int32_t value);

// The packed real truncated toward zero. A magnitude of 2^31 or more saturates
// to 2147483647 or -2147483648.
std::int32_t get_mbf_double(const mbf_double& source);
