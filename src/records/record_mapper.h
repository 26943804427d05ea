// One source record onto a destination user record: which slot feeds which
// destination field, and the mapping made ready for one layout and one
// security table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "convert/field.h"
#include "convert/field_kinds.h"
#include "convert/text_forms.h"
#include "describe/security.h"
#include "describe/source_description.h"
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

// The slots the mapping reads, by the destination field each feeds.
inline constexpr int NAME_SLOT = 0;
inline constexpr int CITY_SLOT = 1;
inline constexpr int PASSWORD_SLOT = 2;
inline constexpr int PHONE1_SLOT = 3;
inline constexpr int PHONE2_SLOT = 4;
inline constexpr int DATE87_SLOT = 5;
inline constexpr int TIME93_SLOT = 6;
inline constexpr int DATE101_SLOT = 17;
inline constexpr int WORD108_SLOT = 19;
inline constexpr int BYTE110_SLOT = 20;
inline constexpr int WORD111_SLOT = 21;
inline constexpr int WORD113_SLOT = 22;
inline constexpr int REAL115_SLOT = 23;
inline constexpr int COMMENT1_SLOT = 24;
inline constexpr int COMMENT2_SLOT = 25;
inline constexpr int WORD183_SLOT = 26;
inline constexpr int DATE185_SLOT = 27;
inline constexpr int BYTE191_SLOT = 28;
inline constexpr int REAL208_SLOT = 29;
inline constexpr int REAL216_SLOT = 30;

#define TARNVALE_STEP(slot, member, type) \
  { slot, offsetof(UserRecord, member), sizeof UserRecord::member, type }

// The steps in the order they run.
inline constexpr MappingStep MAPPING_STEPS[] = {
    TARNVALE_STEP(NAME_SLOT, userName, FIELD_BLANK_PADDED),
    TARNVALE_STEP(CITY_SLOT, city, FIELD_BLANK_PADDED),
    TARNVALE_STEP(PASSWORD_SLOT, password, FIELD_BLANK_PADDED),
    TARNVALE_STEP(PHONE1_SLOT, phone1, FIELD_BLANK_PADDED),
    TARNVALE_STEP(PHONE2_SLOT, phone2, FIELD_BLANK_PADDED),
    TARNVALE_STEP(DATE87_SLOT, date87, FIELD_DATE_MMDDYY),
    TARNVALE_STEP(TIME93_SLOT, time93, FIELD_TIME_TEXT),
    TARNVALE_STEP(DATE101_SLOT, date101, FIELD_DATE_MMDDYY),
    TARNVALE_STEP(SECURITY_LOOKUP, securityLevel, FIELD_NONE),
    TARNVALE_STEP(WORD108_SLOT, word108, FIELD_WORD),
    TARNVALE_STEP(BYTE110_SLOT, byte110, FIELD_BYTE),
    TARNVALE_STEP(WORD111_SLOT, word111, FIELD_WORD),
    TARNVALE_STEP(WORD113_SLOT, word113, FIELD_WORD),
    TARNVALE_STEP(REAL115_SLOT, real115, FIELD_MBF_DOUBLE),
    TARNVALE_STEP(COMMENT1_SLOT, comment1, FIELD_BLANK_PADDED),
    TARNVALE_STEP(COMMENT2_SLOT, comment2, FIELD_BLANK_PADDED),
    TARNVALE_STEP(WORD183_SLOT, word183, FIELD_WORD),
    TARNVALE_STEP(DATE185_SLOT, date185, FIELD_DATE_MMDDYY),
    TARNVALE_STEP(BYTE191_SLOT, byte191, FIELD_BYTE),
    TARNVALE_STEP(REAL208_SLOT, real208, FIELD_MBF_DOUBLE),
    TARNVALE_STEP(REAL216_SLOT, real216, FIELD_MBF_DOUBLE),
};

#undef TARNVALE_STEP

// The slots of each kind of destination value, in slot order.
inline constexpr int PHONE_SLOTS[] = {PHONE1_SLOT, PHONE2_SLOT};
inline constexpr int COMMENT_SLOTS[] = {COMMENT1_SLOT, COMMENT2_SLOT};
inline constexpr int DATE_SLOTS[] = {DATE87_SLOT, DATE101_SLOT, DATE185_SLOT};
// The whole numbers: bytes and words.
inline constexpr int COUNTER_SLOTS[] = {WORD108_SLOT, BYTE110_SLOT, WORD111_SLOT,
                                        WORD113_SLOT, WORD183_SLOT, BYTE191_SLOT};
inline constexpr int REAL_SLOTS[] = {REAL115_SLOT, REAL208_SLOT, REAL216_SLOT};

// The source field slot that feeds the destination field at `offset`.
constexpr int slot_feeding(std::size_t offset) {
  for (const MappingStep& step : MAPPING_STEPS) {
    if (step.offset == offset) return step.slot;
  }
  return SECURITY_LOOKUP;
}

inline constexpr std::size_t MAPPING_STEP_COUNT = sizeof MAPPING_STEPS / sizeof MAPPING_STEPS[0];

// The slots the mapping reads nothing from: a description may give them a
// field of the board's own, which no destination field receives.
inline constexpr int SPARE_SLOTS[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 31, 32};

// The destination type the slot feeds, FIELD_NONE for a slot that feeds
// nothing.
constexpr std::uint16_t type_fed_by(int slot) {
  for (const MappingStep& step : MAPPING_STEPS) {
    if (step.slot == slot) return step.type;
  }
  return FIELD_NONE;
}

namespace record_mapping_detail {
template <std::size_t N>
constexpr bool all_of_type(const int (&slots)[N], std::uint16_t type) {
  for (int slot : slots) {
    if (type_fed_by(slot) != type) return false;
  }
  return true;
}
}  // namespace record_mapping_detail
static_assert(record_mapping_detail::all_of_type(PHONE_SLOTS, FIELD_BLANK_PADDED));
static_assert(record_mapping_detail::all_of_type(COMMENT_SLOTS, FIELD_BLANK_PADDED));
static_assert(record_mapping_detail::all_of_type(DATE_SLOTS, FIELD_DATE_MMDDYY));
static_assert(record_mapping_detail::all_of_type(REAL_SLOTS, FIELD_MBF_DOUBLE));
static_assert(record_mapping_detail::all_of_type(SPARE_SLOTS, FIELD_NONE));

// What the mapping made of one source record: written, or why not.
enum class Mapped : std::uint8_t {
  USER,          // the record is written
  NEWUSER,       // its name begins with NEWUSER: not written
  DELETED_USER,  // its name begins with DELETED USER: not written
  NO_NAME,       // its name begins with a blank or a zero byte: not written
  FAILED,        // a step failed
};

// The mapping made ready for one layout and one security table: what
// depends on them alone is done here, once, and not again for every record.
// Neither is looked at again; a table changed later needs a new mapper.
class RecordMapper {
 public:
  RecordMapper(const Layout& layout, const SecurityTable& table);

  // Converts the record body at `body` into `record`, every step whatever
  // the others gave, and tells whether the record stands for a user. A name
  // that begins with NEWUSER or DELETED USER (letters in any case) or with a
  // zero byte is blanked; a record whose name begins with a blank, so
  // blanked or so converted, is no user's. `body` holds the layout's RSIZE
  // bytes with a guard behind them as the source record buffer has; the
  // fields converted are those of the layout, which the layout check let
  // through.
  Mapped map(const std::uint8_t* body, UserRecord& record);
  // The same verdict, for a run that writes only users: the record is
  // converted as far as the verdict needs. A record that stands for no user
  // gets its name blanked and no more, which no record written after it can
  // tell: every step writes the whole of its field whatever the source
  // holds, and its conversion cannot fail (else every step runs, as in map).
  // 135 instructions a record fewer than map on bench/run's example layout
  // and 151 on layout2, where about a fifth of the records stand for no user
  // (callgrind, as bench/run counts them).
  Mapped map_user(const std::uint8_t* body, UserRecord& record);

 private:
  // The fields' bytes in the body at `body`: a run maps every record in one
  // place, so this is done once.
  void read_from(const std::uint8_t* body) {
    if (body != body_) point_at(body);
  }
  void point_at(const std::uint8_t* body);
  // Runs every step, whatever the others gave: 0 when all succeeded.
  int convert_all(std::uint8_t* record) const;
  template <std::size_t I>
  void prepare_step(const Layout& layout);
  template <std::size_t... I>
  void prepare_steps(const Layout& layout, std::index_sequence<I...>);
  // Every step but the name's, none of which can fail.
  void convert_rest(std::uint8_t* record) const;
  template <std::size_t I>
  int run_step(std::uint8_t* record) const;
  template <std::size_t... I>
  int run_steps(std::uint8_t* record, std::index_sequence<I...>) const;
  template <std::size_t... I>
  void run_rest(std::uint8_t* record, std::index_sequence<I...>) const;

  struct Prepared {
    StepConversion convert;
    FieldSource source;
    std::uint16_t pos;  // of the field in the body
    bool copies;        // the conversion is the source's first bytes
  };
  Prepared steps_[MAPPING_STEP_COUNT];
  SecurityIndex security_;
  const std::uint8_t* body_ = nullptr;
  bool steps_may_fail_ = false;
};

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

// Prefix tests over exactly the letters of NEWUSER and DELETED USER, then
// the zero byte: USER when none holds.
inline Mapped no_user_by_name(const std::uint8_t* name) {
  const std::uint64_t first = fold_word(load_word(name));
  const std::uint64_t second = fold_word(load_word(name + 8));
  if ((first & first_bytes(7)) == NEWUSER_WORD) return Mapped::NEWUSER;
  if (first == DELETED_WORD && (second & first_bytes(4)) == USER_WORD) return Mapped::DELETED_USER;
  return name[0] == 0 ? Mapped::NO_NAME : Mapped::USER;
}

}  // namespace record_mapping_detail

// Inline, so that the run's loop branches on the sum and the name themselves
// rather than on a verdict made from them only to be taken apart again: 6
// instructions a record fewer on bench/run's example layout and 10 on
// layout2 (callgrind, as bench/run counts them).
inline Mapped RecordMapper::map(const std::uint8_t* body, UserRecord& record) {
  read_from(body);
  const int sum = convert_all(reinterpret_cast<std::uint8_t*>(&record));
  Mapped verdict = record_mapping_detail::no_user_by_name(record.userName);
  if (verdict != Mapped::USER) {
    copy_text_field(record.userName, sizeof record.userName, FIELD_BLANK_PADDED, "", 1,
                    FIELD_NUL_TERMINATED);
  } else if (record.userName[0] == ' ') {
    verdict = Mapped::NO_NAME;
  }
  return sum != 0 ? Mapped::FAILED : verdict;
}

inline Mapped RecordMapper::map_user(const std::uint8_t* body, UserRecord& record) {
  if (steps_may_fail_) return map(body, record);
  read_from(body);
  const Prepared& name = steps_[0];
  name.convert(record.userName, name.source);
  // The empty text copied as the blank-padded name is blanks alone.
  const Mapped verdict = record_mapping_detail::no_user_by_name(record.userName);
  if (verdict != Mapped::USER) {
    std::memset(record.userName, ' ', sizeof record.userName);
    return verdict;
  }
  if (record.userName[0] == ' ') return Mapped::NO_NAME;
  convert_rest(reinterpret_cast<std::uint8_t*>(&record));
  return Mapped::USER;
}
