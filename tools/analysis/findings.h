// The signs, drawn from the records, that a description is one change away
// from the right one: a field a byte off, a byte short, read as the wrong
// kind or scaled by mistake, or one left undescribed. Each is data: what it
// is, which fields and bytes it is about and how many records; the words
// for it are the reports'.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/layout_analysis.h"

enum class FindingKind : std::uint8_t {
  NO_USER_WRITTEN,        // every name is empty, NEWUSER or DELETED USER
  OVERLAP,                // two fields read the same bytes
  UNREAD_BESIDE,          // varying bytes no field reads, beside a field
  CHARACTER_BESIDE_TEXT,  // a character the same in every record that touches a text
  LOW_BYTE_STILL,         // a whole number whose low byte never changes while a higher one does
  TEXT_AS_NUMBER,         // a whole number whose every byte is a character
  DATE_INTO_NUMBER,       // a date kind feeding a number field
  ODD_VALUES,             // values that look wrong for the field's kind
  SAME_FOR_EVERY_USER,    // a field no user to be written differs in
  FLAG_MEANS_NOTHING,     // FLAG on a text, date or time
  ZERO_ON_VALUES,         // a field described as zero over varying bytes no field reads
  TEXT_WITHOUT_SIZE,      // a text that reads nothing
  NOT_DESCRIBED,          // fields that keep the sysop record's value
};
inline constexpr int FINDING_KINDS = static_cast<int>(FindingKind::NOT_DESCRIBED) + 1;

// Where a finding's bytes lie against a field it names.
enum class Side : std::uint8_t { AT, BEFORE, AFTER };

struct NamedField {
  int slot;         // or SECURITY_NAME
  ByteRange bytes;  // what it reads
  Side side = Side::AT;
};

struct Finding {
  FindingKind kind;
  // The fields it names, in the order its words name them.
  std::vector<NamedField> fields;
  ByteRange bytes{};           // the bytes it is about
  std::uint16_t type = 0;      // the TYPE it is about
  std::uint8_t character = 0;  // CHARACTER_BESIDE_TEXT: the character
  std::uint64_t values = 0;    // ODD_VALUES: the odd ones; SAME_FOR_EVERY_USER: the users
  std::uint64_t records = 0;   // ODD_VALUES: of how many
  std::array<std::uint64_t, FAULT_COUNT> by_fault{};  // ODD_VALUES
  std::vector<std::uint8_t> value;  // SAME_FOR_EVERY_USER: the destination field's bytes
  std::uint64_t count = 1;          // of what the verdict counts: fields, pairs or bytes

  // The field slots it names, the security name left out.
  std::vector<int> slots() const;
};

// Every sign, most telling first.
std::vector<Finding> findings_of(const LayoutAnalysis& analysis);
