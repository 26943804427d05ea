// What every host's find-first shares: DOS wildcard matching, the search
// mask and the layout of the entry in the transfer area.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

bool has_wildcards(const std::string& name);

// DOS wildcard match of `name` against `pattern`, without regard to case:
// "?" matches one character, "*" any run, "*.*" every name.
bool wildcard_match(const std::string& pattern, const std::string& name);

// An entry is found when each of its hidden, system and directory bits is in
// the search mask.
bool attributes_match(std::uint8_t attribute, std::uint16_t mask);

// Fills the 43-byte transfer area with a found entry; the name is cut to 12
// bytes and a size past 4 GiB shows as FFFFFFFFh.
void fill_transfer_area(std::uint8_t* area, const std::string& name, std::uint8_t attribute,
                        std::uint16_t time, std::uint16_t date, std::uint64_t size);

}  // namespace dos
