// The directory search.
#pragma once

#include <cstdint>

// The attribute byte of the first entry that matches `path` (which may hold
// "?" and "*" in its last component) among ordinary, read-only, hidden and
// system files and directories, or 0xFF when nothing matches or the search
// fails for any reason.
std::uint8_t find_first_match(const char* path);
