/*
 * Decides whether a directory entry answers a search and packs a found one into the transfer
 * area's byte layout. The name test and the attribute test are separate, and the packing repeats
 * neither. Nothing here keeps state or touches the disk.
 */
#include "dos/directory_entry.h"

#include <cstring>

#include "dos/dos.h"
#include "text/ascii.h"

namespace dos {

namespace {

void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Low word first, byte by byte, so the layout is little-endian on any host and the target needs no
// alignment.
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

bool has_wildcards(const std::string& name) {
  return name.find_first_of("?*") != std::string::npos;
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
  // The general loop would demand a dot, so names without one need this case.
  if (pattern == "*.*") return true;
  // Iterative match with one backtrack point for the last '*'.
  std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || ascii_upper(pattern[p]) == ascii_upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      // The last star takes one more character and matching resumes after it. "A*C" against "ABCC"
      // first pairs C with the third character, fails at the end of the pattern, then retries from
      // the fourth and succeeds.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

bool attributes_match(std::uint8_t attribute, std::uint16_t mask) {
  // Read-only and archive bits never exclude an entry. A hidden directory (12h) under mask 10h
  // leaves 02h and is rejected.
  std::uint8_t special = attribute & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY);
  return (special & ~mask) == 0;
}

void fill_transfer_area(std::uint8_t* area, const std::string& name, std::uint8_t attribute,
                        std::uint16_t time, std::uint16_t date, std::uint64_t size) {
  if (area == nullptr) return;
  std::memset(area, 0, DTA_SIZE);
  area[DTA_ATTRIBUTE] = attribute;
  put16(area + DTA_TIME, time);
  put16(area + DTA_DATE, date);
  put32(area + DTA_FILE_SIZE, size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
  // Twelve bytes from offset 30 end at 41, so byte 42 keeps its zero and terminates the longest
  // name.
  std::size_t n = name.size() < 12 ? name.size() : 12;
  std::memcpy(area + DTA_NAME, name.data(), n);
}

}  // namespace dos
