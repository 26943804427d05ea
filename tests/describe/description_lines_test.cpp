// How both description files are read line by line: a last line without its
// line end counts, and a line too long for the reader fails the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "describe/description_lines.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "support/temp_dir.h"

namespace {

struct Reader {
  const char* name;
  std::string header;
  std::size_t limit;    // the most characters a line may hold
  std::string setting;  // a line whose effect `took` sees
  std::function<std::int16_t(const char*, LoadFailure*)> load;
  std::function<bool()> took;
};

const Reader kReaders[] = {
    {"WC40.DES", "Tarnvale Source Description File", 256, "FFTR=9",
     [](const char* path, LoadFailure* why) { return load_source_description(path, why); },
     [] { return layout_numbers.FFTR == 9; }},
    {"WCSEC.DES", "Security Definition File", 80, " 99 LAST",
     [](const char* path, LoadFailure* why) { return load_security_definitions(path, why); },
     [] {
       // Stored as read, trailing blanks included.
       return std::string(security_table.entries[security_table.next - 1]).rfind(" 99 LAST", 0) ==
              0;
     }},
};

// Comment lines up to `size` bytes in all (at least the header's line), so
// that what follows starts there.
std::string padded(const Reader& r, std::size_t size) {
  std::string s = r.header + "\r\n";
  while (s.size() < size) {
    std::size_t n = std::min(size - s.size(), r.limit + 2);
    if (size - s.size() - n != 0 && size - s.size() - n < 3) n -= 3;
    s += std::string(n - 2, ';') + "\r\n";
  }
  return s;
}

// `setting` padded with trailing blanks to exactly `length` characters.
std::string of_length(const std::string& setting, std::size_t length) {
  return setting + std::string(length - setting.size(), ' ');
}

TEST(DescriptionLines, ALastLineWithoutItsLineEndIsRead) {
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    const std::string full = of_length(r.setting, r.limit);
    const std::string files[] = {
        r.header + "\r\n" + r.setting,
        r.header + "\r\n" + r.setting + "\x1A" + "ignored\r\n",
        r.header + "\r\n" + full,
        r.header + "\r\n" + full + "\r\n",
        r.header + "\r\n" + full + "\x1A",
        // The line ends at the end of the first block, or fills the room there.
        padded(r, 2048 - r.setting.size()) + r.setting,
        padded(r, 2048 - r.limit) + full,
        padded(r, 2048 - r.limit) + full + "\r\n",
        padded(r, 2047 - r.limit) + full + "\r\n",
        padded(r, 4096 - r.setting.size()) + r.setting,
    };
    for (const std::string& contents : files) {
      SCOPED_TRACE(contents.size());
      TempDir dir;
      dir.write(r.name, contents);
      LoadFailure why;
      EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), 0);
      EXPECT_EQ(why.kind, LoadFailure::Kind::None);
      EXPECT_TRUE(r.took());
    }
    // The header alone, without its line end.
    TempDir dir;
    dir.write(r.name, r.header);
    EXPECT_EQ(r.load(dir.file(r.name).c_str(), nullptr), 0);
  }
}

TEST(DescriptionLines, ALineTooLongFailsTheLoadWithItsNumber) {
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    const std::string over = of_length(";", r.limit + 1);
    struct Case {
      std::string contents;
      std::uint32_t line;
    };
    const Case cases[] = {
        {r.header + "\r\n" + r.setting + "\r\n" + over + "\r\n" + r.setting + "\r\n", 3},
        {r.header + "\r\n" + over, 2},
        {r.header + "\r\n" + over + "\x1A", 2},
        {std::string(r.limit + 1, 'H') + "\r\n", 1},
        {padded(r, 2048 - r.limit) + over + "\r\n", 0},
        {padded(r, 2048 - r.limit) + over, 0},
        {padded(r, 2049 - r.limit) + over, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.contents.size());
      TempDir dir;
      dir.write(r.name, c.contents);
      LoadFailure why;
      EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
      EXPECT_EQ(why.kind, LoadFailure::Kind::LongLine);
      EXPECT_EQ(why.limit, r.limit);
      // Lines counted from the header as 1; padded files end at a known count.
      std::uint32_t line = c.line;
      if (line == 0) {
        const std::string head = c.contents.substr(0, c.contents.size() - over.size());
        line = static_cast<std::uint32_t>(std::count(head.begin(), head.end(), '\r')) + 1;
      }
      EXPECT_EQ(why.line, line);
    }
  }
}

TEST(DescriptionLines, SaysWhichFailure) {
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    LoadFailure why;
    EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
    EXPECT_EQ(why.kind, LoadFailure::Kind::Open);
    dir.write(r.name, r.header + "X\r\n" + r.setting + "\r\n");
    EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
    EXPECT_EQ(why.kind, LoadFailure::Kind::Header);
    EXPECT_EQ(why.line, 1u);
    dir.write(r.name, "");
    EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
    EXPECT_EQ(why.kind, LoadFailure::Kind::Header);
  }
}

}  // namespace
