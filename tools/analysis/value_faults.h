// What can look wrong with one value of a field, told by the field's kind
// and the destination type it feeds.
#pragma once

#include <cstdint>

#include "describe/source_description.h"

enum class Fault : std::uint8_t {
  CONTROL_BYTES,
  LENGTH_PAST_FIELD,
  NOT_A_DATE,
  NOT_A_TIME,
  NOT_NORMALISED,
  OUT_OF_RANGE,
  EMPTY_NAME,
  NOT_MM_DD_YY,
  TIME_IN_DATE_SLOT,
  DATE_IN_TIME_SLOT,
  DIGITS_BEHIND_DATE,
  PUSHED_OUT_BY_FLAG,
  NOT_A_NUMBER,
  DAY_OUT_OF_RANGE,
  MINUTES_OUT_OF_RANGE,
};
inline constexpr int FAULT_COUNT = static_cast<int>(Fault::MINUTES_OUT_OF_RANGE) + 1;

// The faults of one value, a bit each.
using Faults = std::uint32_t;

constexpr Faults bit(Fault f) {
  return Faults{1} << static_cast<unsigned>(f);
}

// What looks wrong with the value of `field` at `p` by its kind alone.
// `field_behind`: the bytes right behind a date text's eighth belong to
// another field.
Faults kind_faults(const SourceField& field, const std::uint8_t* p, bool field_behind);

// What looks wrong with the value of `field` at `p` as destination type
// `type` takes it: a text read as a number that holds none, a number taken
// as a day number or as minutes that none can be.
Faults type_faults(const SourceField& field, const std::uint8_t* p, std::uint16_t type);

// The value the destination step takes from the field at `p`, before
// scaling: a text into a packed real is read as a real and truncated.
std::int64_t unscaled_value(const SourceField& field, const std::uint8_t* p, std::uint16_t type);

// How many characters a date text's reader takes from the field at `p`.
std::uint32_t date_text_reach(const SourceField& field, const std::uint8_t* p);
