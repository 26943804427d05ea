// The program on Windows: sharing with other programs through the system's
// own share modes, the attributes DOS knows and drive-letter paths.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dosclass/primitives.h"
#include "support/example_run.h"
#include "support/layer_fixture.h"
#include "support/process.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace {

const std::string kPassword = "TARNVALE_SYSOP_PASSWORD=Secret Pass";

class OnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("WCSEC.DES", std::string("Security Definition File\r\n 30 MEMBER\r\n"));
    dir_.write("WC40.DES",
               std::string("Tarnvale Source Description File\r\nFHDR=4\r\nRHDR=0\r\n"
                           "RSIZE=160\r\nRFTR=0\r\nFFTR=0\r\n"
                           "FIELD[0].SIZE=20\r\nFIELD[0].TYPE=9\r\n"
                           "FIELD[2].POS=20\r\nFIELD[2].SIZE=12\r\nFIELD[2].TYPE=9\r\n"));
    dir_.write("users.dat", std::string("HDR!"));
  }
  ProgramRun convert(const std::string& source = "users.dat",
                     const std::string& destination = "new.usr") {
    return run_program(dir_.path(), {source, destination}, {kPassword});
  }
  // Another program holds users.dat deny-all for `milliseconds`; returns
  // once it holds it.
  std::thread hold_source(int milliseconds) {
    std::thread holder([this, milliseconds] {
      held_ = run_program(dir_.path(), {dir_.file("users.dat"), std::to_string(milliseconds)}, {},
                          TARNVALE_HOLD_FILE);
    });
    for (int i = 0; i < 500 && !dir_.exists("users.dat.held"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(dir_.exists("users.dat.held"));
    return holder;
  }

  const std::string converted_ = native_line_ends(kBanner + "\rConverting User #0...\n\n");
  TempDir dir_;
  ProgramRun held_;
};

TEST_F(OnWindows, ASourceAnotherProgramHoldsDenyAllIsRetriedUntilItIsFree) {
  std::thread holder = hold_source(1500);
  ProgramRun run = convert();
  holder.join();
  EXPECT_EQ(held_.status, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, converted_);
  EXPECT_EQ(first_difference(dir_.read("NEW.USR"), sysop_record("Secret Pass")), "same");
}

TEST_F(OnWindows, ASourceHeldLongerThanTheRetriesLastIsAConversionError) {
  std::thread holder = hold_source(9000);
  auto start = std::chrono::steady_clock::now();
  ProgramRun run = convert();
  auto took = std::chrono::steady_clock::now() - start;
  holder.join();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            native_line_ends(kBanner + "\nError!  Converting Users File!\n        (USERS.DAT)\n"
                                       "        (NEW.USR)\n\n"));
  // Fifteen retries, a quarter second apart, and the one-second pause.
  EXPECT_GE(took, std::chrono::milliseconds(4500));
}

TEST_F(OnWindows, HiddenAndSystemFilesExist) {
  for (DWORD attribute : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                          FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}) {
    SCOPED_TRACE(attribute);
    dir_.write("taken.usr", std::string("x"));
    ASSERT_TRUE(::SetFileAttributesA(dir_.file("taken.usr").c_str(), attribute));
    ProgramRun run = convert("users.dat", "taken.usr");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              native_line_ends(kBanner + "Error!  Drovane Destination Users File Already Exists!\n"
                                         "        (TAKEN.USR)\n\n"));
    ::SetFileAttributesA(dir_.file("taken.usr").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // A hidden source is there to be converted.
  ASSERT_TRUE(::SetFileAttributesA(dir_.file("users.dat").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ProgramRun run = convert();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, converted_);
}

TEST_F(OnWindows, DriveLetterPathsWithEitherSeparator) {
  std::string source = dir_.file("users.dat");
  std::replace(source.begin(), source.end(), '/', '\\');
  ASSERT_EQ(source[1], ':');
  std::string destination = dir_.file("new.usr");
  std::replace(destination.begin(), destination.end(), '\\', '/');
  ProgramRun run = convert(source, destination);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, converted_);
  EXPECT_EQ(first_difference(dir_.read("NEW.USR"), sysop_record("Secret Pass")), "same");

  std::string missing = source.substr(0, 3) + "no-such-directory\\new.usr";
  run = convert(source, missing);
  EXPECT_EQ(run.status, 1);
  const std::string echoed_source = upper_case(source), echoed_missing = upper_case(missing);
  EXPECT_EQ(run.output,
            native_line_ends(kBanner + "\nError!  Converting Users File!\n        (" +
                             echoed_source + ")\n        (" + echoed_missing + ")\n\n"));
  EXPECT_EQ(run.errors, "tarnvale: creating a file for " + missing + ": the directory " +
                            source.substr(0, 3) +
                            "no-such-directory does not exist (DOS error 3)\r\n");
}

// Another program holds the source open for writing: the run converts it and
// says that what that program changes meanwhile may not be seen. A reader
// alone is no such program, and neither keeps the other out.
TEST_F(OnWindows, ASourceAnotherProgramHoldsOpenForWritingIsConvertedAndSaidSo) {
  const std::string said =
      "tarnvale: users.dat: another program has it open for writing; changes it makes during the "
      "run may not be seen\r\n";
  for (bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "a writer" : "a reader");
    HANDLE other = ::CreateFileA(
        dir_.file("users.dat").c_str(), writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ProgramRun run = convert();
    ::CloseHandle(other);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, converted_);
    EXPECT_EQ(first_difference(dir_.read("NEW.USR"), sysop_record("Secret Pass")), "same");
    const std::string before = writing ? said : "";
    ASSERT_TRUE(is_prefix(before, run.errors)) << run.errors;
    EXPECT_TRUE(is_summary(run.errors.substr(before.size()),
                           "tarnvale: 0 users written to new.usr, 0 source records skipped"))
        << run.errors;
    ::DeleteFileA(dir_.file("NEW.USR").c_str());
  }
}

// The program on the bundled example, while a second party holds a region
// of the source locked, so that the program waits with its file made.
class OnWindowsMidRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(make_example(dir_)); }

  // The run's own files, hidden until named.
  std::vector<std::string> own_files() const {
    std::vector<std::string> found;
    for (const std::string& name : dir_.names()) {
      if (name.rfind("~tarnvale-", 0) == 0) found.push_back(name);
    }
    return found;
  }

  // Starts the program while the tail of the source is locked, waits until
  // it has made its file, does `act` to it and lets the lock go.
  template <typename Act>
  ProgramRun while_waiting(Act act) {
    const std::string source = dir_.file("USERS.DAT");
    OtherProcess locker([&](OtherProcess& self) { return hold_tail_locked(source, self); });
    EXPECT_EQ(locker.receive(), 'l');
    ProgramLimits limits;
    limits.own_console = true;
    StartedProgram program(dir_.path(), kExampleArgs, {kPassword}, TARNVALE_BINARY, limits);
    for (int i = 0; i < 200 && own_files().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(own_files().size(), 1u) << "the program made no file of its own";
    act(program);
    locker.send('u');
    EXPECT_EQ(locker.wait(), 0);
    return program.finish();
  }

  const std::vector<std::string> inputs_ = {"USERS.DAT", "WC40.DES", "WCSEC.DES"};
  TempDir dir_;
};

TEST_F(OnWindowsMidRun, ACtrlCBeforeTheNamingLeavesNothingAndSaysSo) {
  bool given = false;
  ProgramRun run = while_waiting([&](StartedProgram& program) { given = program.interrupt(); });
  ASSERT_TRUE(given) << "no Ctrl-C could be given";
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.errors, "tarnvale: interrupted; nothing written to new.usr\r\n");
  // The progress line shown so far is ended before the note.
  const std::string shown = native_line_ends(kBanner) + "\rConverting User #1...";
  EXPECT_TRUE(run.output.rfind(shown, 0) == 0 && run.output.size() > 2 &&
              run.output.compare(run.output.size() - 5, 5, "...\r\n") == 0 &&
              run.output.find('\n', shown.size()) == run.output.size() - 1)
      << run.output;
  EXPECT_EQ(dir_.names(), inputs_);
}

// The system removes the file of its own when the process dies before it
// named it, however it died.
TEST_F(OnWindowsMidRun, AProcessThatDiesBeforeTheNamingLeavesNothing) {
  ProgramRun run = while_waiting([](StartedProgram& program) { program.terminate(); });
  EXPECT_EQ(run.status, 9);
  EXPECT_EQ(dir_.names(), inputs_);
}

// Another program writes a record the run has read already, with the bytes
// it had, while the run waits: the run ends without a destination.
TEST_F(OnWindowsMidRun, ASourceWrittenDuringTheRunLeavesNothing) {
  const std::string whole = dir_.read("USERS.DAT");
  ProgramRun run = while_waiting([&](StartedProgram&) {
    const std::int32_t record = 128 + 516;  // the second record
    std::int16_t h = handle_open(dir_.file("USERS.DAT").c_str(), 0x42);
    char bytes[516];
    const bool rewritten = h != -1 && handle_seek(h, record, SEEK_FROM_START) == record &&
                           handle_read(h, bytes, 516) == 516 &&
                           handle_seek(h, record, SEEK_FROM_START) == record &&
                           handle_write(h, bytes, 516) == 516;
    handle_close(h);
    EXPECT_TRUE(rewritten);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "tarnvale: reading users.dat: it changed during the run; run again while no other "
            "program has it open\r\n");
  EXPECT_EQ(dir_.read("USERS.DAT"), whole);
  EXPECT_EQ(dir_.names(), inputs_);
}

// The name the run will give its file is checked where it makes it, before
// the first record: a name Windows keeps for a device, or one with a
// character Windows names may not hold, or one longer than Windows takes.
TEST_F(OnWindows, ADestinationsNameIsCheckedBeforeTheFirstRecord) {
  struct Case {
    std::string destination;
    std::string why;
  };
  const std::string character = "the name holds a character file names may not hold (DOS error 5)";
  const Case cases[] = {
      {"a<b.usr", character},
      {"a|b.usr", character},
      {"a\"b.usr", character},
      {"a\x01b.usr", character},
      {"new?.usr", "the name holds a wildcard (DOS error 2)"},
  };
  for (const Case& c : cases) {
    const std::string upper = upper_case(c.destination);
    SCOPED_TRACE(upper);
    ProgramRun run = convert("users.dat", c.destination);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, native_line_ends(kBanner +
                                           "\nError!  Converting Users File!\n        (USERS.DAT)\n"
                                           "        (" +
                                           upper + ")\n\n"));
    EXPECT_EQ(run.errors, "tarnvale: creating a file for " + c.destination + ": " + c.why + "\r\n");
  }
  const std::string too_long(256, 'A');
  ProgramRun run = convert("users.dat", too_long);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.errors.size() > 15 &&
              run.errors.compare(run.errors.size() - 15, 15, "(DOS error 3)\r\n") == 0)
      << run.errors;
  // A device's name is there already, as DOS finds a device: the existence
  // test says so before any of this.
  for (const char* name : {"nul.usr", "com1", "lpt9.dat"}) {
    const std::string upper = upper_case(name);
    run = convert("users.dat", name);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              native_line_ends(kBanner +
                               "Error!  Drovane Destination Users File Already Exists!\n"
                               "        (" +
                               upper + ")\n\n"));
  }
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"WC40.DES", "WCSEC.DES", "users.dat"}));
}

}  // namespace

#endif
