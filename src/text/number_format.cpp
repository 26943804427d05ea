#include "text/number_format.h"

#include <cstring>

#include "text/char_words.h"

namespace {

std::uint32_t magnitude_of(std::int32_t value) {
  // Unsigned subtraction wraps, so -2147483648 yields 2147483648, where negating the signed value
  // would overflow.
  return value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

}  // namespace

std::size_t format_unsigned(char* out, std::uint32_t value) {
  // Two digits at a time, from the last.
  char digits[10];
  std::size_t first = sizeof digits;
  // 12345 stores 45, then 23, then the lone 1, leaving `first` at 5 and a count of 5.
  while (value >= 100U) {
    const std::uint32_t pair = value % 100U;
    value /= 100U;
    first -= 2;
    digits[first] = TWO_DIGITS[2 * pair];
    digits[first + 1] = TWO_DIGITS[2 * pair + 1];
  }
  if (value >= 10U) {
    first -= 2;
    digits[first] = TWO_DIGITS[2 * value];
    digits[first + 1] = TWO_DIGITS[2 * value + 1];
  } else {
    digits[--first] = static_cast<char>('0' + value);
  }
  const std::size_t count = sizeof digits - first;
  std::memcpy(out, digits + first, count);
  return count;
}

std::size_t format_decimal(char* out, std::int32_t value) {
  std::size_t length = 0;
  if (value < 0) out[length++] = '-';
  return length + format_unsigned(out + length, magnitude_of(value));
}

std::size_t format_two_digits(char* out, std::int32_t value) {
  if (value >= 0 && value < 10) {
    out[0] = '0';
    out[1] = static_cast<char>('0' + value);
    return 2;
  }
  // A negative value is at least two characters already.
  return format_decimal(out, value);
}

std::size_t format_general(char* out, std::int32_t value) {
  const std::uint32_t magnitude = magnitude_of(value);
  if (magnitude < 1000000U) return format_decimal(out, value);

  unsigned exponent = 6;
  std::uint32_t divisor = 10;
  // Stops once at most six digits remain: 12345678 ends with divisor 100, exponent 7 and digits
  // 123456.
  while (magnitude / divisor >= 1000000U) {
    divisor *= 10U;
    ++exponent;
  }
  std::uint32_t digits = magnitude / divisor;
  const std::uint32_t rest = magnitude % divisor;
  // On a tie only an odd last digit goes up: 1000005 stays 100000, while 1000015 becomes 100002.
  if (rest > divisor - rest || (rest == divisor - rest && (digits & 1U) != 0)) ++digits;
  // Rounding can carry into a seventh digit: 9999995 reaches 1000000 here and comes out as
  // "1e+07".
  if (digits == 1000000U) {
    digits = 100000U;
    ++exponent;
  }
  char six[6];
  for (int i = 5; i >= 0; --i) {
    six[i] = static_cast<char>('0' + digits % 10U);
    digits /= 10U;
  }
  std::size_t significant = 6;
  while (significant > 1 && six[significant - 1] == '0')
    --significant;

  std::size_t length = 0;
  if (value < 0) out[length++] = '-';
  out[length++] = six[0];
  if (significant > 1) {
    out[length++] = '.';
    for (std::size_t i = 1; i < significant; ++i)
      out[length++] = six[i];
  }
  out[length++] = 'e';
  out[length++] = '+';
  out[length++] = static_cast<char>('0' + exponent / 10U);
  out[length++] = static_cast<char>('0' + exponent % 10U);
  return length;
}

std::string grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is still to come; the test on `i` keeps
    // "123" from starting with one.
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string counted(std::uint64_t n, const char* one, const char* many) {
  return grouped(n) + " " + (n == 1 ? one : many);
}

std::string hex_byte(std::uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[b >> 4U], digits[b & 0xFU]};
}
