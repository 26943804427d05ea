// The fields of the destination user record as the tools show them: what each
// holds, where it lies and which source field slot feeds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/record_mapper.h"
#include "userrec/user_record.h"

enum class Shown : std::uint8_t { TEXT, PASSWORD, DATE, TIME, BYTE, WORD, REAL };

struct RecordField {
  const char* label;  // column header: what the field holds, or its position
  const char* key;    // CSV header and JSON key
  const char* name;   // the record's own name for it
  std::size_t offset;
  std::size_t width;
  Shown shown;
  int slot;  // the source field slot that feeds it, or SECURITY_LOOKUP
};

#define TARNVALE_FIELD(label, key, member, shown)                                         \
  {                                                                                       \
    label, key, #member, offsetof(UserRecord, member), sizeof(UserRecord::member), shown, \
        slot_feeding(offsetof(UserRecord, member))                                        \
  }

// The fields the mapping writes, in record order; those every user record
// carries over from the sysop record are left out, as no source can change
// them.
inline constexpr RecordField RECORD_FIELDS[] = {
    TARNVALE_FIELD("Name", "name", userName, Shown::TEXT),
    TARNVALE_FIELD("City", "city", city, Shown::TEXT),
    TARNVALE_FIELD("Password", "password", password, Shown::PASSWORD),
    TARNVALE_FIELD("Phone 1", "phone_1", phone1, Shown::TEXT),
    TARNVALE_FIELD("Phone 2", "phone_2", phone2, Shown::TEXT),
    TARNVALE_FIELD("Date 87", "date_87", date87, Shown::DATE),
    TARNVALE_FIELD("Time", "time", time93, Shown::TIME),
    TARNVALE_FIELD("Date 101", "date_101", date101, Shown::DATE),
    TARNVALE_FIELD("Security", "security_level", securityLevel, Shown::BYTE),
    TARNVALE_FIELD("W108", "word_108", word108, Shown::WORD),
    TARNVALE_FIELD("B110", "byte_110", byte110, Shown::BYTE),
    TARNVALE_FIELD("W111", "word_111", word111, Shown::WORD),
    TARNVALE_FIELD("W113", "word_113", word113, Shown::WORD),
    TARNVALE_FIELD("Real 115", "real_115", real115, Shown::REAL),
    TARNVALE_FIELD("Comment 1", "comment_1", comment1, Shown::TEXT),
    TARNVALE_FIELD("Comment 2", "comment_2", comment2, Shown::TEXT),
    TARNVALE_FIELD("W183", "word_183", word183, Shown::WORD),
    TARNVALE_FIELD("Date 185", "date_185", date185, Shown::DATE),
    TARNVALE_FIELD("B191", "byte_191", byte191, Shown::BYTE),
    TARNVALE_FIELD("Real 208", "real_208", real208, Shown::REAL),
    TARNVALE_FIELD("Real 216", "real_216", real216, Shown::REAL),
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
