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

inline constexpr std::uint64_t BYTE_ONES = 0x0101010101010101U;
inline constexpr std::uint64_t BYTE_HIGH_BITS = 0x8080808080808080U;
inline constexpr std::uint64_t BYTE_LOW_BITS = 0x7F7F7F7F7F7F7F7FU;

// The high bit of every byte of `x` that is not zero.
constexpr std::uint64_t nonzero_bytes(std::uint64_t x) {
  return (((x & BYTE_LOW_BITS) + BYTE_LOW_BITS) | x) & BYTE_HIGH_BITS;
}

// ascii_upper() of each of eight bytes.
constexpr std::uint64_t fold_word(std::uint64_t x) {
  const std::uint64_t low = x & BYTE_LOW_BITS;
  const std::uint64_t fromA = low + (0x80U - 'a') * BYTE_ONES;
  const std::uint64_t pastZ = low + (0x80U - 'z' - 1U) * BYTE_ONES;
  const std::uint64_t small = fromA & ~pastZ & ~x & BYTE_HIGH_BITS;
  return x - (small >> 2U);
}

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

// Stores the low sizeof(Word) bytes of `word` at `out`, its low byte first.
template <typename Word>
inline void store_low_first(void* out, Word word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, sizeof word);
  } else {
    auto* bytes = static_cast<unsigned char*>(out);
    for (unsigned i = 0; i < sizeof word; ++i)
      bytes[i] = static_cast<unsigned char>(word >> (8U * i));
  }
}

inline void store_word(void* out, std::uint64_t word) {
  store_low_first(out, word);
}

inline void store_quarter(void* out, std::uint32_t word) {
  store_low_first(out, word);
}

// Whether `n` bytes at `a` and `n` bytes at `b` share no byte.
inline bool areas_apart(const void* a, const void* b, std::size_t n) {
  const auto x = reinterpret_cast<std::uintptr_t>(a);
  const auto y = reinterpret_cast<std::uintptr_t>(b);
  return y + n <= x || x + n <= y;
}

// The eight bytes of `text` at `at`, those from `length` on made blanks.
inline std::uint64_t padded_word(const unsigned char* text, std::size_t at, std::size_t length) {
  const std::size_t kept = length > at ? (length - at < 8 ? length - at : 8) : 0;
  const std::uint64_t mask = first_bytes(kept);
  return (load_word(text + at) & mask) | (EIGHT_BLANKS & ~mask);
}

#if defined(__GNUC__)
// Sixteen bytes at once, where the compiler offers vectors of them.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using SignedBytes16 = signed char __attribute__((vector_size(16)));
#endif

// `length` characters of `text` and blanks behind them up to `room` (8 to
// 32), when `room` bytes of the text may be read and the field lies apart
// from them. The steps depend on the field's room only, not on the length
// of the text in it, so texts of every length take the same course: 76
// instructions a record fewer on bench/run's example layout and 22 on
// layout2 than memmove and memset (callgrind, as bench/run counts them).
inline void store_padded(unsigned char* field, const unsigned char* text, std::size_t length,
                         std::size_t room) {
#if defined(__GNUC__)
  if (room >= 16) {
    // Two pieces of sixteen that overlap where the room is below 32; each
    // byte is kept where its place lies below the length (at most 32, so
    // the places compare as signed bytes).
    constexpr SignedBytes16 PLACE = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const auto kept = static_cast<signed char>(length);
    const auto keepHead = reinterpret_cast<Bytes16>(PLACE < kept);
    const auto keepTail =
        reinterpret_cast<Bytes16>(PLACE + static_cast<signed char>(room - 16) < kept);
    Bytes16 head;
    Bytes16 tail;
    std::memcpy(&head, text, sizeof head);
    std::memcpy(&tail, text + room - 16, sizeof tail);
    constexpr unsigned char BLANK = ' ';
    head = (head & keepHead) | (BLANK & ~keepHead);
    tail = (tail & keepTail) | (BLANK & ~keepTail);
    std::memcpy(field, &head, sizeof head);
    std::memcpy(field + room - 16, &tail, sizeof tail);
    return;
  }
  store_word(field, padded_word(text, 0, length));
  store_word(field + room - 8, padded_word(text, room - 8, length));
#else
  std::size_t at = 0;
  for (; at + 8 <= room; at += 8)
    store_word(field + at, padded_word(text, at, length));
  if (at < room) store_word(field + room - 8, padded_word(text, room - 8, length));
#endif
}
