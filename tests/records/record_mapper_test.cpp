// The record mapping over source records laid out by hand, against
// destination records written out byte by byte.
#include "records/record_mapper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "describe/security.h"
#include "describe/source_description.h"
#include "records/record_buffer.h"
#include "support/records.h"
#include "userrec/user_record.h"

namespace {

using namespace std::string_literals;

class RecordMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored as the loader stores lines: upper-cased.
    std::strcpy(security.entries[1], " 30 MEMBER");
    std::strcpy(security.entries[2], "255 SYSOP");
    security.next = 3;
    fill_sysop_record(record_, "Secret");
    prepare_user_records(record_);
  }

  void put(std::size_t at, const std::string& bytes) {
    std::memcpy(body + at, bytes.data(), bytes.size());
  }
  std::string record() const { return {reinterpret_cast<const char*>(&record_), sizeof record_}; }
  // A mapper made for this record alone.
  Mapped map() { return RecordMapper(layout, security).map(body, record_); }

  Layout layout{};
  SecurityTable security{};
  UserRecord record_{};
  std::uint8_t body[SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE]{};
};

// One source field of every kind the mapping meets, one for each of the 20
// converting steps, and the security name.
TEST_F(RecordMapping, EveryStepWritesItsFieldAndNothingElse) {
  // slot: POS, SIZE, TYPE, FLAG
  layout.fields[0] = {0, 26, 8, 0};
  put(0, "\x0A"s + "Ann Archer");
  layout.fields[1] = {26, 12, 9, 0};
  put(26, "Bath, ME    ");
  layout.fields[2] = {40, 16, 8, 0};
  put(40, "\x0F"s + "correct-horse-1");
  layout.fields[3] = {60, 0, 6, 0};
  put(60, "\x82\xB4\x54\x00"s);  // 5551234
  layout.fields[4] = {64, 0, 3, 0};
  put(64, "\xD6\xFF");  // -42
  layout.fields[5] = {66, 0, 25, 0};
  put(66, "12-31-99\0"s);
  layout.fields[6] = {75, 0, 27, 0};
  put(75, "07:45");
  layout.fields[17] = {80, 2, 28, 0};
  put(80, "\x99\x1F");  // 12-25-95
  layout.fields[19] = {82, 0, 4, 0};
  put(82, "\x34\x12");
  layout.fields[20] = {84, 0, 2, 0};
  put(84, "\x18");
  layout.fields[21] = {85, 5, 9, 0};
  put(85, "  300");
  layout.fields[22] = {90, 0, 4, 1};
  put(90, "\x03\x00"s);  // 3, scaled to 3072
  layout.fields[23] = {92, 8, 14, 1};
  put(92, "\0\0\0\0\0\0\0\x81"s);  // 1, scaled to 1024
  layout.fields[24] = {100, 31, 8, 0};
  put(100, "\x05"s + "Hello");
  layout.fields[25] = {120, 0, 30, 0};
  layout.fields[26] = {125, 0, 3, 0};
  put(125, "\xFF\xFF");
  layout.fields[27] = {127, 2, 29, 0};
  put(127, "\x2E\x22");  // 01-02-03, high byte first
  layout.fields[28] = {129, 0, 2, 0};
  put(129, "Z");
  layout.fields[29] = {130, 6, 9, 1};
  put(130, "12.75 ");  // scaled to 13056
  layout.fields[30] = {136, 0, 6, 0};
  put(136, "\xFB\xFF\xFF\xFF");  // -5
  put(145, "member    ");
  // Slots the mapping does not read.
  layout.fields[7] = {0, 20, 9, 0};
  layout.fields[18] = {0, 2, 4, 0};
  layout.fields[31] = {0, 1, 2, 0};

  std::string expected = user_record_base("Secret");
  put_text(expected, 0, 25, "Ann Archer");
  put_text(expected, 25, 24, "Bath, ME");
  put_text(expected, 49, 12, "correct-hors");
  put_text(expected, 61, 13, "5551234");
  put_text(expected, 74, 13, "-42");
  put_text(expected, 87, 6, "123199");
  put_text(expected, 93, 5, "07:45");
  put_text(expected, 101, 6, "122595");
  put_bytes(expected, 107, "\x1E");  // level 30
  put_bytes(expected, 108, "\x34\x12");
  put_bytes(expected, 110, "\x18");
  put_bytes(expected, 111, "\x2C\x01");  // 300
  put_bytes(expected, 113, "\x00\x0C"s);
  put_bytes(expected, 115, "\0\0\0\0\0\0\0\x8B"s);
  put_text(expected, 123, 30, "Hello");
  put_text(expected, 153, 30, "");
  put_bytes(expected, 183, "\xFF\xFF");
  put_text(expected, 185, 6, "010203");
  put_bytes(expected, 191, "Z");
  put_bytes(expected, 208, "\0\0\0\0\0\0\x4C\x8E"s);
  put_bytes(expected, 216, "\0\0\0\0\0\0\xA0\x83"s);

  testing::internal::CaptureStdout();
  EXPECT_EQ(map(), Mapped::USER);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(first_difference(record(), expected), "same");
}

// The names that stand for no user are blanked, and no record whose name
// begins with a blank is a user's; the verdict says which rule held.
TEST_F(RecordMapping, NamesThatStandForNoUserAreBlankedAndTheirRecordsAreNoUsers) {
  layout.fields[0] = {0, 25, 9, 0};
  const struct {
    std::string name;
    std::string field;  // after the mapping
    Mapped mapped;
  } cases[] = {
      {"NEWUSER", "", Mapped::NEWUSER},
      {"NewUser7", "", Mapped::NEWUSER},
      {"newuser smith", "", Mapped::NEWUSER},
      {"DELETED USER", "", Mapped::DELETED_USER},
      {"deleted user 2", "", Mapped::DELETED_USER},
      {"\0\0ANN"s, "", Mapped::NO_NAME},
      {" LEAD", " LEAD", Mapped::NO_NAME},
      {"", "", Mapped::NO_NAME},
      {"DELETED", "DELETED", Mapped::USER},
      {"NEWUSE", "NEWUSE", Mapped::USER},
      {"DELETED  USER", "DELETED  USER", Mapped::USER},
      {"ANN\0"s, "ANN\0"s, Mapped::USER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(body, ' ', 25);
    put(0, c.name);
    EXPECT_EQ(map(), c.mapped);
    std::string expected(25, ' ');
    expected.replace(0, c.field.size(), c.field);
    EXPECT_EQ(record().substr(0, 25), expected);
  }
}

// The layout check refuses such a kind; the mapping itself still runs every
// step and fails the record.
TEST_F(RecordMapping, AFailingStepStopsNoOtherStep) {
  layout.fields[0] = {0, 10, 9, 0};
  put(0, "ANN       ");
  layout.fields[5] = {20, 0, 5, 0};
  layout.fields[30] = {30, 0, 2, 0};
  put(30, "\x07");
  put(145, "SYSOP");
  testing::internal::CaptureStdout();
  EXPECT_EQ(map(), Mapped::FAILED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nNeed new source      type (5)");
  std::string expected = user_record_base("Secret");
  put_text(expected, 0, 25, "ANN");
  put_bytes(expected, 107, "\xFF");
  put_bytes(expected, 216, "\0\0\0\0\0\0\x60\x83"s);  // 7
  EXPECT_EQ(first_difference(record(), expected), "same");
}

// An integer field into a byte or a word, of every kind and scaled or not,
// gives what the field conversion gives it.
TEST_F(RecordMapping, IntegerFieldsGiveWhatTheirConversionGives) {
  const std::string bytes = "\xF3\x9A\x81\xC4"s;
  put(0, "\x03"s + "ANN");
  layout.fields[0] = {0, 26, 8, 0};
  put(40, bytes);
  for (std::uint16_t kind : {FIELD_BYTE, FIELD_INT16, FIELD_WORD, FIELD_INT32}) {
    for (std::uint8_t flag : {0, 1}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " flag " + std::to_string(flag));
      // Slot 20 feeds a byte, slot 19 a word.
      layout.fields[19] = {40, 0, kind, flag};
      layout.fields[20] = {40, 0, kind, flag};
      EXPECT_EQ(map(), Mapped::USER);
      std::uint8_t word[2], byte[1];
      convert_field(word, 2, FIELD_WORD, bytes.data(), 0, kind, flag);
      convert_field(byte, 1, FIELD_BYTE, bytes.data(), 0, kind, flag);
      EXPECT_EQ(record().substr(108, 3), std::string(reinterpret_cast<char*>(word), 2) +
                                             std::string(reinterpret_cast<char*>(byte), 1));
    }
  }
}

// A run that writes only users converts a record that stands for no user no
// further than its name. The records written after such a one are the same,
// to the byte, as where every record is converted whole; where a step could
// fail, every record is converted whole.
TEST_F(RecordMapping, ARunThatWritesOnlyUsersWritesTheSameRecords) {
  layout.fields[0] = {0, 26, 8, 0};
  layout.fields[1] = {26, 0, 25, 0};
  layout.fields[2] = {40, 16, 8, 0};
  layout.fields[17] = {60, 2, 28, 0};
  layout.fields[21] = {62, 0, 4, 0};
  layout.fields[23] = {64, 8, 14, 1};
  layout.fields[30] = {72, 0, 6, 0};
  // Each step gets other bytes in each record.
  const std::string names[] = {"\x03"s + "ANN", "\x07"s + "NEWUSER",      "\x04"s + " BOB",
                               "\x03"s + "CAT", "\x0C"s + "DELETED USER", "\x03"s + "DAN"};
  auto convert = [&](bool whole) {
    fill_sysop_record(record_, "Secret");
    prepare_user_records(record_);
    RecordMapper mapper(layout, security);
    std::string verdicts;
    std::string written;
    for (std::size_t r = 0; r < std::size(names); ++r) {
      std::memset(body, static_cast<int>(r * 37 + 1), 145);
      put(0, names[r]);
      put(26, "0" + std::to_string(r + 1) + "-1" + std::to_string(r) + "-9" + std::to_string(r));
      put(145, r % 2 == 0 ? "SYSOP     " : "MEMBER    ");
      const Mapped mapped = whole ? mapper.map(body, record_) : mapper.map_user(body, record_);
      verdicts += std::to_string(static_cast<int>(mapped));
      if (mapped == Mapped::USER) written += record();
    }
    return verdicts + written;
  };
  const std::string whole = convert(true);
  EXPECT_EQ(whole.substr(0, 6), "013020");
  EXPECT_EQ(first_difference(convert(false), whole), "same");
  // A kind the layout check refuses fails every record, whatever its name.
  layout.fields[19] = {80, 0, 5, 0};
  testing::internal::CaptureStdout();
  const std::string failed = convert(false);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(failed, "444444");
}

}  // namespace
