// Converting one field value from its source representation into the one its
// destination field needs.
#pragma once

#include <cstdint>

#include "convert/field_kinds.h"

// Reads the source field at `src` (kind `kind`; `size` bytes for the text
// kinds FIELD_LENGTH_PREFIXED and FIELD_BLANK_PADDED, a fixed count for the
// others), multiplies it by 1024 when bit 0 of `flag` is set, and writes it at
// `dest` as type `type` (`width` bytes for the text types FIELD_BLANK_PADDED,
// FIELD_DATE_MMDDYY, FIELD_DATE_TEXT, FIELD_TIME_HHMM and FIELD_TIME_TEXT).
// Returns 0, or -1 after a console
// message for an invalid kind or type, in which case `dest` is untouched.
// FIELD_NONE returns 0 at once and touches nothing. Allocates nothing.
std::int16_t convert_field(void* dest, std::int16_t width, std::uint16_t type, const void* src,
                           std::int16_t size, std::uint16_t kind, std::uint8_t flag);

// The source side of a field as the record mapping gives it, for the
// conversions below.
struct FieldSource {
  const std::uint8_t* src;  // the field's bytes (nullptr for a kind that reads none)
  std::int16_t size;        // SIZE
  std::uint16_t kind;       // TYPE
  std::uint8_t flag;        // FLAG
};

// A conversion of one source kind into one destination type and width, for
// a field converted again and again: it does exactly what convert_field does
// for that kind, type and width, messages and result included.
// `step_conversion` (convert/field_steps.h) gives them.
using StepConversion = std::int16_t (*)(std::uint8_t* dest, const FieldSource& source);
