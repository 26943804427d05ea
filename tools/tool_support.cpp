/*
 * Gives the tools small helpers that keep no state between calls. Some write counts, bytes and
 * board texts for display, others judge whether bytes from a record can be a real date, time or
 * packed real, and one settles the use of colour.
 */
#include "tool_support.h"

#include <cstdarg>
#include <cstdio>

#include "text/cp437.h"

// A longer result is cut at 511 characters, as vsnprintf writes no further than the size it is
// given.
std::string format(const char* f, ...) {
  char buffer[512];
  va_list args;
  va_start(args, f);
  std::vsnprintf(buffer, sizeof buffer, f, args);
  va_end(args);
  return buffer;
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string shown_text(const std::uint8_t* bytes, std::size_t count, bool raw) {
  // Comes before the raw case, so both forms lose their trailing blanks; a text of blanks alone
  // becomes empty.
  while (count > 0 && bytes[count - 1] == ' ')
    --count;
  std::string out;
  if (raw) return std::string(reinterpret_cast<const char*>(bytes), count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (is_control_byte(b)) {
      static const char digits[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(digits[b >> 4]);
      out.push_back(digits[b & 0xF]);
    } else {
      append_utf8(out, unicode_from_cp437(b));
    }
  }
  return out;
}

std::size_t columns(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) {
    // Bytes of the form 10xxxxxx continue a character: C3 A9 is two bytes but one column.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  for (std::size_t n = columns(text); n < width; ++n)
    out.push_back(' ');
  return out;
}

std::string hex_bytes(const std::uint8_t* bytes, std::size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out.push_back(' ');
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0xF]);
  }
  return out;
}

bool is_real_date(unsigned m, unsigned d, unsigned y) {
  static const unsigned kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays. February allows 29 here; the next line refuses
  // it outside leap years.
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  return !(m == 2 && d == 29 && y % 4 != 0);
}

const char* packed_real_fault(const std::uint8_t bytes[8]) {
  const std::uint8_t exponent = bytes[7];
  if (exponent == 0) {
    for (int i = 0; i < 7; ++i) {
      if (bytes[i] != 0) return "not normalised";
    }
    return nullptr;
  }
  // The exponent of 1 is 129, of 2^31 it is 160.
  if (exponent < 129 || exponent >= 160) return "out of range";
  return nullptr;
}

namespace {

// The caller must have checked that both bytes are digits: '4' and '7' give 47.
unsigned two_digits(const std::uint8_t* p) {
  return (p[0] - '0') * 10u + (p[1] - '0');
}

}  // namespace

bool is_six_digit_date(const std::uint8_t* p) {
  for (int i = 0; i < 6; ++i) {
    if (!is_digit(p[i])) return false;
  }
  const unsigned m = two_digits(p), d = two_digits(p + 2), y = two_digits(p + 4);
  // 000000 needs its own test, since is_real_date() refuses month 0. 022900 passes as well,
  // because year 0 counts as divisible by 4.
  return (m == 0 && d == 0 && y == 0) || is_real_date(m, d, y);
}

bool is_hh_mm(const std::uint8_t* p) {
  if (!is_digit(p[0]) || !is_digit(p[1]) || p[2] != ':' || !is_digit(p[3]) || !is_digit(p[4])) {
    return false;
  }
  return two_digits(p) < 24 && two_digits(p + 3) < 60;
}

bool wants_colour(ColourChoice choice, const char* no_color, bool terminal) {
  if (choice != ColourChoice::Auto) return choice == ColourChoice::Always;
  return terminal && (no_color == nullptr || *no_color == '\0');
}
