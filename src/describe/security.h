// The security definition file: profile names and the levels they become.
#pragma once

#include <cstddef>
#include <cstdint>

#include "describe/description_lines.h"

inline constexpr int SECURITY_ENTRY_COUNT = 255;
inline constexpr int SECURITY_ENTRY_SIZE = 40;

// One stored line per entry, upper-cased and NUL-terminated; entry 0 is never
// used, so `next` starts at 1.
struct SecurityTable {
  char entries[SECURITY_ENTRY_COUNT][SECURITY_ENTRY_SIZE];
  std::uint16_t next;
};

extern SecurityTable security_table;

// Reads the definition file `name` into `security_table`. 0 when the file
// opened, its header line matched and every line was read and found room;
// -1 otherwise, with `why` (when given) telling what failed.
std::int16_t load_security_definitions(const char* name, LoadFailure* why = nullptr);

// A security name is this many bytes of the source record.
inline constexpr std::size_t SECURITY_NAME_SIZE = 10;

// The level of the profile named by the SECURITY_NAME_SIZE bytes at `name`
// (cut at a zero byte, trailing blanks dropped, letters compared without
// regard to case): the first entry of `table` whose profile name is equal,
// or 10 when none is. Reads nothing but those bytes and the table.
std::uint8_t lookup_security_level(const SecurityTable& table, const std::uint8_t* name);
