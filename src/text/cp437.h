// Code page 437, the character set of the board's texts: what its DOS
// consoles showed and what callers' terminals send. Bytes below 80h are
// ASCII; 80h to FFh are accented letters, box-drawing pieces and symbols.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The character a byte of 80h to FFh stands for (bytes below 80h are
// themselves).
char32_t unicode_from_cp437(std::uint8_t byte);

// The byte that stands for `c`, or -1 when code page 437 has none. Characters
// below 80h are their own bytes.
int cp437_from_unicode(char32_t c);

// Appends `c` to `out` in UTF-8.
void append_utf8(std::string& out, char32_t c);

// What became of a text turned into code page 437.
enum class Cp437Text : std::uint8_t {
  CONVERTED,    // `out` holds the text's bytes in code page 437
  NOT_UNICODE,  // the text is no valid UTF-8 (or UTF-16): `out` is untouched
  UNMAPPABLE,   // a character that code page 437 lacks: `out` is untouched
};

// Turns UTF-8 text into code page 437. Overlong forms, surrogates and values
// past 10FFFFh are not valid UTF-8.
Cp437Text cp437_from_utf8(std::string_view text, std::string& out);

// Turns UTF-16 text into code page 437; an unpaired surrogate is not valid.
Cp437Text cp437_from_utf16(std::u16string_view text, std::string& out);
