// tarnvale-make-users as the tests, the benchmarks and a sysop trying a
// layout run it: the real program in a fresh directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/tool_files.h"

namespace {

namespace fs = std::filesystem;

ProgramRun make(const TempDir& dir, const std::vector<std::string>& args) {
  return run_program(dir.path(), args, {}, TARNVALE_MAKE_USERS);
}

class MakeUsers : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("WC40.DES", crlf_lines(small_layout())); }
  TempDir dir_;
};

// The file the layout describes: its header, COUNT framed records, its
// footer; the same bytes for the same seed, other bytes for another.
TEST_F(MakeUsers, TheLayoutsFileTheSameForTheSameSeed) {
  ASSERT_EQ(make(dir_, {"WC40.DES", "A.DAT", "3", "7"}).status, 0);
  ASSERT_EQ(make(dir_, {"WC40.DES", "B.DAT", "3", "7"}).status, 0);
  ASSERT_EQ(make(dir_, {"WC40.DES", "C.DAT", "3", "8"}).status, 0);
  ProgramRun run = make(dir_, {"WC40.DES", "D.DAT", "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
  const std::string a = dir_.read("A.DAT");
  ASSERT_EQ(a.size(), 4u + 3 * (1 + 160 + 1) + 2);
  EXPECT_EQ(a.substr(0, 4), std::string("WIL\0", 4));  // "WILDCAT USERS 3", cut to FHDR
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(a[4 + r * 162], '\x01');                      // the record header
    EXPECT_EQ(a[4 + r * 162 + 161], static_cast<char>(r));  // the footer counts
  }
  EXPECT_EQ(a.substr(a.size() - 2), "\x1A\x1A");
  EXPECT_EQ(dir_.read("B.DAT"), a);
  EXPECT_NE(dir_.read("C.DAT"), a);
  EXPECT_NE(dir_.read("D.DAT"), a);  // seed 1
  ASSERT_EQ(make(dir_, {"WC40.DES", "E.DAT", "3", "1"}).status, 0);
  EXPECT_EQ(dir_.read("E.DAT"), dir_.read("D.DAT"));
}

// With --clean every record is one the converter writes, under a profile the
// example's security definitions list.
TEST_F(MakeUsers, CleanGivesOnlyUsersTheConverterWrites) {
  const std::string examples = std::string(TARNVALE_SOURCE_DIR) + "/examples/";
  fs::copy_file(examples + "WC40.DES", dir_.file("WC40.DES"), fs::copy_options::overwrite_existing);
  fs::copy_file(examples + "WCSEC.DES", dir_.file("WCSEC.DES"));
  ASSERT_EQ(make(dir_, {"--clean", "WC40.DES", "USERS.DAT", "300"}).status, 0);
  ProgramRun run =
      run_program(dir_.path(), {"users.dat", "new.usr"}, {"TARNVALE_SYSOP_PASSWORD=clean"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      is_summary(run.errors, "tarnvale: 300 users written to new.usr, 0 source records skipped"))
      << run.errors;
  EXPECT_EQ(dir_.read("USERS.DAT").find("VISITOR"), std::string::npos);
  // Without it, some are left out.
  ASSERT_EQ(make(dir_, {"WC40.DES", "PLANTED.DAT", "300"}).status, 0);
  run = run_program(dir_.path(), {"planted.dat", "planted.usr"}, {"TARNVALE_SYSOP_PASSWORD=x"});
  EXPECT_TRUE(is_summary(run.errors,
                         "tarnvale: 242 users written to planted.usr, 58 source records skipped"))
      << run.errors;
  EXPECT_NE(dir_.read("PLANTED.DAT").find("VISITOR"), std::string::npos);
}

// Every number is a plain whole number in its range, and the file it makes
// is one the converter can read: refused with exit status 64 otherwise,
// before anything is made.
TEST_F(MakeUsers, NumbersAreValidated) {
  const std::string see = "; see tarnvale-make-users --help\n";
  const std::string count_range = " is no whole number from 0 to 4294967295";
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"WC40.DES", "X.DAT", "-5"}, "unknown option -5"},
      {{"WC40.DES", "X.DAT", "--", "-5"}, "COUNT -5" + count_range},
      {{"WC40.DES", "X.DAT", "+5"}, "COUNT +5" + count_range},
      {{"WC40.DES", "X.DAT", "5x"}, "COUNT 5x" + count_range},
      {{"WC40.DES", "X.DAT", ""}, "COUNT " + count_range},
      {{"WC40.DES", "X.DAT", " 5"}, "COUNT  5" + count_range},
      {{"WC40.DES", "X.DAT", "4294967296"}, "COUNT 4294967296" + count_range},
      {{"WC40.DES", "X.DAT", "0x10"}, "COUNT 0x10" + count_range},
      {{"WC40.DES", "X.DAT", "5", "18446744073709551616"},
       "SEED 18446744073709551616 is no whole number from 0 to 18446744073709551615"},
      {{"WC40.DES", "X.DAT", "5", "-1"}, "unknown option -1"},
      {{"WC40.DES", "X.DAT", "13256072"},
       "COUNT 13256072 makes a file of 2,147,483,670 bytes, more than the 2,147,483,647 a source "
       "can hold"},
      {{"WC40.DES", "X.DAT"}, "give DESFILE OUTFILE COUNT [SEED]"},
      {{"WC40.DES", "X.DAT", "5", "1", "2"},
       "too many operands: give DESFILE OUTFILE COUNT [SEED]"},
      {{"--force=yes", "WC40.DES", "X.DAT", "5"}, "--force takes no value"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& a : c.args)
      trace += a + " ";
    SCOPED_TRACE(trace);
    ProgramRun run = make(dir_, c.args);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, native_line_ends("tarnvale-make-users: " + c.error + see));
    EXPECT_FALSE(dir_.exists("X.DAT"));
  }
  ProgramRun run = make(dir_, {"WC40.DES", "X.DAT", "0"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir_.read("X.DAT"), std::string("WIL\0\x1A\x1A", 6));
}

// A description the converter would refuse, or one that is no file, is
// refused with its reason; nothing is made.
TEST_F(MakeUsers, RefusesADescriptionTheConverterRefuses) {
  dir_.write("SHORT.DES", crlf_lines(small_layout(4, 2, 150)));
  dir_.write("NOHEAD.DES", crlf_lines({"Source Description", "RSIZE=160"}));
  fs::create_directory(dir_.file("DESC"));
  struct Case {
    std::string description;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"SHORT.DES",
       "the converter refuses it: RSIZE 150 is below 155, the end of the security name"},
      {"NOHEAD.DES", "line 1 is not \"Tarnvale Source Description File\""},
      {"NOSUCH.DES", "no file or directory has this name"},
      {"DESC", "it is a directory, not a file"},
  };
#ifndef _WIN32
  cases.push_back({"/dev/zero", "it is a device, not a file"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ProgramRun run = make(dir_, {c.description, "X.DAT", "5"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors,
              native_line_ends("tarnvale-make-users: " + c.description + ": " + c.reason + "\n"));
    EXPECT_FALSE(dir_.exists("X.DAT"));
  }
  // Found as the converter finds it.
  EXPECT_EQ(make(dir_, {"wc40.des", "X.DAT", "5"}).status, 0);
}

// The output is made new: whatever has its name, in any case, is left as it
// is, and a link is never written through. --force replaces a file or the
// link itself, says so, and never what a link points to.
TEST_F(MakeUsers, TheOutputIsMadeNewOrReplacedWhole) {
  const std::string real = "a real users file";
  dir_.write("REAL.DAT", real);
  dir_.write("USERS.DAT", real);
  fs::create_directory(dir_.file("BOARD"));
  struct Case {
    std::string output;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"USERS.DAT", "it exists already; give --force to replace it"},
      {"users.dat", "it exists already; give --force to replace it"},
      {"BOARD", "it is a directory; only a file or a link is ever replaced"},
      {"NODIR/X.DAT", "the directory NODIR does not exist"},
      {"real.dat/X.DAT", "real.dat is a file, not a directory"},
      {"X*.DAT", "a name with * or ? cannot be made"},
  };
#ifndef _WIN32
  fs::create_symlink("REAL.DAT", dir_.file("LINK.DAT"));
  fs::create_symlink("GONE.DAT", dir_.file("DANGLING.DAT"));
  cases.push_back({"LINK.DAT", "it exists already; give --force to replace it"});
  cases.push_back({"DANGLING.DAT", "it exists already; give --force to replace it"});
#endif
  const std::vector<std::string> before = dir_.names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    ProgramRun run = make(dir_, {"WC40.DES", c.output, "5"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              native_line_ends("tarnvale-make-users: " + c.output + ": " + c.reason + "\n"));
  }
  EXPECT_EQ(dir_.names(), before);
  EXPECT_EQ(dir_.read("REAL.DAT"), real);
  EXPECT_EQ(dir_.read("USERS.DAT"), real);

  ASSERT_EQ(make(dir_, {"WC40.DES", "EXPECTED.DAT", "5"}).status, 0);
  const std::string made = dir_.read("EXPECTED.DAT");
  ProgramRun run = make(dir_, {"--force", "WC40.DES", "users.dat", "5"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, native_line_ends("tarnvale-make-users: users.dat: replaced\n"));
  EXPECT_EQ(dir_.read("users.dat"), made);
  run = make(dir_, {"--force", "WC40.DES", "BOARD", "5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            native_line_ends("tarnvale-make-users: BOARD: it is a directory; only a file or a "
                             "link is ever replaced\n"));
#ifndef _WIN32
  run = make(dir_, {"--force", "WC40.DES", "LINK.DAT", "5"});
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(fs::is_symlink(dir_.file("LINK.DAT")));
  EXPECT_EQ(dir_.read("LINK.DAT"), made);
  EXPECT_EQ(dir_.read("REAL.DAT"), real);
  run = make(dir_, {"--force", "WC40.DES", "DANGLING.DAT", "5"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir_.read("DANGLING.DAT"), made);
  EXPECT_FALSE(dir_.exists("GONE.DAT"));
  ASSERT_EQ(::mkfifo(dir_.file("PIPE.DAT").c_str(), 0600), 0);
  run = make(dir_, {"--force", "WC40.DES", "PIPE.DAT", "5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "tarnvale-make-users: PIPE.DAT: it is a pipe; only a file or a link is ever "
            "replaced\n");
#endif
}

}  // namespace
