// list-users on users files written out by hand: the real program in a
// fresh directory, whole outputs compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace {

// The sysop record, a user whose texts hold letters and box pieces of code
// page 437 and a control byte, and one with an empty name and a date that is
// no date.
std::string users_file() {
  // The same three records as in tests/tools/list_test.cpp, so both programs are held to the same
  // input; a change to one copy needs the same change in the other, along with the expected
  // outputs.
  std::string sysop = sysop_record("Sysop Pass");
  std::string jose = user_record_base("Sysop Pass");
  put_text(jose, 0, 25, "JOS\x90 M\x9ALLER");
  put_text(jose, 25, 24, "\xC9\xCD\xBB K\xA2LN, \"DE\"");
  // C is a hex digit, so the literal has to be split after \x82 to keep the escape to one byte.
  put_text(jose, 49, 12,
           "S\x82"
           "CRET");
  put_text(jose, 87, 6, "122595");
  put_text(jose, 93, 5, "07:45");
  jose[107] = 30;
  // Low byte first: 0x2C is 44, and the 0x01 that follows adds 256.
  jose[108] = 0x2C;  // 300
  jose[109] = 0x01;
  // The explicit length keeps the leading zero bytes, which would otherwise end the string at
  // once. The exponent 0x8A stands for 2 to the 10th and the mantissa for 250/256, which gives
  // 1000.
  put_bytes(jose, 115, std::string("\0\0\0\0\0\0\x7A\x8A", 8));  // 1000
  put_text(jose, 123, 30, "Bell\x07 here");
  std::string blank = user_record_base("Sysop Pass");
  // There is no month 13, so this record counts as odd, but the date is still listed digit for
  // digit as 13-31-99.
  put_text(blank, 87, 6, "133199");
  blank[107] = 10;
  return sysop + jose + blank;
}

// Appends the operand to its own copy of the arguments and runs list-users, where the list() of
// the other test file runs tarnvale-list. Both tests of the formats and of the refusal go through
// it, so the file must be named drovane.usr.
ProgramRun list(const TempDir& dir, std::vector<std::string> args) {
  args.push_back("drovane.usr");
  return run_program(dir.path(), args, {}, TARNVALE_LIST_USERS);
}

// The expected outputs, line by line.
const std::string kTable =
    "   #  Name                       City                      Password      Phone 1        Phone "
    "2        Date 87   Time   Date 101  Security   W108  B110   W111   W113     Real 115  Comment "
    "1                       Comment 2                        W183  Date 185  B191     Real 208    "
    " Real 216\n"
    "   0  SYSOP RECORD               CITY, STATE               ********      (000)000-0000  "
    "(000)000-0000  00-00-00  00:00  00-00-00       255      0    22      0      0            0  "
    "COMMENT FIELD 1                 COMMENT FIELD 2                     0  00-00-00   255         "
    "   0            0\n"
    "   1  JOSÉ MÜLLER                ╔═╗ KóLN, \"DE\"            ********      (000)000-0000  "
    "(000)000-0000  12-25-95  07:45  00-00-00        30    300    22      0      0         1000  "
    "Bell\\x07 here                   COMMENT FIELD 2                     0  00-00-00     0        "
    "    0            0\n"
    "   2                             CITY, STATE               ********      (000)000-0000  "
    "(000)000-0000  13-31-99  00:00  00-00-00        10      0    22      0      0            0  "
    "COMMENT FIELD 1                 COMMENT FIELD 2                     0  00-00-00     0         "
    "   0            0\n"
    "\n"
    "3 records (the sysop record and 2 users): 1 with an empty name, 2 with an odd field\n";

// The high bytes and the bell appear here as stored, and each takes one column. The name JOS\x90
// M\x9ALLER is thus padded to the same 25 columns as JOSÉ MÜLLER in kTable, though the latter has
// more bytes in UTF-8.
const std::string kRaw =
    "   #  Name                       City                      Password      Phone 1        Phone "
    "2        Date 87   Time   Date 101  Security   W108  B110   W111   W113     Real 115  Comment "
    "1                       Comment 2                        W183  Date 185  B191     Real 208    "
    " Real 216\n"
    "   0  SYSOP RECORD               CITY, STATE               ********      (000)000-0000  "
    "(000)000-0000  00-00-00  00:00  00-00-00       255      0    22      0      0            0  "
    "COMMENT FIELD 1                 COMMENT FIELD 2                     0  00-00-00   255         "
    "   0            0\n"
    "   1  JOS\x90"
    " M\x9A"
    "LLER                \xC9\xCD\xBB"
    " K\xA2"
    "LN, \"DE\"            ********      (000)000-0000  (000)000-0000  12-25-95  07:45  00-00-00   "
    "     30    300    22      0      0         1000  Bell\x07"
    " here                      COMMENT FIELD 2                     0  00-00-00     0            0 "
    "           0\n"
    "   2                             CITY, STATE               ********      (000)000-0000  "
    "(000)000-0000  13-31-99  00:00  00-00-00        10      0    22      0      0            0  "
    "COMMENT FIELD 1                 COMMENT FIELD 2                     0  00-00-00     0         "
    "   0            0\n"
    "\n"
    "3 records (the sysop record and 2 users): 1 with an empty name, 2 with an odd field\n";

// Lines end in CR LF as part of the format. The city of record 1 shows both reasons for quoting at
// once, a comma and quotes, the latter doubled.
const std::string kCsv =
    "record,name,city,password,phone_1,phone_2,date_87,time,date_101,security_level,word_108,byte_"
    "110,word_111,word_113,real_115,comment_1,comment_2,word_183,date_185,byte_191,real_208,real_"
    "216\r\n"
    "0,SYSOP RECORD,\"CITY, "
    "STATE\",********,(000)000-0000,(000)000-0000,00-00-00,00:00,00-00-00,255,0,22,0,0,0,COMMENT "
    "FIELD 1,COMMENT FIELD 2,0,00-00-00,255,0,0\r\n"
    "1,JOSÉ MÜLLER,\"╔═╗ KóLN, "
    "\"\"DE\"\"\",********,(000)000-0000,(000)000-0000,12-25-95,07:45,00-00-00,30,300,22,0,0,1000,"
    "Bell\\x07 here,COMMENT FIELD 2,0,00-00-00,0,0,0\r\n"
    "2,,\"CITY, "
    "STATE\",********,(000)000-0000,(000)000-0000,13-31-99,00:00,00-00-00,10,0,22,0,0,0,COMMENT "
    "FIELD 1,COMMENT FIELD 2,0,00-00-00,0,0,0\r\n";

// The city's own quotes are escaped with a backslash, and the accented letters stand as UTF-8
// text, not as escapes. There is no closing count, as it would not be a JSON object.
const std::string kJson =
    "{\"record\":0,\"name\":\"SYSOP RECORD\",\"city\":\"CITY, "
    "STATE\",\"password\":\"********\",\"phone_1\":\"(000)000-0000\",\"phone_2\":\"(000)000-0000\","
    "\"date_87\":\"00-00-00\",\"time\":\"00:00\",\"date_101\":\"00-00-00\",\"security_level\":255,"
    "\"word_108\":0,\"byte_110\":22,\"word_111\":0,\"word_113\":0,\"real_115\":0,\"comment_1\":"
    "\"COMMENT FIELD 1\",\"comment_2\":\"COMMENT FIELD "
    "2\",\"word_183\":0,\"date_185\":\"00-00-00\",\"byte_191\":255,\"real_208\":0,\"real_216\":0}\n"
    "{\"record\":1,\"name\":\"JOSÉ MÜLLER\",\"city\":\"╔═╗ KóLN, "
    "\\\"DE\\\"\",\"password\":\"********\",\"phone_1\":\"(000)000-0000\",\"phone_2\":\"(000)000-"
    "0000\",\"date_87\":\"12-25-95\",\"time\":\"07:45\",\"date_101\":\"00-00-00\",\"security_"
    "level\":30,\"word_108\":300,\"byte_110\":22,\"word_111\":0,\"word_113\":0,\"real_115\":1000,"
    "\"comment_1\":\"Bell\\u0007 here\",\"comment_2\":\"COMMENT FIELD "
    "2\",\"word_183\":0,\"date_185\":\"00-00-00\",\"byte_191\":0,\"real_208\":0,\"real_216\":0}\n"
    "{\"record\":2,\"name\":\"\",\"city\":\"CITY, "
    "STATE\",\"password\":\"********\",\"phone_1\":\"(000)000-0000\",\"phone_2\":\"(000)000-0000\","
    "\"date_87\":\"13-31-99\",\"time\":\"00:00\",\"date_101\":\"00-00-00\",\"security_level\":10,"
    "\"word_108\":0,\"byte_110\":22,\"word_111\":0,\"word_113\":0,\"real_115\":0,\"comment_1\":"
    "\"COMMENT FIELD 1\",\"comment_2\":\"COMMENT FIELD "
    "2\",\"word_183\":0,\"date_185\":\"00-00-00\",\"byte_191\":0,\"real_208\":0,\"real_216\":0}\n";

const std::string kJsonRaw =
    "{\"record\":0,\"name\":\"SYSOP RECORD\",\"city\":\"CITY, STATE\",\"password\":\"Sysop "
    "Pass\",\"phone_1\":\"(000)000-0000\",\"phone_2\":\"(000)000-0000\",\"date_87\":\"00-00-00\","
    "\"time\":\"00:00\",\"date_101\":\"00-00-00\",\"security_level\":255,\"word_108\":0,\"byte_"
    "110\":22,\"word_111\":0,\"word_113\":0,\"real_115\":0,\"comment_1\":\"COMMENT FIELD "
    "1\",\"comment_2\":\"COMMENT FIELD "
    "2\",\"word_183\":0,\"date_185\":\"00-00-00\",\"byte_191\":255,\"real_208\":0,\"real_216\":0}\n"
    "{\"record\":1,\"name\":\"JOS\\u0090 M\\u009ALLER\",\"city\":\"\\u00C9\\u00CD\\u00BB "
    "K\\u00A2LN, "
    "\\\"DE\\\"\",\"password\":\"S\\u0082CRET\",\"phone_1\":\"(000)000-0000\",\"phone_2\":\"(000)"
    "000-0000\",\"date_87\":\"12-25-95\",\"time\":\"07:45\",\"date_101\":\"00-00-00\",\"security_"
    "level\":30,\"word_108\":300,\"byte_110\":22,\"word_111\":0,\"word_113\":0,\"real_115\":1000,"
    "\"comment_1\":\"Bell\\u0007 here\",\"comment_2\":\"COMMENT FIELD "
    "2\",\"word_183\":0,\"date_185\":\"00-00-00\",\"byte_191\":0,\"real_208\":0,\"real_216\":0}\n"
    "{\"record\":2,\"name\":\"\",\"city\":\"CITY, STATE\",\"password\":\"Sysop "
    "Pass\",\"phone_1\":\"(000)000-0000\",\"phone_2\":\"(000)000-0000\",\"date_87\":\"13-31-99\","
    "\"time\":\"00:00\",\"date_101\":\"00-00-00\",\"security_level\":10,\"word_108\":0,\"byte_"
    "110\":22,\"word_111\":0,\"word_113\":0,\"real_115\":0,\"comment_1\":\"COMMENT FIELD "
    "1\",\"comment_2\":\"COMMENT FIELD "
    "2\",\"word_183\":0,\"date_185\":\"00-00-00\",\"byte_191\":0,\"real_208\":0,\"real_216\":0}\n";

// Each format in its own characters or raw, passwords masked unless asked.
TEST(ListUsers, EachFormatWholeAsTheBoardShowsIt) {
  TempDir dir;
  dir.write("drovane.usr", users_file());
  // CSV is left out of native_line_ends because its CR LF is the same on every host.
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
    // The file holds an empty name and odd fields, and the status is still 0. For the same records
    // tarnvale-list ends with 2, so the two programs must not be made to share this expectation.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, c.output);
  }
}

TEST(ListUsers, ShowPasswordsInTheTable) {
  TempDir dir;
  dir.write("drovane.usr", users_file());
  ProgramRun run = list(dir, {"--show-passwords"});
  EXPECT_EQ(run.status, 0);
  std::string expected = kTable;
  // The sysop's password, JOSE's with its accented letter, the blank user's.
  for (const char* password : {"Sysop Pass  ", "S\u00e9CRET      ", "Sysop Pass  "}) {
    // The replaced text holds no stars, so the next search finds the mask of the next record. If a
    // mask were not found, replace would throw, so there must be as many passwords as masked rows,
    // here three.
    expected.replace(expected.find("********    "), 12, password);
  }
  EXPECT_EQ(run.output, native_line_ends(expected));
}

// The refusal differs from that of tarnvale-list: the status is 1 as well, but the message goes to
// standard output and begins with "Error!" and two spaces.
TEST(ListUsers, RefusesWhatIsNoUsersFile) {
  TempDir dir;
  // One byte past three whole records, 3 * 400 + 1, gives the 1201 of the message.
  dir.write("drovane.usr", users_file() + "x");
  ProgramRun run = list(dir, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            native_line_ends("Error!  drovane.usr is 1201 bytes long, not a whole number of "
                             "400-byte records.\n"));
  // Two formats at once end with status 1 too, not the 64 of tarnvale-list, and here standard
  // output stays empty: not even the message about the file's length is printed there.
  run = list(dir, {"--csv", "--json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
}

}  // namespace
