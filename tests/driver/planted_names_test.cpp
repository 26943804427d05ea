// Names another account can plant, and names the destination can never
// have, met by the real program: a name that two entries have apart from
// case names neither, and a destination's name is checked before the first
// record is converted.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/example_run.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

const std::string kPasswordSetting = "TARNVALE_SYSOP_PASSWORD=" + kExamplePassword;

// The whole output of a run that fails before its first record. The error follows the banner
// directly, so comparing for equality also proves that no progress line was printed. Both names
// are passed in the upper case the program shows.
std::string conversion_error(const std::string& source, const std::string& destination) {
  return kBanner + "\nError!  Converting Users File!\n        (" + source + ")\n        (" +
         destination + ")\n\n";
}

// Each test gets its own fixture and so a fresh example directory; what one test plants or renames
// can't reach another.
class PlantedNames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(make_example(dir_)); }

  // The inputs under lower-case names, as a sysop may keep them.
  void keep_in_lower_case() {
    // This frees the upper-case names, so that a test can plant them as second entries.
    for (const char* name : {"USERS.DAT", "WC40.DES", "WCSEC.DES"}) {
      std::filesystem::rename(dir_.file(name), dir_.file(lower_case(name)));
    }
  }

  // Names go in as typed. The expected output shows them in upper case, while standard error
  // repeats them as typed.
  ProgramRun convert(const std::string& source, const std::string& destination) {
    return run_program(dir_.path(), {source, destination}, {kPasswordSetting});
  }

  TempDir dir_;
};

TEST_F(PlantedNames, ANameTwoEntriesHaveApartFromCaseNamesNeither) {
  struct Case {
    const char* what;
    // Empty where the clash comes from directories made before the loop.
    std::vector<std::string> planted;  // files copied from their lower-case twins
    std::string source;
    std::string output;
    std::string errors;
  };
  const std::string source_missing =
      kBanner + "Error!  Source Users File Doesn't Exist!\n        (USERS.DAT)\n\n";
  // An exact match does not win: users.dat is typed just as it is stored, and WC40.DES is planted
  // just as the program names it, yet both are refused. The entries are listed in byte order,
  // capitals first: USERS.DAT, Users.Dat, users.dat, since 'S' sorts before 's'.
  const Case cases[] = {
      {"the source",
       {"USERS.DAT"},
       "users.dat",
       source_missing,
       "tarnvale: users.dat: 2 entries have this name apart from case: USERS.DAT, users.dat\n"},
      {"the source, three ways",
       {"USERS.DAT", "Users.Dat"},
       "users.dat",
       source_missing,
       "tarnvale: users.dat: 3 entries have this name apart from case: USERS.DAT, Users.Dat, "
       "users.dat\n"},
      {"the layout",
       {"WC40.DES"},
       "users.dat",
       kBanner + "Error!  WC40.DES is missing or invalid format.\n\n",
       "tarnvale: opening WC40.DES: 2 entries have this name apart from case: WC40.DES, "
       "wc40.des (DOS error 2)\n"},
      {"the security levels",
       {"WCSEC.DES"},
       "users.dat",
       kBanner + "Error!  WCSEC.DES is missing or invalid format.\n\n",
       "tarnvale: opening WCSEC.DES: 2 entries have this name apart from case: WCSEC.DES, "
       "wcsec.des (DOS error 2)\n"},
      {"the source's directory",
       {},
       "board/users.dat",
       kBanner + "Error!  Source Users File Doesn't Exist!\n        (BOARD/USERS.DAT)\n\n",
       "tarnvale: board/users.dat: 2 entries have the name BOARD apart from case: BOARD, "
       "board\n"},
  };
  // Comes first, as the copies below and in the loop read from the lower-case names.
  keep_in_lower_case();
  std::filesystem::create_directory(dir_.file("board"));
  std::filesystem::create_directory(dir_.file("BOARD"));
  // Both directories get the file, so whichever was picked would hold a source; only the doubled
  // directory name can make the run fail.
  std::filesystem::copy_file(dir_.file("users.dat"), dir_.file("board/users.dat"));
  std::filesystem::copy_file(dir_.file("users.dat"), dir_.file("BOARD/users.dat"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : c.planted) {
      std::filesystem::copy_file(dir_.file(lower_case(name)), dir_.file(name));
    }
    ProgramRun run = convert(c.source, "new.usr");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_FALSE(dir_.exists("NEW.USR"));
    // The second case plants USERS.DAT again, and copy_file fails on an existing target. Left in
    // place, it would also stop the later cases at the source, before the file they are about.
    for (const std::string& name : c.planted)
      std::filesystem::remove(dir_.file(name));
  }
}

// The name the run will give its file is checked where it makes it, before
// the first record: no progress text, the conversion error, nothing made.
TEST_F(PlantedNames, ADestinationsNameIsCheckedBeforeTheFirstRecord) {
  std::filesystem::create_directory(dir_.file("board"));
  std::filesystem::create_directory(dir_.file("BOARD"));
  dir_.write("twin.usr", std::string("one"));
  dir_.write("TWIN.USR", std::string("two"));
  // The link's target is never made. A check that follows links would find nothing here, yet the
  // name is taken.
  ASSERT_EQ(::symlink(dir_.file("gone").c_str(), dir_.file("dangling.usr").c_str()), 0);
  const std::string too_long(256, 'A');
  struct Case {
    std::string destination;
    std::string why;
  };
  const Case cases[] = {
      {"new?.usr", "the name holds a wildcard (DOS error 2)"},
      {too_long, "File name too long (DOS error 3)"},
      {"dangling.usr", "File exists (DOS error 80)"},
      {"twin.usr", "2 entries have this name apart from case: TWIN.USR, twin.usr (DOS error 80)"},
      {"board/new.usr",
       "2 entries have the name BOARD apart from case: BOARD, board (DOS error 3)"},
  };
  // Taken after the twins and the link are in place, so any difference later is something a run
  // left or removed.
  const std::vector<std::string> before = dir_.names();
  for (const Case& c : cases) {
    const std::string upper = upper_case(c.destination);
    SCOPED_TRACE(upper);
    ProgramRun run = convert("users.dat", c.destination);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, conversion_error("USERS.DAT", upper));
    EXPECT_EQ(run.errors, "tarnvale: creating a file for " + c.destination + ": " + c.why + "\n");
    EXPECT_EQ(dir_.names(), before);
  }
  // The longest name the host allows is a name.
  const std::string longest(255, 'A');
  // One character shorter than the refused name of 256, which pins the limit from both sides. It
  // is all capitals already, so the file appears under exactly this name.
  ProgramRun run = convert("users.dat", longest);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(dir_.exists(longest));
}

}  // namespace

#endif  // _WIN32
