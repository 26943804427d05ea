// Boards like real ones for the tools' tests: the twenty fields the
// conversion maps among fields that no slot carries (an alias, a street, the
// computer, a postal code, a birth date, an expiry date that most users have
// not, bytes of option bits, a protocol letter, a screen length, counters,
// arrays of pointers that are zero for most, reserved bytes), length-prefixed
// texts with the rest of an earlier, longer value behind their length,
// users who never filled a field, deleted users. The users file is written
// here byte by byte; the description is the one a sysop who knows the board
// would write.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct RealBoardTraits {
  bool extras = true;  // fields no slot carries
  bool stale = true;   // earlier values behind the length of a length-prefixed text
};

// A field of the record body: where it lies, what it is, which slot feeds
// it (-1 for one no slot carries).
struct RealBoardField {
  int slot;
  std::string what;
  std::uint32_t pos;
  std::uint32_t size;  // the bytes it takes
  std::uint16_t kind;
};

struct RealBoard {
  std::string name;
  // WC40.DES of the mapped fields alone, and the same with every field no
  // slot carries described in the slots that feed nothing (TYPE 0 and a
  // SIZE, neighbours merged where the slots run out).
  std::string description;
  std::string described_all;
  std::string security;  // WCSEC.DES
  std::string source;    // the users file
  std::uint32_t records = 0;
  std::uint32_t record_length = 0;  // RHDR + RSIZE + RFTR
  std::uint32_t file_header = 0;    // FHDR
  std::vector<RealBoardField> fields;
  std::set<int> zero;    // the slots described as zero: the board has no such field
  std::set<int> scaled;  // FLAG = 1
};

RealBoard real_board(std::uint32_t seed, std::uint32_t records = 1500,
                     const RealBoardTraits& traits = {});
