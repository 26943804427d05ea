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
  std::string echoed_source = source, echoed_missing = missing;
  for (std::string* s : {&echoed_source, &echoed_missing}) {
    for (char& c : *s)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  EXPECT_EQ(run.output,
            native_line_ends(kBanner + "\nError!  Converting Users File!\n        (" +
                             echoed_source + ")\n        (" + echoed_missing + ")\n\n"));
}

}  // namespace

#endif
