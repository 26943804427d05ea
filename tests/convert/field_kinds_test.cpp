// The table of field type codes, held against the list of codes written out
// here once: everything else takes its codes from the table.
#include "convert/field_kinds.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FieldKinds, EachCodeHasItsRolesAndItsBytes) {
  struct Row {
    std::uint16_t code;
    bool source;
    bool destination;
    std::uint32_t reads;   // with a SIZE of 40
    std::uint32_t writes;  // with a width of 30
  };
  constexpr std::uint32_t NOTHING = READS_NOTHING;
  const Row rows[] = {
      {0, true, false, NOTHING, 0},   {2, true, true, 1, 1},         {3, true, false, 2, 0},
      {4, true, true, 2, 2},          {6, true, false, 4, 0},        {7, false, false, NOTHING, 0},
      {8, true, false, 40, 0},        {9, true, true, 40, 30},       {14, true, true, 8, 8},
      {24, false, true, NOTHING, 30}, {25, true, true, 8, 30},       {26, false, true, NOTHING, 30},
      {27, true, true, 5, 30},        {28, true, true, 2, 0},        {29, true, true, 2, 0},
      {30, true, false, NOTHING, 0},  {31, true, false, NOTHING, 0},
  };
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    const auto c = static_cast<std::uint16_t>(code);
    Row expected{c, false, false, NOTHING, 0};
    for (const Row& r : rows) {
      if (r.code == c) expected = r;
    }
    SCOPED_TRACE(code);
    EXPECT_EQ(is_source_kind(c), expected.source);
    EXPECT_EQ(is_destination_type(c), expected.destination);
    EXPECT_EQ(source_bytes(c, 40), expected.reads);
    EXPECT_EQ(destination_bytes(c, 30), expected.writes);
    EXPECT_EQ(field_kind(c).name != nullptr, expected.source || expected.destination || c == 7);
    if (HasFailure()) return;
  }
  // A text kind reads its SIZE, whatever it is; a text type writes its width.
  EXPECT_EQ(source_bytes(FIELD_LENGTH_PREFIXED, 0), 0U);
  EXPECT_EQ(source_bytes(FIELD_BLANK_PADDED, 65535), 65535U);
  EXPECT_EQ(destination_bytes(FIELD_TIME_TEXT, -1), 0U);
}

// How far a field may read in any record: a text at most its length byte and
// 255 characters, a date text until its year ends unless its SIZE ends it.
TEST(FieldKinds, TheBytesAFieldCanReachAreBoundedByItsReader) {
  const struct {
    std::uint16_t kind;
    std::uint16_t size;
    std::uint32_t reached;
  } rows[] = {
      {FIELD_LENGTH_PREFIXED, 26, 26},   {FIELD_LENGTH_PREFIXED, 300, 256},
      {FIELD_LENGTH_PREFIXED, 40000, 0}, {FIELD_BLANK_PADDED, 13, 13},
      {FIELD_BLANK_PADDED, 300, 255},    {FIELD_BLANK_PADDED, 32768, 0},
      {FIELD_DATE_TEXT, 0, 11},          {FIELD_DATE_TEXT, 7, 11},
      {FIELD_DATE_TEXT, 8, 8},           {FIELD_DATE_TEXT, 10, 10},
      {FIELD_DATE_TEXT, 12, 11},         {FIELD_DATE_TEXT, 65535, 11},
      {FIELD_TIME_TEXT, 2, 5},           {FIELD_MBF_DOUBLE, 0, 8},
      {FIELD_ZERO_30, 8, READS_NOTHING}, {FIELD_NONE, 8, READS_NOTHING},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(source_bytes_reached(r.kind, r.size), r.reached) << r.kind << " " << r.size;
  }
}

}  // namespace
