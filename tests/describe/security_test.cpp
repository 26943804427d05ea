#include "describe/security.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

class Security : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    std::memset(&security_table, 0, sizeof security_table);
    security_table.next = 1;
  }
  std::int16_t load(const std::string& header, const std::vector<std::string>& body) {
    std::string s = header + "\r\n";
    for (const std::string& line : body)
      s += line + "\r\n";
    dir_.write("WCSEC.DES", s);
    return load_security_definitions(dir_.file("WCSEC.DES").c_str());
  }
  // The level the lookup gives a record whose security name holds `name`,
  // blank-padded, in a block of exactly its bytes so that the address
  // sanitizer sees a read past them.
  static int level_of(const std::string& name) {
    std::vector<std::uint8_t> field(SECURITY_NAME_SIZE, ' ');
    std::memcpy(field.data(), name.data(), std::min(name.size(), field.size()));
    return lookup_security_level(security_table, field.data());
  }
  TempDir dir_;
};

TEST_F(Security, LooksUpNamesInAnyCaseAndGivesTenToTheUnlisted) {
  ASSERT_EQ(
      load("Security Definition File", {"; level in columns 1-4, profile name from column 5",
                                        " 10 GUEST", " 20 MEMBER", "100 COSYSOP", "255 SYSOP"}),
      0);
  EXPECT_EQ(security_table.next, 5);
  EXPECT_EQ(level_of("member"), 20);
  EXPECT_EQ(level_of("Sysop"), 255);
  EXPECT_EQ(level_of(std::string("sysop\0zzzz", 10)), 255);  // a NUL ends the name
  EXPECT_EQ(level_of("VISITOR"), 10);
  EXPECT_EQ(level_of(""), 10);
  EXPECT_EQ(level_of("CO SYSOP"), 10);
}

TEST_F(Security, EntriesAreReadColumnWise) {
  ASSERT_EQ(load("SECURITY DEFINITION FILE",
                 {"12  MEMBER ; members", "11 EMBER", "300 BIG", "-1  NEG", "7   TWIN", "8   TWIN",
                  "12  TRAIL ", "x   NODIGITS", "1234567890ABCDE"}),
            0);
  EXPECT_EQ(level_of("MEMBER"), 10);  // its entry's name runs on to the comment
  EXPECT_EQ(level_of("EMBER"), 10);   // "11 EMBER" names "MBER"
  EXPECT_EQ(level_of("MBER"), 11);
  EXPECT_EQ(level_of("BIG"), 44);
  EXPECT_EQ(level_of("NEG"), 255);
  EXPECT_EQ(level_of("twin"), 7);
  EXPECT_EQ(level_of("TRAIL"), 10);
  EXPECT_EQ(level_of("NODIGITS"), 0);
  EXPECT_EQ(level_of("567890ABCD"), 10);
}

TEST_F(Security, AnEntryWithoutANameMatchesBlankNames) {
  ASSERT_EQ(load("security definition file", {"", " 42"}), 0);
  EXPECT_EQ(level_of(""), 0);  // the empty line came first
  EXPECT_EQ(level_of("GUEST"), 10);
}

TEST_F(Security, RefusesWhatItCannotHold) {
  EXPECT_EQ(load("Security Definition File ", {" 10 GUEST"}), -1);
  EXPECT_EQ(load("Security Definitions", {}), -1);
  EXPECT_EQ(load_security_definitions(dir_.file("NONE.DES").c_str()), -1);
  reset();
  std::vector<std::string> many(254, " 10 GUEST");
  EXPECT_EQ(load("Security Definition File", many), 0);
  reset();
  many.push_back(" 20 ONE MORE");
  EXPECT_EQ(load("Security Definition File", many), -1);
}

TEST_F(Security, StoredLinesAreCutTo39Characters) {
  ASSERT_EQ(load("Security Definition File", {" 50 " + std::string(60, 'A'), " 60 LATER"}), 0);
  EXPECT_EQ(security_table.next, 3);
  EXPECT_EQ(std::strlen(security_table.entries[1]), 39u);
  EXPECT_EQ(level_of("LATER"), 60);
}

}  // namespace
