// The fields of the destination user record as the tools show them: what each
// holds, where it lies and which source field slot feeds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/record_mapper.h"
#include "userrec/user_record.h"

enum class Shown : std::uint8_t { TEXT, PASSWORD, DATE, TIME, BYTE, WORD, REAL };

// Every tool spells a field one way, the record's own: the table's header,
// the CSV header and the JSON key, and what --fields takes.
struct RecordField {
  const char* name;  // the record's own name for it: "userName", "date87"
  std::size_t offset;
  std::size_t width;
  Shown shown;
  int slot;  // the source field slot that feeds it, or SECURITY_LOOKUP
};

#define TARNVALE_FIELD(member, shown)                                         \
  {                                                                           \
#member, offsetof(UserRecord, member), sizeof(UserRecord::member), shown, \
        slot_feeding(offsetof(UserRecord, member))                            \
  }

// The fields the mapping writes, in record order; those every user record
// carries over from the sysop record are left out, as no source can change
// them.
inline constexpr RecordField RECORD_FIELDS[] = {
    TARNVALE_FIELD(userName, Shown::TEXT),      TARNVALE_FIELD(city, Shown::TEXT),
    TARNVALE_FIELD(password, Shown::PASSWORD),  TARNVALE_FIELD(phone1, Shown::TEXT),
    TARNVALE_FIELD(phone2, Shown::TEXT),        TARNVALE_FIELD(date87, Shown::DATE),
    TARNVALE_FIELD(time93, Shown::TIME),        TARNVALE_FIELD(date101, Shown::DATE),
    TARNVALE_FIELD(securityLevel, Shown::BYTE), TARNVALE_FIELD(word108, Shown::WORD),
    TARNVALE_FIELD(byte110, Shown::BYTE),       TARNVALE_FIELD(word111, Shown::WORD),
    TARNVALE_FIELD(word113, Shown::WORD),       TARNVALE_FIELD(real115, Shown::REAL),
    TARNVALE_FIELD(comment1, Shown::TEXT),      TARNVALE_FIELD(comment2, Shown::TEXT),
    TARNVALE_FIELD(word183, Shown::WORD),       TARNVALE_FIELD(date185, Shown::DATE),
    TARNVALE_FIELD(byte191, Shown::BYTE),       TARNVALE_FIELD(real208, Shown::REAL),
    TARNVALE_FIELD(real216, Shown::REAL),
};

#undef TARNVALE_FIELD

// The field a slot feeds, or nullptr for a slot that feeds nothing.
const RecordField* field_fed_by(int slot);

// Whether the field holds a number rather than a text.
bool is_number(const RecordField& f);

// The number a field holds at `p`, in decimal.
std::string field_number(const RecordField& f, const std::uint8_t* p);

// The value of a destination field at `p` as a sysop reads it: a text in
// quotes, a number in decimal.
std::string shown_value(const RecordField& field, const std::uint8_t* p);
