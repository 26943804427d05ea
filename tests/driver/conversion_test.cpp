// The whole job, run as the real program on real files in a fresh directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/example_run.h"
#include "support/host_files.h"
#include "support/process.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace {

// The value is 11 characters, so it fits the 12 the sysop record keeps. The expected records are
// built from the same text written out as "Secret Pass", so the two must change together.
const std::string kPassword = "TARNVALE_SYSOP_PASSWORD=Secret Pass";

// The source and destination are named in capitals although the tests pass them in lower case. The
// line feed that ends the banner or progress line is left to the caller to put in front.
std::string conversion_error() {
  return "Error!  Converting Users File!\n        (USERS.DAT)\n        (NEW.USR)\n\n";
}

// The last line gets its line end too. A test that needs a file stopping in the middle of a line
// has to write the text by hand.
std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines)
    s += l + "\r\n";
  return s;
}

// `text` with each CR LF made `end`.
std::string ended_by(const std::string& text, const std::string& end) {
  std::string s;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      s += end;
      ++i;
    } else {
      s += text[i];
    }
  }
  return s;
}

// A small layout with fields of most kinds.
std::vector<std::string> description(const std::string& fhdr, const std::string& rhdr,
                                     const std::string& rftr, const std::string& fftr) {
  // Tests change this layout by appending lines, which works because a later line for the same key
  // replaces the earlier one: a final RSIZE=154 overrides the 160 here. No line describes the
  // security name; its place in the body is fixed, at bytes 145 to 154.
  return {"Tarnvale Source Description File",
          "FHDR=" + fhdr,
          "RHDR=" + rhdr,
          "RSIZE=160",
          "RFTR=" + rftr,
          "FFTR=" + fftr,
          "FIELD[0].POS=0",
          "FIELD[0].SIZE=20",
          "FIELD[0].TYPE=9",
          "FIELD[1].POS=20",
          "FIELD[1].SIZE=10",
          "FIELD[1].TYPE=8",
          "FIELD[2].POS=80",
          "FIELD[2].SIZE=12",
          "FIELD[2].TYPE=9",
          "FIELD[5].POS=40",
          "FIELD[5].TYPE=25",
          "FIELD[6].POS=50",
          "FIELD[6].TYPE=27",
          "FIELD[19].POS=60",
          "FIELD[19].TYPE=4",
          "FIELD[23].POS=64",
          "FIELD[23].TYPE=6",
          "FIELD[23].FLAG=1",
          "FIELD[28].POS=70",
          "FIELD[28].TYPE=2"};
}

// An aggregate, so a test may give just the leading members and keep the defaults for the rest.
// The default security name is one SetUp() defines, with level 30.
struct User {
  std::string name;  // 20 bytes, blank-padded
  std::string security = "MEMBER";
  std::string password = "open sesame";
};

// The body of one source record for the small layout.
std::string body(const User& u) {
  // Each replace below swaps in exactly as many bytes as it takes out. Otherwise everything behind
  // it would shift and the body would no longer be the 160 bytes RSIZE promises.
  std::string b(160, '\0');
  put_text(b, 0, 20, u.name);
  // The length of the text that follows: the 9 characters of "BOSTON MA" in bytes 21 to 29. With
  // this byte they fill the 10 that FIELD[1].SIZE gives.
  b[20] = 9;
  b.replace(21, 9, "BOSTON MA");
  // The explicit length of 9 keeps the closing zero byte, which a plain literal would lose.
  // FIELD[5] has no SIZE in this layout, so that zero is what ends the date.
  b.replace(40, 9, std::string("12-25-95\0", 9));
  b.replace(50, 5, "07:45");
  // Low byte first: 0x2C + 0x01 * 256 = 44 + 256 = 300.
  b[60] = 0x2C;  // 300
  b[61] = 0x01;
  // The scale is 1024: 3 * 1024 = 3072.
  b[64] = 3;  // 3, scaled to 3072
  b[70] = 7;
  put_text(b, 80, 12, u.password);
  put_text(b, 145, 10, u.security);
  return b;
}

// The destination record the small layout's record becomes.
std::string converted(const User& u, int level) {
  // Starts from the record common to all converted users and overwrites just what the source
  // supplies. Offsets from here on are those of the destination and differ from the ones in
  // body(): the name grows from 20 bytes to 25, and the password moves from 80 to 49.
  std::string r = user_record_base("Secret Pass");
  put_text(r, 0, 25, u.name);
  put_text(r, 25, 24, "BOSTON MA");
  put_text(r, 49, 12, u.password);
  // The date loses its separators: "12-25-95" becomes "122595".
  put_text(r, 87, 6, "122595");
  put_text(r, 93, 5, "07:45");
  // The level takes a single byte, so 255 is the highest it can hold. The cast may make it
  // negative as a char, but the byte stored is still 0xFF.
  r[107] = static_cast<char>(level);
  r[108] = 0x2C;
  r[109] = 0x01;
  // A binary floating-point number with its exponent in the last byte: 0x8C - 0x80 = 12, and 0x40
  // with its implied leading bit is 0.75, so 0.75 * 4096 = 3072. The length of 8 is needed because
  // the literal begins with zero bytes.
  put_bytes(r, 115, std::string("\0\0\0\0\0\0\x40\x8C", 8));  // 3072
  r[191] = 7;
  return r;
}

// Runs the program in a directory of its own for each test. SetUp() supplies the security file
// alone; a test must add WC40.DES through describe() and write the source before convert() can
// succeed. A second conversion to the same name needs the first destination removed, since the
// program refuses one that exists.
class Conversion : public ::testing::Test {
 protected:
  // A user whose security name is not listed here gets level 10, as "Visitor" does below. One test
  // calls this again by hand to restore the file after overwriting it.
  void SetUp() override {
    dir_.write("WCSEC.DES", crlf({"Security Definition File", " 30 MEMBER", "255 SYSOP"}));
  }
  void describe(const std::vector<std::string>& lines) { dir_.write("WC40.DES", crlf(lines)); }
  // A list given here replaces the default password setting instead of adding to it, so an empty
  // list runs the program with the password unset.
  ProgramRun convert(const std::vector<std::string>& env = {kPassword}) {
    return run_program(dir_.path(), {"users.dat", "new.usr"}, env);
  }
  TempDir dir_;
};

// Of the eight users, numbers 1, 6 and 7 are converted. The names "NewUser", "NEWUSER7", "deleted
// user 2", one with a leading blank and one of zero bytes are passed over, while plain "DELETED"
// is kept. Security names match whatever their case or trailing blanks: "member" gives 30 and
// "SYSOP  " gives 255.
TEST_F(Conversion, WritesTheSysopRecordAndEveryUsableUser) {
  describe(description("4", "2", "1", "3"));
  const std::vector<User> users = {
      {"JOHN SMITH", "member"},     {"NewUser", "MEMBER"},
      {"deleted user 2", "MEMBER"}, {" LEADING", "MEMBER"},
      {std::string(20, '\0')},      {"DELETED", "SYSOP  "},
      {"ANN", "Visitor"},           {"NEWUSER7"},
  };
  // The letters stand in for the headers and footers and match the sizes described: 4 for the file
  // header, 2 and 1 around each body, 3 for the file footer. That makes 4 + 8 * 163 + 3 = 1311
  // bytes.
  std::string source = "HDR!";
  for (const User& u : users)
    source += "RH" + body(u) + "F";
  source += "XYZ";
  dir_.write("users.dat", source);

  ProgramRun run = convert();
  EXPECT_EQ(run.status, 0);
  // Progress counts the records read, not those written, so it ends at 8 although three users were
  // converted.
  EXPECT_EQ(run.output,
            native_line_ends(kBanner + "\rConverting User #1...\rConverting User #8...\n\n"));
  std::string expected = sysop_record("Secret Pass") + converted(users[0], 30) +
                         converted(users[5], 255) + converted(users[6], 10);
  EXPECT_EQ(first_difference(dir_.read("NEW.USR"), expected), "same");
  EXPECT_EQ(dir_.read("users.dat"), source);
  // The records carry the users' passwords as plain text, so the access rights of the new file are
  // part of the result.
  EXPECT_TRUE(private_to_owner(dir_.file("NEW.USR")));
}

// Twenty records give numbers 1 and 17 from the step of sixteen, then 20 as the closing count.
TEST_F(Conversion, ProgressNamesEverySixteenthRecordAndTheCount) {
  describe(description("0", "0", "0", "0"));
  std::string source;
  std::string expected = sysop_record("Secret Pass");
  for (int i = 0; i < 20; ++i) {
    User u{"USER " + std::to_string(i)};
    source += body(u);
    expected += converted(u, 30);
  }
  // One byte short of a record, the longest tail that must not become a 21st user. With no file
  // footer described, nothing else accounts for these bytes.
  dir_.write("users.dat", source + std::string(159, 'T'));  // a tail shorter than a record
  ProgramRun run = convert();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.output,
      native_line_ends(
          kBanner + "\rConverting User #1...\rConverting User #17...\rConverting User #20...\n\n"));
  EXPECT_EQ(first_difference(dir_.read("NEW.USR"), expected), "same");
}

// A date text followed directly by a time: a SIZE of 8 ends the date at its
// eighth byte, while no SIZE lets its year run on into the time.
TEST_F(Conversion, ADateTextSizedEightIsNotReadIntoTheFieldBehindIt) {
  User u{"JOHN SMITH"};
  std::string b = body(u);
  // The date fills bytes 40 to 47 and the time 48 to 52. The last two bytes of the old "07:45"
  // remain behind them, so a time read past its five characters would show.
  b.replace(40, 13, "12-31-9910:30");
  std::string expected = converted(u, 30);
  put_text(expected, 93, 5, "10:30");
  for (const char* size : {"8", "0"}) {
    SCOPED_TRACE(size);
    std::vector<std::string> lines = description("0", "0", "0", "0");
    // Appended after the layout's own lines, so these two win: FIELD[6] moves from 50 to 48,
    // directly behind the date. A size of 0 counts as no size.
    lines.push_back("FIELD[5].SIZE=" + std::string(size));
    lines.push_back("FIELD[6].POS=48");
    describe(lines);
    dir_.write("users.dat", b);
    // The first round leaves a destination, and the second would be refused because of it.
    std::filesystem::remove(dir_.file("NEW.USR"));
    ASSERT_EQ(convert().status, 0);
    // Without a size the date does not end at "99", and it is stored as zeros instead of a wrong
    // year. The time is right in both rounds.
    put_text(expected, 87, 6, std::string(size) == "8" ? "123199" : "000000");
    EXPECT_EQ(first_difference(dir_.read("NEW.USR"), sysop_record("Secret Pass") + expected),
              "same");
  }
}

// Header and footer alone take 4 + 3 = 7 bytes, exactly the length of "HDR!XYZ", which leaves zero
// records. That is a success, and the closing count still appears, as #0.
TEST_F(Conversion, AFileWithoutRecordsGivesTheSysopRecordAlone) {
  describe(description("4", "2", "1", "3"));
  dir_.write("users.dat", std::string("HDR!XYZ"));
  ProgramRun run = convert();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, native_line_ends(kBanner + "\rConverting User #0...\n\n"));
  EXPECT_EQ(first_difference(dir_.read("NEW.USR"), sysop_record("Secret Pass")), "same");

  // With no file header or footer even a source of zero bytes is valid. The new names avoid the
  // destination made by the first half.
  describe(description("0", "2", "1", "0"));
  dir_.write("empty.dat", std::string());
  run = run_program(dir_.path(), {"empty.dat", "empty.usr"}, {kPassword});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(first_difference(dir_.read("EMPTY.USR"), sysop_record("Secret Pass")), "same");
}

// The summary counts each thing in the noun its count takes, the digits
// grouped in threes.
TEST_F(Conversion, TheSummaryCountsInWordsThatAgreeWithTheCounts) {
  describe(description("0", "0", "0", "0"));
  const struct {
    int users;
    int skipped;
    std::string counts;
  } cases[] = {
      {0, 0, "tarnvale: 0 users written to new.usr, 0 source records skipped"},
      {1, 1, "tarnvale: 1 user written to new.usr, 1 source record skipped"},
      {1234, 2, "tarnvale: 1,234 users written to new.usr, 2 source records skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counts);
    std::string source;
    for (int i = 0; i < c.users; ++i)
      source += body(User{"USER " + std::to_string(i)});
    for (int i = 0; i < c.skipped; ++i)
      source += body(User{"NEWUSER"});
    dir_.write("users.dat", source);
    std::filesystem::remove(dir_.file("NEW.USR"));
    ProgramRun run = convert();
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(is_summary(run.errors, c.counts)) << run.errors;
  }
}

TEST_F(Conversion, ASourceShorterThanItsHeaderAndFooterCreatesNothing) {
  describe(description("4", "2", "1", "3"));
  const struct {
    std::string bytes;
    std::string size;
  } cases[] = {{"HDR!XY", "6 bytes"}, {"H", "1 byte"}};
  for (const auto& c : cases) {
    dir_.write("users.dat", c.bytes);
    ProgramRun run = convert();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, native_line_ends(kBanner + "\n" + conversion_error()));
    EXPECT_EQ(run.errors, native_line_ends("tarnvale: reading users.dat: it is shorter than its "
                                           "file header and footer (" +
                                           c.size + ")\n"));
    EXPECT_FALSE(dir_.exists("NEW.USR"));
  }
}

// The source is valid and the descriptions are in order, so the missing directory is the one thing
// that can stop the run. The message shows the whole path in capitals, not just the file name.
TEST_F(Conversion, ADestinationThatCannotBeCreatedIsAConversionError) {
  describe(description("4", "2", "1", "3"));
  dir_.write("users.dat", std::string("HDR!XYZ"));
  ProgramRun run = run_program(dir_.path(), {"users.dat", "nodir/new.usr"}, {kPassword});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.output,
      native_line_ends(kBanner + "\nError!  Converting Users File!\n        (USERS.DAT)\n        "
                                 "(NODIR/NEW.USR)\n\n"));
}

// A directory gets past the check that the source exists, so the failure is reported by the
// conversion itself and not as a missing source.
TEST_F(Conversion, ASourceThatIsADirectoryIsAConversionError) {
  describe(description("4", "2", "1", "3"));
  std::filesystem::create_directory(dir_.file("users.dat"));
  ProgramRun run = convert();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, native_line_ends(kBanner + "\n" + conversion_error()));
  EXPECT_FALSE(dir_.exists("NEW.USR"));
}

TEST_F(Conversion, TheSysopPasswordMustBeSet) {
  describe(description("4", "2", "1", "3"));
  dir_.write("users.dat", std::string("HDR!XYZ"));
  // Standard output gives the same short message for all three cases; standard error tells an
  // unset password from a blank one. A blank one is judged by its first 12 characters, so the x in
  // 13th place does not help.
  const std::string refused = kBanner + "Error!  TARNVALE_SYSOP_PASSWORD is not set.\n\n";
  const std::string unset =
      "tarnvale: TARNVALE_SYSOP_PASSWORD is not set; set it to the sysop's password\n";
  const std::string blank =
      "tarnvale: TARNVALE_SYSOP_PASSWORD is blank in its first 12 characters, the ones the "
      "sysop record keeps\n";
  const struct {
    std::vector<std::string> environment;
    std::string errors;
  } cases[] = {
      {{}, unset},
      {{"TARNVALE_SYSOP_PASSWORD="}, blank},
      {{"TARNVALE_SYSOP_PASSWORD=            x"}, blank},
  };
  for (const auto& c : cases) {
    ProgramRun run = convert(c.environment);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, native_line_ends(refused));
    EXPECT_EQ(run.errors, native_line_ends(c.errors));
    EXPECT_FALSE(dir_.exists("NEW.USR"));
  }
  // Two blanks and "lower case" make up the 12 characters kept. Leading blanks and lower case
  // survive, and the rest is cut.
  ProgramRun run = convert({"TARNVALE_SYSOP_PASSWORD=  lower case and long  "});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("lower"), std::string::npos);
  // The expected password is put in place by hand at offset 49, so the comparison is against the
  // exact bytes wanted.
  std::string expected = sysop_record("");
  put_text(expected, 49, 12, "  lower case");
  EXPECT_EQ(first_difference(dir_.read("NEW.USR"), expected), "same");
}

// The board stores its texts in code page 437, so a password typed in
// UTF-8 is stored as the bytes the board's callers type; what no caller can
// type (a control character, bytes that are no UTF-8) is refused.
TEST_F(Conversion, TheSysopPasswordIsStoredInTheBoardsCodePage) {
  describe(description("4", "2", "1", "3"));
  dir_.write("users.dat", std::string("HDR!XYZ"));
  const std::string warning = "only its first 12 characters are used";
  const std::string lacking =
      "tarnvale: TARNVALE_SYSOP_PASSWORD holds a character that code page 437 lacks, or is not "
      "valid Unicode text\n";
  const std::string control =
      "tarnvale: TARNVALE_SYSOP_PASSWORD holds a control character, which no caller can type\n";
  // The last member has a default so that accepted passwords can leave it out.
  struct Case {
    std::string password;
    std::string stored;  // empty: refused, with this on standard error
    bool warned;
    std::string errors = {};
  };
  // The 12 are counted in characters, not in UTF-8 bytes, and the warning follows the same count.
  // Unusable characters are looked for in the whole password, even past the part that is kept. The
  // first literal is split because the "e" would otherwise be read as another digit of the
  // hexadecimal escape.
  std::vector<Case> cases = {
      {"Grüße",
       "Gr\x81\xE1"
       "e",
       false},
      {"abcdefghijké", "abcdefghijk\x82", false},  // 12 characters, 13 bytes in UTF-8
      {"╔═╗ box", "\xC9\xCD\xBB box", false},
      {"thirteen char", "thirteen cha", true},
      {"twelve chars", "twelve chars", false},
      {"~ and \xC2\xA0", "~ and \xFF", false},  // the last of code page 437
      {"pass€", "", false, lacking},
      {"long enough but €", "", false, lacking},  // refused even past the 12th character
      {"tab\there", "", false, control},
      {"\x1B[2Jclear", "", false, control},
      {"delete\x7F", "", false, control},
      {"thirteen char\x01", "", false, control},
  };
#ifndef _WIN32
  // Bytes that are no UTF-8: a Latin-1 "café" (on Windows the system keeps
  // the environment in UTF-16, so there are none).
  cases.push_back({"caf\xE9", "", false, lacking});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    std::filesystem::remove(dir_.file("NEW.USR"));
    ProgramRun run = convert({"TARNVALE_SYSOP_PASSWORD=" + c.password});
    // Neither stream may repeat the password, whether it was accepted or refused.
    EXPECT_EQ(run.output.find(c.password), std::string::npos);
    EXPECT_EQ(run.errors.find(c.password), std::string::npos);
    if (c.stored.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(
          run.output,
          native_line_ends(kBanner + "Error!  TARNVALE_SYSOP_PASSWORD holds a character the board "
                                     "cannot store.\n\n"));
      EXPECT_EQ(run.errors, native_line_ends(c.errors));
      EXPECT_FALSE(dir_.exists("NEW.USR"));
      continue;
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, native_line_ends(kBanner + "\rConverting User #0...\n\n"));
    // Both phrases belong to the warning about a cut password, so they must appear together or not
    // at all. The conversion succeeds either way.
    EXPECT_EQ(run.errors.find(warning) != std::string::npos, c.warned) << run.errors;
    EXPECT_EQ(run.errors.find("longer than 12") != std::string::npos, c.warned);
    std::string expected = sysop_record("");
    put_text(expected, 49, 12, c.stored);
    EXPECT_EQ(first_difference(dir_.read("NEW.USR"), expected), "same");
  }
}

TEST_F(Conversion, DescriptionFilesThatCannotBeUsedStopBeforeAnythingIsCreated) {
  dir_.write("users.dat", std::string("HDR!XYZ"));
  const std::string wc40 = "Error!  WC40.DES is missing or invalid format.\n";
  // The reason in brackets names the one setting at fault. When several are wrong, the order of
  // the checks decides which is named.
  auto refused = [&](const std::string& reason) {
    return kBanner + wc40 + "        (" + reason + ")\n\n";
  };
  struct Case {
    std::vector<std::string> extra;
    std::string expected;
  };
  // Each case adds lines to a valid layout. SIZE 65535 at POS 2 ends at 65537, which would wrap to
  // 1 in 16 bits and seem to fit, so the end must be computed in a wider type. A zero total is
  // reported before an RSIZE below 155. Kinds and positions of all mapped slots are checked before
  // the name and password are required, so a bad FIELD[2] is reported ahead of an undescribed
  // FIELD[0].
  const std::vector<Case> cases = {
      {{"FHDR=16385"}, refused("FHDR 16385 is larger than 16384")},
      {{"RHDR=20000"}, refused("RHDR 20000 is larger than 16384")},
      {{"RSIZE=20000"}, refused("RSIZE 20000 is larger than 16384")},
      {{"RFTR=65535"}, refused("RFTR 65535 is larger than 16384")},
      {{"RHDR=0", "RSIZE=0", "RFTR=0"}, refused("RHDR + RSIZE + RFTR is 0")},
      {{"RSIZE=154"}, refused("RSIZE 154 is below 155, the end of the security name")},
      {{"FIELD[0].SIZE=161"}, refused("FIELD[0] lies outside the record body")},
      {{"FIELD[0].SIZE=65535", "FIELD[0].POS=2"}, refused("FIELD[0] lies outside the record body")},
      {{"FIELD[19].POS=159"}, refused("FIELD[19] lies outside the record body")},
      {{"FIELD[30].POS=157", "FIELD[30].TYPE=6"},
       refused("FIELD[30] lies outside the record body")},
      {{"FIELD[17].POS=153", "FIELD[17].TYPE=25"},
       refused("FIELD[17] lies outside the record body")},
      {{"FIELD[2].POS=156", "FIELD[2].TYPE=27"}, refused("FIELD[2] lies outside the record body")},
      // A kind no conversion reads, as the signed 16-bit number the slot holds.
      {{"FIELD[5].TYPE=5"}, refused("FIELD[5].TYPE 5 is not a known kind")},
      {{"FIELD[6].TYPE=65535"}, refused("FIELD[6].TYPE -1 is not a known kind")},
      {{"FIELD[30].TYPE=7"}, refused("FIELD[30].TYPE 7 is not a known kind")},
      {{"FIELD[17].TYPE=32768"}, refused("FIELD[17].TYPE -32768 is not a known kind")},
      // Slot by slot in the mapping's order, the kind before the position.
      {{"FIELD[6].TYPE=24", "FIELD[5].POS=159"}, refused("FIELD[5] lies outside the record body")},
      {{"FIELD[19].TYPE=1", "FIELD[19].POS=60000"},
       refused("FIELD[19].TYPE 1 is not a known kind")},
      {{"FIELD[2].TYPE=99", "FIELD[0].TYPE=0"}, refused("FIELD[2].TYPE 99 is not a known kind")},
      // The name and the password must be read from the record.
      {{"FIELD[0].TYPE=0"}, refused("FIELD[0] (the user name) is not described")},
      {{"FIELD[0].TYPE=30"}, refused("FIELD[0] (the user name) is not described")},
      {{"FIELD[0].SIZE=0"}, refused("FIELD[0] (the user name) is not described")},
      {{"FIELD[2].TYPE=31"}, refused("FIELD[2] (the password) is not described")},
      {{"FIELD[2].TYPE=8", "FIELD[2].SIZE=0"}, refused("FIELD[2] (the password) is not described")},
      {{"FIELD[2].TYPE=0", "FIELD[0].TYPE=0"},
       refused("FIELD[0] (the user name) is not described")},
      {{"FIELD[2].TYPE=0", "FIELD[0].SIZE=200"}, refused("FIELD[0] lies outside the record body")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = description("4", "2", "1", "3");
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    describe(lines);
    SCOPED_TRACE(c.extra[0]);
    ProgramRun run = convert();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, native_line_ends(c.expected));
    EXPECT_FALSE(dir_.exists("NEW.USR"));
    // The description is refused before the source can be altered.
    EXPECT_EQ(dir_.read("users.dat"), "HDR!XYZ");
  }
  // Fields the mapping does not read, whatever their kind, and kinds that
  // read nothing may lie anywhere.
  std::vector<std::string> lines = description("4", "2", "1", "3");
  for (const char* l :
       {"FIELD[7].POS=60000", "FIELD[7].TYPE=9", "FIELD[3].POS=60000", "FIELD[3].TYPE=30",
        "FIELD[4].POS=60000", "FIELD[4].TYPE=31", "FIELD[31].TYPE=99", "FIELD[18].TYPE=65535"}) {
    lines.push_back(l);
  }
  describe(lines);
  // No destination has to be removed first, because each refused case above left none.
  EXPECT_EQ(convert().status, 0);
}

TEST_F(Conversion, DescriptionFilesAreReadToTheirLastLineOrRefused) {
  // The last profile without its line end still gives its users their level.
  describe(description("4", "2", "1", "3"));
  dir_.write("WCSEC.DES", "Security Definition File\r\n 30 MEMBER\r\n255 SYSOP");
  dir_.write("users.dat", "HDR!RH" + body({"ANN", "SYSOP"}) + "FXYZ");
  ProgramRun run = convert();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(first_difference(dir_.read("NEW.USR"),
                             sysop_record("Secret Pass") + converted({"ANN", "SYSOP"}, 255)),
            "same");

  struct Case {
    const char* file;
    std::string contents;
    std::string reason;
  };
  std::vector<std::string> long_comment = description("4", "2", "1", "3");
  long_comment.insert(long_comment.begin() + 2, ";" + std::string(256, '-'));
  const Case cases[] = {
      {"WC40.DES", crlf(long_comment), "line 3 is longer than 256 characters"},
      {"WCSEC.DES", crlf({"Security Definition File", "; " + std::string(79, '-'), "255 SYSOP"}),
       "line 2 is longer than 80 characters"},
      // Saved by a Linux editor: the line it shows, empty lines counted.
      {"WC40.DES", ended_by(crlf(long_comment), "\n"), "line 3 is longer than 256 characters"},
      {"WCSEC.DES",
       ended_by(crlf({"Security Definition File", "", "; " + std::string(79, '-'), "255 SYSOP"}),
                "\n"),
       "line 3 is longer than 80 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetUp();
    describe(description("4", "2", "1", "3"));
    dir_.write(c.file, c.contents);
    std::filesystem::remove(dir_.file("NEW.USR"));
    run = convert();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              native_line_ends(kBanner + "Error!  " + c.file +
                               " is missing or invalid format.\n        (" + c.reason + ")\n\n"));
    EXPECT_EQ(run.errors, native_line_ends(std::string("tarnvale: reading ") + c.file + ": " +
                                           c.reason + "\n"));
    EXPECT_FALSE(dir_.exists("NEW.USR"));
  }
}

// The example's description files as editors on other systems save them
// convert as their DOS forms do: the same records, the same console.
TEST_F(Conversion, DescriptionFilesSavedWithAnyLineEndsConvertAsTheirDosForms) {
  ASSERT_TRUE(make_example(dir_));
  const std::string wc40 = dir_.read("WC40.DES");
  const std::string wcsec = dir_.read("WCSEC.DES");
  struct Converted {
    ProgramRun run;
    std::string written;
  };
  auto convert_with = [&](const std::string& description, const std::string& security) {
    dir_.write("WC40.DES", description);
    dir_.write("WCSEC.DES", security);
    std::filesystem::remove(dir_.file("NEW.USR"));
    Converted c{
        run_program(dir_.path(), kExampleArgs, {"TARNVALE_SYSOP_PASSWORD=" + kExamplePassword}),
        ""};
    c.written = dir_.read("NEW.USR");
    return c;
  };
  auto expect_same = [](const Converted& got, const Converted& dos) {
    EXPECT_EQ(got.run.status, 0);
    EXPECT_EQ(got.run.output, dos.run.output);
    const std::string counts = dos.run.errors.substr(0, dos.run.errors.find_first_of("\r\n"));
    EXPECT_TRUE(is_summary(got.run.errors, counts)) << got.run.errors;
    EXPECT_EQ(first_difference(got.written, dos.written), "same");
  };
  const Converted dos = convert_with(wc40, wcsec);
  ASSERT_EQ(dos.run.status, 0) << dos.run.errors;
  ASSERT_FALSE(dos.written.empty());

  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    const char* label;
    std::string description, security;
  } forms[] = {
      {"LF", ended_by(wc40, "\n"), ended_by(wcsec, "\n")},
      {"CR", ended_by(wc40, "\r"), ended_by(wcsec, "\r")},
      {"mark + CR LF", mark + wc40, mark + wcsec},
      {"mark + LF", mark + ended_by(wc40, "\n"), mark + ended_by(wcsec, "\n")},
      {"LF, the last line without", ended_by(wc40, "\n").substr(0, ended_by(wc40, "\n").size() - 1),
       ended_by(wcsec, "\n").substr(0, ended_by(wcsec, "\n").size() - 1)},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.label);
    expect_same(convert_with(form.description, form.security), dos);
  }

  // What `echo >>` appends: its lines count, as their DOS form's do.
  SCOPED_TRACE("appended");
  const Converted appended =
      convert_with(wc40 + "FIELD[23].FLAG = 0\r\nFIELD[29].FLAG = 0\r\n", wcsec);
  ASSERT_EQ(appended.run.status, 0);
  ASSERT_NE(appended.written, dos.written);
  expect_same(convert_with(wc40 + "FIELD[23].FLAG = 0\nFIELD[29].FLAG = 0\n", wcsec), appended);
}

TEST_F(Conversion, MissingOrMalformedDescriptionFiles) {
  dir_.write("users.dat", std::string("HDR!XYZ"));
  // WC40.DES has not been written yet; SetUp() makes just the security file.
  ProgramRun run = convert();
  EXPECT_EQ(run.output,
            native_line_ends(kBanner + "Error!  WC40.DES is missing or invalid format.\n\n"));
  EXPECT_EQ(run.status, 1);
  // The host's own words for a missing file, then the DOS error.
  const std::string opening = "tarnvale: opening WC40.DES: ";
  // The middle of the message is the host's wording and varies, so only its beginning and end are
  // compared here.
  EXPECT_EQ(run.errors.compare(0, opening.size(), opening), 0) << run.errors;
  EXPECT_NE(run.errors.find(native_line_ends(" (DOS error 2)\n")), std::string::npos);
#ifndef _WIN32
  EXPECT_EQ(run.errors, opening + "No such file or directory (DOS error 2)\n");
#endif
  // The trailing blank is deliberate: the title must match exactly. Standard output gives no
  // reason for this, but standard error names the line.
  describe({"Tarnvale Source Description File ", "RSIZE=160"});
  run = convert();
  EXPECT_EQ(run.output,
            native_line_ends(kBanner + "Error!  WC40.DES is missing or invalid format.\n\n"));
  EXPECT_EQ(run.errors, native_line_ends("tarnvale: reading WC40.DES: line 1 is not \"Tarnvale "
                                         "Source Description File\"\n"));
  // With WC40.DES valid again the run gets as far as the security file, whose title has one
  // character too many.
  describe(description("4", "2", "1", "3"));
  dir_.write("WCSEC.DES", crlf({"Security Definition File;"}));
  run = convert();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            native_line_ends(kBanner + "Error!  WCSEC.DES is missing or invalid format.\n\n"));
  EXPECT_FALSE(dir_.exists("NEW.USR"));
}

}  // namespace
