// The source description file: the layout of the source users file.
#pragma once

#include <cstdint>

#include "describe/description_lines.h"

// The five byte counts that walk the source users file.
struct LayoutNumbers {
  std::uint16_t FHDR;   // file header, before the first record
  std::uint16_t RHDR;   // each record's header
  std::uint16_t RSIZE;  // each record's body; field positions count from its first byte
  std::uint16_t RFTR;   // each record's footer
  std::uint16_t FFTR;   // file footer, after the last record
};

// Where one source field lies in the record body and what it holds.
struct SourceField {
  std::uint16_t POS;   // offset from the start of the record body
  std::uint16_t SIZE;  // bytes, for the text kinds
  std::uint16_t TYPE;  // source kind
  std::uint8_t FLAG;   // bit 0: multiply the value by 1024
};

inline constexpr int SOURCE_FIELD_COUNT = 33;

extern LayoutNumbers layout_numbers;
extern SourceField source_fields[SOURCE_FIELD_COUNT];

// Reads the description file `name` into `layout_numbers` and `source_fields`
// (both zeroed first). 0 when the file opened, its header line matched and
// every line was read; -1 otherwise, with both tables zero and `why` (when
// given) telling what failed.
std::int16_t load_source_description(const char* name, LoadFailure* why = nullptr);
