// The mapping of the record in the source record buffer onto the
// destination user record, by the converter's layout and security table.
#pragma once

#include <cstdint>

#include "records/record_mapper.h"

// With a mapper made for this record alone: 0 when every step succeeded, -1
// otherwise.
std::int16_t map_record();
