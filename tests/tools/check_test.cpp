// tarnvale-check as a sysop runs it: the real program on real files in a fresh
// directory, whole outputs compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support/example_run.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/tool_files.h"

namespace {

// Sets up a directory with the three files the check reads, runs the program there and hands back
// its exit status and two output streams. Most tests build one Board from a small layout and a few
// users, change a single thing, and compare the report with text put together from the constants
// and helpers below. The constructor writes the files before a run can start, and a test may still
// remove or resize one through `dir` in between. Exit 0 means a clean verdict, 2 a doubt, 1 a
// refusal and 64 a command line that cannot be used.
struct Board {
  TempDir dir;
  Board(const std::vector<std::string>& layout, const std::string& source,
        const std::vector<std::string>& security = kSmallSecurity) {
    // The description files get CRLF line ends here, while the source goes to disk as given,
    // because it is binary: an added or changed byte would move the records behind it and alter
    // the size the Fit section reports.
    dir.write("WC40.DES", crlf_lines(layout));
    dir.write("WCSEC.DES", crlf_lines(security));
    dir.write("USERS.DAT", source);
  }
  // Runs the check on this board. The arguments are taken by value so that the operand can be
  // added behind the options. That also means a test of a missing or second operand has to call
  // run_program itself.
  ProgramRun check(std::vector<std::string> args = {},
                   const std::vector<std::string>& environment = {}) const {
    // The file was written as USERS.DAT and is named here in lower case, so each run through this
    // method also relies on the program finding a name in another case.
    args.push_back("users.dat");
    return run_program(dir.path(), args, environment, TARNVALE_CHECK);
  }
};

std::vector<std::string> with(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// The part of a report that begins with the line `title` and ends before the
// next empty line, without the host's line ends; empty when there is none.
std::string section(const std::string& output, const std::string& title) {
  std::string text = output;
  // The carriage returns have to go before the search, since "\r\n\r\n" holds no "\n\n". What this
  // function returns therefore has plain newlines on each host and is compared without
  // native_line_ends.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  // The title must be a whole line with a line before it, so the same words inside a sentence are
  // not taken for the heading, and a title on the first line of the output is not found.
  const std::size_t at = text.find("\n" + title + "\n");
  if (at == std::string::npos) return {};
  const std::size_t end = text.find("\n\n", at + 1);
  // The copy starts one past the newline before the title and is end - at long, so it takes in the
  // newline that closes the last line but not the empty line. In "a\nT\nx\n\nb" at is 1 and end is
  // 5, which gives the four characters "T\nx\n".
  return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

// The verdict from its last occurrence to the end of the output, so the lines a long verdict wraps
// onto come with it. The host's line ends are kept, unlike in section(), and expected text must go
// through native_line_ends. Empty when there is no verdict.
std::string verdict_line(const std::string& output) {
  const std::size_t at = output.rfind("verdict: ");
  return at == std::string::npos ? std::string() : output.substr(at);
}

// The start of a report on a source of 492 bytes, down to the heading of the Fit section. It
// depends on the size alone, so the tests that move a byte from footer to header use it too; a
// source of another size needs a heading of its own.
const std::string kHead =
    "USERS.DAT: 492 bytes, laid out by WC40.DES, levels from WCSEC.DES\n\nFit\n";
// The sum for three records between a header of 4 and a footer of 2: each record takes 1 + 160 + 1
// = 162 bytes, and 4 + 3 * 162 + 2 = 492, with nothing left over.
const std::string kFits =
    "  FHDR 4 + 3 records of 162 bytes (RHDR 1 + RSIZE 160 + RFTR 1) + FFTR 2\n"
    "    = 492 bytes\n"
    "  fits: 3 records\n";

// The start of a field's row in the table: slot, kind, POS, bytes read, the
// destination field.
std::string field_row(int slot) {
  // The figures are those of small_layout() with its default arguments. Each string is padded to
  // 45 characters, where the count of odd values begins; EachKindHasItsOwnCheck cuts its rows at
  // that column, so a change of width here has to be made there too.
  const struct {
    int slot;
    const char* row;
  } rows[] = {
      {0, "  FIELD[0]      9     0    20  userName      "},
      {1, "  FIELD[1]      8    20    11  city          "},
      {2, "  FIELD[2]      9    31     8  password      "},
      {3, "  FIELD[3]     30     0     -  phone1        "},
      {4, "  FIELD[4]     30     0     -  phone2        "},
      {5, "  FIELD[5]     25    40     8  date87        "},
      {6, "  FIELD[6]     27    50     5  time93        "},
      {17, "  FIELD[17]    28    56     2  date101       "},
      {19, "  FIELD[19]     4    70     2  word108       "},
      {20, "  FIELD[20]    30     0     -  byte110       "},
      {21, "  FIELD[21]    30     0     -  word111       "},
      {22, "  FIELD[22]    30     0     -  word113       "},
      {23, "  FIELD[23]    14    60     8  real115       "},
      {24, "  FIELD[24]    30     0     -  comment1      "},
      {25, "  FIELD[25]    30     0     -  comment2      "},
      {26, "  FIELD[26]    30     0     -  word183       "},
      {27, "  FIELD[27]    30     0     -  date185       "},
      {28, "  FIELD[28]    30     0     -  byte191       "},
      {29, "  FIELD[29]    30     0     -  real208       "},
      {30, "  FIELD[30]    30     0     -  real216       "},
  };
  for (const auto& r : rows) {
    if (r.slot == slot) return r.row;
  }
  // A slot outside the table gives an empty string, which as a search text would match at the
  // start of any output. The slots that fields() walks are all in the table, and a new case must
  // name one of them.
  return {};
}

// The field table of the small layout; `odd` gives the figures of the fields
// that have odd values, `rows` rows that differ from field_row's.
std::string fields(const std::map<int, std::string>& odd = {}, int records = 3,
                   const std::map<int, std::string>& rows = {}) {
  // The slots the small layout reads from the record. They show a count of odd values, 0 unless
  // `odd` says otherwise; the remaining rows are of kind 30, read no bytes and end in "converted
  // as zero".
  const std::vector<int> described = {0, 1, 2, 5, 6, 17, 19, 23};
  std::string s = "\nFields, over " + std::to_string(records) +
                  (records == 1 ? " record" : " records") +
                  "\n  field      kind   pos bytes  into             odd  first odd records\n";
  // Rows come in slot order, leaving out 7 to 16 and 18, which the small layout's table does not
  // show. For each slot an entry in `rows` replaces only the first 45 columns and an entry in
  // `odd` only what follows them, so a test can change one without repeating the other.
  for (int slot : {0, 1, 2, 3, 4, 5, 6, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}) {
    auto row = rows.find(slot);
    s += row != rows.end() ? row->second : field_row(slot);
    auto it = odd.find(slot);
    if (it != odd.end()) {
      s += it->second;
    } else if (std::find(described.begin(), described.end(), slot) != described.end()) {
      s += "     0";
    } else {
      s += "     -  converted as zero";
    }
    s += "\n";
  }
  return s;
}

// Two users for three records: the NEWUSER record is not written, so its profile is not counted. A
// test that makes that record a real user, or empties the name of another, needs a table of its
// own.
const std::string kProfiles =
    "\nSecurity profiles of the users to be written (bytes 145 to 154)\n"
    "    users  level  profile\n"
    "        1     30  MEMBER\n"
    "        1    255  sysop\n";
// The counts must add up: 3 source records are 2 written and 1 skipped, and the reasons in
// brackets sum to the skipped. The destination holds one record more than the users, for the
// sysop.
const std::string kConversion =
    "\nConversion\n"
    "  3 source records: 2 to be written, 1 skipped\n"
    "    (NEWUSER 1, DELETED USER 0, no name 0)\n"
    "  the destination will hold the sysop record and 2 user records\n\n";
const std::string kClean = "verdict: fits and looks right: 3 records, 2 users to be written\n";

// The base case that the other tests depart from. Comparing the whole output also shows that no
// section of doubts or information appears between the field table and the profiles when there is
// nothing to tell.
TEST(CheckSource, AFittingLayoutGetsTheCleanVerdict) {
  Board board(small_layout(), small_source(small_users()));
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            native_line_ends(kHead + kFits + fields() + kProfiles + kConversion + kClean));
}

// The header one byte longer and the footer one shorter: the size still fits,
// but every field is read one byte late.
TEST(CheckSource, ALayoutOneByteOffShowsInTheFields) {
  // 5 + 3 * 162 + 1 is again 492, so the size gives no hint and the heading is the usual one. Only
  // the values read can show that each body now starts a byte late.
  Board board(small_layout(5, 1), small_source(small_users()));
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 2);
  const std::string fit =
      "  FHDR 5 + 3 records of 162 bytes (RHDR 1 + RSIZE 160 + RFTR 1) + FFTR 1\n"
      "    = 492 bytes\n"
      "  fits: 3 records\n";
  // The odd values follow from the shift. The name's 20 bytes now end on the city's length byte,
  // 06 for BOSTON, which is a control byte. The city takes its own "B", 66, as a length in a field
  // of 11. The date "12-25-95" is read from its second character as "2-25-95", seven bytes long,
  // which is why that row replaces the usual 8 with 7.
  const std::string odd_fields = fields({{0, "     2  1, 3 (control bytes 2)"},
                                         {1,
                                          "     2  1, 3 (length byte past\n                        "
                                          "                               the field 2)"},
                                         {5, "     2  1, 3 (not MM-DD-YY 2)"},
                                         {6, "     2  1, 3 (not a real time 2)"},
                                         {17, "     1  1 (not a real date 1)"},
                                         {23, "     1  1 (not normalised 1)"}},
                                        3, {{5, "  FIELD[5]     25    40     7  date87        "}});
  // A byte number here is one less than the true place in the body. Bytes 39, 49, 55 and 69 are
  // therefore the real bytes 40, 50, 56 and 70: the first bytes of the date, the time, the packed
  // date and the word, each left unread because its field now begins one byte behind it. These are
  // the four unread bytes the verdict counts, beside 2 + 2 + 2 + 2 + 1 + 1 = 10 odd values.
  const std::string wrong =
      "\nWhat looks wrong\n"
      "  Byte 39 varies from record to record, but no field reads it; it lies just\n"
      "  before FIELD[5] date87 (bytes 40-46).\n"
      "    Look at FIELD[5].POS, SIZE and TYPE: a field a byte off, a byte short or\n"
      "    read as a narrower kind leaves such bytes.\n"
      "  Byte 49 varies from record to record, but no field reads it; it lies just\n"
      "  after FIELD[5] date87 (bytes 40-46).\n"
      "    Look at FIELD[5].POS, SIZE and TYPE: a field a byte off, a byte short or\n"
      "    read as a narrower kind leaves such bytes.\n"
      "  Byte 55 varies from record to record, but no field reads it; it lies just\n"
      "  after FIELD[6] time93 (bytes 50-54).\n"
      "    Look at FIELD[6].POS, SIZE and TYPE: a field a byte off, a byte short or\n"
      "    read as a narrower kind leaves such bytes.\n"
      "  Byte 69 varies from record to record, but no field reads it; it lies just\n"
      "  after FIELD[23] real115 (bytes 60-67).\n"
      "    Look at FIELD[23].POS, SIZE and TYPE: a field a byte off, a byte short or\n"
      "    read as a narrower kind leaves such bytes.\n"
      "  FIELD[0] userName: 2 of 3 values look wrong (control bytes 2).\n"
      "    Look at FIELD[0].POS and TYPE: a text read from the wrong bytes holds\n"
      "    bytes no text holds (TYPE 8 has a length byte first, 9 has none).\n"
      "  FIELD[1] city: 2 of 3 values look wrong (length byte past the field 2).\n"
      "    Look at FIELD[1].POS, TYPE and SIZE: a text read a byte late takes a\n"
      "    character as its length; TYPE 8 has a length byte first and SIZE counts\n"
      "    it.\n"
      "  FIELD[5] date87: 2 of 3 values look wrong (not MM-DD-YY 2).\n"
      "    Look at FIELD[5].POS and TYPE: a date text is two digits each of month,\n"
      "    day and year with a separator between.\n"
      "  FIELD[6] time93: 2 of 3 values look wrong (not a real time 2).\n"
      "    Look at FIELD[6].POS and TYPE (27 an HH:MM text).\n"
      "  FIELD[17] date101: 1 of 3 values looks wrong (not a real date 1).\n"
      "    Look at FIELD[17].POS and TYPE (25 a date text, 28 and 29 a packed DOS\n"
      "    date, low or high byte first).\n"
      "  FIELD[23] real115: 1 of 3 values looks wrong (not normalised 1).\n"
      "    Look at FIELD[23].POS and TYPE (14 an 8-byte packed real, 6 a 32-bit whole\n"
      "    number).\n";
  // The security name is read a byte late as well, so MEMBER becomes EMBER and sysop becomes ysop.
  // None of the three shortened names is in WCSEC.DES, and each user falls to level 10.
  const std::string profiles =
      "\nSecurity profiles of the users to be written (bytes 145 to 154)\n"
      "    users  level  profile\n"
      "        1     10  EMBER       not in WCSEC.DES\n"
      "        1     10  UEST        not in WCSEC.DES\n"
      "        1     10  ysop        not in WCSEC.DES\n"
      "  WCSEC.DES lacks 3 profile names: their 3 users get level 10\n";
  // The record that was skipped as NEWUSER is now written, because its name has lost its first
  // letter and no longer matches. With nothing skipped, the line of reasons in brackets is left
  // out.
  const std::string conversion =
      "\nConversion\n"
      "  3 source records: 3 to be written, 0 skipped\n"
      "  the destination will hold the sysop record and 3 user records\n\n";
  EXPECT_EQ(run.output, native_line_ends(kHead + fit + odd_fields + wrong + profiles + conversion +
                                         "verdict: usable, but something looks wrong: 10 odd "
                                         "values in 6 fields; 4\n"
                                         "  unread bytes beside fields; WCSEC.DES lacks 3 profile "
                                         "names\n"));
}

TEST(CheckSource, ARemainderIsCalledTheStrongestSign) {
  // Three bytes behind a source that fits leave each record where it was, so the tables, profiles
  // and counts are those of a clean run and the remainder is the only doubt in the verdict.
  Board board(small_layout(), small_source(small_users()) + "abc");
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 2);
  // The figures for 495 bytes: 495 - 492 = 3 left over, 3 / 162 rounds to 0.02 of a record, and
  // 162 - 3 = 159 are missing for another. Read as a file cut short it has no footer, so 495 - 4 =
  // 491 bytes of records are three whole ones of 162 and 5 bytes more.
  EXPECT_EQ(run.output,
            native_line_ends(
                "USERS.DAT: 495 bytes, laid out by WC40.DES, levels from WCSEC.DES\n\nFit\n"
                "  FHDR 4 + 3 records of 162 bytes (RHDR 1 + RSIZE 160 + RFTR 1) + FFTR 2\n"
                "    = 492 bytes\n"
                "  does not fit: 3 bytes left over (0.02 of a record), or 159 bytes missing for\n"
                "    one more record\n"
                "  A remainder is the strongest sign of a wrong layout: the sizes in WC40.DES\n"
                "  do not match this file. The converter ignores the remainder.\n"
                "  Or the file was cut short, as a copy that stopped is: without its footer it\n"
                "  ends 5 bytes into a record of 162.\n" +
                fields() + kProfiles + kConversion +
                "verdict: usable, but something looks wrong: a remainder of 3 bytes\n"));
}

// Names the security definitions lack, the most frequent first, each with the
// level 10 the converter gives it; a name found in another case is listed.
TEST(CheckSource, UnknownProfilesAreListedWithTheirUsers) {
  // Renaming the second user turns the NEWUSER record into one that is written, so four records
  // give four users. Two of them share the unknown profile, and the copy of the first user carries
  // its profile in lower case.
  std::vector<SmallUser> users = small_users();
  users[1].name = "CAROL";
  users[1].profile = "Visitor";
  users[2].profile = "Visitor";
  users.push_back(small_users()[0]);
  users.back().profile = "member";
  Board board(small_layout(), small_source(users));
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 2);
  const std::string fit =
      "  FHDR 4 + 4 records of 162 bytes (RHDR 1 + RSIZE 160 + RFTR 1) + FFTR 2\n"
      "    = 654 bytes\n"
      "  fits: 4 records\n";
  // "member" has a row apart from MEMBER but still gets level 30: names are matched to WCSEC.DES
  // without regard to case and counted as they are spelled. Only Visitor is lacking, so one name
  // and two users make up the last line.
  const std::string profiles =
      "\nSecurity profiles of the users to be written (bytes 145 to 154)\n"
      "    users  level  profile\n"
      "        2     10  Visitor     not in WCSEC.DES\n"
      "        1     30  MEMBER\n"
      "        1     30  member\n"
      "  WCSEC.DES lacks 1 profile name: its 2 users get level 10\n";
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

// Each field beside the bytes it reads in this record: a length-prefixed
// text its length byte and the characters it takes, a date text up to where
// its reader stops.
TEST(CheckSource, ShowGivesWhatLandsBesideTheBytesRead) {
  Board board(small_layout(), small_source(small_users()));
  // The body starts at 4 + 1 = 5, behind the file header and the record header. The bytes can be
  // checked by hand: 2C 01 is 0x012C, 300, low byte first. 99 1F is 0x1F99, a packed date of year
  // 15 from 1980, month 12, day 25. In the real, 8A is an exponent of 10 and 7A with its hidden
  // top bit is 250/256, so the value is 250/256 * 1024 = 1000.
  const std::string record =
      "\nRecords, as the converter will write them\n"
      "record 1 (body at byte 5): written\n"
      "  FIELD[0]      userName       \"ALICE\"\n"
      "      41 4C 49 43 45 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20\n"
      "  FIELD[1]      city           \"BOSTON\"              06 42 4F 53 54 4F 4E\n"
      "  FIELD[2]      password       ********              ********\n"
      "  FIELD[3]      phone1         \"\"                    (zero)\n"
      "  FIELD[4]      phone2         \"\"                    (zero)\n"
      "  FIELD[5]      date87         \"122595\"              31 32 2D 32 35 2D 39 35\n"
      "  FIELD[6]      time93         \"07:45\"               30 37 3A 34 35\n"
      "  FIELD[17]     date101        \"122595\"              99 1F\n"
      "  bytes 145-154 securityLevel  30\n"
      "      4D 45 4D 42 45 52 20 20 20 20\n"
      "  FIELD[19]     word108        300                   2C 01\n"
      "  FIELD[20]     byte110        0                     (zero)\n"
      "  FIELD[21]     word111        0                     (zero)\n"
      "  FIELD[22]     word113        0                     (zero)\n"
      "  FIELD[23]     real115        1000                  00 00 00 00 00 00 7A 8A\n"
      "  FIELD[24]     comment1       \"\"                    (zero)\n"
      "  FIELD[25]     comment2       \"\"                    (zero)\n"
      "  FIELD[26]     word183        0                     (zero)\n"
      "  FIELD[27]     date185        \"000000\"              (zero)\n"
      "  FIELD[28]     byte191        0                     (zero)\n"
      "  FIELD[29]     real208        0                     (zero)\n"
      "  FIELD[30]     real216        0                     (zero)\n";
  // The records stand between the Fit section and the field table, and the rest of the report is
  // that of a run without --show: the option adds a section and changes neither the verdict nor
  // the exit status.
  const std::string expected =
      native_line_ends(kHead + kFits + record + fields() + kProfiles + kConversion + kClean);
  // The value may follow the option as an argument of its own or after an equals sign; both must
  // give the same report.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--show", "1"}, std::vector<std::string>{"--show=1"}}) {
    ProgramRun run = board.check(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, expected);
  }
  // The password in clear only when asked for.
  const std::string clear = board.check({"--show", "1", "--show-passwords"}).output;
  // Both columns are uncovered together, the text and its bytes. The five 20s at the end are the
  // blanks that fill the field of 8 behind "PW1"; they appear among the bytes but not in the text.
  EXPECT_NE(clear.find(native_line_ends("  FIELD[2]      password       \"PW1\"                 "
                                        "50 57 31 20 20 20 20 20\n")),
            std::string::npos);
  // A date text ends where its reader stops, here at the time behind it.
  std::vector<SmallUser> users = {small_users()[0]};
  // Without leading zeros the date is six characters long, so six bytes are shown and not eight,
  // while the value on the left is brought to two digits each: 010295.
  users[0].date = "1-2-95";
  Board short_date(small_layout(), small_source(users));
  const std::string shown = short_date.check({"--show", "1"}).output;
  EXPECT_NE(shown.find(native_line_ends("  FIELD[5]      date87         \"010295\"              "
                                        "31 2D 32 2D 39 35\n")),
            std::string::npos)
      << shown;
}

TEST(CheckSource, CsvGivesTheFieldFigures) {
  Board board(small_layout(5, 1), small_source(small_users()));
  ProgramRun run = board.check({"--csv"});
  EXPECT_EQ(run.status, 2);
  std::string zeros;  // no odd value, none of the 14 faults, no value too wide
  // Sixteen zeros are one for the odd count, fourteen for the faults and one for too_wide. A new
  // fault column in the CSV needs this bound raised and a zero added to the rows written out
  // below.
  for (int i = 0; i < 16; ++i)
    zeros += ",0";
  // The last comma opens first_odd_records, which is empty in a field without odd values. Where
  // there are several, a blank parts them, as in "1 3", so the list stays one CSV value.
  zeros += ",";
  // CSV lines end in CRLF on each host, so this text is compared without native_line_ends. The
  // column size is what the description says and bytes is what was read: 0 and 7 for the date,
  // whose length comes from its text, and nothing at all for a field of kind 30.
  std::string expected =
      "field,kind,pos,size,bytes,into,records,odd,control_bytes,length_past_field,not_a_date,"
      "not_a_time,not_normalised,out_of_range,not_mm_dd_yy,time_in_date_slot,"
      "date_in_time_slot,digits_behind_date,pushed_out_by_flag,not_a_number,day_out_of_range,"
      "minutes_out_of_range,too_wide,first_odd_records\r\n"
      "FIELD[0],9,0,20,20,userName,3,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1 3\r\n"
      "FIELD[1],8,20,11,11,city,3,2,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,1 3\r\n"
      "FIELD[2],9,31,8,8,password,3" +
      zeros + "\r\n";
  for (const char* row : {"FIELD[3],30,0,0,,phone1", "FIELD[4],30,0,0,,phone2"})
    expected += std::string(row) + ",3" + zeros + "\r\n";
  expected +=
      "FIELD[5],25,40,0,7,date87,3,2,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,1 3\r\n"
      "FIELD[6],27,50,0,5,time93,3,2,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,1 3\r\n"
      "FIELD[17],28,56,0,2,date101,3,1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,1\r\n"
      "FIELD[19],4,70,0,2,word108,3" +
      zeros + "\r\n";
  for (const char* row :
       {"FIELD[20],30,0,0,,byte110", "FIELD[21],30,0,0,,word111", "FIELD[22],30,0,0,,word113"})
    expected += std::string(row) + ",3" + zeros + "\r\n";
  expected += "FIELD[23],14,60,0,8,real115,3,1,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,1\r\n";
  for (const char* row :
       {"FIELD[24],30,0,0,,comment1", "FIELD[25],30,0,0,,comment2", "FIELD[26],30,0,0,,word183",
        "FIELD[27],30,0,0,,date185", "FIELD[28],30,0,0,,byte191", "FIELD[29],30,0,0,,real208",
        "FIELD[30],30,0,0,,real216"})
    expected += std::string(row) + ",3" + zeros + "\r\n";
  EXPECT_EQ(run.output, expected);
  // With --csv the verdict moves to standard error, which keeps standard output a plain table that
  // a program can read. The exit status still tells of the doubts.
  EXPECT_EQ(run.errors, native_line_ends("verdict: usable, but something looks wrong: 10 odd "
                                         "values in 6 fields; 4\n"
                                         "  unread bytes beside fields; WCSEC.DES lacks 3 profile "
                                         "names\n"));
  // A refusal stays out of the CSV stream as well.
  Board refused(small_layout(4, 2, 154), small_source(small_users()));
  // The security name fills bytes 145 to 154, so a body needs at least 155 bytes and 154 is one
  // too few. Since the refusal comes before a field is read, not even the CSV heading is printed.
  run = refused.check({"--csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.errors.find("RSIZE 154 is below 155"), std::string::npos);
}

// Each value check on a field of its own kind, one record each; `lines` are
// added to the small layout.
TEST(CheckSource, EachKindHasItsOwnCheck) {
  // `member` picks the one text of the user that the case replaces, so a single loop can serve
  // fields of each kind. `figures` is what must stand in the field's row from column 45 on, and
  // `slot` says which row that is.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int slot;
    std::string SmallUser::*member;
    std::string value;
    std::string figures;
  };
  // Values with a NUL inside are built with an explicit length, as a plain literal would end at
  // the first NUL. The numbers sit at the edges of a check: 1E1F is a packed date with month bits
  // of 0; an exponent byte of A0 gives 2^31, just past a signed 32-bit number; 80 gives one half,
  // which is no whole number; DC 05 is 1500, more than the 1440 minutes of a day.
  const Case cases[] = {
      {"a control byte inside a text",
       {},
       2,
       &SmallUser::password,
       std::string("P\x07W", 3),
       "     1  1 (control bytes 1)"},
      {"NUL padding is no control byte",
       {},
       2,
       &SmallUser::password,
       std::string("PW\0\0\0", 5),
       "     0"},
      {"a month 13", {}, 5, &SmallUser::date, "13-01-95", "     1  1 (not a real date 1)"},
      {"30 February", {}, 5, &SmallUser::date, "02-30-95", "     1  1 (not a real date 1)"},
      {"29 February of a leap year", {}, 5, &SmallUser::date, "02-29-96", "     0"},
      {"no date", {}, 5, &SmallUser::date, "00-00-00", "     0"},
      {"letters for a date",
       {},
       5,
       &SmallUser::date,
       "AB-CD-EF",
       "     1  1 (not a real date 1, not MM-DD-YY 1)"},
      {"one digit of month", {}, 5, &SmallUser::date, "1-25-95", "     1  1 (not MM-DD-YY 1)"},
      {"a time in a date slot",
       {},
       5,
       &SmallUser::date,
       "10:30",
       "     1  1 (a time in a date slot 1)"},
      {"a year with its century", {}, 5, &SmallUser::date, "12-25-1995", "     0"},
      {"digits right behind the date",
       {},
       5,
       &SmallUser::date,
       "12-25-9510",
       "     1  1 (not a real date 1, digits right behind the date 1)"},
      {"a SIZE of 8 ends the date before them",
       {"FIELD[5].SIZE=8"},
       5,
       &SmallUser::date,
       "12-25-9510",
       "     0"},
      {"a date of SIZE 9 holds no third year digit",
       {"FIELD[5].SIZE=9"},
       5,
       &SmallUser::date,
       "12-25-951",
       "     1  1 (not a real date 1, not MM-DD-YY 1)"},
      {"hour 24", {}, 6, &SmallUser::time, "24:00", "     1  1 (not a real time 1)"},
      {"minute 60", {}, 6, &SmallUser::time, "10:60", "     1  1 (not a real time 1)"},
      {"a date in a time slot",
       {},
       6,
       &SmallUser::time,
       "12-31",
       "     1  1 (a date in a time slot 1)"},
      {"a packed date of month 0",
       {},
       17,
       &SmallUser::dos_date,
       std::string("\x1F\x1E", 2),
       "     1  1 (not a real date 1)"},
      {"a real of 2^31",
       {},
       23,
       &SmallUser::real,
       std::string("\0\0\0\0\0\0\0\xA0", 8),
       "     1  1 (out of range 1)"},
      {"a real of one half",
       {},
       23,
       &SmallUser::real,
       std::string("\0\0\0\0\0\0\0\x80", 8),
       "     1  1 (out of range 1)"},
      {"a zero with fraction bits",
       {},
       23,
       &SmallUser::real,
       std::string("\0\0\0\0\0\0\x10\0", 8),
       "     1  1 (not normalised 1)"},
      {"FLAG pushes 300 out of a word",
       {"FIELD[19].FLAG=1"},
       19,
       &SmallUser::word,
       std::string("\x2C\x01", 2),
       "     1  1 (pushed out by FLAG 1)"},
      {"FLAG keeps 63 inside a word",
       {"FIELD[19].FLAG=1"},
       19,
       &SmallUser::word,
       std::string("\x3F\x00", 2),
       "     0"},
      {"a text that is no number",
       {"FIELD[19].TYPE=9", "FIELD[19].SIZE=2"},
       19,
       &SmallUser::word,
       "1a",
       "     1  1 (not a number 1)"},
      {"a text that is a number",
       {"FIELD[19].TYPE=9", "FIELD[19].SIZE=2"},
       19,
       &SmallUser::word,
       " 7",
       "     0"},
      {"FLAG scales a number written as text",
       {"FIELD[19].TYPE=9", "FIELD[19].SIZE=2", "FIELD[19].FLAG=1"},
       19,
       &SmallUser::word,
       " 7",
       "     0"},
      {"a word taken as a day number before 1979",
       {"FIELD[5].POS=70", "FIELD[5].TYPE=4"},
       5,
       &SmallUser::word,
       std::string("\x2C\x01", 2),
       "     1  1 (a day number outside 1979 to 2078 1)"},
      {"a word taken as minutes past a day",
       {"FIELD[6].POS=70", "FIELD[6].TYPE=4"},
       6,
       &SmallUser::word,
       std::string("\xDC\x05", 2),
       "     1  1 (minutes past a day 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One user only, so an odd value is always "1" in record "1", and the other fields keep the
    // values of the first small user, which give no odd figures in the base case.
    std::vector<SmallUser> users = {small_users()[0]};
    users[0].*c.member = c.value;
    Board board(with(small_layout(), c.lines), small_source(users));
    ProgramRun run = board.check();
    // Twelve characters take in the closing bracket and the blank or blanks behind it. The field
    // table comes before the sections that name fields in words, so the first match is the row of
    // the table.
    const std::string row = field_row(c.slot).substr(0, 12);
    const std::size_t at = run.output.find(row);
    ASSERT_NE(at, std::string::npos);
    // The row with the lines its reasons go on to, joined.
    std::string line;
    // Gathers the row and the lines its reasons wrap onto, so that `figures` can be written as one
    // line whatever the width. The first line is taken as it is; a later one counts only if it
    // begins with 40 blanks, and the next row or the empty line behind the table ends the loop.
    for (std::size_t from = at;;) {
      const std::size_t end = run.output.find(native_line_ends("\n"), from);
      std::string part = run.output.substr(from, end - from);
      if (from != at) {
        if (part.rfind(std::string(40, ' '), 0) != 0) break;
        // The indent of a continued line becomes one blank, which stands for the one lost at the
        // wrap: "(length byte past" and "the field 2)" join as they would on a wide line.
        part = " " + part.substr(part.find_first_not_of(' '));
      }
      line += part;
      // Steps over the host's whole line end, which may be two characters. A step of one would
      // leave a newline at the start of the next part and end the joining early.
      from = end + native_line_ends("\n").size();
    }
    EXPECT_EQ(line.substr(45), c.figures);
    // A row without odd values must come with a clean exit, even where lines were added to the
    // layout. With an odd value the status is compared only for the plain layout; a case that
    // moves a field or changes its kind is judged by its row alone.
    if (c.figures == "     0") {
      EXPECT_EQ(run.status, 0);
    } else if (c.lines.empty()) {
      EXPECT_EQ(run.status, 2);
    }
  }
}

// A length byte as long as the field, and a name field left empty.
TEST(CheckSource, TextLengthsAndEmptyNames) {
  std::vector<SmallUser> users = small_users();
  // The field is 11 bytes with its length byte, so it has room for 10 characters, and a length of
  // 11 reaches one past its end.
  users[0].city = "BOSTON MASS";  // 11 characters: the length byte fills the field
  // An empty name makes the converter skip the record. This user held the sysop profile, so that
  // row disappears from the profiles and only MEMBER is left.
  users[2].name = "";
  Board board(small_layout(), small_source(users));
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 2);
  // The two skipped records have different reasons, one NEWUSER and one without a name. The single
  // user left also tries the singular, "1 user record", as the odd city does with "1 of 3 values
  // looks wrong".
  const std::string conversion =
      "\nConversion\n"
      "  3 source records: 1 to be written, 2 skipped\n"
      "    (NEWUSER 1, DELETED USER 0, no name 1)\n"
      "  the destination will hold the sysop record and 1 user record\n\n";
  const std::string profiles =
      "\nSecurity profiles of the users to be written (bytes 145 to 154)\n"
      "    users  level  profile\n"
      "        1     30  MEMBER\n";
  const std::string wrong =
      "\nWhat looks wrong\n"
      "  FIELD[1] city: 1 of 3 values looks wrong (length byte past the field 1).\n"
      "    Look at FIELD[1].POS, TYPE and SIZE: a text read a byte late takes a\n"
      "    character as its length; TYPE 8 has a length byte first and SIZE counts\n"
      "    it.\n";
  EXPECT_EQ(run.output,
            native_line_ends(kHead + kFits +
                             fields({{1,
                                      "     1  1 (length byte past the\n                           "
                                      "                            field 1)"}},
                                    3, {{1, "  FIELD[1]      8    20    11  city          "}}) +
                             wrong + profiles + conversion +
                             "verdict: usable, but something looks wrong: 1 odd value in 1 "
                             "field\n"));
}

// A few signs of a description one change away from the right one as the
// sysop reads them: the whole section of the report, and the verdict.
// Every sign's words are tried in-process (FindingWords).
TEST(CheckSource, EachSignNamesItsFieldsAndWhatToLookAt) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<SmallUser> users;
    std::string wrong;    // the "What looks wrong" section
    std::string verdict;  // after "something looks wrong: "
  };
  // The positions can be followed in the expected text. With POS 30 the password covers 30 to 37
  // and meets the city, 20 to 30, at byte 30. With POS 32 and SIZE 7 it still ends at 38 but
  // leaves byte 31, the "P" each password begins with, to no field. TYPE 0 leaves a destination
  // field undescribed: phone2 then keeps the sysop record's value, and byte191 is 0.
  const Case cases[] = {
      {"two fields read the same byte",
       {"FIELD[2].POS=30"},
       small_users(),
       "What looks wrong\n"
       "  FIELD[1] city (bytes 20-30) and FIELD[2] password (bytes 30-37) both read\n"
       "  byte 30.\n"
       "    Look at FIELD[2].POS and FIELD[1].SIZE and TYPE: a field that starts a\n"
       "    byte early, or one that ends a byte late or is read as a wider kind, runs\n"
       "    into the next.\n"
       "  FIELD[2] password: 2 of 3 values look wrong (control bytes 2).\n"
       "    Look at FIELD[2].POS and TYPE: a text read from the wrong bytes holds\n"
       "    bytes no text holds (TYPE 8 has a length byte first, 9 has none).\n",
       "2 odd values in 1 field; 1 overlap"},
      {"the first character of a text that never changes",
       {"FIELD[2].POS=32", "FIELD[2].SIZE=7"},
       many_users(20),
       "What looks wrong\n"
       "  Byte 31 is \"P\" in every record, but no field reads it; it lies just after\n"
       "  FIELD[1] city (bytes 20-30) and just before FIELD[2] password (bytes 32-38).\n"
       "    Look at FIELD[1].SIZE and FIELD[2].POS: a text a byte short or a byte late\n"
       "    leaves a character that never changes unread.\n",
       "1 unread character beside a text"},
      {"byte 191 left undescribed",
       {"FIELD[28].TYPE=0", "FIELD[4].TYPE=0"},
       small_users(),
       "What looks wrong\n"
       "  Not described: phone2 (FIELD[4]) keeps the sysop record's value in every\n"
       "  user, and byte191 (FIELD[28]) is 0 in every user.\n"
       "    Describe each with TYPE = 30 or 31 when the board has no such field, which\n"
       "    gives zero or blanks; otherwise give its POS, SIZE and TYPE.\n",
       "2 fields not described"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(with(small_layout(), c.lines), small_source(c.users));
    ProgramRun run = board.check();
    EXPECT_EQ(run.status, 2);
    // section() gives plain newlines, so the expected text is compared as written; the verdict
    // below keeps the host's line ends and is not.
    EXPECT_EQ(section(run.output, "What looks wrong"), c.wrong);
    EXPECT_EQ(verdict_line(run.output),
              native_line_ends("verdict: usable, but something looks wrong: " + c.verdict + "\n"));
  }
}

// A value too wide for its destination whatever the description says is
// told, and leaves the verdict alone.
TEST(CheckSource, ValuesTooWideForTheirFieldAreInformationOnly) {
  // A long over the two bytes before the word: 300 and 5 times 65536.
  Board board(with(small_layout(), {"FIELD[19].POS=68", "FIELD[19].TYPE=6"}),
              small_source(small_users()));
  ProgramRun run = board.check();
  // The values are counted and told, yet the exit status and verdict are those of a clean run: the
  // destination word has 16 bits under any description, so no change to WC40.DES would make them
  // fit.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(section(run.output, "Information, whatever the description says"),
            "Information, whatever the description says\n"
            "  FIELD[19] word108: 2 of 3 values are too wide for its 16 bits even without\n"
            "  FLAG; the converter keeps what fits, as the destination field allows no\n"
            "  more.\n");
  EXPECT_EQ(section(run.output, "What looks wrong"), "");
  EXPECT_EQ(verdict_line(run.output), native_line_ends(kClean));
}

// What the converter refuses, tarnvale-check refuses with the same words,
// and says on standard error which file and line, where it looked and what
// to do ("{dir}" stands for the board's directory).
TEST(CheckSource, TheConvertersRefusalsEndWithExitOne) {
  struct Case {
    const char* what;
    std::vector<std::string> layout;
    std::vector<std::string> security;
    std::string source;
    std::string output;
    std::string errors;
  };
  // The closing advice shared by the refusals of WC40.DES. It comes last on standard error, after
  // the line that says what is wrong; a refusal of WCSEC.DES has advice of its own.
  const std::string see_layout =
      "tarnvale-check: see wc40.des(5); 'tarnvale-describe users.dat -o NEW.DES' proposes a "
      "description to compare\n";
  const std::string source = small_source(small_users());
  std::vector<std::string> bad_header = small_layout();
  // This differs from the right first line only in the case of its letters, which shows that the
  // header, unlike a file name or a profile, is compared exactly.
  bad_header[0] = "Tarnvale source description file";
  std::vector<std::string> long_line = small_layout();
  long_line.insert(long_line.begin() + 2, ";" + std::string(256, '-'));
  const Case cases[] = {
      {"a line too long", long_line, kSmallSecurity, source,
       "Error!  WC40.DES is missing or invalid format.\n"
       "        (line 3 is longer than 256 characters)\n"
       "verdict: the converter refuses WC40.DES\n",
       "tarnvale-check: WC40.DES:3: the line is longer than 256 characters\n" + see_layout},
      {"a header that is not WC40.DES's", bad_header, kSmallSecurity, source,
       "Error!  WC40.DES is missing or invalid format.\n"
       "verdict: the converter refuses WC40.DES\n",
       "tarnvale-check: WC40.DES:1: the first line is not \"Tarnvale Source Description File\", "
       "as it must be\n" +
           see_layout},
      {"a body too short for the security name", small_layout(4, 2, 154), kSmallSecurity, source,
       "Error!  WC40.DES is missing or invalid format.\n"
       "        (RSIZE 154 is below 155, the end of the security name)\n"
       "verdict: the converter refuses WC40.DES\n",
       "tarnvale-check: WC40.DES:4: RSIZE 154 is below 155, the end of the security name\n" +
           see_layout},
      {"RSIZE written in hexadecimal", with(small_layout(), {"RSIZE = 0x100"}), kSmallSecurity,
       source,
       "Error!  WC40.DES is missing or invalid format.\n"
       "        (RSIZE 0 is below 155, the end of the security name)\n"
       "verdict: the converter refuses WC40.DES\n",
       "tarnvale-check: WC40.DES:38: \"RSIZE = 0x100\" is read as RSIZE = 0: a value is read as "
       "decimal digits alone, blanks passed over.\n"
       "tarnvale-check: WC40.DES:38: RSIZE 0 is below 155, the end of the security name\n" +
           see_layout},
      {"no security definitions",
       small_layout(),
       {"Security Definitions"},
       source,
       "Error!  WCSEC.DES is missing or invalid format.\n"
       "verdict: the converter refuses WCSEC.DES\n",
       "tarnvale-check: WCSEC.DES:1: the first line is not \"Security Definition File\", as it "
       "must be\n"
       "tarnvale-check: see wcsec.des(5), or start from the example WCSEC.DES of the package\n"},
      {"a file shorter than its header and footer", small_layout(400, 100), kSmallSecurity, source,
       "USERS.DAT: 492 bytes, laid out by WC40.DES, levels from WCSEC.DES\n\nFit\n"
       "  FHDR 400 + FFTR 100 = 500 bytes, more than the file holds: 8 bytes missing\n"
       "verdict: the converter cannot convert this file: it is shorter than its header and "
       "footer\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board(c.layout, c.source, c.security);
    ProgramRun run = board.check();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, native_line_ends(c.output));
    EXPECT_EQ(run.errors, native_line_ends(c.errors));
  }
  // The files missing: where the check looked, and how to make them.
  for (const char* missing : {"WC40.DES", "WCSEC.DES"}) {
    SCOPED_TRACE(missing);
    Board board(small_layout(), source);
    // Removed once the board has written the three files, so just the one under test is missing
    // and the message can only be about it.
    std::filesystem::remove(board.dir.file(missing));
    ProgramRun run = board.check();
    EXPECT_EQ(run.status, 1);
    const std::string what = std::string(missing) == "WC40.DES"
                                 ? "make one with 'tarnvale-describe users.dat -o WC40.DES'"
                                 : "copy the example WCSEC.DES of the package here and set its "
                                   "levels";
    // The host's own words for the missing file differ from host to host.
    const std::string opened = std::string("tarnvale-check: ") + missing + ": cannot be opened: ";
    // The first line of errors is compared in two pieces, its start and its end, because the
    // host's wording stands between them. The rest of the stream is fixed text and is compared
    // whole.
    const std::size_t end = run.errors.find(native_line_ends("\n"));
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(run.errors.substr(0, opened.size()), opened);
    EXPECT_TRUE(run.errors.substr(0, end).ends_with(" (DOS error 2)")) << run.errors;
    // The directory is compared in its canonical form, as the path of a temporary directory may go
    // through a symbolic link and so differ from the current directory the program reports.
    EXPECT_EQ(run.errors.substr(end + native_line_ends("\n").size()),
              native_line_ends("tarnvale-check: the check reads " + std::string(missing) +
                               " from the current directory, " +
                               std::filesystem::canonical(board.dir.path()).string() + "; " + what +
                               "\n"));
  }
  // Nothing is in this directory, neither source nor descriptions, and only the source is
  // reported: it is looked for first. Standard output gives its name in upper case, standard error
  // as it was typed.
  TempDir empty;
  ProgramRun run = run_program(empty.path(), {"users.dat"}, {}, TARNVALE_CHECK);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, native_line_ends("Error!  Source Users File Doesn't Exist!\n"
                                         "        (USERS.DAT)\n"
                                         "verdict: there is no source users file to check\n"));
  EXPECT_EQ(run.errors, native_line_ends("tarnvale-check: users.dat: no file or directory has "
                                         "this name, in any case\n"));
}

// Lines of the description files not read as written are named with their
// file and line; those that change what the converter reads are doubts.
TEST(CheckSource, DescriptionLinesNotReadAsWrittenAreNamed) {
  // Four lines, each misread in its own way. 256 is 0x100, whose low 8 bits are 0. In "30 MEMBER"
  // the first four columns are "30 M", so a name read from column 5 would be EMBER. The security
  // lines number 3 before the added one, hence WCSEC.DES:4.
  Board board(with(small_layout(), {"FEILD[5].POS = 83", "junk", "FIELD[19].FLAG = 256"}),
              small_source(small_users()), with(kSmallSecurity, {"30 MEMBER"}));
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(section(run.output, "Description lines not read as written"),
            "Description lines not read as written\n"
            "  WC40.DES:38: FEILD[5].POS is no key the converter knows; it passes the line\n"
            "  over.\n"
            "  WC40.DES:39: \"junk\" is no setting; the converter passes it over.\n"
            "  WC40.DES:40: \"FIELD[19].FLAG = 256\" is read as FIELD[19].FLAG = 0: the\n"
            "  converter keeps the low 8 bits.\n"
            "  WCSEC.DES:4: \"30 MEMBER\" is not read as written: the level stands in columns\n"
            "  1 to 4 and the profile name from column 5.\n");
  // Four lines are listed but three are counted: "junk" is no setting and changes nothing the
  // converter reads. The run of that line alone, below, shows that it does not affect the exit
  // status.
  EXPECT_EQ(verdict_line(run.output),
            native_line_ends("verdict: usable, but something looks wrong: 3 description lines "
                             "not read as\n  written\n"));
  // A line of junk alone is information.
  Board junk(with(small_layout(), {"junk"}), small_source(small_users()));
  EXPECT_EQ(junk.check().status, 0);
}

// A file header long enough to hold the first record, which the converter
// then never writes, is a doubt; so is a footer that holds the last.
TEST(CheckSource, ARecordInTheFileHeaderOrFooterIsNamed) {
  const std::string source = small_source(small_users());
  // Each layout adds one record of 162 bytes to an end of the file: 4 + 162 = 166 for the header,
  // 2 + 162 = 164 for the footer. Two records remain and the sum is still 492, so the Fit section
  // has no remainder to report and the doubt must come from what the header or footer holds.
  for (const auto& [fhdr, fftr, words] : {std::tuple{166, 2, "a record in the file header"},
                                          std::tuple{4, 164, "a record in the file footer"}}) {
    SCOPED_TRACE(words);
    Board board(small_layout(fhdr, fftr), source);
    const ProgramRun run = board.check();
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(native_line_ends("\nThe file's header and footer\n")),
              std::string::npos);
    EXPECT_NE(verdict_line(run.output).find(words), std::string::npos) << run.output;
  }
}

// A file that holds no record gives the converter nothing to convert, and
// the check nothing to judge the layout by.
TEST(CheckSource, NoRecordIsNoCleanVerdict) {
  // With header and footer of 0, an empty file divides evenly into no records and 100 bytes fall
  // short of one record of 162. Neither is a refusal, so the exit status is 2 and not 1.
  for (const std::string& source : {std::string(), std::string(100, 'x')}) {
    Board board(small_layout(0, 0), source);
    const ProgramRun run = board.check();
    EXPECT_EQ(run.status, 2);
    // 53 is the length of the expected text. Only this start is compared, which leaves open what
    // the verdict says after it for either source.
    EXPECT_EQ(verdict_line(run.output).substr(0, 53),
              "verdict: nothing to convert: the file holds no record");
  }
}

// On an 80-column terminal no line of the report wraps, whatever it says;
// COLUMNS gives another width.
TEST(CheckSource, EveryLineFitsTheTerminal) {
  // A shifted layout and a remainder together fill the report with nearly each kind of doubt seen
  // above: odd fields, unread bytes, unknown profiles and a size that does not fit. That gives the
  // wrapping long sentences to work on.
  Board board(small_layout(5, 1), small_source(small_users()) + "abc");
  // The length of the longest line in bytes. A carriage return at the end is not counted, as it
  // takes no column, and a last line without a newline is measured too. An empty text gives 0.
  const auto widest = [](const std::string& text) {
    std::size_t most = 0;
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(from, end - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      most = std::max(most, line.size());
      from = end + 1;
    }
    return most;
  };
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--show", "3"},
                                               {"--map"},
                                               {"--show", "1", "--show-passwords"}}) {
    const ProgramRun run = board.check(args);
    EXPECT_EQ(run.status, 2);
    // The limit is two columns below the width, 78 for 80, and the COLUMNS=60 run below expects 58
    // in the same way. The number of arguments is printed to tell which run went over.
    EXPECT_LE(widest(run.output), 78u) << args.size();
    EXPECT_LE(widest(run.errors), 78u);
  }
  // The table's rows keep their columns; what is said in words wraps.
  EXPECT_LE(widest(verdict_line(board.check({}, {"COLUMNS=60"}).output)), 58u);
  // Given 200 columns the verdict stays on one line. This also fixes the order of its parts: the
  // remainder, the odd values, the unread bytes and then the missing profiles.
  EXPECT_EQ(
      verdict_line(board.check({}, {"COLUMNS=200"}).output),
      native_line_ends("verdict: usable, but something looks wrong: a remainder of 3 bytes; 10 "
                       "odd values in 6 fields; 4 unread bytes beside fields; WCSEC.DES "
                       "lacks 3 profile names\n"));
}

// A source of 2 GiB is more than the converter can read, and the check says
// so rather than only that it cannot read it.
TEST(CheckSource, ASourceTooLargeForTheConverterIsToldAsSuch) {
  Board board(small_layout(), "");
  // 1 << 31 is 2147483648, one byte more than the 2147483647 the converter can read, so this is
  // the smallest size that is refused. The shift is made on an unsigned long long because the
  // result does not fit an int of 32 bits.
  std::filesystem::resize_file(board.dir.file("USERS.DAT"), 1ULL << 31);  // sparse
  ProgramRun run = board.check();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            native_line_ends("Error!  Cannot read the Source Users File!\n"
                             "        (USERS.DAT)\n"
                             "verdict: the source users file is 2 GiB or more: the converter "
                             "reads files of up to 2147483647 bytes\n"));
  EXPECT_EQ(run.errors, native_line_ends("tarnvale-check: USERS.DAT: 2 GiB or more, larger than "
                                         "the converter can read\n"));
}

// A command line it cannot use: exit 64, one line of why on standard error,
// nothing on standard output.
TEST(CheckSource, UsageErrorsExitWith64) {
  // The board is complete and would pass, so exit 64 can only come from the command line.
  Board board(small_layout(), small_source(small_users()));
  // Some pairs mark a rule. "-5" is taken as the value of --show and refused there, not read as
  // another option. A number of twenty digits is refused and not wrapped round. --show=0 beside
  // --csv is still a conflict, since giving the option counts and not its value.
  const struct {
    std::vector<std::string> args;
    const char* why;
  } cases[] = {
      {{}, "give one source users file, SrcUsers"},
      {{"a.dat", "b.dat"}, "too many operands: give one source users file, SrcUsers"},
      {{"--show"}, "--show needs a value: --show=N"},
      {{"--show", "abc", "users.dat"}, "--show needs a number of records, not 'abc'"},
      {{"--show", "-5", "users.dat"}, "--show needs a number of records, not '-5'"},
      {{"--show=", "users.dat"}, "--show needs a number of records, not ''"},
      {{"--show=99999999999999999999", "users.dat"},
       "--show needs a number of records, not '99999999999999999999'"},
      {{"--show", "1", "--csv", "users.dat"}, "--show and --csv cannot be used together"},
      {{"--csv", "--show=0", "users.dat"}, "--show and --csv cannot be used together"},
      {{"--map", "--csv", "users.dat"}, "--map and --csv cannot be used together"},
      {{"--color=sometimes", "users.dat"}, "--color takes auto, always or never, not 'sometimes'"},
      {{"--frobnicate", "users.dat"}, "unknown option --frobnicate"},
      {{"--csv=1", "users.dat"}, "--csv takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // run_program is called directly because Board::check would add an operand, and the first
    // cases are about having none or too many.
    ProgramRun run = run_program(board.dir.path(), c.args, {}, TARNVALE_CHECK);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, native_line_ends(std::string("tarnvale-check: ") + c.why +
                                           "; see tarnvale-check --help\n"));
  }
  // After "--" a name that begins with a dash is the source's.
  board.dir.write("-USERS.DAT", small_source(small_users()));
  ProgramRun run = run_program(board.dir.path(), {"--", "-users.dat"}, {}, TARNVALE_CHECK);
  // Success here needs both rules at once: "--" ends the options, and the file written as
  // -USERS.DAT is found by its name in lower case.
  EXPECT_EQ(run.status, 0);
}

// The example layout drawn over a clean file of its own.
const std::vector<std::string> kExampleMap = {
    "Map of the record body, RSIZE 512, 32 bytes a row",
    "       0  AAAAAAAAAAAAAAAAAAAAAAAAAABBBBBB",
    "      32  BBBBBBBBBBBBBBBBBBBBCCCCCCCCCCCC",
    "      64  CCCCDDDDDDDDDDDDDEEEEEEEEEEEEEFF",
    "      96  FFFFFFFGGGGGRRTTUVVWWXXXXXXXXHHH",
    "     128  HHHHHHHHHHHHHHHHHssssssssssYYYYY",
    "     160  YYYYYYYYYYYYYYYYYYYYYYYYYYZZZZZZ",
    "     192  ZZZZZZZZZZZZZZZZZZZZZZZZZaabbcdd",
    "     224  ddddddeeee......................",
    "     256  ................................",
    "     288  ................................",
    "     320  ................................",
    "     352  ................................",
    "     384  ................................",
    "     416  ................................",
    "     448  ................................",
    "     480  ................................",
    "  A  FIELD[0]   kind 8   bytes 0-25       userName",
    "  B  FIELD[1]   kind 8   bytes 26-51      city",
    "  C  FIELD[2]   kind 8   bytes 52-67      password",
    "  D  FIELD[3]   kind 9   bytes 68-80      phone1",
    "  E  FIELD[4]   kind 9   bytes 81-93      phone2",
    "  F  FIELD[5]   kind 25  bytes 94-102     date87",
    "  G  FIELD[6]   kind 27  bytes 103-107    time93",
    "  H  FIELD[7]   kind 8   bytes 125-144    (not carried over)",
    "  R  FIELD[17]  kind 28  bytes 108-109    date101",
    "  T  FIELD[19]  kind 4   bytes 110-111    word108",
    "  U  FIELD[20]  kind 2   byte 112         byte110",
    "  V  FIELD[21]  kind 4   bytes 113-114    word111",
    "  W  FIELD[22]  kind 4   bytes 115-116    word113",
    "  X  FIELD[23]  kind 14  bytes 117-124    real115",
    "  Y  FIELD[24]  kind 8   bytes 155-185    comment1",
    "  Z  FIELD[25]  kind 8   bytes 186-216    comment2",
    "  a  FIELD[26]  kind 3   bytes 217-218    word183",
    "  b  FIELD[27]  kind 29  bytes 219-220    date185",
    "  c  FIELD[28]  kind 2   byte 221         byte191",
    "  d  FIELD[29]  kind 14  bytes 222-229    real208",
    "  e  FIELD[30]  kind 6   bytes 230-233    real216",
    "  s  bytes 145-154, the security name",
    "  #  read by two fields      ?  read by none, varies",
    "  .  read by none, the same in every record",
    "  -  known, carried nowhere: TYPE 0 with a SIZE in a slot that feeds nothing",
};

// Ends each line with a plain newline, the last one too, which is the form section() returns.
std::string lines_of(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines)
    s += l + "\n";
  return s;
}

// Takes out each colour sequence, from its escape character to the "m" that closes it, and
// searches again until none is left. It expects sequences that do end in "m", as colour settings
// do; what remains must equal the map drawn without colours.
std::string without_colours(std::string text) {
  for (std::size_t at; (at = text.find("\x1b[")) != std::string::npos;)
    text.erase(at, text.find('m', at) + 1 - at);
  return text;
}

// Every byte of the body marked with the field that reads it; the password
// one byte late leaves its length byte unread and runs into the phone.
TEST(CheckSource, TheMapShowsWhichFieldReadsEachByte) {
  TempDir dir;
  ASSERT_TRUE(make_example(dir, 50, true));
  // Runs the check and returns the run with only the map cut from its output. The first line of
  // kExampleMap serves as the section's title, so it must match the heading of the report to the
  // letter.
  const auto map_of = [&](std::vector<std::string> args) {
    args.push_back("users.dat");
    ProgramRun run = run_program(dir.path(), args, {}, TARNVALE_CHECK);
    return std::make_pair(run, section(run.output, kExampleMap[0]));
  };
  auto [right, right_map] = map_of({"--map"});
  EXPECT_EQ(right.status, 0);
  EXPECT_EQ(right_map, lines_of(kExampleMap));

  // The added line comes last and so replaces the example's POS of 52. The password keeps its 16
  // bytes and moves to 53 to 68. Byte 52, its length byte, is then read by no field and varies,
  // and byte 68 is shared with phone1, which starts there.
  dir.write("WC40.DES", dir.read("WC40.DES") + "FIELD[2].POS = 53\r\n");
  std::vector<std::string> shifted = kExampleMap;
  shifted[2] = "      32  BBBBBBBBBBBBBBBBBBBB?CCCCCCCCCCC";
  shifted[3] = "      64  CCCC#DDDDDDDDDDDDEEEEEEEEEEEEEFF";
  shifted[19] = "  C  FIELD[2]   kind 8   bytes 53-68      password";
  auto [off, off_map] = map_of({"--map"});
  EXPECT_EQ(off.status, 2);
  EXPECT_EQ(off_map, lines_of(shifted));
  // Colours only when asked for here, standard output being no terminal.
  EXPECT_EQ(map_of({"--map", "--color=never"}).second, lines_of(shifted));
  const std::string coloured = map_of({"--map", "--color=always"}).second;
  EXPECT_EQ(without_colours(coloured), lines_of(shifted));
  // The two signs of trouble have colours of their own, bold black on bright yellow for a byte
  // left unread and bold white on red for one read twice, each reset right behind its character so
  // that the colour does not run on.
  EXPECT_NE(coloured.find("\x1b[1;30;103m?\x1b[0m"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[1;97;41m#\x1b[0m"), std::string::npos);
  EXPECT_EQ(right.output.find('\x1b'), std::string::npos);
}

// The source is only read: its bytes and its modification time stay.
TEST(CheckSource, LeavesEveryFileAsItWas) {
  Board board(small_layout(), small_source(small_users()));
  const std::string before = board.dir.read("USERS.DAT");
  // --show and --map make the run go through the records and draw the body, so the comparison
  // covers more than the plain report. USERS.DAT is held against the bytes read before the run,
  // WC40.DES against the lines it was written from.
  board.check({"--show", "3", "--map"});
  EXPECT_EQ(board.dir.read("USERS.DAT"), before);
  EXPECT_EQ(board.dir.read("WC40.DES"), crlf_lines(small_layout()));
}

}  // namespace
