// A Drovane users file as tarnvale-list shows it: one row a 400-byte record,
// as a table, as CSV or as JSON Lines, its texts in the board's own
// characters, the passwords masked unless asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/record_fields.h"

enum class ListingFormat : std::uint8_t { TABLE, CSV, JSON };

struct ListingForm {
  ListingFormat format = ListingFormat::TABLE;
  bool raw = false;  // the texts' bytes as they are, not as UTF-8
  bool show_passwords = false;
  std::vector<const RecordField*> fields;  // shown, in this order
};

// The table's column of a field: its width, or wider for its header and for
// what a number can show.
std::size_t column_width(const RecordField& f);

// The header line (none for JSON) and the row of record `number`.
std::string header(const ListingForm& o);
std::string row(std::uint64_t number, const std::uint8_t* record, const ListingForm& o);

// Whether a record's name is empty, and whether any field holds what its
// kind does not allow.
bool has_empty_name(const std::uint8_t* record);
bool has_odd_field(const std::uint8_t* record);

// A text with its letters folded to capitals, code page 437's own among
// them; and whether the record's name, so folded, holds `wanted`.
std::string folded(std::string text);
bool name_contains(const std::uint8_t* record, const std::string& wanted);

// Whether `name` is the field's name, without regard to case.
bool names_field(const std::string& name, const RecordField& f);

// The table on a terminal `width` columns wide, its last column left free:
// the name first, then the fields a sysop looks at most, then whatever else
// fits, shown in record order.
void fit_to(unsigned width, ListingForm& o);
