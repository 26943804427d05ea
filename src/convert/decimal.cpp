#include "convert/decimal.h"

namespace {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int32_t decimal_text_value(const char* text) {
  while (is_white_space(*text))
    ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  // Unsigned arithmetic gives the wrap-around without overflowing a signed
  // number; the final conversion to signed is modular.
  std::uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10U + static_cast<std::uint32_t>(*text - '0');
  }
  if (negative) value = 0U - value;
  return static_cast<std::int32_t>(value);
}
