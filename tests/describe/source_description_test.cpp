/*
 * Writes small source description files to a temporary directory, loads them and checks the
 * numbers and field slots they leave in a layout. Most tests go through a fixture whose one layout
 * lives for the whole test, so a second load in the same test also shows whether the first one's
 * settings were cleared. The cases cover number and key parsing, slot bounds, header matching,
 * line ends and failed loads. The last test loads into the program's global layout instead.
 */
#include "describe/source_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

const std::string kHeader = "Tarnvale Source Description File\r\n";

class SourceDescription : public ::testing::Test {
 protected:
  // Each call rewrites the same file and reads it into the same layout_. The result is the
  // reader's own: 0 for success, -1 for a refused file.
  std::int16_t load(const std::string& contents) {
    dir_.write("WC40.DES", contents);
    return read_source_description(dir_.file("WC40.DES").c_str(), layout_);
  }
  TempDir dir_;
  Layout layout_;
  // These two are references into layout_, so they show what the latest load left there. Inside
  // the fixture's tests they hide the globals of the same names, which need a leading :: to be
  // reached.
  LayoutNumbers& layout_numbers = layout_.numbers;
  SourceField (&source_fields)[SOURCE_FIELD_COUNT] = layout_.fields;
};

std::string lines(const std::vector<std::string>& body) {
  std::string s = kHeader;
  for (const std::string& line : body)
    s += line + "\r\n";
  return s;
}

TEST_F(SourceDescription, ReadsSettingsCommentsAndBlanksInAnyCase) {
  ASSERT_EQ(load(lines({"; source layout", "FHDR=128", "rsize = 512            ; one record body",
                        "Field[0].Pos  = 0", "FIELD[0].SIZE = 26", "FIELD[0].TYPE = 8",
                        "FIELD[7].POS=300 ; a packed date", "FIELD[7].SIZE=2", "FIELD[7].TYPE=28",
                        "FIELD[12].FLAG=1"})),
            0);
  EXPECT_EQ(layout_numbers.FHDR, 128);
  EXPECT_EQ(layout_numbers.RSIZE, 512);
  // Numbers that no line sets must stay 0.
  EXPECT_EQ(layout_numbers.RHDR, 0);
  EXPECT_EQ(layout_numbers.RFTR, 0);
  EXPECT_EQ(layout_numbers.FFTR, 0);
  for (int i = 0; i < SOURCE_FIELD_COUNT; ++i) {
    const SourceField& f = source_fields[i];
    SCOPED_TRACE(i);
    if (i == 0) {
      EXPECT_EQ(f.POS, 0);
      EXPECT_EQ(f.SIZE, 26);
      EXPECT_EQ(f.TYPE, 8);
      EXPECT_EQ(f.FLAG, 0);
    } else if (i == 7) {
      EXPECT_EQ(f.POS, 300);
      EXPECT_EQ(f.SIZE, 2);
      EXPECT_EQ(f.TYPE, 28);
    } else if (i == 12) {
      EXPECT_EQ(f.POS + f.SIZE + f.TYPE, 0);
      EXPECT_EQ(f.FLAG, 1);
    } else {
      EXPECT_EQ(f.POS + f.SIZE + f.TYPE + f.FLAG, 0);
    }
  }
}

TEST_F(SourceDescription, NumbersAndKeysAreReadTheFileReadersWay) {
  struct Case {
    const char* line;
    std::uint16_t fhdr, rsize;
  };
  // Blanks inside a number are dropped, so "1 024" is 1024, and reading stops at the first other
  // character: 12ABC gives 12 and 0x80 gives 0. Results wrap at 16 bits: 70000 - 65536 = 4464, and
  // -2 becomes 65534. A tab before the key spoils it, while one after the equals sign is skipped.
  const Case cases[] = {
      {"  rsize = 1 024 ; body", 0, 1024},
      {"FHDR=12ABC", 12, 0},
      {"FHDR=0x80", 0, 0},
      {"FHDR=-2", 65534, 0},
      {"RSIZE=70000", 0, 4464},
      {"FHDR", 0, 0},
      {"FHDR 12", 0, 0},
      {"\tFHDR=5", 0, 0},
      {"FHDR=\t7", 7, 0},
      {"FHDR=+9", 9, 0},
      {";FHDR=5", 0, 0},
      {"     ", 0, 0},
      {"fhdr=3;=9", 3, 0},
      {"FHDR=4\x00"
       "5",
       4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The layout is reused from row to row, so the zeros expected below also rely on each load
    // clearing it.
    ASSERT_EQ(load(lines({c.line})), 0);
    EXPECT_EQ(layout_numbers.FHDR, c.fhdr);
    EXPECT_EQ(layout_numbers.RSIZE, c.rsize);
  }
}

TEST_F(SourceDescription, FieldLinesFillOnlyTheirSlot) {
  // The slot number wraps at 16 bits before it is checked: 65536 becomes slot 0, while 65535 and
  // -1 fall outside, as does 33. An empty index also reads as 0, so FIELD[].POS=5 sets slot 0.
  // Lines with a missing dot or bracket, or an unknown member, are ignored without failing the
  // load.
  ASSERT_EQ(load(lines({"FIELD[3].FLAG=257", "FIELD[3].TYPE=257", "FIELD[].POS=5", "FIELD[3]POS=6",
                        "FIELD[3].WIDTH=7", "FIELD[0].SIZE=26", "FIELD[0].SIZE=30",
                        "FIELD[65536].TYPE=9", "FIELD[65535].POS=1", "FIELD[33].POS=1",
                        "FIELD[-1].POS=1", "FIELD[32].POS=99", "FIELD[4.POS=1"})),
            0);
  // FLAG holds one byte, so 257 is cut to 1; TYPE is wider and keeps 257.
  EXPECT_EQ(source_fields[3].FLAG, 1);
  EXPECT_EQ(source_fields[3].TYPE, 257);
  EXPECT_EQ(source_fields[3].POS, 0);
  EXPECT_EQ(source_fields[0].POS, 5);
  // The setting appears twice, 26 and then 30, and the later line wins.
  EXPECT_EQ(source_fields[0].SIZE, 30);
  EXPECT_EQ(source_fields[0].TYPE, 9);
  EXPECT_EQ(source_fields[32].POS, 99);
  EXPECT_EQ(source_fields[4].POS, 0);
}

// A member added to the layout must be added here too, or a failed load could leave it set
// unnoticed.
bool tables_are_zero(const Layout& layout) {
  const LayoutNumbers& n = layout.numbers;
  if (n.FHDR != 0 || n.RHDR != 0 || n.RSIZE != 0 || n.RFTR != 0 || n.FFTR != 0) return false;
  for (const SourceField& f : layout.fields) {
    if (f.POS != 0 || f.SIZE != 0 || f.TYPE != 0 || f.FLAG != 0) return false;
  }
  return true;
}

// Every load starts from zero, and one that fails part-way leaves nothing
// of what it read: a layout read in part would misplace every field.
TEST_F(SourceDescription, EachLoadStartsFromZeroAndAFailedOneLeavesNothing) {
  ASSERT_EQ(load(lines({"FHDR=7", "FIELD[3].POS=9"})), 0);
  ASSERT_EQ(load(lines({"RSIZE=5"})), 0);
  EXPECT_EQ(layout_numbers.FHDR, 0);
  EXPECT_EQ(source_fields[3].POS, 0);
  EXPECT_EQ(layout_numbers.RSIZE, 5);
  // The last line would be a plain comment but for its 257 characters, so its length alone fails
  // the load, after two good settings were already read.
  EXPECT_EQ(load(lines({"FHDR=7", "FIELD[3].POS=9", std::string(257, ';')})), -1);
  EXPECT_TRUE(tables_are_zero(layout_));
}

TEST_F(SourceDescription, RefusesAnythingButTheExactHeader) {
  const std::string body = "FHDR=5\r\n";
  const char* refused[] = {
      "tarnvale source description file\r\n",   "Tarnvale Source Description File \r\n",
      "Tarnvale Source Description File;x\r\n", "Tarnvale Source Description File \n",
      "\nTarnvale Source Description File\n",   "",
  };
  for (const char* header : refused) {
    SCOPED_TRACE(header);
    // A valid setting follows each bad header, so the zero checked next shows that it was not
    // kept.
    EXPECT_EQ(load(std::string(header) + body), -1);
    EXPECT_EQ(layout_numbers.FHDR, 0);
  }
  EXPECT_EQ(load_source_description(dir_.file("MISSING.DES").c_str()), -1);
  // The header alone is a complete file: no settings are required.
  EXPECT_EQ(load(kHeader), 0);
  // Saved by a Linux editor.
  EXPECT_EQ(load("Tarnvale Source Description File\nFHDR=5\n"), 0);
  EXPECT_EQ(layout_numbers.FHDR, 5);
}

// A line appended with `echo >>` ends in an LF alone, and so may the file's
// other lines: each is a line of its own, never run into the next.
TEST_F(SourceDescription, LinesAppendedWithLfEndsAreEachRead) {
  const std::string file = lines({"FIELD[23].FLAG=1", "FIELD[29].FLAG=1", "FHDR=4"});
  ASSERT_EQ(load(file + "FIELD[23].FLAG = 0\nFIELD[29].FLAG = 0\n"), 0);
  EXPECT_EQ(source_fields[23].FLAG, 0);
  EXPECT_EQ(source_fields[29].FLAG, 0);
  EXPECT_EQ(layout_numbers.FHDR, 4);
  // Here the last line has no line end at all and must still be read.
  ASSERT_EQ(load(file + "FIELD[23].FLAG = 0\nFIELD[29].FLAG = 0"), 0);
  EXPECT_EQ(source_fields[23].FLAG, 0);
  EXPECT_EQ(source_fields[29].FLAG, 0);
  ASSERT_EQ(load(file + "FHDR=6\nRSIZE=7\n" + "FIELD[3].POS=8\r\n"), 0);
  EXPECT_EQ(layout_numbers.FHDR, 6);
  EXPECT_EQ(layout_numbers.RSIZE, 7);
  EXPECT_EQ(source_fields[3].POS, 8);
}

// The converter's own layout is the one load_source_description fills.
TEST(SourceDescriptionFile, TheConvertersLayoutIsTheOneLoaded) {
  SavedProgramState saved;
  TempDir dir;
  dir.write("WC40.DES", "Tarnvale Source Description File\r\nRSIZE=200\r\nFIELD[2].POS=9\r\n");
  ASSERT_EQ(load_source_description(dir.file("WC40.DES").c_str()), 0);
  EXPECT_EQ(::layout_numbers.RSIZE, 200);
  EXPECT_EQ(::source_fields[2].POS, 9);
  // The global name must refer to the numbers inside source_layout, not to a copy that a load
  // would leave stale.
  EXPECT_EQ(&::layout_numbers, &source_layout.numbers);
}

}  // namespace
