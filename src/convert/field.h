// Converting one field value from its source representation into the one its
// destination field needs.
#pragma once

#include <cstdint>

#include "convert/field_kinds.h"

// Reads the source field at `src` (kind `kind`; `size` bytes for the text
// kinds 8 and 9, a fixed count for the others), multiplies it by 1024 when bit
// 0 of `flag` is set, and writes it at `dest` as type `type` (`width` bytes
// for the text types 9 and 24 to 27). Returns 0, or -1 after a console
// message for an invalid kind or type, in which case `dest` is untouched.
// Kind 0 returns 0 at once and touches nothing. Allocates nothing.
std::int16_t convert_field(void* dest, std::int16_t width, std::uint16_t type, const void* src,
                           std::int16_t size, std::uint16_t kind, std::uint8_t flag);

// A conversion of one source kind into one destination type, for a field
// converted again and again: called with that type and kind it does exactly
// what convert_field does, without choosing by them on every call.
using FieldConversion = std::int16_t (*)(void* dest, std::int16_t width, std::uint16_t type,
                                         const void* src, std::int16_t size, std::uint16_t kind,
                                         std::uint8_t flag);
FieldConversion field_conversion(std::uint16_t type, std::uint16_t kind);
