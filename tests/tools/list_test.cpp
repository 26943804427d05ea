// tarnvale-list on users files written out by hand: the real program in a
// fresh directory, whole outputs compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/process.h"
#include "support/records.h"
#include "support/temp_dir.h"
#include "tools/terminal_run.h"

namespace {

// The sysop record, a user whose texts hold letters and box pieces of code
// page 437 and a control byte, and one with an empty name and a date that is
// no date.
std::string users_file() {
  // The offsets and widths passed below are those of the 400-byte users record: the name at 0 (25
  // bytes), the city at 25 (24), the password at 49 (12), date87 at 87, time93 at 93. The expected
  // outputs depend on every byte placed here, so a change to a record means changing kTable, kRaw,
  // kCsv, kJson and kJsonRaw together.
  std::string sysop = sysop_record("Sysop Pass");
  std::string jose = user_record_base("Sysop Pass");
  // In code page 437 the byte 0x90 is É and 0x9A is Ü, so the readable outputs show JOSÉ MÜLLER,
  // while the raw ones must keep the two bytes as they are.
  put_text(jose, 0, 25, "JOS\x90 M\x9ALLER");
  // Three box pieces, an accented letter, a comma and double quotes in one city: the comma and the
  // quotes make CSV quote the cell and double the inner quotes, and make JSON escape them with a
  // backslash.
  put_text(jose, 25, 24, "\xC9\xCD\xBB K\xA2LN, \"DE\"");
  // The literal is in two pieces because a hex escape takes as many hex digits as follow: in one
  // piece the C of CRET would be read as part of \x82.
  put_text(jose, 49, 12,
           "S\x82"
           "CRET");
  put_text(jose, 87, 6, "122595");
  put_text(jose, 93, 5, "07:45");
  jose[107] = 30;
  // word108 is stored low byte first: 0x2C + 0x01 * 256 = 44 + 256 = 300. The two bytes have to be
  // set together to give the 300 of the listings.
  jose[108] = 0x2C;  // 300
  jose[109] = 0x01;
  // An 8-byte real in Microsoft Binary Format. The last byte is the exponent: 0x8A - 128 = 10. The
  // byte before it holds the sign bit and the top of the mantissa, whose leading 1 is implied:
  // 0x7A becomes 0xFA, so the value is 250/256 * 2^10 = 1000. The length 8 is given because the
  // text begins with NUL bytes, which would otherwise end it at once.
  put_bytes(jose, 115, std::string("\0\0\0\0\0\0\x7A\x8A", 8));  // 1000
  put_text(jose, 123, 30, "Bell\x07 here");
  std::string blank = user_record_base("Sysop Pass");
  // Month 13 makes this the second record with an odd field. The 00-00-00 dates of the other
  // records do not count as odd. The name is left as the base record has it, which is empty.
  put_text(blank, 87, 6, "133199");
  blank[107] = 10;
  // The position in the file is the record number in the listings, so the sysop record has to come
  // first to be record 0.
  return sysop + jose + blank;
}

// Takes the arguments by value because it appends the users file as the last operand. Tests that
// name another file, or none, call run_program themselves.
ProgramRun list(const TempDir& dir, std::vector<std::string> args) {
  args.push_back("drovane.usr");
  return run_program(dir.path(), args, {}, TARNVALE_LIST);
}

// The expected outputs, line by line.
const std::string kTable =
    "   #  userName                   city                      password      phone1         "
    "phone2         date87    time93  date101   securityLevel  word108  byte110  word111  word113  "
    "    real115  comment1                        comment2                        word183  date185 "
    "  byte191      real208      real216\n"
    "   0  SYSOP RECORD               CITY, STATE               ********      (000)000-0000  "
    "(000)000-0000  00-00-00  00:00   00-00-00            255        0       22        0        0  "
    "          0  COMMENT FIELD 1                 COMMENT FIELD 2                       0  "
    "00-00-00      255            0            0\n"
    "   1  JOSÉ MÜLLER                ╔═╗ KóLN, \"DE\"            ********      (000)000-0000  "
    "(000)000-0000  12-25-95  07:45   00-00-00             30      300       22        0        0  "
    "       1000  Bell\\x07 here                   COMMENT FIELD 2                       0  "
    "00-00-00        0            0            0\n"
    "   2                             CITY, STATE               ********      (000)000-0000  "
    "(000)000-0000  13-31-99  00:00   00-00-00             10        0       22        0        0  "
    "          0  COMMENT FIELD 1                 COMMENT FIELD 2                       0  "
    "00-00-00        0            0            0\n"
    "\n"
    "3 records (the sysop record and 2 users): 1 with an empty name, 2 with an odd field\n";

// With --raw the bytes of the texts go out unchanged, so record 1 is not valid UTF-8 here. Columns
// are still padded to the same widths, now counted in bytes: the control byte takes one place
// where the readable table needs four for \x07, so three more spaces follow that comment.
// Passwords stay masked, since --raw alone does not show them.
const std::string kRaw =
    "   #  userName                   city                      password      phone1         "
    "phone2         date87    time93  date101   securityLevel  word108  byte110  word111  word113  "
    "    real115  comment1                        comment2                        word183  date185 "
    "  byte191      real208      real216\n"
    "   0  SYSOP RECORD               CITY, STATE               ********      (000)000-0000  "
    "(000)000-0000  00-00-00  00:00   00-00-00            255        0       22        0        0  "
    "          0  COMMENT FIELD 1                 COMMENT FIELD 2                       0  "
    "00-00-00      255            0            0\n"
    "   1  JOS\x90 M\x9ALLER                \xC9\xCD\xBB K\xA2LN, \"DE\"            ********      "
    "(000)000-0000  (000)000-0000  12-25-95  07:45   00-00-00             30      300       22     "
    "   0        0         1000  Bell\x07 here                      COMMENT FIELD 2                "
    "       0  00-00-00        0            0            0\n"
    "   2                             CITY, STATE               ********      (000)000-0000  "
    "(000)000-0000  13-31-99  00:00   00-00-00             10        0       22        0        0  "
    "          0  COMMENT FIELD 1                 COMMENT FIELD 2                       0  "
    "00-00-00        0            0            0\n"
    "\n"
    "3 records (the sysop record and 2 users): 1 with an empty name, 2 with an odd field\n";

// The CR LF line ends are written into the text, so it is compared as it stands and not passed
// through native_line_ends. The empty name of record 2 is an empty cell between two commas, and
// the count line is absent because it goes to standard error.
const std::string kCsv =
    "record,userName,city,password,phone1,phone2,date87,time93,date101,securityLevel,word108,"
    "byte110,word111,word113,real115,comment1,comment2,word183,date185,byte191,real208,real216\r\n"
    "0,SYSOP RECORD,\"CITY, "
    "STATE\",********,(000)000-0000,(000)000-0000,00-00-00,00:00,00-00-00,255,0,22,0,0,0,COMMENT "
    "FIELD 1,COMMENT FIELD 2,0,00-00-00,255,0,0\r\n"
    "1,JOSÉ MÜLLER,\"╔═╗ KóLN, "
    "\"\"DE\"\"\",********,(000)000-0000,(000)000-0000,12-25-95,07:45,00-00-00,30,300,22,0,0,1000,"
    "Bell\\x07 here,COMMENT FIELD 2,0,00-00-00,0,0,0\r\n"
    "2,,\"CITY, "
    "STATE\",********,(000)000-0000,(000)000-0000,13-31-99,00:00,00-00-00,10,0,22,0,0,0,COMMENT "
    "FIELD 1,COMMENT FIELD 2,0,00-00-00,0,0,0\r\n";

const std::string kJson =
    "{\"record\":0,\"userName\":\"SYSOP RECORD\",\"city\":\"CITY, "
    "STATE\",\"password\":\"********\",\"phone1\":\"(000)000-0000\",\"phone2\":\"(000)000-0000\","
    "\"date87\":\"00-00-00\",\"time93\":\"00:00\",\"date101\":\"00-00-00\",\"securityLevel\":255,"
    "\"word108\":0,\"byte110\":22,\"word111\":0,\"word113\":0,\"real115\":0,\"comment1\":\"COMMENT "
    "FIELD 1\",\"comment2\":\"COMMENT FIELD "
    "2\",\"word183\":0,\"date185\":\"00-00-00\",\"byte191\":255,\"real208\":0,\"real216\":0}\n"
    "{\"record\":1,\"userName\":\"JOSÉ MÜLLER\",\"city\":\"╔═╗ KóLN, "
    "\\\"DE\\\"\",\"password\":\"********\",\"phone1\":\"(000)000-0000\",\"phone2\":\"(000)000-"
    "0000\",\"date87\":\"12-25-95\",\"time93\":\"07:45\",\"date101\":\"00-00-00\","
    "\"securityLevel\":30,\"word108\":300,\"byte110\":22,\"word111\":0,\"word113\":0,\"real115\":"
    "1000,\"comment1\":\"Bell\\u0007 here\",\"comment2\":\"COMMENT FIELD "
    "2\",\"word183\":0,\"date185\":\"00-00-00\",\"byte191\":0,\"real208\":0,\"real216\":0}\n"
    "{\"record\":2,\"userName\":\"\",\"city\":\"CITY, "
    "STATE\",\"password\":\"********\",\"phone1\":\"(000)000-0000\",\"phone2\":\"(000)000-0000\","
    "\"date87\":\"13-31-99\",\"time93\":\"00:00\",\"date101\":\"00-00-00\",\"securityLevel\":10,"
    "\"word108\":0,\"byte110\":22,\"word111\":0,\"word113\":0,\"real115\":0,\"comment1\":\"COMMENT "
    "FIELD 1\",\"comment2\":\"COMMENT FIELD "
    "2\",\"word183\":0,\"date185\":\"00-00-00\",\"byte191\":0,\"real208\":0,\"real216\":0}\n";

const std::string kJsonRaw =
    "{\"record\":0,\"userName\":\"SYSOP RECORD\",\"city\":\"CITY, STATE\",\"password\":\"Sysop "
    "Pass\",\"phone1\":\"(000)000-0000\",\"phone2\":\"(000)000-0000\",\"date87\":\"00-00-00\","
    "\"time93\":\"00:00\",\"date101\":\"00-00-00\",\"securityLevel\":255,\"word108\":0,\"byte110\":"
    "22,\"word111\":0,\"word113\":0,\"real115\":0,\"comment1\":\"COMMENT FIELD "
    "1\",\"comment2\":\"COMMENT FIELD "
    "2\",\"word183\":0,\"date185\":\"00-00-00\",\"byte191\":255,\"real208\":0,\"real216\":0}\n"
    "{\"record\":1,\"userName\":\"JOS\\u0090 M\\u009ALLER\",\"city\":\"\\u00C9\\u00CD\\u00BB "
    "K\\u00A2LN, "
    "\\\"DE\\\"\",\"password\":\"S\\u0082CRET\",\"phone1\":\"(000)000-0000\",\"phone2\":\"(000)000-"
    "0000\",\"date87\":\"12-25-95\",\"time93\":\"07:45\",\"date101\":\"00-00-00\","
    "\"securityLevel\":30,\"word108\":300,\"byte110\":22,\"word111\":0,\"word113\":0,\"real115\":"
    "1000,\"comment1\":\"Bell\\u0007 here\",\"comment2\":\"COMMENT FIELD "
    "2\",\"word183\":0,\"date185\":\"00-00-00\",\"byte191\":0,\"real208\":0,\"real216\":0}\n"
    "{\"record\":2,\"userName\":\"\",\"city\":\"CITY, STATE\",\"password\":\"Sysop "
    "Pass\",\"phone1\":\"(000)000-0000\",\"phone2\":\"(000)000-0000\",\"date87\":\"13-31-99\","
    "\"time93\":\"00:00\",\"date101\":\"00-00-00\",\"securityLevel\":10,\"word108\":0,\"byte110\":"
    "22,\"word111\":0,\"word113\":0,\"real115\":0,\"comment1\":\"COMMENT FIELD "
    "1\",\"comment2\":\"COMMENT FIELD "
    "2\",\"word183\":0,\"date185\":\"00-00-00\",\"byte191\":0,\"real208\":0,\"real216\":0}\n";

// Each format in its own characters or raw, passwords masked unless asked.
// The file holds an empty name and a date that is none: exit status 2.
TEST(ListUsers, EachFormatWholeAsTheBoardShowsIt) {
  TempDir dir;
  dir.write("drovane.usr", users_file());
  // One users file serves all the cases, so the outputs differ by the options alone. The first
  // option matters further down, where it decides on which stream the count is expected.
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{}, native_line_ends(kTable)},
      {{"--raw"}, native_line_ends(kRaw)},
      {{"--csv"}, kCsv},
      {{"--json"}, native_line_ends(kJson)},
      {{"--json", "--raw", "--show-passwords"}, native_line_ends(kJsonRaw)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "table" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    ProgramRun run = list(dir, c.args);
    // Status 2 means that the listing was made but holds an empty name or an odd field; it does
    // not depend on the format.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, c.output);
    // The table carries the count as its last line, raw or not, and leaves standard error empty.
    // CSV and JSON send it to standard error, so that standard output holds nothing but data. The
    // raw JSON case counts as JSON here because its first option is --json.
    EXPECT_EQ(run.errors,
              c.args.empty() || c.args[0] == "--raw"
                  ? ""
                  : native_line_ends("3 records (the sysop record and 2 users): 1 with an empty "
                                     "name, 2 with an odd field\n"));
  }
}

TEST(ListUsers, ShowPasswordsInTheTable) {
  TempDir dir;
  dir.write("drovane.usr", users_file());
  ProgramRun run = list(dir, {"--show-passwords"});
  EXPECT_EQ(run.status, 2);
  // The expected table is derived from the masked one, which also shows that the option changes
  // nothing but the password column.
  std::string expected = kTable;
  // The sysop's password, JOSE's with its accented letter, the blank user's.
  for (const char* password : {"Sysop Pass  ", "S\u00e9CRET      ", "Sysop Pass  "}) {
    // Each pass replaces the first mask still left, so the passwords must be listed in record
    // order. Twelve bytes, the width of the column, are taken out and twelve characters put in;
    // the accented password has 13 bytes in UTF-8 but still fills twelve places.
    expected.replace(expected.find("********    "), 12, password);
  }
  EXPECT_EQ(run.output, native_line_ends(expected));
}

// A board of four users for picking records and fields.
std::string board_file() {
  // The sysop record is record 0, so names[i] becomes record i + 1.
  std::string file = sysop_record("Sysop Pass");
  // Chosen for --find: "smith" matches both ALICE SMITH and the longer, mixed-case Bob Smithers,
  // and JOSÉ MÜLLER needs É and Ü matched without regard to case. The cities run parallel to the
  // names, so a new user needs an entry in both and a higher loop bound.
  const char* const names[] = {"ALICE SMITH", "Bob Smithers", "JOS\x90 M\x9ALLER", "CAROL JONES"};
  const char* const cities[] = {"BOSTON, MA", "DENVER, CO", "K\x94LN", "AUSTIN, TX"};
  for (int i = 0; i < 4; ++i) {
    std::string user = user_record_base("Sysop Pass");
    put_text(user, 0, 25, names[i]);
    put_text(user, 25, 24, cities[i]);
    // Security levels 10, 20, 30 and 40 for records 1 to 4, so a listed row can be told by its
    // number as well as by its name.
    user[107] = static_cast<char>(10 * (i + 1));
    file += user;
  }
  return file;
}

// --fields picks and orders the columns by their names, in any case; --find keeps the names that
// hold a text, in any case, accented capitals included; --records keeps a range. They combine, and
// with every format.
TEST(ListUsers, FieldsFindAndRecordsCombine) {
  TempDir dir;
  dir.write("drovane.usr", board_file());
  // This wording holds while every record is listed. Once --find or --records leaves some out, the
  // count reads "2 of 5 records listed" and the other two figures cover only the listed records.
  const std::string all_listed =
      "5 records (the sysop record and 4 users): 0 with an empty name, 0 with an odd field\n";
  // The options come both as --name=value and as two arguments. A range may end past the file:
  // 2-900 lists records 2 to 4. There --find=o keeps three names, and the sysop's, which also
  // holds an O, stays out because of the range.
  const struct {
    std::vector<std::string> args;
    std::string output;
    std::string errors;
  } cases[] = {
      {{"--fields", "SecurityLevel,username"},
       "   #  securityLevel  userName\n"
       "   0            255  SYSOP RECORD\n"
       "   1             10  ALICE SMITH\n"
       "   2             20  Bob Smithers\n"
       "   3             30  JOSÉ MÜLLER\n"
       "   4             40  CAROL JONES\n"
       "\n" +
           all_listed,
       ""},
      {{"--find=smith", "--fields=userName,CITY"},
       "   #  userName                   city\n"
       "   1  ALICE SMITH                BOSTON, MA\n"
       "   2  Bob Smithers               DENVER, CO\n"
       "\n"
       "2 of 5 records listed: 0 with an empty name, 0 with an odd field\n",
       ""},
      {{"--find", "josé MÜL", "--fields", "DATE87,word108,userName"},
       "   #  date87    word108  userName\n"
       "   3  00-00-00        0  JOSÉ MÜLLER\n"
       "\n"
       "1 of 5 records listed: 0 with an empty name, 0 with an odd field\n",
       ""},
      {{"--records", "1-2", "--csv", "--fields", "userName,securityLevel"},
       "record,userName,securityLevel\r\n1,ALICE SMITH,10\r\n2,Bob Smithers,20\r\n",
       "2 of 5 records listed: 0 with an empty name, 0 with an odd field\n"},
      {{"--records=3-", "--json", "--fields=userName"},
       "{\"record\":3,\"userName\":\"JOSÉ MÜLLER\"}\n{\"record\":4,\"userName\":\"CAROL JONES\"}\n",
       "2 of 5 records listed: 0 with an empty name, 0 with an odd field\n"},
      {{"--records=0", "--fields=userName,password", "--show-passwords"},
       "   #  userName                   password\n"
       "   0  SYSOP RECORD               Sysop Pass\n"
       "\n"
       "1 of 5 records listed: 0 with an empty name, 0 with an odd field\n",
       ""},
      {{"--records=2-900", "--find=o", "--fields=userName"},
       "   #  userName\n"
       "   2  Bob Smithers\n"
       "   3  JOSÉ MÜLLER\n"
       "   4  CAROL JONES\n"
       "\n"
       "3 of 5 records listed: 0 with an empty name, 0 with an odd field\n",
       ""},
      {{"--find=nobody", "--csv", "--fields=userName", "--", "drovane.usr"},
       "record,userName\r\n",
       "0 of 5 records listed: 0 with an empty name, 0 with an odd field\n"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& a : c.args)
      trace += a + " ";
    SCOPED_TRACE(trace);
    // The last case brings its own operand after "--", which ends the options; list() would add
    // the file a second time and make it an error.
    ProgramRun run = c.args.back() == "drovane.usr"
                         ? run_program(dir.path(), c.args, {}, TARNVALE_LIST)
                         : list(dir, c.args);
    // Filtering down to nothing is still a success: --find=nobody lists 0 of 5 records, prints
    // only the CSV header and exits with 0.
    EXPECT_EQ(run.status, 0);
    // CSV ends its lines in CR LF on every host.
    const bool csv = std::find(c.args.begin(), c.args.end(), "--csv") != c.args.end();
    EXPECT_EQ(run.output, csv ? c.output : native_line_ends(c.output));
    EXPECT_EQ(run.errors, native_line_ends(c.errors));
  }
}

// The count under the listing agrees with its nouns, its digits grouped in
// threes.
TEST(ListUsers, TheCountsAgreeWithTheirNounsAndAreGrouped) {
  TempDir dir;
  // The base record has an empty name, so each copy adds one to that figure and makes the exit
  // status 2.
  const std::string nameless = user_record_base("Sysop Pass");
  std::string thousand;
  // With the sysop record this gives 1,001 records, enough for the separator to appear in both the
  // record and the user count. Starting the range at 1 leaves out the sysop's and gives 1,000 of
  // 1,001.
  for (int i = 0; i < 1000; ++i)
    thousand += nameless;
  const struct {
    std::string file;
    std::vector<std::string> args;
    int status;
    std::string errors;
  } cases[] = {
      {sysop_record("Sysop Pass"),
       {},
       0,
       "1 record (the sysop record and 0 users): 0 with an empty name, 0 with an odd field\n"},
      {sysop_record("Sysop Pass") + nameless,
       {},
       2,
       "2 records (the sysop record and 1 user): 1 with an empty name, 0 with an odd field\n"},
      {sysop_record("Sysop Pass") + thousand,
       {},
       2,
       "1,001 records (the sysop record and 1,000 users): 1,000 with an empty name, 0 with an "
       "odd field\n"},
      {sysop_record("Sysop Pass") + thousand,
       {"--records=1-"},
       2,
       "1,000 of 1,001 records listed: 1,000 with an empty name, 0 with an odd field\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errors);
    // The same name is written anew for each case, so a case must write its file before it runs
    // the program.
    dir.write("drovane.usr", c.file);
    std::vector<std::string> args = c.args;
    // CSV puts the count alone on standard error, where it can be compared without the rows; a
    // single field keeps the thousand rows short. The cases are const, hence the copy.
    args.insert(args.begin(), {"--csv", "--fields=userName"});
    ProgramRun run = list(dir, args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, native_line_ends(c.errors));
  }
}

// A range that begins past the last record is no listing of the file: said
// on standard error with what the file holds, nothing on standard output,
// exit status 1, in every format and with --find too.
TEST(ListUsers, ARangePastTheEndIsSaidAndListsNothing) {
  TempDir dir;
  dir.write("drovane.usr", board_file());
  dir.write("sysop.usr", sysop_record("Sysop Pass"));
  // With five records, 0 to 4, record 5 is the first one past the end. A file of one record is
  // described as "(0)" and not as a range. The wording also follows the form of the option: A-B, a
  // single A, or A- with no end.
  const struct {
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {{"--records=7-9", "drovane.usr"},
       "drovane.usr: records 7 to 9 lie past its end; it holds 5 records (0 to 4)"},
      {{"--records", "5", "--csv", "drovane.usr"},
       "drovane.usr: record 5 lies past its end; it holds 5 records (0 to 4)"},
      {{"--records=500-", "--json", "--find=smith", "drovane.usr"},
       "drovane.usr: records from 500 on lie past its end; it holds 5 records (0 to 4)"},
      {{"--records=1-2", "sysop.usr"},
       "sysop.usr: records 1 to 2 lie past its end; it holds 1 record (0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errors);
    ProgramRun run = run_program(dir.path(), c.args, {}, TARNVALE_LIST);
    EXPECT_EQ(run.status, 1);
    // Not even the CSV header may appear, unlike a --find without a match, which does print it.
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, native_line_ends("tarnvale-list: " + c.errors + "\n"));
  }
}

// A spreadsheet takes a cell that begins with =, +, -, @, a tab or a CR for
// a formula: such a cell gets a leading quote mark, and nothing else changes.
TEST(ListUsers, CsvCellsAreNeverFormulas) {
  TempDir dir;
  std::string file = sysop_record("Sysop Pass");
  // The first five names begin with one of the characters that need the quote mark. The last is
  // the counterexample: its = stands inside the text, so the cell must come out as plain A=B.
  const char* const names[] = {
      "=HYPERLINK(\"http://x\")", "+1", "-2+3", "@SUM(A1)", "\tTAB", "A=B"};
  for (const char* name : names) {
    std::string user = user_record_base("Sysop Pass");
    put_text(user, 0, 25, name);
    // Every user's city begins with a CR, so the second column tests that character on each row,
    // next to a name of a different kind.
    put_text(user, 25, 24, "\rCR");
    file += user;
  }
  dir.write("drovane.usr", file);
  // --raw is needed for the tab and the CR to reach the cells as bytes; without it they would be
  // written as \x09 and \x0D.
  ProgramRun run = list(dir, {"--csv", "--raw", "--fields=userName,city"});
  EXPECT_EQ(run.status, 2);  // the tab and the CR are control bytes
  // The guard goes on first and the CSV quoting after it, so the mark stands inside the outer
  // quotes. Cells with a double quote or a CR are quoted; a leading tab alone does not call for
  // that.
  EXPECT_EQ(run.output,
            "record,userName,city\r\n"
            "0,SYSOP RECORD,\"CITY, STATE\"\r\n"
            "1,\"'=HYPERLINK(\"\"http://x\"\")\",\"'\rCR\"\r\n"
            "2,'+1,\"'\rCR\"\r\n"
            "3,'-2+3,\"'\rCR\"\r\n"
            "4,'@SUM(A1),\"'\rCR\"\r\n"
            "5,'\tTAB,\"'\rCR\"\r\n"
            "6,A=B,\"'\rCR\"\r\n");
  // Shown in the board's characters a control byte is \xNN: nothing to guard.
  run = list(dir, {"--csv", "--fields=userName", "--records=5"});
  // Record 5 is the fifth name, the one with the tab. Its cell now begins with a backslash, so no
  // mark is added.
  EXPECT_EQ(run.output, "record,userName\r\n5,\\x09TAB\r\n");
}

// What is no users file is refused with its reason on standard error, and
// nothing of it reaches standard output, whatever the format.
TEST(ListUsers, RefusesWhatIsNoUsersFile) {
  TempDir dir;
  // Three records of 400 bytes and one byte more: 1,201. The next file is one record and a byte,
  // 401, so neither divides evenly by 400.
  dir.write("long.usr", users_file() + "x");
  dir.write("short.usr", users_file().substr(0, 401));
  dir.write("empty.usr", std::string());
  std::filesystem::create_directory(dir.file("board"));
  struct Case {
    std::string path;
    std::string reason;
  };
  // Where a directory on the way is at fault, the reason names that part and not the whole path.
  // The list is not const because the kinds of file that need POSIX calls are added below.
  std::vector<Case> cases = {
      {"long.usr", "it is 1,201 bytes long, not a whole number of 400-byte records"},
      {"short.usr", "it is 401 bytes long, not a whole number of 400-byte records"},
      {"empty.usr", "it is empty; a users file holds the sysop record first"},
      {"nosuch.usr", "no file or directory has this name"},
      {"nodir/drovane.usr", "the directory nodir does not exist"},
      {"long.usr/drovane.usr", "long.usr is a file, not a directory"},
      {"board", "it is a directory, not a file"},
  };
#ifndef _WIN32
  // Opening a pipe for reading waits for a writer, and none ever comes here. The program has to
  // find out what the path is before it opens it, or this case would hang.
  ASSERT_EQ(::mkfifo(dir.file("pipe.usr").c_str(), 0600), 0);
  // The link exists but its target does not, and the reason must say so instead of claiming that
  // nothing has this name.
  std::filesystem::create_symlink("gone.usr", dir.file("dangling.usr"));
  cases.push_back({"pipe.usr", "it is a pipe, not a file"});
  // Reading this device has no end, so a refusal that waited for the size of the contents would
  // not come.
  cases.push_back({"/dev/zero", "it is a device, not a file"});
  cases.push_back({"dangling.usr", "it is a link that leads nowhere"});
#endif
  for (const Case& c : cases) {
    for (const char* format : {"--csv", "--json", "--raw"}) {
      SCOPED_TRACE(c.path + " " + format);
      ProgramRun run = run_program(dir.path(), {format, c.path}, {}, TARNVALE_LIST);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors, native_line_ends("tarnvale-list: " + c.path + ": " + c.reason + "\n"));
    }
  }
}

// Paths are found as the converter finds them: without regard to case, with
// "\\" as a separator; a file that is only read keeps its bytes.
TEST(ListUsers, FindsFilesAsTheConverterDoes) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("Board"));
  dir.write("Board/DROVANE.USR", sysop_record("Sysop Pass"));
  for (const char* path : {"board/drovane.usr", "BOARD\\Drovane.Usr", ".\\board//DROVANE.USR"}) {
    SCOPED_TRACE(path);
    ProgramRun run = run_program(dir.path(), {"--fields=userName", path}, {}, TARNVALE_LIST);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.output,
        native_line_ends("   #  userName\n   0  SYSOP RECORD\n\n1 record (the sysop record and "
                         "0 users): 0 with an empty name, 0 with an odd field\n"));
    EXPECT_EQ(run.errors, "");
  }
  // Compared with a freshly built record: listing must leave the file's bytes alone.
  EXPECT_EQ(dir.read("Board/DROVANE.USR"), sysop_record("Sysop Pass"));
}

// Wrong options and operands: exit status 64, one line on standard error,
// nothing on standard output.
TEST(ListUsers, UsageErrors) {
  TempDir dir;
  // The file is a good one, so the errors can only come from the arguments.
  dir.write("drovane.usr", board_file());
  const std::string see = "; see tarnvale-list --help\n";
  // The --records value is repeated in the message exactly as given, which is why "= 1" shows two
  // spaces. The twenty nines exceed the largest 64-bit number, 18446744073709551615, and must be
  // refused, not wrapped or cut to the end of the file as 900 is elsewhere. An empty --fields=
  // counts as one field with an empty name.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus", "drovane.usr"}, "unknown option --bogus"},
      {{"-x", "drovane.usr"}, "unknown option -x"},
      {{"--csv", "--json", "drovane.usr"}, "--csv and --json cannot be used together"},
      {{"--wide", "--csv", "drovane.usr"}, "--wide and --csv cannot be used together"},
      {{"--wide", "--fields=city", "drovane.usr"}, "--wide and --fields cannot be used together"},
      {{"--raw=yes", "drovane.usr"}, "--raw takes no value"},
      {{"--csv", "--csv", "drovane.usr"}, "--csv is given twice"},
      {{"drovane.usr", "--fields"}, "--fields needs a value: --fields=LIST"},
      {{"--fields=userName,nick", "drovane.usr"},
       "--fields: no field is named \"nick\"; the fields are "
       "userName,city,password,phone1,phone2,date87,time93,date101,securityLevel,word108,"
       "byte110,word111,word113,real115,comment1,comment2,word183,date185,byte191,real208,"
       "real216"},
      {{"--fields=", "drovane.usr"},
       "--fields: no field is named \"\"; the fields are "
       "userName,city,password,phone1,phone2,date87,time93,date101,securityLevel,word108,"
       "byte110,word111,word113,real115,comment1,comment2,word183,date185,byte191,real208,"
       "real216"},
      {{"--fields=userName,USERNAME", "drovane.usr"}, "--fields: \"USERNAME\" is named twice"},
      // One spelling: the names of other formats are none.
      {{"--fields=name", "drovane.usr"},
       "--fields: no field is named \"name\"; the fields are "
       "userName,city,password,phone1,phone2,date87,time93,date101,securityLevel,word108,"
       "byte110,word111,word113,real115,comment1,comment2,word183,date185,byte191,real208,"
       "real216"},
      {{"--fields=Date 87", "drovane.usr"},
       "--fields: no field is named \"Date 87\"; the fields are "
       "userName,city,password,phone1,phone2,date87,time93,date101,securityLevel,word108,"
       "byte110,word111,word113,real115,comment1,comment2,word183,date185,byte191,real208,"
       "real216"},
      {{"--records=3-1", "drovane.usr"},
       "--records 3-1: give A-B, A or A-, record numbers as listed (0 is the sysop's), A not "
       "above B"},
      {{"--records=-2", "drovane.usr"},
       "--records -2: give A-B, A or A-, record numbers as listed (0 is the sysop's), A not "
       "above B"},
      {{"--records= 1", "drovane.usr"},
       "--records  1: give A-B, A or A-, record numbers as listed (0 is the sysop's), A not "
       "above B"},
      {{"--records=99999999999999999999", "drovane.usr"},
       "--records 99999999999999999999: give A-B, A or A-, record numbers as listed (0 is the "
       "sysop's), A not above B"},
      {{}, "give one users file, DestUsers"},
      {{"drovane.usr", "other.usr"}, "too many operands: give one users file, DestUsers"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& a : c.args)
      trace += a + " ";
    SCOPED_TRACE(trace);
    // Not through list(), since the appended file would turn the case without operands into a
    // valid call.
    ProgramRun run = run_program(dir.path(), c.args, {}, TARNVALE_LIST);
    // 64 sets a wrong command line apart from a file that is refused (1) and from a listing with
    // something odd in it (2).
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, native_line_ends("tarnvale-list: " + c.error + see));
  }
}

#ifndef _WIN32
// On a terminal the table holds the name and the fields a sysop looks at
// most, as many as fit its width with its last column free (80: not time93
// too, which would fill it); --wide and --fields hold what they say.
TEST(ListUsers, OnATerminalTheTableFitsItsWidth) {
  TempDir dir;
  dir.write("drovane.usr", board_file());
  // Too wide for the line, the count goes on two.
  const std::string count =
      "\n5 records (the sysop record and 4 users):\n0 with an empty name, 0 with an odd field\n";
  ProgramRun run = run_on_terminal(dir.path(), {"drovane.usr"}, TARNVALE_LIST, 80);
  EXPECT_EQ(run.status, 0);
  // The columns take 4 + 25 + 24 + 13 characters and three gaps of 2, which makes 72. time93 would
  // add 8 and reach 80, and a date would add 10.
  EXPECT_EQ(run.output,
            "   #  userName                   city                      securityLevel\n"
            "   0  SYSOP RECORD               CITY, STATE                         255\n"
            "   1  ALICE SMITH                BOSTON, MA                           10\n"
            "   2  Bob Smithers               DENVER, CO                           20\n"
            "   3  JOSÉ MÜLLER                KöLN                                 30\n"
            "   4  CAROL JONES                AUSTIN, TX                           40\n" +
                count);
  // Wider: the other dates, then the first fields in record order that fit.
  run = run_on_terminal(dir.path(), {"--records=0", "drovane.usr"}, TARNVALE_LIST, 120);
  // The 72 columns above plus three dates (10 each) and the password (14) make 116; the narrowest
  // field left, time93, would bring it to 124. The dates are chosen before the password, yet the
  // columns appear in record order. The count fits in one line at this width.
  EXPECT_EQ(run.output,
            "   #  userName                   city                      password      date87    "
            "date101   securityLevel  date185\n"
            "   0  SYSOP RECORD               CITY, STATE               ********      00-00-00  "
            "00-00-00            255  00-00-00\n"
            "\n1 of 5 records listed: 0 with an empty name, 0 with an odd field\n");
  // Narrower than the name: the name all the same.
  run = run_on_terminal(dir.path(), {"--records=0", "drovane.usr"}, TARNVALE_LIST, 20);
  // The number and name columns need 31 characters and are kept although only 20 are there. The
  // count still breaks just once, after its colon, even though its second line is wider than the
  // terminal too.
  EXPECT_EQ(run.output,
            "   #  userName\n   0  SYSOP RECORD\n\n1 of 5 records listed:\n0 with an empty name, 0 "
            "with an odd field\n");
  // Every field, as off a terminal.
  ProgramRun piped = list(dir, {});
  run = run_on_terminal(dir.path(), {"--wide", "drovane.usr"}, TARNVALE_LIST, 80);
  // The last colon followed by a space is the one in the count line, the only place where the two
  // outputs should differ.
  const std::size_t split = piped.output.rfind(": ");
  // Going on without a match would make split + 1 wrap round to 0 and compare against a
  // meaningless text.
  ASSERT_NE(split, std::string::npos);
  // Keeps the colon, puts a line end in place of the space after it, and takes the rest unchanged.
  EXPECT_EQ(run.output, piped.output.substr(0, split + 1) + "\n" + piped.output.substr(split + 2));
}
#endif

}  // namespace
