// check-source as a sysop runs it: the real program on real files in a fresh
// directory, whole outputs compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/tool_files.h"

namespace {

// One case's working directory with the files a run reads. Each test builds its own, so a change
// to one file cannot reach the next test.
struct Board {
  TempDir dir;
  // The two description files are given as lines and get CR LF ends here, while the source goes in
  // byte for byte, since its record sizes and positions must stay as small_source made them.
  Board(const std::vector<std::string>& layout, const std::string& source,
        const std::vector<std::string>& security = kSmallSecurity) {
    dir.write("WC40.DES", crlf_lines(layout));
    dir.write("WCSEC.DES", crlf_lines(security));
    dir.write("USERS.DAT", source);
  }
  ProgramRun check(std::vector<std::string> args = {}) const {
    // The name is given in lower case although the file was written as USERS.DAT and the reports
    // print it in capitals, so on a host that tells case apart each run also depends on the
    // program finding it.
    args.push_back("users.dat");
    return run_program(dir.path(), args, {}, TARNVALE_CHECK_SOURCE);
  }
};

// 492 is 4 + 3 * 162 + 2, so these lines hold for a source of three records with nothing behind
// it; a test with another size spells out its own.
const std::string kHead =
    "USERS.DAT: 492 bytes, laid out by WC40.DES, levels from WCSEC.DES\n\nFit\n";
const std::string kFits =
    "  FHDR 4 + 3 records of 162 bytes (RHDR 1 + RSIZE 160 + RFTR 1) + FFTR 2 = 492 bytes\n"
    "  fits: 3 records\n";

// The field table of the small layout; `odd` gives the figures of the fields
// that have odd values.
std::string field_row(int slot);

// Builds the whole expected table, so that a test names just the slots that differ and still
// compares the other rows. records goes into the heading and has to agree with the fit lines.
std::string fields(const std::map<int, std::string>& odd = {}, int records = 3) {
  const std::vector<int> described = {0, 1, 2, 5, 6, 17, 19, 23};
  std::string s = "\nFields, over " + std::to_string(records) +
                  (records == 1 ? " record" : " records") +
                  "\n  field      kind   pos bytes  into             odd  first odd records\n";
  for (int slot : {0, 1, 2, 3, 4, 5, 6, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}) {
    s += field_row(slot);
    auto it = odd.find(slot);
    if (it != odd.end()) {
      // The given text fills the rest of the row: the count right-aligned in six columns, then the
      // record numbers and, in brackets, the number of values with each fault.
      s += it->second;
    } else if (std::find(described.begin(), described.end(), slot) != described.end()) {
      s += "     0";
    } else {
      s += "     -  not described: not converted";
    }
    s += "\n";
  }
  return s;
}

// The start of the field's row in the table: slot, kind, POS, bytes read, the
// destination field.
std::string field_row(int slot) {
  // The bytes column holds what is read from the record and not the SIZE of the layout: FIELD[5]
  // has SIZE 0 in the CSV test and still reads 8 bytes, as its kind sets the width.
  const struct {
    int slot;
    const char* row;
  } rows[] = {
      {0, "  FIELD[0]      9     0    20  userName      "},
      {1, "  FIELD[1]      8    20    11  city          "},
      {2, "  FIELD[2]      9    31     8  password      "},
      {3, "  FIELD[3]      0     0     -  phone1        "},
      {4, "  FIELD[4]      0     0     -  phone2        "},
      {5, "  FIELD[5]     25    40     8  date87        "},
      {6, "  FIELD[6]     27    50     5  time93        "},
      {17, "  FIELD[17]    28    56     2  date101       "},
      {19, "  FIELD[19]     4    70     2  word108       "},
      {20, "  FIELD[20]     0     0     -  byte110       "},
      {21, "  FIELD[21]     0     0     -  word111       "},
      {22, "  FIELD[22]     0     0     -  word113       "},
      {23, "  FIELD[23]    14    60     8  real115       "},
      {24, "  FIELD[24]     0     0     -  comment1      "},
      {25, "  FIELD[25]     0     0     -  comment2      "},
      {26, "  FIELD[26]     0     0     -  word183       "},
      {27, "  FIELD[27]     0     0     -  date185       "},
      {28, "  FIELD[28]     0     0     -  byte191       "},
      {29, "  FIELD[29]     0     0     -  real208       "},
      {30, "  FIELD[30]     0     0     -  real216       "},
  };
  for (const auto& r : rows) {
    if (r.slot == slot) return r.row;
  }
  return {};
}

// Two rows for three records: the second record is a NEWUSER that will not be written, so its
// profile is left out of the count.
const std::string kProfiles =
    "\nSecurity profiles of the users to be written (bytes 145 to 154)\n"
    "    users  level  profile\n"
    "        1     30  MEMBER\n"
    "        1    255  sysop\n";
// The sysop record is counted apart from the source records, so the destination holds one more
// than the 2 users written.
const std::string kConversion =
    "\nConversion\n"
    "  3 source records: 2 to be written, 1 skipped (NEWUSER 1, DELETED USER 0, no name 0)\n"
    "  the destination will hold the sysop record and 2 user records\n\n";

TEST(CheckSource, AFittingLayoutGetsTheCleanVerdict) {
  Board board(small_layout(), small_source(small_users()));
  ProgramRun run = board.check();
  // Status 0 goes with the clean verdict; a usable source with something odd gives 2, and a
  // refusal gives 1.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, native_line_ends(kHead + kFits + fields() + kProfiles + kConversion +
                                         "verdict: fits and looks right: 3 records, 2 users to "
                                         "be written\n"));
}

// The header one byte longer and the footer one shorter: the size still fits,
// but every field is read one byte late.
TEST(CheckSource, ALayoutOneByteOffShowsInTheFields) {
  // Moving one byte from the footer to the header keeps the sum at 5 + 486 + 1 = 492, so the size
  // check alone cannot see the mistake.
  Board board(small_layout(5, 1), small_source(small_users()));
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 2);
  const std::string fit =
      "  FHDR 5 + 3 records of 162 bytes (RHDR 1 + RSIZE 160 + RFTR 1) + FFTR 1 = 492 bytes\n"
      "  fits: 3 records\n";
  // What one byte late does to the values: the name's last byte is now the city's length byte, 06h
  // for BOSTON, which counts as a control byte; the city takes "B", 66, as its length where 10
  // characters fit; the time loses its first digit.
  const std::string odd_fields = fields({
      {0, "     2  1, 3 (control bytes 2)"},
      {1, "     2  1, 3 (length byte past the field 2)"},
      {6, "     2  1, 3 (not a real time 2)"},
      {17, "     1  1 (not a real date 1)"},
      {23, "     1  1 (not normalised 1)"},
  });
  const std::string profiles =
      "\nSecurity profiles of the users to be written (bytes 145 to 154)\n"
      "    users  level  profile\n"
      "        1     10  EMBER       not in WCSEC.DES\n"
      "        1     10  UEST        not in WCSEC.DES\n"
      "        1     10  ysop        not in WCSEC.DES\n"
      "  WCSEC.DES lacks 3 profile names: their 3 users get level 10\n";
  // Without its N, NEWUSER no longer matches the name that is skipped, so three records are
  // written where the right layout writes two.
  const std::string conversion =
      "\nConversion\n"
      "  3 source records: 3 to be written, 0 skipped\n"
      "  the destination will hold the sysop record and 3 user records\n\n";
  EXPECT_EQ(run.output, native_line_ends(kHead + fit + odd_fields + profiles + conversion +
                                         "verdict: usable, but something looks wrong: 8 odd "
                                         "values in 5 fields; WCSEC.DES lacks 3 profile names\n"));
}

TEST(CheckSource, ARemainderIsCalledTheStrongestSign) {
  // 495 - 4 - 2 leaves 489 bytes for records: three of 162 use 486, 3 stay over, and 162 - 3 = 159
  // are missing for a fourth. 3 / 162 is printed as 0.02.
  Board board(small_layout(), small_source(small_users()) + "abc");
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output,
            native_line_ends(
                "USERS.DAT: 495 bytes, laid out by WC40.DES, levels from WCSEC.DES\n\nFit\n"
                "  FHDR 4 + 3 records of 162 bytes (RHDR 1 + RSIZE 160 + RFTR 1) + FFTR 2 = 492 "
                "bytes\n"
                "  does not fit: 3 bytes left over (0.02 of a record), or 159 bytes missing for "
                "one more record\n"
                "  A remainder is the strongest sign of a wrong layout: the sizes in WC40.DES do "
                "not\n"
                "  match this file. The converter ignores the remainder.\n" +
                fields() + kProfiles + kConversion +
                "verdict: usable, but something looks wrong: a remainder of 3 bytes\n"));
}

// Names the security definitions lack, the most frequent first, each with the
// level 10 the converter gives it; a name found in another case is listed.
TEST(CheckSource, UnknownProfilesAreListedWithTheirUsers) {
  std::vector<SmallUser> users = small_users();
  // Renaming the NEWUSER record makes it one that is written, so its profile counts too.
  users[1].name = "CAROL";
  users[1].profile = "Visitor";
  users[2].profile = "Visitor";
  // The first user again, with the profile in small letters: it gets level 30 like MEMBER but has
  // a row of its own, as names are looked up without regard to case and listed as spelled.
  users.push_back(small_users()[0]);
  users.back().profile = "member";
  Board board(small_layout(), small_source(users));
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 2);
  const std::string fit =
      "  FHDR 4 + 4 records of 162 bytes (RHDR 1 + RSIZE 160 + RFTR 1) + FFTR 2 = 654 bytes\n"
      "  fits: 4 records\n";
  const std::string profiles =
      "\nSecurity profiles of the users to be written (bytes 145 to 154)\n"
      "    users  level  profile\n"
      "        2     10  Visitor     not in WCSEC.DES\n"
      "        1     30  MEMBER\n"
      "        1     30  member\n"
      "  WCSEC.DES lacks 1 profile name: their 2 users get level 10\n";
  const std::string conversion =
      "\nConversion\n"
      "  4 source records: 4 to be written, 0 skipped\n"
      "  the destination will hold the sysop record and 4 user records\n\n";
  EXPECT_EQ(run.output,
            native_line_ends("USERS.DAT: 654 bytes, laid out by WC40.DES, levels from "
                             "WCSEC.DES\n\nFit\n" +
                             fit + fields({}, 4) + profiles + conversion +
                             "verdict: usable, but something looks wrong: WCSEC.DES lacks 1 "
                             "profile name\n"));
}

TEST(CheckSource, ShowGivesWhatLandsBesideTheSourceBytes) {
  Board board(small_layout(), small_source(small_users()));
  // Asking for one record adds a part between the fit and the field table; the rest of the report
  // and the status stay as without it.
  ProgramRun run = board.check({"--show", "1"});
  EXPECT_EQ(run.status, 0);
  // The body starts at byte 5, counted from 0: the 4 header bytes and the 1 byte of RHDR. In the
  // rows, 2C 01 is 012Ch = 300 with the low byte first, and 99 1F is 1F99h, a packed DOS date:
  // year 15 after 1980, month 12, day 25. A field that is not described still gets a value, such
  // as 22 for byte110, which does not come from this record.
  const std::string record =
      "\nRecords, as the converter will write them\n"
      "record 1 (body at byte 5): written\n"
      "  FIELD[0]      userName       \"ALICE\"                           41 4C 49 43 45 20 20 "
      "20 20 20 20 20 20 20 20 20 20 20 20 20\n"
      "  FIELD[1]      city           \"BOSTON\"                          06 42 4F 53 54 4F 4E "
      "00 00 00 00\n"
      "  FIELD[2]      password       \"PW1\"                             50 57 31 20 20 20 20 "
      "20\n"
      "  FIELD[3]      phone1         \"(000)000-0000\"                   (not described)\n"
      "  FIELD[4]      phone2         \"(000)000-0000\"                   (not described)\n"
      "  FIELD[5]      date87         \"122595\"                          31 32 2D 32 35 2D 39 "
      "35\n"
      "  FIELD[6]      time93         \"07:45\"                           30 37 3A 34 35\n"
      "  FIELD[17]     date101        \"122595\"                          99 1F\n"
      "  bytes 145-154 securityLevel  30                                4D 45 4D 42 45 52 20 "
      "20 20 20\n"
      "  FIELD[19]     word108        300                               2C 01\n"
      "  FIELD[20]     byte110        22                                (not described)\n"
      "  FIELD[21]     word111        0                                 (not described)\n"
      "  FIELD[22]     word113        0                                 (not described)\n"
      "  FIELD[23]     real115        1000                              00 00 00 00 00 00 7A "
      "8A\n"
      "  FIELD[24]     comment1       \"COMMENT FIELD 1\"                 (not described)\n"
      "  FIELD[25]     comment2       \"COMMENT FIELD 2\"                 (not described)\n"
      "  FIELD[26]     word183        0                                 (not described)\n"
      "  FIELD[27]     date185        \"000000\"                          (not described)\n"
      "  FIELD[28]     byte191        0                                 (not described)\n"
      "  FIELD[29]     real208        0                                 (not described)\n"
      "  FIELD[30]     real216        0                                 (not described)\n";
  EXPECT_EQ(run.output,
            native_line_ends(kHead + kFits + record + fields() + kProfiles + kConversion +
                             "verdict: fits and looks right: 3 records, 2 users to "
                             "be written\n"));
}

TEST(CheckSource, CsvGivesTheFieldFigures) {
  Board board(small_layout(5, 1), small_source(small_users()));
  // The same shifted layout as in ALayoutOneByteOffShowsInTheFields, so the counts here are those
  // of its table, split into a column for each fault.
  ProgramRun run = board.check({"--csv"});
  EXPECT_EQ(run.status, 2);
  // The lines end in CR LF on each host, so the text is compared as it is, without
  // native_line_ends. bytes is empty for a field that reads nothing, and first_odd_records parts
  // its numbers with a blank, as a comma would start a new column.
  std::string expected =
      "field,kind,pos,size,bytes,into,records,odd,control_bytes,length_past_field,not_a_date,"
      "not_a_time,not_normalised,out_of_range,empty_name,first_odd_records\r\n"
      "FIELD[0],9,0,20,20,userName,3,2,2,0,0,0,0,0,0,1 3\r\n"
      "FIELD[1],8,20,11,11,city,3,2,0,2,0,0,0,0,0,1 3\r\n"
      "FIELD[2],9,31,8,8,password,3,0,0,0,0,0,0,0,0,\r\n";
  for (const char* row : {"FIELD[3],0,0,0,,phone1", "FIELD[4],0,0,0,,phone2"})
    expected += std::string(row) + ",3,0,0,0,0,0,0,0,0,\r\n";
  expected +=
      "FIELD[5],25,40,0,8,date87,3,0,0,0,0,0,0,0,0,\r\n"
      "FIELD[6],27,50,0,5,time93,3,2,0,0,0,2,0,0,0,1 3\r\n"
      "FIELD[17],28,56,0,2,date101,3,1,0,0,1,0,0,0,0,1\r\n"
      "FIELD[19],4,70,0,2,word108,3,0,0,0,0,0,0,0,0,\r\n";
  for (const char* row :
       {"FIELD[20],0,0,0,,byte110", "FIELD[21],0,0,0,,word111", "FIELD[22],0,0,0,,word113"})
    expected += std::string(row) + ",3,0,0,0,0,0,0,0,0,\r\n";
  expected += "FIELD[23],14,60,0,8,real115,3,1,0,0,0,0,1,0,0,1\r\n";
  for (const char* row :
       {"FIELD[24],0,0,0,,comment1", "FIELD[25],0,0,0,,comment2", "FIELD[26],0,0,0,,word183",
        "FIELD[27],0,0,0,,date185", "FIELD[28],0,0,0,,byte191", "FIELD[29],0,0,0,,real208",
        "FIELD[30],0,0,0,,real216"})
    expected += std::string(row) + ",3,0,0,0,0,0,0,0,0,\r\n";
  EXPECT_EQ(run.output, expected);
}

// Each value check on a field of its own kind, one record each.
TEST(CheckSource, EachKindHasItsOwnCheck) {
  struct Case {
    const char* what;
    int slot;
    // The user field that takes value, as a pointer to member, so one loop can damage a different
    // field in each case.
    std::string SmallUser::*member;
    std::string value;
    // The end of the table row, from the count on; six columns with a 0 mean nothing was found,
    // and the loop reads the expected status from that too.
    std::string figures;
  };
  // Values with a NUL inside are built with their length, since a string made from a bare literal
  // stops at the first NUL. In the reals the last byte is an exponent above 128 for a fraction
  // from one half up to 1: A0h gives 2^32 / 2 = 2^31, one past the largest signed 32-bit number,
  // and 80h gives 1 / 2. In the packed date 1E1Fh the four month bits are 0.
  const Case cases[] = {
      {"a control byte inside a text", 2, &SmallUser::password, std::string("P\x07W", 3),
       "     1  1 (control bytes 1)"},
      {"NUL padding is no control byte", 2, &SmallUser::password, std::string("PW\0\0\0", 5),
       "     0"},
      {"a month 13", 5, &SmallUser::date, "13-01-95", "     1  1 (not a real date 1)"},
      {"30 February", 5, &SmallUser::date, "02-30-95", "     1  1 (not a real date 1)"},
      {"29 February of a leap year", 5, &SmallUser::date, "02-29-96", "     0"},
      {"no date", 5, &SmallUser::date, "00-00-00", "     0"},
      {"letters for a date", 5, &SmallUser::date, "AB-CD-EF", "     1  1 (not a real date 1)"},
      {"hour 24", 6, &SmallUser::time, "24:00", "     1  1 (not a real time 1)"},
      {"minute 60", 6, &SmallUser::time, "10:60", "     1  1 (not a real time 1)"},
      {"a packed date of month 0", 17, &SmallUser::dos_date, std::string("\x1F\x1E", 2),
       "     1  1 (not a real date 1)"},
      {"a real of 2^31", 23, &SmallUser::real, std::string("\0\0\0\0\0\0\0\xA0", 8),
       "     1  1 (out of range 1)"},
      {"a real of one half", 23, &SmallUser::real, std::string("\0\0\0\0\0\0\0\x80", 8),
       "     1  1 (out of range 1)"},
      {"a zero with fraction bits", 23, &SmallUser::real, std::string("\0\0\0\0\0\0\x10\0", 8),
       "     1  1 (not normalised 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SmallUser> users = {small_users()[0]};
    users[0].*c.member = c.value;
    Board board(small_layout(), small_source(users));
    ProgramRun run = board.check();
    EXPECT_EQ(run.status, c.figures == "     0" ? 0 : 2);
    const std::string row = field_row(c.slot);
    // The row is looked up by its full start, so a changed position or width fails here; the
    // ASSERT keeps substr from being called with npos, which would throw.
    const std::size_t at = run.output.find(row);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(run.output.substr(at, run.output.find(native_line_ends("\n"), at) - at),
              row + c.figures);
  }
}

// A length byte as long as the field, and a name field left empty.
TEST(CheckSource, TextLengthsAndEmptyNames) {
  std::vector<SmallUser> users = small_users();
  // The field has 11 bytes and the length byte takes one, so 10 characters are the limit and 11 is
  // past it.
  users[0].city = "BOSTON MASS";  // 11 characters: the length byte fills the field
  users[2].name = "";
  Board board(small_layout(), small_source(users));
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 2);
  const std::string conversion =
      "\nConversion\n"
      "  3 source records: 1 to be written, 2 skipped (NEWUSER 1, DELETED USER 0, no name 1)\n"
      "  the destination will hold the sysop record and 1 user record\n\n";
  const std::string profiles =
      "\nSecurity profiles of the users to be written (bytes 145 to 154)\n"
      "    users  level  profile\n"
      "        1     30  MEMBER\n";
  EXPECT_EQ(run.output,
            native_line_ends(kHead + kFits +
                             fields({{0, "     1  3 (empty name 1)"},
                                     {1, "     1  1 (length byte past the field 1)"}}) +
                             profiles + conversion +
                             "verdict: usable, but something looks wrong: 2 odd values in 2 "
                             "fields\n"));
}

// What the converter refuses, check-source refuses with the same words.
TEST(CheckSource, TheConvertersRefusalsEndWithExitOne) {
  struct Case {
    const char* what;
    std::vector<std::string> layout;
    std::vector<std::string> security;
    std::string source;
    std::string output;
  };
  const std::string source = small_source(small_users());
  std::vector<std::string> bad_header = small_layout();
  bad_header[0] = "Tarnvale source description file";
  std::vector<std::string> long_line = small_layout();
  long_line.insert(long_line.begin() + 2, ";" + std::string(256, '-'));
  // RSIZE 154 gives a body of bytes 0 to 153, but the security name ends at byte 154, so 155 is
  // the smallest size that holds it. The last case prints the heading first because both
  // description files were read without error: 400 + 100 is 8 more than 492.
  const Case cases[] = {
      {"a line too long", long_line, kSmallSecurity, source,
       "Error!  WC40.DES is missing or invalid format.\n"
       "        (line 3 is longer than 256 characters)\n"
       "verdict: the converter refuses WC40.DES\n"},
      {"a header that is not WC40.DES's", bad_header, kSmallSecurity, source,
       "Error!  WC40.DES is missing or invalid format.\n"
       "verdict: the converter refuses WC40.DES\n"},
      {"a body too short for the security name", small_layout(4, 2, 154), kSmallSecurity, source,
       "Error!  WC40.DES is missing or invalid format.\n"
       "        (RSIZE 154 is below 155, the end of the security name)\n"
       "verdict: the converter refuses WC40.DES\n"},
      {"no security definitions",
       small_layout(),
       {"Security Definitions"},
       source,
       "Error!  WCSEC.DES is missing or invalid format.\n"
       "verdict: the converter refuses WCSEC.DES\n"},
      {"a file shorter than its header and footer", small_layout(400, 100), kSmallSecurity, source,
       "USERS.DAT: 492 bytes, laid out by WC40.DES, levels from WCSEC.DES\n\nFit\n"
       "  FHDR 400 + FFTR 100 = 500 bytes, more than the file holds: 8 bytes missing\n"
       "verdict: the converter cannot convert this file: it is shorter than its header and "
       "footer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(c.layout, c.source, c.security);
    ProgramRun run = board.check();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, native_line_ends(c.output));
  }
  // An empty directory lacks the description files too, yet the message is about the source, so
  // its absence is reported ahead of theirs.
  TempDir empty;
  ProgramRun run = run_program(empty.path(), {"users.dat"}, {}, TARNVALE_CHECK_SOURCE);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, native_line_ends("Error!  Source Users File Doesn't Exist!\n"
                                         "        (USERS.DAT)\n"
                                         "verdict: there is no source users file to check\n"));
}

// The source is only read: its bytes and its modification time stay.
TEST(CheckSource, LeavesEveryFileAsItWas) {
  Board board(small_layout(), small_source(small_users()));
  const std::string before = board.dir.read("USERS.DAT");
  board.check({"--show", "3"});
  EXPECT_EQ(board.dir.read("USERS.DAT"), before);
  EXPECT_EQ(board.dir.read("WC40.DES"), crlf_lines(small_layout()));
}

}  // namespace
