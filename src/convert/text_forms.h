// The three forms a text takes in this system, and the one routine that moves
// a text between them.
#pragma once

#include <cstdint>

#include "convert/field_kinds.h"

// The text forms carry their field type codes: FIELD_NUL_TERMINATED,
// FIELD_LENGTH_PREFIXED and FIELD_BLANK_PADDED.

// Copies the text at `src` (form `srcForm`, at most `size` characters; for
// FIELD_BLANK_PADDED exactly `size`) into the field of `width` bytes at `dest`
// as form `destForm`. The text is cut to `size`, to 255 characters and to what
// the field holds (width - 1 characters for FIELD_NUL_TERMINATED and
// FIELD_LENGTH_PREFIXED, width for FIELD_BLANK_PADDED), and its trailing
// blanks are dropped; the rest of the field is zero bytes (FIELD_NUL_TERMINATED,
// FIELD_LENGTH_PREFIXED) or blanks (FIELD_BLANK_PADDED). An unknown source form
// gives the empty text; an unknown destination form, or a width below 1,
// writes nothing. A negative size counts as 0. No byte outside the field and
// the source text is touched.
void copy_text_field(void* dest, std::int16_t width, std::uint16_t destForm, const void* src,
                     std::int16_t size, std::uint16_t srcForm);
