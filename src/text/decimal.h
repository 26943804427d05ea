// Reading whole numbers from text: the one rule shared by every reader of a
// number, from the description files to the field conversion.
#pragma once

#include <cstdint>

// The whole number at the start of the text from `begin` to `end` (or to a
// zero byte before `end`): leading blanks, tabs, line feeds, vertical tabs,
// form feeds and carriage returns skipped, an optional "+" or "-", then
// decimal digits up to the first non-digit. The digits accumulate in 32 bits
// and wrap around without an overflow check; no digits give 0. Callers that
// need 16 or 8 bits keep the low bits of the result.
std::int32_t decimal_text_value(const char* begin, const char* end);

// The same for a NUL-terminated text.
std::int32_t decimal_text_value(const char* text);
