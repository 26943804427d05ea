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

// The first line of every security definition file, letters in any case.
struct DescriptionNotes;

inline constexpr char SECURITY_DEFINITION_HEADER[] = "Security Definition File";

// Reads the definition file `name` into `table` (emptied first). 0 when the
// file opened, its header line matched and every line was read and found
// room; -1 otherwise, with the table empty and `why` (when given) telling
// what failed. `notes`, when given, gets the lines not read as they look.
std::int16_t read_security_definitions(const char* name, SecurityTable& table,
                                       LoadFailure* why = nullptr,
                                       DescriptionNotes* notes = nullptr);

// The converter's security table.
extern SecurityTable security_table;

// read_security_definitions into the converter's table.
std::int16_t load_security_definitions(const char* name, LoadFailure* why = nullptr);

// A security name is this many bytes of the source record.
inline constexpr std::size_t SECURITY_NAME_SIZE = 10;

// The level of the profile named by the SECURITY_NAME_SIZE bytes at `name`
// (cut at a zero byte, trailing blanks dropped, letters compared without
// regard to case): the first entry of `table` whose profile name is equal,
// or 10 when none is. Reads nothing but those bytes and the table.
std::uint8_t lookup_security_level(const SecurityTable& table, const std::uint8_t* name);

// The same lookup for many names against one table: each entry is read
// once, here, into the two words a name is compared in, and a name then
// finds its entry by a hash of its own words. Holds no reference to the
// table: a table changed later needs a new index. On bench/run's layouts a
// run takes 217 and 292 instructions a record fewer with it than with a
// std::unordered_map keyed by the folded name, and 423 and 1416 (the longer
// table of layout2) fewer than with lookup_security_level (callgrind, as
// bench/run counts them).
class SecurityIndex {
 public:
  explicit SecurityIndex(const SecurityTable& table);

  // What lookup_security_level(table, name) gives.
  std::uint8_t level(const std::uint8_t* name) const;

 private:
  // Twice the most entries a table holds, so probes stay short.
  static constexpr std::size_t SLOTS = 512;
  struct Slot {
    std::uint64_t low;   // the name's first eight characters, zero behind its end
    std::uint16_t high;  // its ninth and tenth
    std::uint8_t level;
    bool used;
  };
  Slot slots_[SLOTS];

  // The levels of the names met last, by their bytes as they stand: the
  // names of a users file are a few profiles over and over.
  static constexpr std::size_t RECENT = 64;
  struct Recent {
    std::uint64_t low;
    std::uint16_t high;
    std::uint8_t level;
    bool used;
  };
  mutable Recent recent_[RECENT];
};
