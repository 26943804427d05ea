#include "describe/security.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

class Security : public ::testing::Test {
 protected:
  std::int16_t load(const std::string& header, const std::vector<std::string>& body) {
    std::string s = header + "\r\n";
    for (const std::string& line : body)
      s += line + "\r\n";
    dir_.write("WCSEC.DES", s);
    return read_security_definitions(dir_.file("WCSEC.DES").c_str(), table_);
  }
  // The level the lookup gives a record whose security name holds `name`,
  // blank-padded, in a block of exactly its bytes so that the address
  // sanitizer sees a read past them. The index must give the same.
  int level_of(const std::string& name) const {
    std::vector<std::uint8_t> field(SECURITY_NAME_SIZE, ' ');
    std::memcpy(field.data(), name.data(), std::min(name.size(), field.size()));
    const int level = lookup_security_level(table_, field.data());
    EXPECT_EQ(SecurityIndex(table_).level(field.data()), level) << name;
    return level;
  }
  bool table_is_empty() const {
    const SecurityTable empty{};
    return table_.next == 1 &&
           std::memcmp(table_.entries, empty.entries, sizeof empty.entries) == 0;
  }
  TempDir dir_;
  SecurityTable table_{};
};

TEST_F(Security, LooksUpNamesInAnyCaseAndGivesTenToTheUnlisted) {
  ASSERT_EQ(
      load("Security Definition File", {"; level in columns 1-4, profile name from column 5",
                                        " 10 GUEST", " 20 MEMBER", "100 COSYSOP", "255 SYSOP"}),
      0);
  EXPECT_EQ(table_.next, 5);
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
  EXPECT_EQ(read_security_definitions(dir_.file("NONE.DES").c_str(), table_), -1);
  std::vector<std::string> many(254, " 10 GUEST");
  EXPECT_EQ(load("Security Definition File", many), 0);
  many.push_back(" 20 ONE MORE");
  EXPECT_EQ(load("Security Definition File", many), -1);
}

// Every load starts from an empty table, and one that fails leaves it empty:
// a table kept in part would give users the wrong level.
TEST_F(Security, EachLoadStartsEmptyAndAFailedOneLeavesNothing) {
  ASSERT_EQ(load("Security Definition File", {" 10 GUEST", " 20 MEMBER", " 30 OTHER"}), 0);
  ASSERT_EQ(load("Security Definition File", {" 40 MEMBER"}), 0);
  EXPECT_EQ(table_.next, 2);
  EXPECT_EQ(level_of("MEMBER"), 40);
  EXPECT_EQ(level_of("GUEST"), 10);
  EXPECT_EQ(std::string(table_.entries[2], SECURITY_ENTRY_SIZE),
            std::string(SECURITY_ENTRY_SIZE, '\0'));

  std::vector<std::string> too_many(255, " 50 GUEST");
  EXPECT_EQ(load("Security Definition File", too_many), -1);
  EXPECT_TRUE(table_is_empty());
  ASSERT_EQ(load("Security Definition File", {" 60 GUEST"}), 0);
  EXPECT_EQ(load("Security Definition File", {" 70 MEMBER", std::string(81, 'x')}), -1);
  EXPECT_TRUE(table_is_empty());
}

TEST_F(Security, StoredLinesAreCutTo39Characters) {
  ASSERT_EQ(load("Security Definition File", {" 50 " + std::string(60, 'A'), " 60 LATER"}), 0);
  EXPECT_EQ(table_.next, 3);
  EXPECT_EQ(std::strlen(table_.entries[1]), 39u);
  EXPECT_EQ(level_of("LATER"), 60);
}

// The lookup read plainly, a character at a time, with nothing taken from
// the program: the ten bytes cut at a zero byte and their trailing blanks
// dropped; each entry's level read from its start and its name taken from
// its fifth character; a to z compared as A to Z; the first equal entry, or 10.
namespace plain {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

int level(const std::string& entry) {
  std::size_t i = 0;
  while (i < entry.size() && std::strchr(" \t\n\v\f\r", entry[i]) != nullptr)
    ++i;
  bool negative = false;
  if (i < entry.size() && (entry[i] == '+' || entry[i] == '-')) negative = entry[i++] == '-';
  std::uint32_t value = 0;
  for (; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i)
    value = value * 10 + static_cast<std::uint32_t>(entry[i] - '0');
  if (negative) value = 0 - value;
  return static_cast<int>(value % 256);
}

int lookup(const SecurityTable& table, const std::uint8_t* bytes) {
  std::string name;
  for (std::size_t i = 0; i < 10 && bytes[i] != 0; ++i)
    name += static_cast<char>(bytes[i]);
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  for (int e = 1; e < table.next; ++e) {
    const std::string entry(table.entries[e]);
    if (same_name(entry.size() > 4 ? entry.substr(4) : "", name)) return level(entry);
  }
  return 10;
}

}  // namespace plain

// Tables of every shape, filled as any caller may fill them (small letters
// and bytes above 127 included), and names that repeat, as a users file's
// do: the lookup and the index each give what the plain reading gives.
TEST_F(Security, TheLookupAndTheIndexGiveWhatThePlainReadingGives) {
  std::mt19937 random(11);
  const auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
  // The letters at both ends of both cases, what lies just beside them, a
  // blank, and bytes above 127 whose low seven bits are letters.
  const std::string alphabet = "AaZzMm@[`{ \xC1\xE1\xDA\xFA";
  const auto chars = [&](std::size_t n) {
    std::string t(n, ' ');
    for (char& c : t)
      c = pick(alphabet);
    return t;
  };
  const auto text = [&](std::size_t most) { return chars(random() % (most + 1)); };
  const auto flip_case = [&](std::string t) {
    for (char& c : t) {
      if (random() % 2 == 0) continue;
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    return t;
  };
  for (int round = 0; round < 60; ++round) {
    // Every other round the names and the profiles share their first eight
    // characters, and there are more names than the index keeps at hand.
    const std::string start = round % 2 == 1 ? chars(8) : "";
    const auto profile_text = [&] { return start.empty() ? text(13) : start + text(3); };
    const auto name_text = [&] {
      return start.empty() ? text(SECURITY_NAME_SIZE) : start + chars(2);
    };
    SecurityTable& table = table_;
    std::memset(&table, 0, sizeof table);
    table.next = static_cast<std::uint16_t>(1 + random() % SECURITY_ENTRY_COUNT);
    std::vector<std::string> profiles;
    for (int e = 1; e < table.next; ++e) {
      // A level text in the first four columns, sometimes shorter than
      // four, then a profile name, now and then one met before.
      std::string entry;
      for (std::size_t n = random() % 5; entry.size() < n;)
        entry += pick("0123456789 -+x\t");
      if (entry.size() == 4) {
        entry += !profiles.empty() && random() % 4 == 0 ? profiles[random() % profiles.size()]
                                                        : profile_text();
        profiles.push_back(entry.substr(4));
      }
      std::memcpy(table.entries[e], entry.data(), entry.size());
    }
    // Names of listed profiles in another case, and others; blank-padded,
    // or cut by a zero byte with anything behind it.
    std::vector<std::vector<std::uint8_t>> names;
    for (int i = 0; i < (start.empty() ? 30 : 150); ++i) {
      std::string t = !profiles.empty() && i % 2 == 0
                          ? flip_case(profiles[random() % profiles.size()])
                          : name_text();
      t.resize(std::min<std::size_t>(t.size(), SECURITY_NAME_SIZE));
      std::vector<std::uint8_t> name(SECURITY_NAME_SIZE, ' ');
      std::memcpy(name.data(), t.data(), t.size());
      if (t.size() < SECURITY_NAME_SIZE && random() % 3 == 0) {
        name[t.size()] = 0;
        for (std::size_t k = t.size() + 1; k < SECURITY_NAME_SIZE; ++k)
          name[k] = static_cast<std::uint8_t>(pick(alphabet));
      }
      names.push_back(name);
    }
    const SecurityIndex index(table);
    int listed = 0;
    for (int i = 0; i < 1000; ++i) {
      const std::vector<std::uint8_t>& name = names[random() % names.size()];
      const int expected = plain::lookup(table, name.data());
      SCOPED_TRACE(std::string(name.begin(), name.end()));
      ASSERT_EQ(lookup_security_level(table, name.data()), expected);
      ASSERT_EQ(index.level(name.data()), expected);
      listed += expected != 10 ? 1 : 0;
    }
    if (table.next > 20) {
      EXPECT_GT(listed, 0) << "no name met a listed profile";
    }
  }
}

// The converter's own table is the one load_security_definitions fills.
TEST(SecurityDefinitions, TheConvertersTableIsTheOneLoaded) {
  SavedProgramState saved;
  TempDir dir;
  dir.write("WCSEC.DES", "Security Definition File\r\n 30 MEMBER\r\n");
  ASSERT_EQ(load_security_definitions(dir.file("WCSEC.DES").c_str()), 0);
  EXPECT_EQ(security_table.next, 2);
  EXPECT_EQ(std::string(security_table.entries[1]), " 30 MEMBER");
  EXPECT_EQ(load_security_definitions(dir.file("NONE.DES").c_str()), -1);
  EXPECT_EQ(security_table.next, 1);
}

}  // namespace
