// The record mapping against its table worked through by hand with the
// general field conversion, over random descriptions that change from one
// record to the next, as a new source description would.
#include "driver/record_mapping.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "convert/field.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "driver/source_record.h"
#include "userrec/user_record.h"

namespace {

struct Step {
  int slot;
  std::size_t offset;
  std::int16_t width;
  std::uint16_t type;
};

// Steps 1 to 21 but the security lookup, which is tested with the security
// definitions.
const Step kSteps[] = {
    {0, 0, 25, 9},   {1, 25, 24, 9},   {2, 49, 12, 9},   {3, 61, 13, 9},   {4, 74, 13, 9},
    {5, 87, 6, 24},  {6, 93, 5, 27},   {17, 101, 6, 24}, {19, 108, 2, 4},  {20, 110, 1, 2},
    {21, 111, 2, 4}, {22, 113, 2, 4},  {23, 115, 8, 14}, {24, 123, 30, 9}, {25, 153, 30, 9},
    {26, 183, 2, 4}, {27, 185, 6, 24}, {28, 191, 1, 2},  {29, 208, 8, 14}, {30, 216, 8, 14},
};

bool begins_folded(const unsigned char* name, const char* word) {
  for (std::size_t i = 0; word[i] != '\0'; ++i) {
    const unsigned char c = name[i];
    if ((c >= 'a' && c <= 'z' ? c - 32 : c) != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

TEST(RecordMapping, EveryStepConvertsItsSlotLikeTheGeneralConversionAsKindsChange) {
  std::mt19937 random(17);
  std::memset(&security_table, 0, sizeof security_table);
  security_table.next = 1;  // no definitions: every profile is unlisted
  const std::uint16_t kinds[] = {0, 2, 3, 4, 6, 8, 9, 14, 25, 27, 28, 29, 30, 31, 7, 1};
  static const char alphabet[] = "0123456789-: abcNEWUSRDLT\0";
  testing::internal::CaptureStdout();
  for (int record = 0; record < 3000; ++record) {
    // A new description now and then, and a new record every time.
    if (record % 3 == 0) {
      for (SourceField& f : source_fields) {
        const bool rare = random() % 16 == 0;
        f.TYPE = rare ? kinds[14 + random() % 2] : kinds[random() % 14];
        f.POS = static_cast<std::uint16_t>(random() % 400);
        f.SIZE = static_cast<std::uint16_t>(random() % 40);
        f.FLAG = static_cast<std::uint8_t>(random());
      }
    }
    for (std::size_t i = 0; i < 512; ++i)
      source_record_buffer[i] = static_cast<std::uint8_t>(alphabet[random() % (sizeof alphabet)]);
    // Now and then a name the name rule blanks, as a length-prefixed text.
    if (random() % 4 == 0) {
      const std::uint8_t newUser[] = {7, 'N', 'e', 'w', 'U', 's', 'e', 'r'};
      std::memcpy(source_record_buffer + source_fields[0].POS, newUser, sizeof newUser);
    }

    UserRecord before;
    auto* bytes = reinterpret_cast<unsigned char*>(&before);
    for (std::size_t i = 0; i < sizeof before; ++i)
      bytes[i] = static_cast<unsigned char>(random());

    UserRecord expected = before;
    auto* out = reinterpret_cast<unsigned char*>(&expected);
    int sum = 0;
    for (const Step& step : kSteps) {
      const SourceField& f = source_fields[step.slot];
      sum += convert_field(out + step.offset, step.width, step.type, source_record_buffer + f.POS,
                           static_cast<std::int16_t>(f.SIZE), f.TYPE, f.FLAG);
    }
    expected.securityLevel = 10;
    if (begins_folded(out, "NEWUSER") || begins_folded(out, "DELETED USER") || out[0] == 0)
      std::memset(out, ' ', 25);

    user_record = before;
    const std::int16_t result = map_record();
    if (result != (sum == 0 ? 0 : -1) ||
        std::memcmp(&user_record, &expected, sizeof expected) != 0) {
      testing::internal::GetCapturedStdout();
      FAIL() << "record " << record;
    }
  }
  testing::internal::GetCapturedStdout();
  for (SourceField& f : source_fields)
    f = SourceField{};
}

}  // namespace
