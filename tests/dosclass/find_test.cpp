/*
 * Checks find_first_match on a small directory tree built afresh for each test. The function takes
 * a path or a pattern and gives the DOS attribute byte of the first entry that matches, or 0xFF
 * when none does. Letter case and the kind of slash make no difference.
 */
#include "dosclass/find.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/host_files.h"
#include "support/temp_dir.h"

namespace {

class FindFirstMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("users.dat", std::string("abc"));
    dir_.write(".hidden", std::string("h"));
    make_hidden(dir_.file(".hidden"));
    dir_.write("locked.dat", std::string("r"));
    make_read_only(dir_.file("locked.dat"));
    std::filesystem::create_directory(dir_.file("Sub"));
    dir_.write("Sub/Inner.TXT", std::string("i"));
  }
  std::string at(const std::string& name) const { return dir_.path() + "/" + name; }
  TempDir dir_;
};

TEST_F(FindFirstMatch, ReportsTheAttributeOfWhatExists) {
  EXPECT_EQ(find_first_match(at("users.dat").c_str()), 0x20);
  EXPECT_EQ(find_first_match(at("USERS.DAT").c_str()), 0x20);
  // The bits add up: 0x20 archive with 0x02 hidden; below, 0x01 is read-only and 0x10 a directory.
  EXPECT_EQ(find_first_match(at(".hidden").c_str()), 0x22);
  EXPECT_EQ(find_first_match(at("locked.dat").c_str()), 0x21);
  EXPECT_EQ(find_first_match(at("sub").c_str()), 0x10);
  EXPECT_EQ(find_first_match(at("SUB\\INNER.txt").c_str()), 0x20);
}

TEST_F(FindFirstMatch, NothingMatchesGivesFF) {
  EXPECT_EQ(find_first_match(at("missing.dat").c_str()), 0xFF);
  EXPECT_EQ(find_first_match(at("nodir/users.dat").c_str()), 0xFF);
  EXPECT_EQ(find_first_match(at("users.dat/x").c_str()), 0xFF);
  // The directory exists, but a path ending in a slash names no entry.
  EXPECT_EQ(find_first_match(at("sub/").c_str()), 0xFF);
  EXPECT_EQ(find_first_match(""), 0xFF);
  EXPECT_EQ(find_first_match("C:\\USERS.DAT"), 0xFF);
}

TEST_F(FindFirstMatch, WildcardsMatchWithoutRegardToCase) {
  EXPECT_EQ(find_first_match(at("USER?.D*").c_str()), 0x20);
  EXPECT_EQ(find_first_match(at("*.*").c_str()) & 0xFF, 0x22);  // ".hidden" sorts first
  EXPECT_EQ(find_first_match(at("sub/*.txt").c_str()), 0x20);
  EXPECT_EQ(find_first_match(at("*.zip").c_str()), 0xFF);
  // The last ? needs a character of its own, and "users.dat" has none left for it.
  EXPECT_EQ(find_first_match(at("user?.dat?").c_str()), 0xFF);
}

}  // namespace
