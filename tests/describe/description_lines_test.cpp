// How both description files are read line by line: a last line without its
// line end counts, and a line too long for the reader fails the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
  std::vector<std::string> body;        // settings, comments and empty lines
  std::function<std::string()> tables;  // what a load left, every value of it
};

std::string layout_tables() {
  const LayoutNumbers& n = layout_numbers;
  std::string s = std::to_string(n.FHDR) + " " + std::to_string(n.RHDR) + " " +
                  std::to_string(n.RSIZE) + " " + std::to_string(n.RFTR) + " " +
                  std::to_string(n.FFTR) + ";";
  for (const SourceField& f : source_fields) {
    s += " " + std::to_string(f.POS) + "," + std::to_string(f.SIZE) + "," + std::to_string(f.TYPE) +
         "," + std::to_string(f.FLAG);
  }
  return s;
}

std::string security_tables() {
  return std::to_string(security_table.next) + ";" +
         std::string(&security_table.entries[0][0], sizeof security_table.entries);
}

const Reader kReaders[] = {
    {"WC40.DES",
     "Tarnvale Source Description File",
     256,
     "FFTR=9",
     [](const char* path, LoadFailure* why) { return load_source_description(path, why); },
     [] { return layout_numbers.FFTR == 9; },
     {"; a comment", "", "FHDR = 128", "   ", "rsize=512 ; body", "", "", "Field[3].Pos = 7",
      "FFTR=9"},
     layout_tables},
    {"WCSEC.DES",
     "Security Definition File",
     80,
     " 99 LAST",
     [](const char* path, LoadFailure* why) { return load_security_definitions(path, why); },
     [] {
       // Stored as read, trailing blanks included.
       return std::string(security_table.entries[security_table.next - 1]).rfind(" 99 LAST", 0) ==
              0;
     },
     // An empty line is an entry: level 0 for a blank name.
     {"; a comment", " 30 MEMBER", "", "", "255 sysop", "  7", " 99 LAST"},
     security_tables},
};

// Comment lines up to `size` bytes in all (at least the header's line), so
// that what follows starts there; each line ends in `end`.
std::string padded(const Reader& r, std::size_t size, const std::string& end = "\r\n") {
  std::string s = r.header + end;
  const std::size_t shortest = 1 + end.size();
  while (s.size() < size) {
    std::size_t n = std::min(size - s.size(), r.limit + end.size());
    if (size - s.size() - n != 0 && size - s.size() - n < shortest) n -= shortest;
    s += std::string(n - end.size(), ';') + end;
  }
  return s;
}

// The lines `text` holds as an editor shows them: CR LF, a CR alone and an
// LF alone each end one, the last line needing none.
std::uint32_t editor_lines(const std::string& text) {
  std::uint32_t ends = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++ends;
    }
  }
  return ends + 1;
}

const std::string kMark = "\xEF\xBB\xBF";  // UTF-8 byte order mark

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
      EXPECT_EQ(why.kind, LoadFailure::Kind::NONE);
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
      EXPECT_EQ(why.kind, LoadFailure::Kind::LONG_LINE);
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

// A file saved by any editor reads as its DOS form does.
TEST(DescriptionLines, EveryLineEndAndAByteOrderMarkReadAsCrLf) {
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> lines = {r.header};
    lines.insert(lines.end(), r.body.begin(), r.body.end());
    // Each line's end chosen by its number.
    auto saved = [&](const std::vector<std::string>& ends, bool last_end = true) {
      std::string s;
      for (std::size_t i = 0; i < lines.size(); ++i)
        s += lines[i] + (i + 1 < lines.size() || last_end ? ends[i % ends.size()] : "");
      return s;
    };
    TempDir dir;
    dir.write(r.name, saved({"\r\n"}));
    ASSERT_EQ(r.load(dir.file(r.name).c_str(), nullptr), 0);
    ASSERT_TRUE(r.took());
    const std::string expected = r.tables();
    const std::pair<const char*, std::string> forms[] = {
        {"LF", saved({"\n"})},
        {"CR", saved({"\r"})},
        // Never a CR and then an empty line's LF, which make one CR LF.
        {"mixed", saved({"\r\n", "\n", "\r", "\r\n"})},
        {"LF, no end after the last line", saved({"\n"}, false)},
        {"mark + CR LF", kMark + saved({"\r\n"})},
        {"mark + LF", kMark + saved({"\n"})},
        {"mark + CR", kMark + saved({"\r"})},
    };
    for (const auto& [form, contents] : forms) {
      SCOPED_TRACE(form);
      dir.write(r.name, contents);
      LoadFailure why;
      EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), 0);
      EXPECT_EQ(why.kind, LoadFailure::Kind::NONE);
      EXPECT_EQ(r.tables(), expected);
    }
  }
}

TEST(DescriptionLines, ALineOfTheLimitEndedByLfIsRead) {
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    const std::string full = of_length(r.setting, r.limit);
    const std::string files[] = {
        r.header + "\n" + full + "\n",
        r.header + "\n\n" + full + "\n",
        kMark + r.header + "\n" + full + "\n",
        // The characters fill the room at the end of the first block and its
        // LF begins the next, or ends the first.
        padded(r, 2048 - r.limit, "\n") + full + "\n",
        padded(r, 2048 - r.limit, "\n") + full + "\n;\n",
        padded(r, 2047 - r.limit, "\n") + full + "\n",
        padded(r, 2048 - r.limit) + full + "\n",
        kMark + padded(r, 2045 - r.limit, "\n") + full + "\n",
    };
    for (const std::string& contents : files) {
      SCOPED_TRACE(contents.size());
      TempDir dir;
      dir.write(r.name, contents);
      LoadFailure why;
      EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), 0);
      EXPECT_EQ(why.kind, LoadFailure::Kind::NONE);
      EXPECT_TRUE(r.took());
    }
  }
}

// The number in the message is the line an editor shows, empty lines
// counted, whatever ends the lines.
TEST(DescriptionLines, ALineTooLongEndedByLfFailsWithTheLineAnEditorShows) {
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    const std::string over = of_length(";", r.limit + 1);
    const std::string heads[] = {
        r.header + "\n",
        r.header + "\n\n\n",
        r.header + "\n" + r.setting + "\n\n",
        r.header + "\r\n" + r.setting + "\r\n\n",
        r.header + "\r\n\r\n" + r.setting + "\n\r",
        kMark + r.header + "\n",
        // What `echo >>` appends to a DOS file.
        r.header + "\r\n;\r\n" + r.setting + "\n",
        padded(r, 2048 - r.limit, "\n"),
        padded(r, 2049 - r.limit, "\n"),
        padded(r, 2047 - r.limit, "\n") + "\n",
    };
    for (const std::string& head : heads) {
      for (const char* end : {"\n", "", "\r\n"}) {
        const std::string contents = head + over + end + r.setting + end;
        SCOPED_TRACE(contents.size());
        TempDir dir;
        dir.write(r.name, contents);
        LoadFailure why;
        EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
        EXPECT_EQ(why.kind, LoadFailure::Kind::LONG_LINE);
        EXPECT_EQ(why.limit, r.limit);
        const std::string shown = head.rfind(kMark, 0) == 0 ? head.substr(kMark.size()) : head;
        EXPECT_EQ(why.line, editor_lines(shown));
      }
    }
  }
}

// Only a mark before the first line is passed over; anywhere else its bytes
// are characters of the line, and it never takes a character's room.
TEST(DescriptionLines, AByteOrderMarkIsPassedOverOnlyAtTheStart) {
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    LoadFailure why;
    dir.write(r.name, kMark + r.header + "\n" + kMark + r.setting + "\n");
    EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), 0);
    EXPECT_FALSE(r.took());
    for (const std::string& refused :
         {kMark + kMark + r.header + "\n", r.header + kMark + "\n", "\n" + kMark + r.header + "\n",
          kMark + std::string(r.limit, 'H') + "\n"}) {
      dir.write(r.name, refused + r.setting + "\n");
      EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
      EXPECT_EQ(why.kind, LoadFailure::Kind::HEADER);
      EXPECT_EQ(why.line, 1u);
    }
    dir.write(r.name, kMark + std::string(r.limit + 1, 'H') + "\n");
    EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
    EXPECT_EQ(why.kind, LoadFailure::Kind::LONG_LINE);
    EXPECT_EQ(why.line, 1u);
    dir.write(r.name, kMark);
    EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
    EXPECT_EQ(why.kind, LoadFailure::Kind::HEADER);
  }
}

TEST(DescriptionLines, SaysWhichFailure) {
  for (const Reader& r : kReaders) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    LoadFailure why;
    EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
    EXPECT_EQ(why.kind, LoadFailure::Kind::OPEN);
    dir.write(r.name, r.header + "X\r\n" + r.setting + "\r\n");
    EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
    EXPECT_EQ(why.kind, LoadFailure::Kind::HEADER);
    EXPECT_EQ(why.line, 1u);
    dir.write(r.name, "");
    EXPECT_EQ(r.load(dir.file(r.name).c_str(), &why), -1);
    EXPECT_EQ(why.kind, LoadFailure::Kind::HEADER);
  }
}

}  // namespace
