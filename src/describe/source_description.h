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

// The first line of every source description file.
inline constexpr char SOURCE_DESCRIPTION_HEADER[] = "Tarnvale Source Description File";

// What a source description file says: the layout numbers and the source
// field table.
struct Layout {
  LayoutNumbers numbers{};
  SourceField fields[SOURCE_FIELD_COUNT]{};
};

struct DescriptionNotes;

// Reads the description file `name` into `layout` (zeroed first). 0 when the
// file opened, its header line matched and every line was read; -1
// otherwise, with `layout` zero and `why` (when given) telling what failed.
// `notes`, when given, gets what the lines say that is not read as written.
std::int16_t read_source_description(const char* name, Layout& layout, LoadFailure* why = nullptr,
                                     DescriptionNotes* notes = nullptr);

// The converter's layout, the one its run and mapping use, and its two
// tables by their own names.
extern Layout source_layout;
extern LayoutNumbers& layout_numbers;
extern SourceField (&source_fields)[SOURCE_FIELD_COUNT];

// read_source_description into the converter's layout.
std::int16_t load_source_description(const char* name, LoadFailure* why = nullptr);
