// Refuses a source layout that the conversion run could not walk safely.
#pragma once

#include <cstddef>
#include <cstdint>

// What `source_field_width` gives for a kind that reads no bytes at all (no
// value, zero, or a code that is no source kind): such a field may lie anywhere.
inline constexpr std::uint32_t READS_NOTHING = 0xFFFFFFFF;

// The bytes a field of source kind `kind` reads from its position; `size` is
// its SIZE, which counts for the text kinds only.
std::uint32_t source_field_width(std::uint16_t kind, std::uint16_t size);

// True when the loaded layout numbers and source field table can be used.
// Otherwise `reason` receives what is wrong, NUL-terminated.
bool check_source_layout(char* reason, std::size_t room);
