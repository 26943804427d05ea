// What a source description says about the records of a users file, and what
// the records say back: the bytes each field reads, which bytes vary from
// record to record, and the values that look wrong for their kind. The signs
// that the description is one change away from the right one are drawn from
// it (findings.h).
//
// It takes the layout as given, whether the loaded WC40.DES or a candidate,
// and the records one at a time, each with the destination user record the
// mapping made of it. It keeps a constant amount of memory whatever the
// number of records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/value_faults.h"
#include "describe/description_notes.h"
#include "describe/source_description.h"
#include "fields/field_finder.h"
#include "records/record_mapper.h"
#include "userrec/user_record.h"

// The security name's bytes stand in the slot tables as this index.
inline constexpr int SECURITY_NAME = SOURCE_FIELD_COUNT;

// Bytes of a record body, from `begin` up to `end`; begin == end for none.
struct ByteRange {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

inline constexpr ByteRange SECURITY_NAME_BYTES{SECURITY_NAME_OFFSET, SECURITY_NAME_END};

// The bytes that `field` reads from the record body at `body` in this record
// (0 for a kind that reads none): a length-prefixed text its length byte and
// the characters it takes, a date text up to where its reader stops. `body`
// has the source record buffer's guard behind its RSIZE bytes, and the field
// lies inside the body as the layout check wants it.
std::uint32_t bytes_read(const SourceField& field, const std::uint8_t* body);

// Fewer records than this tell no field of the board's own from bytes a
// field one change away leaves unread.
inline constexpr std::size_t FEW_RECORDS = 20;

// How many record numbers each field keeps of its odd values.
inline constexpr std::size_t FIRST_RECORDS = 5;

// A field the mapping reads, over the records seen.
struct FieldFigures {
  int slot = 0;
  const MappingStep* step = nullptr;
  std::uint64_t odd = 0;  // records with at least one fault
  std::array<std::uint64_t, FAULT_COUNT> by_fault{};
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
  // Made once: whether its kind can look wrong at all (whole numbers hold
  // any bit pattern), and whether what its destination takes can (a number
  // from a text, a day number or minutes from a number).
  bool kind_can_fault = false;
  bool type_can_fault = false;
  // Made once: a date text whose SIZE does not end it, a whole number of
  // more than one byte.
  bool reads_on = false;
  bool wide_whole = false;
  // Of a whole number of two or four bytes: whether every byte of it was a
  // character in every record.
  bool all_characters = true;
  // Of a date text whose SIZE does not end it: the most characters its
  // reader took in any record.
  std::uint32_t date_taken = 0;
};

class LayoutAnalysis {
 public:
  explicit LayoutAnalysis(const Layout& layout);

  // How many records are to come, so that the sample is spread over them.
  void expect(std::uint64_t records);
  // Which lines of the description gave each setting. Without them a POS
  // counts as given where it is not 0.
  void given(const SettingLines& lines);

  // One record: its body (RSIZE bytes with the source record buffer's guard
  // behind them), the destination user record the mapping made of it, and
  // the mapping's verdict on it (never FAILED).
  void add(const std::uint8_t* body, const UserRecord& mapped, Mapped verdict);

  const Layout& layout() const { return layout_; }
  std::uint32_t body_size() const { return body_size_; }
  std::uint64_t records() const { return records_; }
  // Records of each verdict: Mapped::USER for the users to be written.
  std::uint64_t counted(Mapped verdict) const { return verdicts_[static_cast<int>(verdict)]; }
  std::uint64_t written() const { return counted(Mapped::USER); }
  const std::vector<FieldFigures>& figures() const { return figures_; }
  // The record of the first user to be written.
  const UserRecord& first_written() const { return first_written_; }

  // After the records. The bytes of the record body that a slot reads, as
  // far as the records showed (a date text whose SIZE does not end it reads
  // as far as its reader went); SECURITY_NAME gives the security name's.
  ByteRange field_bytes(int slot) const;
  // Whether the slot reads bytes inside the body at all.
  bool reads_inside(int slot) const { return inside_[slot]; }
  // Whether the slot marks bytes as known and carried nowhere: one that
  // feeds nothing, with no kind and a SIZE.
  bool known(int slot) const { return slot >= 0 && slot < SOURCE_FIELD_COUNT && known_[slot]; }
  // Whether the description gives the slot's POS: a zero kind without one
  // claims no bytes.
  bool pos_given(int slot) const { return pos_given_[slot]; }
  // Some of the records' bodies, spread over them as expected, with the
  // guard behind the last.
  const Sample& sample() const { return sample_; }
  // Whether byte `at` of the body differed between any two records.
  bool byte_varies(std::uint32_t at) const { return at < body_size_ && differs_[at] != 0; }
  bool varies_within(std::uint32_t begin, std::uint32_t end) const;
  // Byte `at` of the first record's body.
  std::uint8_t first_byte(std::uint32_t at) const { return first_body_[at]; }

 private:
  // Each user to be written, in the records' order: whether each
  // destination field differs between them.
  void note_written(const UserRecord& mapped);
  // What is told of the record as a whole: its verdict, its bytes against
  // the first record's, the sample.
  void add_record(const std::uint8_t* body, Mapped verdict);
  void count_faults(FieldFigures& f, Faults faults, std::uint64_t number);
  void compare_with_first(const std::uint8_t* body);
  void figure(FieldFigures& figures, const std::uint8_t* body, std::uint64_t number);
  void keep_in_sample(const std::uint8_t* body);
  bool covered_by_other(int slot, std::uint32_t at) const;

  Layout layout_;
  std::uint32_t body_size_;
  std::vector<FieldFigures> figures_;
  // The figures whose values can tell anything, by their place in figures_.
  std::vector<std::size_t> looked_at_;
  // The date texts whose SIZE does not end them, of slots the mapping does
  // not read.
  std::vector<int> unmapped_dates_;
  // Whether each slot reads inside the body at all, and whether it marks
  // known bytes.
  bool inside_[SOURCE_FIELD_COUNT] = {};
  bool known_[SOURCE_FIELD_COUNT] = {};
  bool pos_given_[SOURCE_FIELD_COUNT] = {};
  UserRecord first_written_{};
  bool have_written_ = false;
  bool all_vary_ = false;  // every field that reads bytes differs between the users
  // The records the sample holds: one in `sample_step_`.
  static constexpr std::size_t SAMPLE_RECORDS = 256;
  Sample sample_;
  std::uint64_t sample_step_ = 1;
  // Of a date text whose SIZE does not end it, of a slot the mapping does
  // not read: the most characters its reader took in any record.
  std::uint32_t date_taken_[SOURCE_FIELD_COUNT] = {};
  std::vector<std::uint8_t> first_body_;
  std::vector<std::uint8_t> differs_;  // bits that differed from the first record's
  std::uint64_t records_ = 0;
  std::uint64_t verdicts_[static_cast<int>(Mapped::FAILED) + 1] = {};
};

// Which slot reads each byte of the body: a slot, SECURITY_NAME, NO_READER
// or MANY_READERS; and the slots that read any, in slot order.
struct ByteReaders {
  static constexpr int NO_READER = -1;
  static constexpr int MANY_READERS = -2;
  std::vector<int> reader;
  std::vector<int> slots;
};
ByteReaders byte_readers(const LayoutAnalysis& analysis);
