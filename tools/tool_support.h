// What the tools share: how a text of the board is shown, what makes a value
// look wrong for its kind, and how a count is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/number_format.h"

// printf into a string, of up to 511 characters.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));

// "1 record", "2 records".
std::string plural(std::uint64_t n, const char* one, const char* many);

// '0' to '9'.
inline bool is_digit(std::uint8_t b) {
  return b >= '0' && b <= '9';
}

// A printable ASCII byte: a blank to a tilde.
inline bool is_ascii_text(std::uint8_t b) {
  return b >= 0x20 && b < 0x7F;
}

// A byte that no text of the board holds: below a blank, or DEL.
inline bool is_control_byte(std::uint8_t b) {
  return b < 0x20 || b == 0x7F;
}

// The `count` bytes at `bytes` without their trailing blanks, shown as the
// board shows them: code page 437 in UTF-8, a control byte as \xNN. With
// `raw`, the bytes as they are.
std::string shown_text(const std::uint8_t* bytes, std::size_t count, bool raw);

// The columns a UTF-8 text takes on a terminal: one a character.
std::size_t columns(std::string_view utf8);

// `text` padded with blanks to `width` columns (nothing is cut).
std::string padded(std::string_view text, std::size_t width);

// The bytes in hexadecimal, two digits each, one blank between.
std::string hex_bytes(const std::uint8_t* bytes, std::size_t count);

// Whether month `m` has a day `d` in year `y` (a year divisible by 4 has
// 29 February).
bool is_real_date(unsigned m, unsigned d, unsigned y);

// Why an 8-byte packed real looks wrong, or nullptr: a zero exponent under
// non-zero bytes is no normalised zero, and a magnitude below 1 or of 2^31 or
// more is out of the range of whole 32-bit numbers the fields hold.
const char* packed_real_fault(const std::uint8_t bytes[8]);

// Whether the six characters are MMDDYY of a real date, or 000000 for none.
bool is_six_digit_date(const std::uint8_t* p);
// Whether the five characters are HH:MM of a real time of day.
bool is_hh_mm(const std::uint8_t* p);

// Whether to colour what goes to a terminal: `always` and `never` as asked,
// otherwise only on a terminal that takes colours and when NO_COLOR (given
// as `no_color`, nullptr when unset) is unset or empty.
enum class ColourChoice : std::uint8_t { Auto, Always, Never };
bool wants_colour(ColourChoice choice, const char* no_color, bool terminal);
