// How the records of a users file lie in it, told from its bytes alone: the
// record length by the period of the bytes (which repeat from one record to
// the next), the body's start by the profile names that every body holds at
// bytes 145 to 154, the record header and footer by the bytes around the
// bodies that stay the same or count the records, and the file header and
// footer by where the first and the last record lie.
#pragma once

#include <cstdint>
#include <vector>

#include "describe/security.h"
#include "describe/source_description.h"
#include "proposal/source_bytes.h"
#include "records/record_buffer.h"
#include "records/record_mapper.h"

// The shortest record: a body holds the security name.
inline constexpr std::uint32_t SHORTEST_RECORD = SECURITY_NAME_END;
// The longest: a header, a body and a footer as large as they come.
inline constexpr std::uint32_t LONGEST_RECORD = 3 * SOURCE_RECORD_BUFFER_SIZE;

struct Framing {
  LayoutNumbers numbers{};
  std::uint32_t period = 0;  // RHDR + RSIZE + RFTR
  std::uint64_t records = 0;

  // What the bytes showed.
  std::uint64_t window_records = 0;   // records in the stretch of the file looked at
  std::uint32_t equal_permille = 0;   // of the bytes one record apart, equal
  std::uint32_t chance_permille = 0;  // the same for bytes drawn at random
  // Of the way from chance to every byte equal: how strongly they repeat.
  std::uint32_t repeat_permille = 0;
  std::uint32_t other_period = 0;      // the best length that is no multiple of `period`
  std::uint32_t other_permille = 0;    // its bytes equal
  std::uint32_t profile_permille = 0;  // records whose bytes 145 to 154 read like a profile name
  std::int32_t listed_permille = -1;   // those WCSEC.DES lists; -1 without WCSEC.DES
  std::uint32_t profile_names = 0;     // distinct names seen there
  std::uint32_t anchor_score = 0;      // how much those bytes look like profile names
  bool footer_counts = false;          // the footer's bytes count the records
  bool header_constant = true;         // the header's bytes are the same in every record
  // Where the first record begins when it is not right after the file
  // header's bytes that look like no record: the records before it.
  std::uint64_t unlike_first = 0;
  std::uint64_t unlike_last = 0;
  // The file ends this many bytes into a record: the last one is cut
  // short, and FFTR holds what there is of it.
  std::uint32_t cut = 0;
};

// Why no framing was found.
enum class FramingFailure : std::uint8_t {
  NONE,
  TOO_SHORT,          // shorter than one record
  TOO_SHORT_FOR_TWO,  // too short for its bytes to repeat
  UNREADABLE,         // it cannot be read
  NO_PERIOD,          // no record length makes its bytes repeat
  NO_PROFILE_NAMES,   // they repeat, but no place of every record holds a profile name
};

struct FramingResult {
  std::vector<Framing> candidates;  // the likeliest first
  FramingFailure failure = FramingFailure::NONE;
  std::uint64_t size = 0;     // of the file
  std::uint64_t longest = 0;  // NO_PERIOD: the longest record length looked at
  std::uint32_t period = 0;   // NO_PROFILE_NAMES: the length its bytes repeat at
};

// The framings the bytes allow, the likeliest first, or why none. `table` is
// the security table when WCSEC.DES was read, else null.
FramingResult find_framings(SourceBytes& source, const SecurityTable* table);
