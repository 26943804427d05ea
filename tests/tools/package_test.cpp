// The packages as a sysop installs them: the .deb unpacked into a root of its
// own and its programs run there, the .zip looked into. Both are made by
// `cmake --workflow --preset package`; without them these tests are skipped.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_run.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each name stands for a program in both packages and for its manual page. A name added here is
// expected as usr/bin/NAME and man1/NAME.1.gz in the .deb and as NAME.exe in the zip, with its
// page taken from man/NAME.1 in the source tree.
const std::vector<std::string> kPrograms = {"tarnvale", "tarnvale-check", "tarnvale-describe",
                                            "tarnvale-list", "tarnvale-make-users"};

// The error code keeps a missing package directory from throwing: the iterator is then at its end
// at once and the result is empty, which the tests take as a reason to skip. Otherwise the first
// match in directory order is returned, an order the standard leaves unspecified.
std::string package_file(const std::string& extension) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(TARNVALE_PACKAGE_DIR, ec)) {
    if (e.path().extension() == extension) return e.path().string();
  }
  return {};
}

// Looks in two fixed directories and not along PATH. An empty result means the tool is not
// installed.
std::string tool(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/"}) {
    if (fs::exists(std::string(dir) + name)) return std::string(dir) + name;
  }
  return {};
}

// stat follows links, so a link to a program counts as one. Its result is tested first because st
// holds nothing of the file when the call fails.
bool executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

// With -c gzip writes to its standard output and leaves the unpacked file in place. The status is
// checked with EXPECT because the ASSERT macros return without a value and cannot be used in a
// function that returns one.
std::string gunzipped(const std::string& path) {
  ProgramRun run = run_program(".", {"-dc", path}, {}, tool("gzip"));
  EXPECT_EQ(run.status, 0) << path;
  return run.output;
}

std::string with_crlf(std::string text) {
  // The insertion moves the newline to at + 1, so the search goes on from at + 2; from at + 1 it
  // would find the same newline for ever. In "a\n\n" the first is found at 1, the text becomes
  // "a\r\n\n", and the next search finds the second at 3. The text must come with bare newlines:
  // one that already has a carriage return gets another.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
    text.insert(at, "\r");
  return text;
}

class Deb : public ::testing::Test {
 protected:
  // Runs before each test, so each has a freshly unpacked root of its own. A skip or a failed
  // assertion here also keeps the test's body from running. With -x dpkg-deb only extracts the
  // files: nothing is installed on the machine and no maintainer script runs.
  void SetUp() override {
    deb_ = package_file(".deb");
    dpkg_deb_ = tool("dpkg-deb");
    if (deb_.empty() || dpkg_deb_.empty()) GTEST_SKIP() << "no .deb in " << TARNVALE_PACKAGE_DIR;
    ASSERT_EQ(run_program(".", {"-x", deb_, root_.path()}, {}, dpkg_deb_).status, 0);
  }
  std::string deb_, dpkg_deb_;
  TempDir root_;
};

TEST_F(Deb, ItsFieldsNameTheVersionWithItsRevisionAndTheBuildersMaintainer) {
  EXPECT_EQ(fs::path(deb_).filename().string(),
            std::string("tarnvale_") + TARNVALE_DEBIAN_VERSION + "_amd64.deb");
  ProgramRun fields = run_program(
      ".", {"-f", deb_, "Package", "Version", "Maintainer", "Section", "Priority", "Description"},
      {}, dpkg_deb_);
  ASSERT_EQ(fields.status, 0);
  // Compared whole, so the wording, the line breaks and the one space that opens each continuation
  // line of the description all count.
  EXPECT_EQ(fields.output,
            "Package: tarnvale\n"
            "Version: " TARNVALE_DEBIAN_VERSION
            "\n"
            "Maintainer: " TARNVALE_MAINTAINER
            "\n"
            "Section: utils\n"
            "Priority: optional\n"
            "Description: Converts a Wildcat 4.x users file into a Drovane users file\n"
            " tarnvale reads the users file of a Wildcat 4.x bulletin board, laid out by a\n"
            " description file the sysop writes, and writes a new Drovane users file. With it\n"
            " come tarnvale-describe, which proposes that description from the users file\n"
            " alone, tarnvale-check, which tells whether a layout fits a users file before\n"
            " converting, tarnvale-list, which shows a converted file in the board's own\n"
            " characters, and tarnvale-make-users, which makes made-up users for trying a\n"
            " layout.\n");
  // The libraries the programs need, as dpkg-shlibdeps found them.
  ProgramRun depends = run_program(".", {"-f", deb_, "Depends"}, {}, dpkg_deb_);
  // Asked for a single field, dpkg-deb prints its value without the name. Only the library's name
  // is looked for, as the version bounds beside it depend on the machine that built the package.
  EXPECT_NE(depends.output.find("libc6"), std::string::npos) << depends.output;
}

// Where Debian puts each kind of file: programs, compressed manual pages,
// the copyright file, a compressed changelog and documents over 4 KB, the
// examples in examples/. Nothing else.
TEST_F(Deb, EveryFileWhereDebianPutsItsKind) {
  ProgramRun contents = run_program(".", {"-c", deb_}, {}, dpkg_deb_);
  ASSERT_EQ(contents.status, 0);
  std::vector<std::string> files;
  std::istringstream lines(contents.output);
  for (std::string line; std::getline(lines, line);) {
    // The listing is in the manner of tar: a mode string first, the path last. Directories start
    // with d and are left out; "./usr/bin/tarnvale" loses its dot and becomes "/usr/bin/tarnvale".
    // On a line without "./usr/" find gives npos, npos + 1 wraps to 0 and the whole line is kept,
    // so a file outside /usr makes the comparison below fail.
    if (line[0] != 'd') files.push_back(line.substr(line.find("./usr/") + 1));
  }
  const std::string doc = "/usr/share/doc/tarnvale/";
  std::vector<std::string> expected;
  for (const std::string& p : kPrograms)
    expected.push_back("/usr/bin/" + p);
  expected.push_back(doc + "README.md.gz");
  expected.push_back(doc + "changelog.Debian.gz");
  expected.push_back(doc + "copyright");
  expected.push_back(doc + "examples/WC40.DES");
  expected.push_back(doc + "examples/WCSEC.DES");
  for (const char* d : {"performance.md", "testing.md", "walk-through.md"}) {
    // The size is taken from the source document, so the expected name follows the document as it
    // grows: 4096 bytes stay plain, 4097 are expected compressed.
    const std::string bytes = source_file(std::string("docs/") + d);
    expected.push_back(doc + d + (bytes.size() > 4096 ? ".gz" : ""));
  }
  for (const std::string& p : kPrograms)
    expected.push_back("/usr/share/man/man1/" + p + ".1.gz");
  expected.push_back("/usr/share/man/man5/wc40.des.5.gz");
  expected.push_back("/usr/share/man/man5/wcsec.des.5.gz");
  // The archive has its own order, so both lists are sorted. Comparing them whole then finds a
  // missing file, an extra one and one listed twice.
  std::sort(files.begin(), files.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);

  // What they hold.
  for (const std::string& p : kPrograms) {
    EXPECT_TRUE(executable(root_.file("usr/bin/" + p))) << p;
    EXPECT_EQ(gunzipped(root_.file("usr/share/man/man1/" + p + ".1.gz")),
              source_file("man/" + p + ".1"));
  }
  for (const char* page : {"wc40.des.5", "wcsec.des.5"}) {
    EXPECT_EQ(gunzipped(root_.file(std::string("usr/share/man/man5/") + page + ".gz")),
              source_file(std::string("man/") + page));
  }
  EXPECT_EQ(gunzipped(root_.file("usr/share/doc/tarnvale/README.md.gz")), source_file("README.md"));
  for (const char* example : {"WC40.DES", "WCSEC.DES"}) {
    EXPECT_EQ(root_.read(std::string("usr/share/doc/tarnvale/examples/") + example),
              source_file(std::string("examples/") + example));
  }
  const std::string copyright = root_.read("usr/share/doc/tarnvale/copyright");
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this line.
  EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u);
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: "), std::string::npos);
  EXPECT_NE(copyright.find("\nLicense: "), std::string::npos);
  const std::string changelog = gunzipped(root_.file("usr/share/doc/tarnvale/changelog.Debian.gz"));
  EXPECT_EQ(changelog.rfind(std::string("tarnvale (") + TARNVALE_DEBIAN_VERSION +
                                ") unstable; urgency=medium\n\n  * ",
                            0),
            0u)
      << changelog;
  // The trailer of a changelog entry needs two spaces between the maintainer and the date, hence
  // the two at the end.
  EXPECT_NE(changelog.find("\n -- " TARNVALE_MAINTAINER "  "), std::string::npos);
}

// Each program is hardened: a position-independent executable, its
// relocations read-only and bound at start, the stack protector, the checked
// forms of the C library's functions, and the control-flow markers at the
// functions' starts.
TEST_F(Deb, TheProgramsAreHardened) {
  const std::string readelf = tool("readelf");
  const std::string objdump = tool("objdump");
  if (readelf.empty() || objdump.empty()) GTEST_SKIP() << "binutils is not installed";
  for (const std::string& p : kPrograms) {
    SCOPED_TRACE(p);
    const std::string path = root_.file("usr/bin/" + p);
    // A shared library is of type DYN too; the words after it are how readelf tells an executable
    // from one.
    EXPECT_NE(run_program(".", {"-h", path}, {}, readelf).output.find("DYN (Position-Independent"),
              std::string::npos);
    const std::string dynamic = run_program(".", {"-d", path}, {}, readelf).output;
    // Immediate binding is what lets the whole offset table be made read-only after start-up, so
    // this and the GNU_RELRO segment below belong together. The run of spaces is readelf's column
    // layout and has to match exactly.
    EXPECT_NE(dynamic.find("(FLAGS)              BIND_NOW"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("Flags: NOW PIE"), std::string::npos) << dynamic;
    EXPECT_NE(run_program(".", {"-lW", path}, {}, readelf).output.find("GNU_RELRO"),
              std::string::npos);
    // The dynamic symbols are read because they remain in a stripped program, where the ordinary
    // symbol table is gone.
    const std::string symbols = run_program(".", {"--dyn-syms", "-W", path}, {}, readelf).output;
    EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos);
    // The word boundary keeps __stack_chk_fail from passing for a checked function: an underscore
    // follows its _chk, and that is a word character. A name such as __memcpy_chk, followed by @
    // or a space, does match.
    EXPECT_TRUE(std::regex_search(symbols, std::regex(R"(__[a-z]+_chk\b)"))) << symbols;
    // The C library's start-up code has two; each compiled function one more.
    const std::string code = run_program(".", {"-d", path}, {}, objdump).output;
    std::size_t markers = 0;
    for (std::size_t at = code.find("endbr64"); at != std::string::npos;
         at = code.find("endbr64", at + 1))
      ++markers;
    EXPECT_GT(markers, 100u);
  }
}

TEST_F(Deb, TheInstalledProgramsConvertAsThisBuildDoes) {
  for (const std::string& p : kPrograms) {
    ProgramRun version = run_program(".", {"--version"}, {}, root_.file("usr/bin/" + p));
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, version_text(p));
  }
  // Two directories with the same example, so that neither set of programs sees what the other
  // wrote.
  TempDir installed, built;
  ASSERT_TRUE(make_example(installed));
  ASSERT_TRUE(make_example(built));
  const std::vector<std::string> password = {"TARNVALE_SYSOP_PASSWORD=" + kExamplePassword};
  ProgramRun expected = run_program(built.path(), kExampleArgs, password);
  ProgramRun run =
      run_program(installed.path(), kExampleArgs, password, root_.file("usr/bin/tarnvale"));
  // Fatal, because two runs that failed alike would otherwise agree in the comparisons that
  // follow.
  ASSERT_EQ(expected.status, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expected.output);
  EXPECT_EQ(installed.read("NEW.USR"), built.read("NEW.USR"));
  ProgramRun checked =
      run_program(installed.path(), {"users.dat"}, {}, root_.file("usr/bin/tarnvale-check"));
  EXPECT_EQ(checked.output, run_program(built.path(), {"users.dat"}, {}, TARNVALE_CHECK).output);
  ProgramRun described =
      run_program(installed.path(), {"users.dat"}, {}, root_.file("usr/bin/tarnvale-describe"));
  EXPECT_EQ(described.output,
            run_program(built.path(), {"users.dat"}, {}, TARNVALE_DESCRIBE).output);
  // Two empty outputs would be equal as well, so the proposal must also hold something.
  EXPECT_NE(described.output, "");
  ProgramRun listed =
      run_program(installed.path(), {"NEW.USR"}, {}, root_.file("usr/bin/tarnvale-list"));
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.output, run_program(built.path(), {"NEW.USR"}, {}, TARNVALE_LIST).output);
  ProgramRun made = run_program(installed.path(), {"WC40.DES", "MORE.DAT", "50"}, {},
                                root_.file("usr/bin/tarnvale-make-users"));
  EXPECT_EQ(made.status, 0);
  // No seed is given, so the default one is used, and the 50 records must match the example's own
  // users file byte for byte. The output needs a new name, as the program refuses an existing one
  // without --force.
  EXPECT_EQ(installed.read("MORE.DAT"), installed.read("USERS.DAT"));
}

// The zip: the programs at its top, a README for Windows sysops and the
// licence as Windows text files, the examples in examples\.
TEST(Zip, HoldsTheProgramsAWindowsReadmeTheLicenceAndTheExamples) {
  const std::string zip = package_file(".zip");
  const std::string unzip = tool("unzip");
  if (zip.empty() || unzip.empty()) GTEST_SKIP() << "no .zip in " << TARNVALE_PACKAGE_DIR;
  EXPECT_EQ(fs::path(zip).filename().string(), "tarnvale-" TARNVALE_VERSION "-win64.zip");
  // -Z1 lists the bare member names, one to a line, folders with a slash at their end.
  ProgramRun list = run_program(".", {"-Z1", zip}, {}, unzip);
  ASSERT_EQ(list.status, 0);
  // stem drops only the last extension, so the dots within the version stay in the folder's name.
  const std::string top = fs::path(zip).stem().string() + "/";
  std::vector<std::string> names;
  std::istringstream lines(list.output);
  for (std::string line; std::getline(lines, line);)
    names.push_back(line);
  std::vector<std::string> expected = {top, top + "examples/"};
  for (const char* name : {"LICENSE.txt", "README.txt", "examples/WC40.DES", "examples/WCSEC.DES"})
    expected.push_back(top + name);
  for (const std::string& p : kPrograms)
    expected.push_back(top + p + ".exe");
  std::sort(names.begin(), names.end());
  // The top folder's name is the beginning of every other entry, so sorting puts it first; the
  // erase below relies on that.
  std::sort(expected.begin(), expected.end());
  // Some zip writers list the top folder itself, some do not.
  if (std::find(names.begin(), names.end(), top) == names.end()) expected.erase(expected.begin());
  EXPECT_EQ(names, expected);
  // -p writes the member's bytes to standard output unchanged, so line ends can be compared
  // without unpacking anything.
  auto member = [&](const std::string& name) {
    ProgramRun run = run_program(".", {"-p", zip, top + name}, {}, unzip);
    EXPECT_EQ(run.status, 0) << name;
    return run.output;
  };
  EXPECT_EQ(member("README.txt"), with_crlf(source_file("docs/README-windows.txt")));
  EXPECT_EQ(member("LICENSE.txt"), with_crlf(source_file("LICENSE")));
  // Compared without with_crlf, unlike the two texts above: the example must be packed exactly as
  // it is in the source tree.
  EXPECT_EQ(member("examples/WC40.DES"), source_file("examples/WC40.DES"));
}

}  // namespace

#endif
