// One source record onto the destination user record.
#pragma once

#include <cstdint>

// The source field slots the mapping reads, in the order of its steps.
inline constexpr int MAPPED_SOURCE_SLOTS[] = {0,  1,  2,  3,  4,  5,  6,  17, 19, 20,
                                              21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

// Converts the record body in the source record buffer into the destination
// user record: 0 when every step succeeded, -1 otherwise (all steps run).
std::int16_t map_record();
