// One source record onto the destination user record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "convert/field.h"
#include "convert/field_kinds.h"
#include "convert/text_forms.h"
#include "describe/security.h"
#include "text/char_words.h"
#include "userrec/user_record.h"

// Where the security name lies in every record body, whatever the source
// description says: SECURITY_NAME_SIZE bytes from this offset.
inline constexpr std::size_t SECURITY_NAME_OFFSET = 145;
inline constexpr std::size_t SECURITY_NAME_END = SECURITY_NAME_OFFSET + SECURITY_NAME_SIZE;

// The step that looks the security name up instead of converting a slot.
inline constexpr int SECURITY_LOOKUP = -1;

// One step of the mapping: a source field slot converted into a field of the
// destination user record as a destination type.
struct MappingStep {
  int slot;            // of the source field table, or SECURITY_LOOKUP
  std::size_t offset;  // of the destination field in the user record
  std::int16_t width;  // of the destination field
  std::uint16_t type;  // destination type
};

// The steps in the order they run.
inline constexpr MappingStep MAPPING_STEPS[] = {
    {0, offsetof(UserRecord, userName), sizeof UserRecord::userName, FIELD_BLANK_PADDED},
    {1, offsetof(UserRecord, city), sizeof UserRecord::city, FIELD_BLANK_PADDED},
    {2, offsetof(UserRecord, password), sizeof UserRecord::password, FIELD_BLANK_PADDED},
    {3, offsetof(UserRecord, phone1), sizeof UserRecord::phone1, FIELD_BLANK_PADDED},
    {4, offsetof(UserRecord, phone2), sizeof UserRecord::phone2, FIELD_BLANK_PADDED},
    {5, offsetof(UserRecord, date87), sizeof UserRecord::date87, FIELD_DATE_MMDDYY},
    {6, offsetof(UserRecord, time93), sizeof UserRecord::time93, FIELD_TIME_TEXT},
    {17, offsetof(UserRecord, date101), sizeof UserRecord::date101, FIELD_DATE_MMDDYY},
    {SECURITY_LOOKUP, offsetof(UserRecord, securityLevel), sizeof UserRecord::securityLevel,
     FIELD_NONE},
    {19, offsetof(UserRecord, word108), sizeof UserRecord::word108, FIELD_WORD},
    {20, offsetof(UserRecord, byte110), sizeof UserRecord::byte110, FIELD_BYTE},
    {21, offsetof(UserRecord, word111), sizeof UserRecord::word111, FIELD_WORD},
    {22, offsetof(UserRecord, word113), sizeof UserRecord::word113, FIELD_WORD},
    {23, offsetof(UserRecord, real115), sizeof UserRecord::real115, FIELD_MBF_DOUBLE},
    {24, offsetof(UserRecord, comment1), sizeof UserRecord::comment1, FIELD_BLANK_PADDED},
    {25, offsetof(UserRecord, comment2), sizeof UserRecord::comment2, FIELD_BLANK_PADDED},
    {26, offsetof(UserRecord, word183), sizeof UserRecord::word183, FIELD_WORD},
    {27, offsetof(UserRecord, date185), sizeof UserRecord::date185, FIELD_DATE_MMDDYY},
    {28, offsetof(UserRecord, byte191), sizeof UserRecord::byte191, FIELD_BYTE},
    {29, offsetof(UserRecord, real208), sizeof UserRecord::real208, FIELD_MBF_DOUBLE},
    {30, offsetof(UserRecord, real216), sizeof UserRecord::real216, FIELD_MBF_DOUBLE},
};

// The source field slot that feeds the destination field at `offset`.
constexpr int slot_feeding(std::size_t offset) {
  for (const MappingStep& step : MAPPING_STEPS) {
    if (step.offset == offset) return step.slot;
  }
  return SECURITY_LOOKUP;
}

inline constexpr std::size_t MAPPING_STEP_COUNT = sizeof MAPPING_STEPS / sizeof MAPPING_STEPS[0];

// What the mapping made of one source record.
enum class Mapped : std::uint8_t {
  USER,     // the record is written
  NO_USER,  // its name stands for no user: the record is not written
  FAILED,   // a step failed
};

// The mapping made ready for the source field table and the security table
// as they stand when it is made: what depends on them alone is done here,
// once, and not again for every record. A table changed later needs a new
// one.
class RecordMapper {
 public:
  RecordMapper();

  // Converts the record body in the source record buffer into the
  // destination user record, every step whatever the others gave, and tells
  // whether the record stands for a user. A name that begins with NEWUSER or
  // DELETED USER (letters in any case) or with a zero byte is blanked; a
  // record whose name begins with a blank, so blanked or so converted, is
  // no user's.
  Mapped map() const;
  // The same verdict, for a run that writes only users: the record is
  // converted as far as the verdict needs. A record that stands for no user
  // gets its name blanked and no more, which no record written after it can
  // tell: every step writes the whole of its field whatever the source
  // holds, and its conversion cannot fail (else every step runs, as in map).
  // 135 instructions a record fewer than map on bench/run's example layout
  // and 151 on layout2, where about a fifth of the records stand for no user
  // (callgrind, as bench/run counts them).
  Mapped map_user() const;

 private:
  // Runs every step, whatever the others gave: 0 when all succeeded.
  int convert_all() const;
  template <std::size_t I>
  void prepare_step();
  template <std::size_t... I>
  void prepare_steps(std::index_sequence<I...>);
  // Every step but the name's, none of which can fail.
  void convert_rest() const;
  template <std::size_t I>
  int run_step() const;
  template <std::size_t... I>
  int run_steps(std::index_sequence<I...>) const;
  template <std::size_t... I>
  void run_rest(std::index_sequence<I...>) const;

  struct Prepared {
    StepConversion convert;
    FieldSource source;
    bool copies;  // the conversion is the source's first bytes
  };
  Prepared steps_[MAPPING_STEP_COUNT];
  SecurityIndex security_;
  bool steps_may_fail_ = false;
};

// The same for one record, with a mapper made for it alone: 0 when every
// step succeeded, -1 otherwise.
std::int16_t map_record();

namespace record_mapping_detail {

// "NEWUSER" and "DELETED USER" as words, the first character in the low byte.
constexpr std::uint64_t word_of(const char* text, std::size_t length) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < length && i < 8; ++i)
    word |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8U * i);
  return word;
}
inline constexpr std::uint64_t NEWUSER_WORD = word_of("NEWUSER", 7);
inline constexpr std::uint64_t DELETED_WORD = word_of("DELETED ", 8);
inline constexpr std::uint64_t USER_WORD = word_of("USER", 4);

// Prefix tests over exactly the letters of NEWUSER and DELETED USER.
inline bool stands_for_no_user(const std::uint8_t* name) {
  const std::uint64_t first = fold_word(load_word(name));
  const std::uint64_t second = fold_word(load_word(name + 8));
  return (first & first_bytes(7)) == NEWUSER_WORD ||
         (first == DELETED_WORD && (second & first_bytes(4)) == USER_WORD) || name[0] == 0;
}

}  // namespace record_mapping_detail

// Inline, so that the run's loop branches on the sum and the name themselves
// rather than on a verdict made from them only to be taken apart again: 6
// instructions a record fewer on bench/run's example layout and 10 on
// layout2 (callgrind, as bench/run counts them).
inline Mapped RecordMapper::map() const {
  const int sum = convert_all();
  UserRecord& r = user_record;
  if (record_mapping_detail::stands_for_no_user(r.userName)) {
    copy_text_field(r.userName, sizeof r.userName, FIELD_BLANK_PADDED, "", 1, FIELD_NUL_TERMINATED);
  }
  if (sum != 0) return Mapped::FAILED;
  return r.userName[0] == ' ' ? Mapped::NO_USER : Mapped::USER;
}

inline Mapped RecordMapper::map_user() const {
  if (steps_may_fail_) return map();
  const Prepared& name = steps_[0];
  name.convert(user_record.userName, name.source);
  UserRecord& r = user_record;
  // The empty text copied as the blank-padded name is blanks alone.
  if (record_mapping_detail::stands_for_no_user(r.userName)) {
    std::memset(r.userName, ' ', sizeof r.userName);
    return Mapped::NO_USER;
  }
  if (r.userName[0] == ' ') return Mapped::NO_USER;
  convert_rest();
  return Mapped::USER;
}
