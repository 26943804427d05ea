// The destination user record: the sysop record and what the user records
// start from, against bytes written out by hand.
#include "userrec/user_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace std::string_literals;

std::string bytes_of(const UserRecord& record) {
  return {reinterpret_cast<const char*>(&record), sizeof record};
}

std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}
std::string zeros(std::size_t n) {
  return std::string(n, '\0');
}

// The sysop record with the password "Secret", field by field, offsets in the
// comments.
const std::string SYSOP_RECORD = "SYSOP RECORD" + blanks(13) +  // 0 userName
                                 "CITY, STATE" + blanks(13) +   // 25 city
                                 "Secret" + blanks(6) +         // 49 password
                                 "(000)000-0000"                // 61 phone1
                                 "(000)000-0000"                // 74 phone2
                                 "000000"                       // 87 date87
                                 "00:00"                        // 93 time93
                                 "NN"s +
                                 zeros(1) +  // 98 flag98, 99 flag99, 100 byte100
                                 "000000"    // 101 date101
                                 "\xFF"s +   // 107 securityLevel
                                 zeros(2) +  // 108 word108
                                 "\x16"s +   // 110 byte110, 22
                                 zeros(2) +
                                 zeros(2) +                        // 111 word111, 113 word113
                                 zeros(8) +                        // 115 real115
                                 "COMMENT FIELD 1" + blanks(15) +  // 123 comment1
                                 "COMMENT FIELD 2" + blanks(15) +  // 153 comment2
                                 zeros(2) +                        // 183 word183
                                 "000000"                          // 185 date185
                                 "\xFF"s +                         // 191 byte191
                                 zeros(1) +                        // 192 byte192
                                 zeros(15) +   // 193 bytes193, 198 bytes198, 203 bytes203
                                 zeros(16) +   // 208 real208, 216 real216
                                 "N" +         // 224 flag224
                                 zeros(160) +  // 225 reals225
                                 zeros(2) +
                                 zeros(2) +  // 385 word385, 387 word387
                                 zeros(1) + zeros(8) +
                                 zeros(2);  // 389 byte389, 390 bytes390, 398 word398

// Leaves the global record as it found it.
class UserRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = user_record; }
  void TearDown() override { user_record = saved_; }

  // Every byte the fill does not set would show as 0xAA.
  static void fill_from_garbage(const char* password) {
    std::memset(&user_record, 0xAA, sizeof user_record);
    fill_sysop_record(password);
  }

 private:
  UserRecord saved_{};
};

TEST_F(UserRecordTest, SysopRecordSetsEveryByte) {
  ASSERT_EQ(SYSOP_RECORD.size(), 400U);
  fill_from_garbage("Secret");
  EXPECT_EQ(bytes_of(user_record), SYSOP_RECORD);
}

TEST_F(UserRecordTest, SysopPasswordIsCutAndPaddedLikeTheOtherTexts) {
  struct Case {
    const char* password;
    std::string field;
  } const cases[] = {
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},
      {"pw  ", "pw" + blanks(10)},
      {"  pw", "  pw" + blanks(8)},
      {"", blanks(12)},
      {nullptr, blanks(12)},
  };
  for (const Case& c : cases) {
    fill_from_garbage(c.password);
    EXPECT_EQ(bytes_of(user_record).substr(49, 12), c.field) << (c.password ? c.password : "null");
  }
  const std::string longPassword(1000, 'q');
  fill_from_garbage(longPassword.c_str());
  EXPECT_EQ(bytes_of(user_record).substr(49, 12), std::string(12, 'q'));
  EXPECT_EQ(bytes_of(user_record).substr(61), SYSOP_RECORD.substr(61));
}

TEST_F(UserRecordTest, UserRecordsStartFromTheSysopRecordWithABlankName) {
  fill_from_garbage("Secret");
  prepare_user_records();
  std::string expected = SYSOP_RECORD;
  expected.replace(0, 25, blanks(25));
  expected[107] = '\0';
  expected[191] = '\0';
  EXPECT_EQ(bytes_of(user_record), expected);
}

}  // namespace
