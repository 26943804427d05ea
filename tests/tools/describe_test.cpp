// tarnvale-describe as a sysop runs it, on users files tarnvale-make-users
// made for known layouts: the example, bench/layout2 and random layouts of
// our own. The proposal and the right description each convert the file
// with the real tarnvale, and the two users files are compared field by
// field. Also the files with no record structure, the exact text of one
// proposal, and what the tool promises about its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "records/record_mapper.h"
#include "report/record_fields.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/proposal_trial.h"
#include "tools/random_layout.h"
#include "tools/tool_files.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Every program started costs more under wine.
constexpr int kRecords = 500;
#else
constexpr int kRecords = 2000;
#endif

ProgramRun describe(const TempDir& dir, const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {}) {
  return run_program(dir.path(), args, environment, TARNVALE_DESCRIBE);
}

// Lines as wide as a description line may be: each message on one.
const std::vector<std::string> WIDE = {"COLUMNS=256"};

// The last line of a text: the verdict on standard error.
std::string last_line(const std::string& text) {
  const std::string lines = text.substr(0, text.find_last_not_of("\r\n") + 1);
  return text.substr(lines.find_last_of('\n') + 1);
}

ProgramRun make_users(const TempDir& dir, const std::vector<std::string>& args) {
  return run_program(dir.path(), args, {}, TARNVALE_MAKE_USERS);
}

// The example's description files, and USERS.DAT of `count` clean users laid
// out by them; false when it cannot be made.
bool make_example_board(const TempDir& dir, const std::string& count, const std::string& seed) {
  dir.write("WC40.DES", source_file("examples/WC40.DES"));
  dir.write("WCSEC.DES", source_file("examples/WCSEC.DES"));
  return make_users(dir, {"--clean", "WC40.DES", "USERS.DAT", count, seed}).status == 0;
}

struct Layout {
  std::string name;
  std::string description;
  std::string security;
  bool clean;
  std::set<int> scaled;  // FLAG = 1: a unit no bytes show
  bool numbers_known;    // every number field there: their order tells which is which
  int status;            // the exit status expected, or -1 for 0 or 2
};

std::ostream& operator<<(std::ostream& out, const Layout& l) {
  return out << l.name;
}

std::vector<Layout> layouts() {
  const std::string security = source_file("examples/WCSEC.DES");
  std::vector<Layout> out = {
      {"example", source_file("examples/WC40.DES"), security, true, {23, 29}, true, 2},
      {"example_planted", source_file("examples/WC40.DES"), security, false, {23, 29}, true, 2},
      {"layout2",
       source_file("bench/layout2/WC40.DES"),
       source_file("bench/layout2/WCSEC.DES"),
       true,
       {23, 29},
       true,
       2},
      {"layout2_planted",
       source_file("bench/layout2/WC40.DES"),
       source_file("bench/layout2/WCSEC.DES"),
       false,
       {23, 29},
       true,
       2},
  };
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    const bool apart = seed % 2 == 0;
    const RandomLayout g = random_layout(seed, apart, false);
    bool known = true;
    for (int slot : {19, 20, 21, 22, 23, 26, 28, 29, 30})
      known = known && g.zero.count(slot) == 0;
    out.push_back({std::string(apart ? "apart" : "ordered") + std::to_string(seed), g.description,
                   security, true, g.scaled, known, -1});
  }
  return out;
}

class DescribeLayouts : public testing::TestWithParam<Layout> {};

// Usable, and every name, city, password, phone, date, time, comment and
// level as the right description gives it; the numbers too, but for a FLAG
// no bytes show, where every number field is there to be told by order.
TEST_P(DescribeLayouts, TheProposalConvertsAsTheRightDescription) {
  const Layout& l = GetParam();
  const ProposalTrial o = try_proposal(l.description, l.security, l.clean, kRecords);
  if (l.status >= 0) {
    EXPECT_EQ(o.status, l.status) << o.errors;
  }
  ASSERT_TRUE(o.status == 0 || o.status == 2) << o.errors;
  ASSERT_TRUE(o.converted) << o.proposal;
  ASSERT_TRUE(o.same_count) << o.proposal;
  for (const RecordField* f : o.wrong) {
    const bool excused = is_number_field(*f) && (l.scaled.count(f->slot) != 0 || !l.numbers_known);
    EXPECT_TRUE(excused) << f->name << " differs\n" << o.proposal;
  }
  // Exit status 0 is a clean verdict and no guess; 2 says which lines are
  // unsure, or what the check found.
  const bool guesses = o.errors.find(" is a guess: ") != std::string::npos;
  const bool clean =
      o.errors.find(native_line_ends("the layout check says: fits and looks right\n")) !=
      std::string::npos;
  EXPECT_EQ(o.status == 0, clean && !guesses) << o.errors;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DescribeLayouts, testing::ValuesIn(layouts()),
                         [](const testing::TestParamInfo<Layout>& info) {
                           return info.param.name;
                         });

// The whole proposal for the example's layout, line by line and within 80
// columns, and what it says on standard error: every number slot a guess,
// as the order alone tells which number is which. The file is found by the
// converter's rules (lower case names it too) and left as it was.
TEST(Describe, TheExampleIsProposedLineByLine) {
  TempDir dir;
  ASSERT_TRUE(make_example_board(dir, "200", "1"));
  const std::string before = dir.read("USERS.DAT");
  const ProgramRun run = describe(dir, {"users.dat"});
  EXPECT_EQ(run.status, 2);
  std::string expected = source_file("tests/tools/proposed_example.des");
  for (std::size_t at = expected.find('\n'); at != std::string::npos;
       at = expected.find('\n', at + 2))
    expected.insert(at, "\r");
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.errors, native_line_ends(source_file("tests/tools/proposed_example.err")));
  EXPECT_EQ(dir.read("USERS.DAT"), before);
}

// With -o the proposal goes into a file made new, and only once it is whole:
// a name already taken is left as it is unless --force, and a run that fails
// leaves nothing at the name and nothing of its own behind.
TEST(Describe, AnOutputFileIsMadeNewAndWholeOrNotAtAll) {
  TempDir dir;
  ASSERT_TRUE(make_example_board(dir, "200", "1"));
  const ProgramRun proposed = describe(dir, {"users.dat"});
  ASSERT_EQ(proposed.status, 2);
  const std::string verdict = proposed.errors;

  ProgramRun run = describe(dir, {"-o", "new.des", "users.dat"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, verdict);
  EXPECT_EQ(dir.read("new.des"), proposed.output);

  // Edited by hand, then asked for again: kept, or replaced with --force.
  const std::string edited = proposed.output + "; checked by hand\r\n";
  dir.write("new.des", edited);
  const std::vector<std::string> before = dir.names();
  const std::string refusal = "it exists already; give --force to replace it";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string errors;
  } refused[] = {
      {{"-o", "new.des", "users.dat"}, 1, "tarnvale-describe: new.des: " + refusal + "\n"},
      {{"--output=WC40.DES", "users.dat"}, 1, "tarnvale-describe: WC40.DES: " + refusal + "\n"},
      {{"--force", "-onew.des", "WCSEC.DES"},
       1,
       "tarnvale-describe: WCSEC.DES: no record structure: no length of 155 to 174 bytes makes "
       "its bytes repeat from one record to the next\n"},
      {{"--force", "-o", "Users.Dat", "users.dat"},
       1,
       "tarnvale-describe: Users.Dat: it is the users file read; give the proposal another "
       "name\n"},
      {{"-o", "nodir/new.des", "users.dat"},
       1,
       "tarnvale-describe: nodir/new.des: the directory nodir does not exist\n"},
      {{"--force", "users.dat"},
       64,
       "tarnvale-describe: --force needs --output; see tarnvale-describe --help\n"},
      {{"users.dat", "-o"},
       64,
       "tarnvale-describe: -o needs a value: -o FILE; see tarnvale-describe --help\n"},
  };
  for (const auto& c : refused) {
    std::string trace;
    for (const std::string& a : c.args)
      trace += a + " ";
    SCOPED_TRACE(trace);
    run = describe(dir, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, native_line_ends(c.errors));
    EXPECT_EQ(dir.names(), before);
    EXPECT_EQ(dir.read("new.des"), edited);
  }
  EXPECT_EQ(dir.read("WC40.DES"), source_file("examples/WC40.DES"));

  run = describe(dir, {"--force", "--output", "new.des", "users.dat"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, native_line_ends("tarnvale-describe: new.des: replaced\n") + verdict);
  EXPECT_EQ(dir.read("new.des"), proposed.output);
  EXPECT_EQ(dir.names(), before);
}

// The settings of a description, its comments and comment lines left out.
std::string settings(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find(';'));
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (!line.empty()) out += line + "\n";
  }
  return out;
}

// Without WCSEC.DES the profile names are found by their form, and the
// layout is the same; the check's verdict lacks them all. A WCSEC.DES the
// converter would refuse is said so and left aside.
TEST(Describe, SecurityDefinitionsHelpButAreNotNeeded) {
  TempDir dir;
  ASSERT_TRUE(make_example_board(dir, "500", "4"));
  const ProgramRun with = describe(dir, {"USERS.DAT"}, WIDE);
  ASSERT_EQ(with.status, 2) << with.errors;
  EXPECT_EQ(last_line(with.errors),
            native_line_ends("tarnvale-describe: USERS.DAT: 500 records read of 500; the layout "
                             "check says: fits and looks right, but 12 lines are a guess\n"));
  fs::remove(dir.file("WCSEC.DES"));
  const ProgramRun without = describe(dir, {"USERS.DAT"}, WIDE);
  EXPECT_EQ(without.status, 2);
  EXPECT_EQ(settings(without.output), settings(with.output));
  EXPECT_NE(without.output.find(
                "; 100 % of records hold a profile name at bytes 145 to 154 of the body, 7 names "
                "(no WCSEC.DES here to match them).\r\n"),
            std::string::npos);
  EXPECT_EQ(last_line(without.errors),
            native_line_ends("tarnvale-describe: USERS.DAT: 500 records read of 500; the layout "
                             "check says: fits and looks right, but 12 lines are a guess; "
                             "WCSEC.DES is missing, so no profile name was matched\n"));
  dir.write("WCSEC.DES", "Security Definitions\r\n 10 GUEST\r\n");
  const ProgramRun refused = describe(dir, {"USERS.DAT"}, WIDE);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(settings(refused.output), settings(with.output));
  EXPECT_EQ(refused.errors.rfind(
                native_line_ends("tarnvale-describe: WCSEC.DES: line 1 is not \"Security "
                                 "Definition File\"; the profile names are found without "
                                 "it\n"),
                0),
            0u)
      << refused.errors;
  EXPECT_EQ(last_line(refused.errors),
            native_line_ends("tarnvale-describe: USERS.DAT: 500 records read of 500; the layout "
                             "check says: fits and looks right, but 12 lines are a guess; "
                             "WCSEC.DES was not read, so no profile name was matched\n"));
}

// A WCSEC.DES that lists none of the board's profile names leaves the
// body's start a guess, and with it the place of every field found: each
// is marked, and its listing says why.
TEST(Describe, FieldsOnABodyStartThatIsAGuessAreGuessesToo) {
  TempDir dir;
  ASSERT_TRUE(make_example_board(dir, "300", "5"));
  dir.write("WCSEC.DES", "Security Definition File\r\n 10 NOBODY\r\n");
  const ProgramRun run = describe(dir, {"USERS.DAT"}, WIDE);
  ASSERT_EQ(run.status, 2) << run.errors;
  std::istringstream in(run.output);
  std::size_t placed = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("FIELD[", 0) != 0 || line.find("].POS = ") == std::string::npos) continue;
    const int slot = std::stoi(line.substr(6));
    if (std::find(std::begin(SPARE_SLOTS), std::end(SPARE_SLOTS), slot) != std::end(SPARE_SLOTS)) {
      continue;
    }
    ++placed;
    EXPECT_NE(line.find("; GUESS: "), std::string::npos) << line;
  }
  // Each listing on one line, however long.
  std::string errors = run.errors;
  errors.erase(std::remove(errors.begin(), errors.end(), '\r'), errors.end());
  for (std::size_t at = 0; (at = errors.find("\n  ", at)) != std::string::npos;)
    errors.replace(at, 3, " ");
  std::size_t said = 0;
  for (std::size_t at = 0;
       (at = errors.find("a body start that is a guess", at)) != std::string::npos; ++at) {
    ++said;
  }
  EXPECT_GT(placed, 10u);
  EXPECT_EQ(said, placed);
}

// The security lookup stops at a zero byte: names padded with zero bytes in
// place of blanks anchor the body as well.
TEST(Describe, ProfileNamesEndedByAZeroByteAreFound) {
  TempDir dir;
  ASSERT_TRUE(make_example_board(dir, "400", "2"));
  const ProgramRun blanks = describe(dir, {"USERS.DAT"});
  ASSERT_EQ(blanks.status, 2) << blanks.errors;
  std::string bytes = dir.read("USERS.DAT");
  // The example's records: 128 bytes of file header, then 2 + 512 + 2.
  for (std::size_t at = 128 + 2 + 145; at + 10 <= bytes.size(); at += 516) {
    for (std::size_t k = 0; k < 10; ++k) {
      if (bytes[at + k] == ' ') bytes[at + k] = '\0';
    }
  }
  dir.write("USERS.DAT", bytes);
  const ProgramRun zeros = describe(dir, {"USERS.DAT"});
  EXPECT_EQ(zeros.status, 2) << zeros.errors;
  EXPECT_EQ(settings(zeros.output), settings(blanks.output));
}

// A copy that stopped 372 bytes into its last record of 516: the record
// cut short is said so, as a guess, and the proposal converts as many users
// as the right description does, the first among them.
TEST(Describe, AFileCutShortIsSaidAndLosesNoUser) {
  TempDir dir;
  dir.write("WC40.DES", source_file("examples/WC40.DES"));
  dir.write("WCSEC.DES", source_file("examples/WCSEC.DES"));
  ASSERT_EQ(make_users(dir, {"--clean", "WC40.DES", "FULL.DAT", "1000", "1"}).status, 0);
  dir.write("USERS.DAT", dir.read("FULL.DAT").substr(0, 128 + 516 * 999 + 372));
  const std::vector<std::string> password = {"TARNVALE_SYSOP_PASSWORD=board"};
  ASSERT_EQ(run_program(dir.path(), {"USERS.DAT", "RIGHT.USR"}, password).status, 0);
  const ProgramRun run = describe(dir, {"USERS.DAT"}, WIDE);
  EXPECT_EQ(run.status, 2);
  const std::string cut =
      "the file ends 372 bytes into a record of 516: the last record is cut short, and FFTR "
      "passes over what there is of it";
  EXPECT_NE(run.output.find("FHDR = 128 "), std::string::npos);
  EXPECT_NE(run.output.find("RHDR = 2 "), std::string::npos);
  EXPECT_NE(run.output.find("RSIZE = 512 "), std::string::npos);
  EXPECT_NE(run.output.find("RFTR = 2 "), std::string::npos);
  EXPECT_NE(run.output.find("FFTR = 372           ; GUESS: " + cut + "\r\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.errors.find(" is a guess: FFTR = 372 (" + cut + ")"), std::string::npos)
      << run.errors;
  dir.write("WC40.DES", run.output);
  ASSERT_EQ(run_program(dir.path(), {"USERS.DAT", "MINE.USR"}, password).status, 0);
  EXPECT_EQ(dir.read("MINE.USR").size(), dir.read("RIGHT.USR").size());
  EXPECT_EQ(dir.read("MINE.USR").substr(400, 25), dir.read("RIGHT.USR").substr(400, 25));
}

// --records bounds the sample, spread over the file.
TEST(Describe, TheSampleIsAsLargeAsAsked) {
  TempDir dir;
  dir.write("WC40.DES", source_file("bench/layout2/WC40.DES"));
  dir.write("WCSEC.DES", source_file("bench/layout2/WCSEC.DES"));
  ASSERT_EQ(make_users(dir, {"--clean", "WC40.DES", "USERS.DAT", "1000"}).status, 0);
  const ProgramRun all = describe(dir, {"USERS.DAT"});
  for (const char* n : {"100", "1000", "5000"}) {
    SCOPED_TRACE(n);
    const ProgramRun run = describe(dir, {"--records", n, "USERS.DAT"}, WIDE);
    const std::string read = std::string(n) == "100" ? "100" : "1,000";
    EXPECT_EQ(run.status, 2) << run.errors;
    EXPECT_NE(
        run.output.find("; Proposed by tarnvale-describe " TARNVALE_VERSION " for USERS.DAT from " +
                        read + " of its 1,000 records.\r\n"),
        std::string::npos);
    EXPECT_EQ(last_line(run.errors),
              native_line_ends("tarnvale-describe: USERS.DAT: " + read +
                               " records read of 1,000; the layout check says: fits and looks "
                               "right, but 12 lines are a guess\n"));
    EXPECT_EQ(settings(run.output), settings(all.output));
  }
  const ProgramRun zero = describe(dir, {"--records=0", "USERS.DAT"});
  EXPECT_EQ(zero.status, 64);
  EXPECT_EQ(zero.errors,
            native_line_ends("tarnvale-describe: --records needs a number of records from 1 to "
                             "4294967295, not '0'; see tarnvale-describe --help\n"));
}

// Every line marked GUESS is listed on standard error with its number and
// setting, and no other.
TEST(Describe, EveryGuessIsMarkedAndListed) {
  const RandomLayout g = random_layout(3, false, true);
  TempDir dir;
  dir.write("WC40.DES", g.description);
  dir.write("WCSEC.DES", source_file("examples/WCSEC.DES"));
  ASSERT_EQ(make_users(dir, {"--clean", "WC40.DES", "USERS.DAT", "300"}).status, 0);
  const ProgramRun run = describe(dir, {"USERS.DAT"});
  ASSERT_EQ(run.status, 2) << run.errors;
  std::vector<std::string> lines;
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    EXPECT_LE(line.size(), 256u);
    lines.push_back(line);
  }
  std::set<std::size_t> marked, listed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("; GUESS: ") != std::string::npos) marked.insert(i + 1);
  }
  std::istringstream errors(run.errors);
  const std::string head = "tarnvale-describe: line ";
  for (std::string line; std::getline(errors, line);) {
    if (line.rfind(head, 0) != 0) continue;
    const std::size_t number = std::stoul(line.substr(head.size()));
    listed.insert(number);
    const std::size_t at = line.find(" is a guess: ");
    ASSERT_NE(at, std::string::npos) << line;
    const std::string setting = line.substr(at + 13, line.find(" (", at) - at - 13);
    ASSERT_LE(number, lines.size());
    EXPECT_EQ(lines[number - 1].rfind(setting + " ", 0), 0u) << line;
  }
  EXPECT_FALSE(marked.empty());
  EXPECT_EQ(marked, listed);
}

// What cannot be described: exit status 1, nothing on standard output, and
// why on standard error.
TEST(Describe, NoRecordStructureIsSaidWithItsReason) {
  TempDir dir;
  std::mt19937 random(7);
  std::string noise(200000, '\0');
  for (char& c : noise)
    c = static_cast<char>(random() & 0xFF);
  dir.write("NOISE.DAT", noise);
  dir.write("SHORT.DAT", noise.substr(0, 154));
  dir.write("EMPTY.DAT", "");
  dir.write("WC40.DES", crlf_lines(small_layout()));
  ASSERT_EQ(make_users(dir, {"--clean", "WC40.DES", "ONE.DAT", "1"}).status, 0);
  fs::create_directory(dir.file("BOARD"));
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"NOISE.DAT",
       "no record structure: no length of 155 to 49152 bytes makes its bytes repeat from one "
       "record to the next"},
      {"SHORT.DAT",
       "it is 154 bytes long, too short for one record: a record body holds at least 155 bytes "
       "(the security name is bytes 145 to 154)"},
      {"EMPTY.DAT",
       "it is 0 bytes long, too short for one record: a record body holds at least 155 bytes "
       "(the security name is bytes 145 to 154)"},
      {"ONE.DAT",
       "it is 168 bytes long, too short for two records: the record length is told by bytes that "
       "repeat from one record to the next"},
      {"BOARD", "it is a directory, not a file"},
      {"NONE.DAT", "no file or directory has this name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramRun run = describe(dir, {c.file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, native_line_ends(std::string("tarnvale-describe: ") + c.file + ": " +
                                           c.reason + "\n"));
  }
}

}  // namespace
