#include "convert/real_text.h"

#include <cmath>
#include <cstdlib>

#include "text/ascii.h"

long double real_text_value(const char* text) {
  const char* p = text;
  while (is_white_space(*p))
    ++p;
  if (*p == '+' || *p == '-') ++p;
  // strtold also reads hexadecimal forms, infinities and NaNs. It takes the
  // decimal path exactly when the number begins with a digit or with a point
  // and a digit, unless that digit is the 0 of "0x": those texts are its
  // business, everything else is no number here, and "0x..." is the 0 in
  // front of the x.
  const bool decimal = is_ascii_digit(p[0]) || (p[0] == '.' && is_ascii_digit(p[1]));
  if (!decimal) return 0.0L;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return 0.0L;
  return std::strtold(text, nullptr);
}

std::int32_t truncate_real(long double value) {
  const long double whole = std::trunc(value);
  constexpr long double TWO_TO_63 = 9223372036854775808.0L;
  std::int64_t wide = INT64_MIN;
  // The comparison is false for a NaN too, so nothing out of range is ever
  // converted to an integer type.
  if (whole >= -TWO_TO_63 && whole < TWO_TO_63) wide = static_cast<std::int64_t>(whole);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}
