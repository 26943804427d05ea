// What a source description says about the records of a users file, and what
// the records say back: the bytes each field reads, which bytes vary from
// record to record, the values that look wrong for their kind, and the signs
// that the description is one change away from the right one (a field a byte
// off, a byte short, read as the wrong kind or scaled by mistake).
//
// It takes the layout numbers and the field table as given, whether the
// loaded WC40.DES or a candidate, and the records one at a time, each with
// the destination user record the mapping made of it. It keeps a constant
// amount of memory whatever the number of records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "describe/source_description.h"
#include "record_fields.h"
#include "records/record_mapper.h"
#include "userrec/user_record.h"

// What can look wrong with one value of a field.
enum Fault : std::uint8_t {
  CONTROL_BYTES,
  LENGTH_PAST_FIELD,
  NOT_A_DATE,
  NOT_A_TIME,
  NOT_NORMALISED,
  OUT_OF_RANGE,
  EMPTY_NAME,
  NOT_MM_DD_YY,
  TIME_IN_DATE_SLOT,
  DATE_IN_TIME_SLOT,
  DIGITS_BEHIND_DATE,
  PUSHED_OUT_BY_FLAG,
  NOT_A_NUMBER,
  DAY_OUT_OF_RANGE,
  MINUTES_OUT_OF_RANGE,
  FAULT_COUNT,
};
extern const char* const FAULT_NAMES[FAULT_COUNT];
extern const char* const FAULT_KEYS[FAULT_COUNT];

// What the run does with a record.
enum Skip : std::uint8_t { WRITTEN, SKIP_NEWUSER, SKIP_DELETED, SKIP_NO_NAME, SKIP_COUNT };
extern const char* const SKIP_NAMES[SKIP_COUNT];

// The bytes that `field` reads from the record body at `body` in this record
// (0 for a kind that reads none): a length-prefixed text its length byte and
// the characters it takes, a date text up to where its reader stops. `body`
// has the source record buffer's guard behind its RSIZE bytes, and the field
// lies inside the body as the layout check wants it.
std::uint32_t bytes_read(const SourceField& field, const std::uint8_t* body);

// The value of a destination field as the record holds it, as a sysop reads
// it: a text in quotes, a number in decimal.
std::string shown_value(const RecordField& field, const UserRecord& record);

// The letter the map gives a slot: A to Z for 0 to 25, a to g for the rest.
char slot_letter(int slot);

// How many record numbers each field keeps of its odd values.
inline constexpr std::size_t FIRST_RECORDS = 5;

// A field the mapping reads, over the records seen.
struct FieldFigures {
  int slot = 0;
  const MappingStep* step = nullptr;
  const RecordField* into = nullptr;
  std::uint64_t odd = 0;  // records with at least one fault
  std::uint64_t by_fault[FAULT_COUNT] = {};
  std::uint64_t first[FIRST_RECORDS] = {};
  std::size_t first_count = 0;
  // Values too wide for the destination even without FLAG: the converter
  // keeps their low bits whatever the description says.
  std::uint64_t too_wide = 0;
  // Whether the destination's value differs between the users written.
  bool varies = false;
  // Made once: whether another field's bytes lie right behind a date text's
  // eighth, and whether a value may not fit the destination.
  bool field_behind = false;
  bool may_not_fit = false;
  // Of a whole number of two or four bytes: whether every byte of it was a
  // character in every record.
  bool all_characters = true;
};

// One sign that something looks wrong, in words: what it is, naming the
// fields, and what to look at.
struct Finding {
  enum Kind : std::uint8_t {
    ODD_VALUES,
    OVERLAP,
    UNREAD_BESIDE,
    CHARACTER_BESIDE_TEXT,
    LOW_BYTE_STILL,
    TEXT_AS_NUMBER,
    DATE_INTO_NUMBER,
    SAME_FOR_EVERY_USER,
    FLAG_MEANS_NOTHING,
    NOT_DESCRIBED,
    ZERO_ON_VALUES,
    NO_USER_WRITTEN,
    KIND_COUNT,
  };
  Kind kind;
  std::string what;
  std::string look;
  std::uint64_t count = 1;  // of what the verdict counts: fields, pairs or bytes
  std::vector<int> slots;   // the field slots it names
};

class LayoutAnalysis {
 public:
  explicit LayoutAnalysis(const Layout& layout);

  // One record: its body (RSIZE bytes with the source record buffer's guard
  // behind them), the destination user record the mapping made of it, and
  // whether the mapping found it to stand for a user.
  void add(const std::uint8_t* body, const UserRecord& mapped, bool user);

  std::uint64_t records() const { return records_; }
  std::uint64_t skipped(Skip why) const { return skips_[why]; }
  // What the run does with the record added last.
  Skip last_skip() const { return last_skip_; }
  const std::vector<FieldFigures>& figures() const { return figures_; }

  // After the records. The bytes of the record body that a slot reads, as
  // far as the records showed (a date text whose SIZE does not end it reads
  // as far as its reader went): begin == end for none.
  struct Bytes {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  Bytes field_bytes(int slot) const;
  // Whether byte `at` of the body differed between any two records.
  bool byte_varies(std::uint32_t at) const;

  // Every sign that something looks wrong, most telling first.
  std::vector<Finding> findings() const;
  // The verdict's words for them: "2 overlaps", "1 field the same for every
  // user"...
  static std::vector<std::string> verdict_parts(const std::vector<Finding>& findings);
  // What is worth knowing but no description can change.
  std::vector<std::string> information() const;
  // The record body drawn as rows of 32 bytes, with its legend. `colour`
  // adds terminal colours.
  std::string map(bool colour) const;

 private:
  void count_faults(FieldFigures& f, unsigned faults);
  bool varies_within(std::uint32_t begin, std::uint32_t end) const;
  bool covered_by_other(int slot, std::uint32_t at) const;

  Layout layout_;
  std::uint32_t body_size_;
  std::vector<FieldFigures> figures_;
  // The date texts whose SIZE does not end them, of slots the mapping does
  // not read.
  std::vector<int> unmapped_dates_;
  // Whether each slot reads inside the body at all.
  bool inside_[SOURCE_FIELD_COUNT] = {};
  // Of a date text whose SIZE does not end it: the most characters its
  // reader took in any record.
  std::uint32_t date_taken_[SOURCE_FIELD_COUNT] = {};
  std::vector<std::uint8_t> first_body_;
  std::vector<std::uint8_t> differs_;  // bits that differed from the first record's
  UserRecord first_written_{};
  std::uint64_t records_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t skips_[SKIP_COUNT] = {};
  Skip last_skip_ = WRITTEN;
};
