// The entry logic, run as the real program in a fresh directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

const std::string kUsage =
    "Usage:  Tarnvale SrcUsers DestUsers\n"
    "Where:  SrcUsers  = Path and File Name of Source Users File\n"
    "        DestUsers = Path and File Name of Drovane Destination Users File\n";

std::string source_missing(const std::string& echoed) {
  return kBanner + "Error!  Source Users File Doesn't Exist!\n        (" + echoed + ")\n\n";
}

std::string destination_exists(const std::string& echoed) {
  return kBanner + "Error!  Drovane Destination Users File Already Exists!\n        (" + echoed +
         ")\n\n";
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string expected;
};

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("users.dat", std::string("source"));
    std::filesystem::create_directory(dir_.file("boards"));
    dir_.write("existing.dat", std::string("x"));
  }
  TempDir dir_;
};

TEST_F(CommandLine, PrintsExactlyWhatEachFailureCalls) {
  const std::vector<Case> cases = {
      {"no argument", {}, kBanner + kUsage + "\n"},
      {"one argument", {"users.dat"}, kBanner + kUsage + "\n"},
      {"three arguments", {"users.dat", "new.dat", "extra"}, kBanner + kUsage + "\n"},
      {"missing source echoed in capitals",
       {"nosuch.dat", "new.dat"},
       source_missing("NOSUCH.DAT")},
      {"missing source reported before an existing destination",
       {"nosuch.dat", "existing.dat"},
       source_missing("NOSUCH.DAT")},
      {"destination exists", {"users.dat", "existing.dat"}, destination_exists("EXISTING.DAT")},
      {"destination is a directory", {"users.dat", "Boards"}, destination_exists("BOARDS")},
      {"destination found through another case and backslashes",
       {"users.dat", ".\\EXISTING.dat"},
       destination_exists(".\\EXISTING.DAT")},
      {"wildcard destination that matches",
       {"users.dat", "exist*.*"},
       destination_exists("EXIST*.*")},
      {"source through a missing directory",
       {"nodir/users.dat", "new.dat"},
       source_missing("NODIR/USERS.DAT")},
      {"source found through another case and backslashes (the run goes on to WC40.DES)",
       {".\\USERS.dat", "new.dat"},
       kBanner + "Error!  WC40.DES is missing or invalid format.\n\n"},
      {"bytes outside ASCII are kept",
       {"caf\xc3\xa9.dat", "new.dat"},
       source_missing("CAF\xc3\xa9.DAT")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = run_program(dir_.path(), c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, native_line_ends(c.expected));
  }
}

TEST_F(CommandLine, ChecksLookAtNoOtherFile) {
  ProgramRun run = run_program(dir_.path(), {"nosuch.dat", "new.dat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(dir_.exists("new.dat"));
  EXPECT_FALSE(dir_.exists("NEW.DAT"));
}

}  // namespace
