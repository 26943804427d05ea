// What the description files say that their readers do not take as
// written, line by line: the readers' own rules stay, the notes tell them.
#include "describe/description_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using W = DescriptionNote::What;

struct Case {
  const char* line;
  std::vector<W> what;
  // Zero means the value is not compared, so a row sets this only where the number kept matters.
  std::uint32_t read_as;
};

TEST(DescriptionNotes, SourceLinesReadOtherwiseThanWritten) {
  // A CUT value keeps only the low bits its setting holds: 66048 - 65536 = 512 for RSIZE, 257 -
  // 256 = 1 for FLAG, and -1 becomes 65535. A FLAG of 255 still fits, so it gives no note.
  const Case cases[] = {
      {"FIELD[5].POS = 83", {}, 0},
      {"  rsize = 512   ; the body", {}, 0},
      {"; a comment", {}, 0},
      {"", {}, 0},
      {"FEILD[5].POS = 83", {W::UNKNOWN_KEY}, 0},
      {"RSIZ = 256", {W::UNKNOWN_KEY}, 0},
      {"FIELD[5].POS : 83", {W::NO_EQUALS}, 0},
      {"RSIZE 512", {W::NO_EQUALS}, 0},
      {"FIELD[33].POS = 1", {W::SLOT_OUTSIDE}, 0},
      {"FIELD[-1].POS = 1", {W::SLOT_OUTSIDE}, 0},
      {"a line of junk", {W::NOT_A_SETTING}, 0},
      {"RSIZE = 0x100", {W::NOT_A_NUMBER}, 0},
      {"RSIZE =", {W::NOT_A_NUMBER}, 0},
      {"FIELD[3].POS = 83 84", {W::NOT_A_NUMBER}, 8384},
      {"RSIZE = 512abc", {W::AFTER_DIGITS}, 512},
      {"RSIZE = 66048", {W::CUT}, 512},
      {"FIELD[2].FLAG = 257", {W::CUT}, 1},
      {"FIELD[2].FLAG = 255", {}, 0},
      {"RSIZE = -1", {W::CUT}, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DescriptionNotes notes;
    note_source_line(c.line, 7, notes);
    std::vector<W> what;
    for (const DescriptionNote& n : notes.notes) {
      what.push_back(n.what);
      EXPECT_EQ(n.line, 7u);
      if (c.read_as != 0) {
        EXPECT_EQ(n.read_as, c.read_as);
      }
    }
    // Comparing whole lists makes an extra, missing or misplaced note fail as well as a wrong one.
    EXPECT_EQ(what, c.what);
  }
}

TEST(DescriptionNotes, SourceSettingsKeepTheirLastLine) {
  DescriptionNotes notes;
  note_source_line("FIELD[5].POS = 83", 3, notes);
  note_source_line("FIELD[5].POS = 84", 9, notes);
  note_source_line("RSIZE = 512", 4, notes);
  // The later call's 9 replaces the 3 noted for the same setting. Index 0 is POS; index 1 was set
  // by no line and stays 0.
  EXPECT_EQ(notes.lines.fields[5][0], 9u);
  EXPECT_EQ(notes.lines.fields[5][1], 0u);
  EXPECT_EQ(notes.lines.numbers[2], 4u);
}

TEST(DescriptionNotes, ProfileLinesReadOtherwiseThanTheyLook) {
  // The level takes columns 1 to 4 and the name starts in column 5. In "30 MEMBER" the M stands in
  // column 4, so the name would be read as EMBER.
  const Case cases[] = {
      {"  10GUEST", {}, 0},
      {" 100COSYSOP", {}, 0},
      {"30 MEMBER", {W::LEVEL_COLUMNS}, 0},
      {" 10 GUEST ", {W::BLANK_AFTER_NAME}, 0},
      {"", {W::EMPTY_PROFILE}, 0},
      {"; a comment", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DescriptionNotes notes;
    note_security_line(c.line, 2, notes);
    std::vector<W> what;
    for (const DescriptionNote& n : notes.notes)
      what.push_back(n.what);
    EXPECT_EQ(what, c.what);
  }
}

}  // namespace
