// Short texts handled eight characters at a time in a 64-bit word, the first
// character in the low byte. A text put together in a register and stored
// with one store is found whole by the wide read that follows it; eight byte
// stores would make that read wait.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Eight blanks.
inline constexpr std::uint64_t EIGHT_BLANKS = 0x2020202020202020U;

// The first `count` bytes of a word (0 to 8).
constexpr std::uint64_t first_bytes(std::size_t count) {
  return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8U * count)) - 1U;
}

// "00" to "99".
inline constexpr char TWO_DIGITS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of `value` (0 to 99), the first in the low byte.
inline std::uint64_t two_digits(std::uint32_t value) {
  return static_cast<std::uint64_t>(static_cast<unsigned char>(TWO_DIGITS[2 * value])) |
         (static_cast<std::uint64_t>(static_cast<unsigned char>(TWO_DIGITS[2 * value + 1])) << 8U);
}

// The eight bytes at `in`, the first in the low byte.
inline std::uint64_t load_word(const void* in) {
  std::uint64_t word;
  std::memcpy(&word, in, sizeof word);
  if constexpr (std::endian::native == std::endian::little) return word;
  const auto* bytes = static_cast<const unsigned char*>(in);
  word = 0;
  for (unsigned i = 0; i < 8; ++i)
    word |= std::uint64_t{bytes[i]} << (8U * i);
  return word;
}

// Stores the word at `out`, its low byte first.
inline void store_word(void* out, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, sizeof word);
  } else {
    auto* bytes = static_cast<unsigned char*>(out);
    for (unsigned i = 0; i < 8; ++i)
      bytes[i] = static_cast<unsigned char>(word >> (8U * i));
  }
}
