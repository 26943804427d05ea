// What the run cannot make sure of, and says after it succeeded: a source
// that another program may write unseen, a destination the file system
// cannot commit to the disk. The host's answers are planted in its
// system-call table.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "dos/posix/system_calls.h"
#include "support/example_run.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

using dos::posix::SystemCalls;

const dos::posix::SystemCalls real = dos::posix::host_system_calls();
const std::string kSummary = "tarnvale: 43 users written to new.usr, 7 source records skipped";
const std::string kWriters =
    "tarnvale: users.dat: another program has it open for writing; changes it makes during the "
    "run may not be seen\n";

// How the kernel answers a reader's read lease (a write lease is refused
// throughout: another open exists), and what commits of files and of
// directories fail with; 0 for as the kernel will.
int read_lease_answer = 0;
int file_sync_error = 0;
int directory_sync_error = 0;

void refuse_write_leases(SystemCalls& calls) {
  calls.fcntl = [](int fd, int command, int argument) {
    if (command == F_SETLEASE && argument != F_UNLCK) {
      const int answer = argument == F_WRLCK ? EAGAIN : read_lease_answer;
      if (answer != 0) {
        errno = answer;
        return -1;
      }
    }
    return real.fcntl(fd, command, argument);
  };
}

void fail_syncs(SystemCalls& calls) {
  calls.fsync = [](int fd) {
    struct stat st;
    const int err = real.fstat(fd, &st) != 0 ? 0
                    : S_ISDIR(st.st_mode)    ? directory_sync_error
                                             : file_sync_error;
    if (err == 0) return real.fsync(fd);
    errno = err;
    return -1;
  };
}

class Shortfalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_example(dir_));
    const ProgramRun good = convert();
    ASSERT_EQ(good.status, 0) << good.errors;
    good_output_ = good.output;
    good_destination_ = dir_.read("NEW.USR");
    std::filesystem::remove(dir_.file("NEW.USR"));
  }
  void TearDown() override { dos::posix::system_calls() = dos::posix::host_system_calls(); }

  ProgramRun convert(const std::function<void(SystemCalls&)>& plant = {}) {
    if (plant) plant(dos::posix::system_calls());
    ProgramRun run = run_in_process(dir_.path(), kExampleArgs, kExamplePassword.c_str());
    dos::posix::system_calls() = dos::posix::host_system_calls();
    return run;
  }

  // Exit 0, the console text and the destination of a run without a
  // shortfall, and `said` before the summary.
  void expect_success_saying(const ProgramRun& run, const std::string& said,
                             const std::string& destination) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, good_output_);
    EXPECT_TRUE(dir_.read("NEW.USR") == destination);
    ASSERT_TRUE(is_prefix(said, run.errors)) << run.errors;
    EXPECT_TRUE(is_summary(run.errors.substr(said.size()), kSummary)) << run.errors;
    std::filesystem::remove(dir_.file("NEW.USR"));
  }

  TempDir dir_;
  std::string good_output_;
  std::string good_destination_;
};

TEST_F(Shortfalls, EachIsSaidOnceBeforeTheSummaryAndTheRunSucceeds) {
  const std::string data = "tarnvale: new.usr: the file system could not commit it to the disk: ";
  const std::string entry =
      "tarnvale: new.usr: the file system could not commit its directory to the disk: ";
  struct Case {
    const char* what;
    int read_lease;  // -1: the write lease is granted
    int file_error, directory_error;
    std::string said;
  };
  const Case cases[] = {
      {"nothing short", -1, 0, 0, ""},
      {"only readers elsewhere", 0, 0, 0, ""},
      {"a writer elsewhere", EAGAIN, 0, 0, kWriters},
      {"the file not committed", -1, EINVAL, 0, data + "Invalid argument\n"},
      {"its directory not committed", -1, 0, EINVAL, entry + "Invalid argument\n"},
      {"a read-only answer", -1, 0, EROFS, entry + "Read-only file system\n"},
      // The file's is the one said: without it the entry means little.
      {"neither committed", -1, EINVAL, EINVAL, data + "Invalid argument\n"},
      {"all of it", EAGAIN, EINVAL, 0, kWriters + data + "Invalid argument\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    read_lease_answer = c.read_lease;
    file_sync_error = c.file_error;
    directory_sync_error = c.directory_error;
    const ProgramRun run = convert([&c](SystemCalls& calls) {
      if (c.read_lease >= 0) refuse_write_leases(calls);
      fail_syncs(calls);
    });
    expect_success_saying(run, c.said, good_destination_);
  }
}

// A program that writes through a mapping changes the bytes the run reads
// while the source's size and times stay as they were: here the host reads
// a name that is not what the file held at the start. The run converts what
// it read, and says that it may have missed such changes.
TEST_F(Shortfalls, BytesChangedUnseenByTheStampAreConvertedAndSaid) {
  // The first letter of the 21st record's name, past the first reads.
  static constexpr off_t kChanged = 128 + 20 * 516 + 2 + 1;
  const std::string whole = dir_.read("USERS.DAT");
  std::string changed = whole;
  changed[kChanged] = static_cast<char>(changed[kChanged] == 'Q' ? 'R' : 'Q');
  // What the run gives for the source as the other program left it.
  TempDir other;
  ASSERT_TRUE(make_example(other));
  other.write("USERS.DAT", changed);
  ASSERT_EQ(run_in_process(other.path(), kExampleArgs, kExamplePassword.c_str()).status, 0);
  const std::string expected = other.read("NEW.USR");
  ASSERT_FALSE(expected == good_destination_) << "the change shows in no record";

  read_lease_answer = EAGAIN;
  const ProgramRun run = convert([](SystemCalls& calls) {
    refuse_write_leases(calls);
    calls.pread = [](int fd, void* buffer, size_t count, off_t offset) {
      // Only the source is that long.
      const ssize_t n = real.pread(fd, buffer, count, offset);
      if (n > 0 && offset <= kChanged && kChanged < offset + n) {
        char& byte = static_cast<char*>(buffer)[kChanged - offset];
        byte = static_cast<char>(byte == 'Q' ? 'R' : 'Q');
      }
      return n;
    };
  });
  expect_success_saying(run, kWriters, expected);
  EXPECT_TRUE(dir_.read("USERS.DAT") == whole);
}

}  // namespace

#endif  // _WIN32
