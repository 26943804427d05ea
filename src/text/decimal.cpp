#include "text/decimal.h"

#include "text/ascii.h"

namespace {

// The one reading loop; `End` tells where a text stops besides its zero byte.
template <typename End>
std::int32_t read_decimal(const char* text, End at_end) {
  while (!at_end(text) && is_white_space(*text))
    ++text;
  bool negative = false;
  if (!at_end(text) && (*text == '+' || *text == '-')) {
    negative = *text == '-';
    ++text;
  }
  // Unsigned arithmetic gives the wrap-around without overflowing a signed
  // number; the final conversion to signed is modular.
  std::uint32_t value = 0;
  for (; !at_end(text) && is_ascii_digit(*text); ++text)
    value = value * 10U + static_cast<std::uint32_t>(*text - '0');
  if (negative) value = 0U - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t decimal_text_value(const char* begin, const char* end) {
  return read_decimal(begin, [end](const char* p) { return p == end; });
}

std::int32_t decimal_text_value(const char* text) {
  // The zero byte is no digit, sign or white space: it ends the text by itself.
  return read_decimal(text, [](const char*) { return false; });
}
