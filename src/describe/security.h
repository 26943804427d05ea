// The security definition file: profile names and the levels they become.
#pragma once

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

// Sets `securityLevel` of the destination user record from the security name
// at offset 145 of the current record body. Always 0.
std::int16_t lookup_security_level();

// Removes every `c` at the end of `text`, in place; returns `text`.
char* trim_trailing(char* text, char c);
