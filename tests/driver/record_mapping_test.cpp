// map_record: the record in the source record buffer onto the destination
// user record, by the converter's own layout and security table.
#include "driver/record_mapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "describe/security.h"
#include "describe/source_description.h"
#include "driver/source_record.h"
#include "support/program_state.h"
#include "userrec/user_record.h"

namespace {

TEST(MapRecord, MapsTheBufferByTheConvertersTables) {
  SavedProgramState saved;
  reset_program_state();
  std::strcpy(security_table.entries[1], " 30 MEMBER");
  security_table.next = 2;
  fill_sysop_record("Secret");
  prepare_user_records();
  source_fields[0] = {0, 10, FIELD_BLANK_PADDED, 0};
  std::memcpy(source_record_buffer, "ANN       ", 10);
  std::memcpy(source_record_buffer + SECURITY_NAME_OFFSET, "member", 6);
  EXPECT_EQ(map_record(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(user_record.userName), 4), "ANN ");
  EXPECT_EQ(user_record.securityLevel, 30);
  // A kind the conversion does not handle fails the record.
  source_fields[19] = {20, 0, 5, 0};
  testing::internal::CaptureStdout();
  EXPECT_EQ(map_record(), -1);
  testing::internal::GetCapturedStdout();
}

}  // namespace
