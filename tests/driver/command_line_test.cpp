// The entry logic, run as the real program in a fresh directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

const std::string kUsage =
    "Usage:  Tarnvale SrcUsers DestUsers\n"
    "Where:  SrcUsers  = Path and File Name of Source Users File\n"
    "        DestUsers = Path and File Name of Drovane Destination Users File\n";

// What --help says under the usage text.
const std::string kHelp =
    "\n"
    "Environment:\n"
    "  TARNVALE_SYSOP_PASSWORD  the sysop record's password, in code page 437;\n"
    "                           its first 12 characters are kept\n"
    "Files, read from the current directory:\n"
    "  WC40.DES   how the source users file is laid out: the sizes of its header,\n"
    "             records and footer, and where each field lies; see wc40.des(5)\n"
    "  WCSEC.DES  the security level each profile name becomes; see wcsec.des(5)\n"
    "Exit status: 0 converted, 1 any failure, 128+N interrupted by signal N.\n";

// Callers pass the name in capitals, as the program prints it back, whatever case was typed.
std::string source_missing(const std::string& echoed) {
  return kBanner + "Error!  Source Users File Doesn't Exist!\n        (" + echoed + ")\n\n";
}

std::string destination_exists(const std::string& echoed) {
  return kBanner + "Error!  Drovane Destination Users File Already Exists!\n        (" + echoed +
         ")\n\n";
}

// The refusals put a full text on standard output and a one-line note on standard error; the
// helpers below build the two halves separately.
const std::string kUsageNote = "tarnvale: usage: tarnvale SrcUsers DestUsers\n";

std::string missing_note(const std::string& echoed) {
  return "tarnvale: finding " + echoed + ": no file or directory has this name, in any case\n";
}

std::string exists_note(const std::string& echoed) {
  return "tarnvale: checking " + echoed +
         ": it exists already; the destination must be a new file\n";
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string expected;
  std::string errors;  // standard error as it begins
};

// Each test starts with a source file, a directory and a file that already exists, so a case can
// name any of them as its destination.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("users.dat", std::string("source"));
    // A directory of the destination's name counts as existing, just as a file does.
    std::filesystem::create_directory(dir_.file("boards"));
    dir_.write("existing.dat", std::string("x"));
  }
  TempDir dir_;
};

// Every refusal says why on standard error too, in one line.
TEST_F(CommandLine, PrintsExactlyWhatEachFailureCalls) {
  const std::vector<Case> cases = {
      {"no argument", {}, kBanner + kUsage + "\n", kUsageNote},
      {"one argument", {"users.dat"}, kBanner + kUsage + "\n", kUsageNote},
      {"three arguments", {"users.dat", "new.dat", "extra"}, kBanner + kUsage + "\n", kUsageNote},
      {"missing source echoed in capitals, named as typed on standard error",
       {"nosuch.dat", "new.dat"},
       source_missing("NOSUCH.DAT"),
       missing_note("nosuch.dat")},
      {"missing source reported before an existing destination",
       {"nosuch.dat", "existing.dat"},
       source_missing("NOSUCH.DAT"),
       missing_note("nosuch.dat")},
      {"destination exists",
       {"users.dat", "existing.dat"},
       destination_exists("EXISTING.DAT"),
       exists_note("existing.dat")},
      {"destination is a directory",
       {"users.dat", "Boards"},
       destination_exists("BOARDS"),
       exists_note("Boards")},
      {"destination found through another case and backslashes",
       {"users.dat", ".\\EXISTING.dat"},
       destination_exists(".\\EXISTING.DAT"),
       exists_note(".\\EXISTING.dat")},
      {"wildcard destination that matches",
       {"users.dat", "exist*.*"},
       destination_exists("EXIST*.*"),
       exists_note("exist*.*")},
      {"source through a missing directory",
       {"nodir/users.dat", "new.dat"},
       source_missing("NODIR/USERS.DAT"),
       "tarnvale: finding nodir/users.dat: the directory nodir does not exist\n"},
      {"source through a file taken for a directory",
       {"Users.Dat/x.dat", "new.dat"},
       source_missing("USERS.DAT/X.DAT"),
       "tarnvale: finding Users.Dat/x.dat: Users.Dat is a file, not a directory\n"},
      {"source found through another case and backslashes (the run goes on to WC40.DES)",
       {".\\USERS.dat", "new.dat"},
       kBanner + "Error!  WC40.DES is missing or invalid format.\n\n",
       "tarnvale: opening WC40.DES: "},
      {"bytes outside ASCII are kept",
       {"caf\xc3\xa9.dat", "new.dat"},
       source_missing("CAF\xc3\xa9.DAT"),
       missing_note("caf\xc3\xa9.dat")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = run_program(dir_.path(), c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, native_line_ends(c.expected));
    const std::string errors = native_line_ends(c.errors);
    EXPECT_EQ(run.errors.substr(0, errors.size()), errors);
    // One line, whole.
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
  }
}

// --help and --version are answered alone; beside anything else they are
// arguments like any other, and the run goes as ever.
TEST_F(CommandLine, HelpAndVersionOnlyAlone) {
  const std::vector<Case> cases = {
      {"help", {"--help"}, kBanner + kUsage + kHelp + "\n", ""},
      {"version", {"--version"}, version_text("tarnvale"), ""},
      {"help and a path", {"--help", "new.dat"}, source_missing("--HELP"), missing_note("--help")},
      {"version and help",
       {"--version", "--help"},
       source_missing("--VERSION"),
       missing_note("--version")},
      {"no end of options", {"--", "users.dat"}, source_missing("--"), missing_note("--")},
      {"another option", {"--wide"}, kBanner + kUsage + "\n", kUsageNote},
      {"help in capitals", {"--HELP"}, kBanner + kUsage + "\n", kUsageNote},
      {"a short option", {"-h"}, kBanner + kUsage + "\n", kUsageNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = run_program(dir_.path(), c.args);
    EXPECT_EQ(run.status, c.errors.empty() ? 0 : 1);
    EXPECT_EQ(run.output, native_line_ends(c.expected));
    EXPECT_EQ(run.errors, native_line_ends(c.errors));
  }
}

// The help, the banner with it, fits a terminal of 80 columns, whose last
// column a line must leave free so as not to wrap on every console.
TEST_F(CommandLine, TheHelpFitsEightyColumns) {
  ProgramRun run = run_program(dir_.path(), {"--help"});
  EXPECT_EQ(run.status, 0);
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_LE(line.size(), 79u) << line;
  }
}

// A refused run must not leave a destination behind, neither under the name as typed nor in the
// capitals the program prints.
TEST_F(CommandLine, ChecksLookAtNoOtherFile) {
  ProgramRun run = run_program(dir_.path(), {"nosuch.dat", "new.dat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(dir_.exists("new.dat"));
  EXPECT_FALSE(dir_.exists("NEW.DAT"));
}

}  // namespace
