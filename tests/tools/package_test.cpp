// The packages as a sysop installs them: the .deb unpacked into a root of its
// own and its programs run there, the .zip looked into. Both are made by
// `cmake --workflow --preset package`; without them these tests are skipped.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/example_run.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string package_file(const std::string& extension) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(TARNVALE_PACKAGE_DIR, ec)) {
    if (e.path().extension() == extension) return e.path().string();
  }
  return {};
}

std::string tool(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/"}) {
    if (fs::exists(std::string(dir) + name)) return std::string(dir) + name;
  }
  return {};
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

TEST(Package, TheDebInstallsWhereAnyProgramDoesAndConverts) {
  const std::string deb = package_file(".deb");
  const std::string dpkg_deb = tool("dpkg-deb");
  if (deb.empty() || dpkg_deb.empty()) GTEST_SKIP() << "no .deb in " << TARNVALE_PACKAGE_DIR;

  ProgramRun fields = run_program(
      ".", {"-f", deb, "Package", "Version", "Maintainer", "Section", "Description"}, {}, dpkg_deb);
  ASSERT_EQ(fields.status, 0);
  EXPECT_EQ(fields.output,
            "Package: tarnvale\n"
            "Version: " TARNVALE_VERSION
            "\n"
            "Maintainer: Tarnvale maintainers <maintainers@tarnvale.invalid>\n"
            "Section: utils\n"
            "Description: Converts a Wildcat 4.x users file into a Drovane users file\n"
            " tarnvale reads the users file of a Wildcat 4.x bulletin board, laid out by a\n"
            " description file the sysop writes, and writes a new Drovane users file. With it\n"
            " come check-source, which tells whether a layout fits a users file before\n"
            " converting, list-users, which shows a converted file in the board's own\n"
            " characters, and make-users, which makes made-up users for trying a layout.\n");
  // The libraries the programs need, as dpkg-shlibdeps found them.
  ProgramRun depends = run_program(".", {"-f", deb, "Depends"}, {}, dpkg_deb);
  EXPECT_NE(depends.output.find("libc6"), std::string::npos) << depends.output;

  TempDir root;
  ASSERT_EQ(run_program(".", {"-x", deb, root.path()}, {}, dpkg_deb).status, 0);
  for (const char* program :
       {"tarnvale", "tarnvale-check", "tarnvale-list", "tarnvale-make-users"}) {
    EXPECT_TRUE(executable(root.file(std::string("usr/bin/") + program))) << program;
    EXPECT_TRUE(fs::exists(root.file(std::string("usr/share/man/man1/") + program + ".1")))
        << program;
  }
  EXPECT_EQ(root.read("usr/share/doc/tarnvale/README.md"),
            read_file(std::string(TARNVALE_SOURCE_DIR) + "/README.md"));
  for (const char* example : {"WC40.DES", "WCSEC.DES"}) {
    EXPECT_EQ(root.read(std::string("usr/share/doc/tarnvale/") + example),
              read_file(std::string(TARNVALE_SOURCE_DIR) + "/examples/" + example));
  }

  // The installed converter on the example, against the one of this build.
  TempDir installed, built;
  ASSERT_TRUE(make_example(installed));
  ASSERT_TRUE(make_example(built));
  const std::vector<std::string> password = {"TARNVALE_SYSOP_PASSWORD=" + kExamplePassword};
  ProgramRun expected = run_program(built.path(), kExampleArgs, password);
  ProgramRun run =
      run_program(installed.path(), kExampleArgs, password, root.file("usr/bin/tarnvale"));
  ASSERT_EQ(expected.status, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expected.output);
  EXPECT_EQ(installed.read("NEW.USR"), built.read("NEW.USR"));
  // And the installed tools on the same files.
  ProgramRun checked =
      run_program(installed.path(), {"users.dat"}, {}, root.file("usr/bin/tarnvale-check"));
  EXPECT_EQ(checked.output,
            run_program(built.path(), {"users.dat"}, {}, TARNVALE_CHECK_SOURCE).output);
  ProgramRun listed =
      run_program(installed.path(), {"NEW.USR"}, {}, root.file("usr/bin/tarnvale-list"));
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.output, run_program(built.path(), {"NEW.USR"}, {}, TARNVALE_LIST_USERS).output);
}

TEST(Package, TheZipHoldsTheWindowsProgramsAndAWindowsReadme) {
  const std::string zip = package_file(".zip");
  const std::string unzip = tool("unzip");
  if (zip.empty() || unzip.empty()) GTEST_SKIP() << "no .zip in " << TARNVALE_PACKAGE_DIR;
  ProgramRun list = run_program(".", {"-Z1", zip}, {}, unzip);
  ASSERT_EQ(list.status, 0);
  const std::string top = fs::path(zip).stem().string() + "/";
  for (const char* name : {"README.txt", "WC40.DES", "WCSEC.DES", "tarnvale-check.exe",
                           "tarnvale-list.exe", "tarnvale-make-users.exe", "tarnvale.exe"}) {
    EXPECT_NE(list.output.find(top + name + "\n"), std::string::npos) << name << list.output;
  }
  ProgramRun readme = run_program(".", {"-p", zip, top + "README.txt"}, {}, unzip);
  ASSERT_EQ(readme.status, 0);
  std::string crlf = read_file(std::string(TARNVALE_SOURCE_DIR) + "/README.md");
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
    crlf.insert(at, "\r");
  EXPECT_EQ(readme.output, crlf);
}

}  // namespace

#endif
