// The POSIX host where others share its directories: names that differ only
// in case, the run's own directory where no unnamed file can be made, an
// entry swapped in at a name, what cannot be removed, the lease a reader
// trusts, the writers it cannot see, the stamp of a file and the commits a
// file system cannot make.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "dos/posix/host_file.h"
#include "dos/posix/system_calls.h"
#include "dos/posix/temporaries.h"
#include "support/temp_dir.h"

namespace {

using dos::posix::SystemCalls;

SystemCalls real = dos::posix::host_system_calls();
std::string swap_target;  // what an entry swapped in at a name leads to
// Counted on the host's reader too.
std::atomic<int> fcntl_lock_questions = 0;
std::atomic<int> host_reads = 0;
std::atomic<int> lease_reports = 0;
int planted = 0;
// How the kernel answers a reader's lease of each kind: 0 as it will, or
// the error it refuses with.
int write_lease_answer = 0;
int read_lease_answer = 0;
std::atomic<int> read_leases_asked = 0;
// What a commit of a file, or of a directory, fails with; 0 for neither.
int file_sync_error = 0;
int directory_sync_error = 0;

// Counts the lock questions and the reads the host asks of the kernel.
void count_questions_and_reads(SystemCalls& calls) {
  fcntl_lock_questions = 0;
  host_reads = 0;
  calls.fcntl_lock = [](int fd, int command, struct flock* lock) {
    if (command == F_OFD_GETLK) ++fcntl_lock_questions;
    return real.fcntl_lock(fd, command, lock);
  };
  calls.pread = [](int fd, void* buffer, size_t count, off_t offset) {
    ++host_reads;
    return real.pread(fd, buffer, count, offset);
  };
}

class PosixHost : public ::testing::Test {
 protected:
  void TearDown() override {
    dos::posix::system_calls() = dos::posix::host_system_calls();
    dos::posix::use_named_temporaries_only(false);
    dos::take_cleanup_failures();
    for (std::int16_t h : opened_)
      dos_.close(h);
  }
  std::string at(const std::string& name) const { return dir_.file(name); }
  std::int16_t handle_of(const dos::Reply& r) {
    EXPECT_FALSE(r.carry) << "error " << r.ax;
    if (r.carry) return -1;
    opened_.push_back(static_cast<std::int16_t>(r.ax));
    return static_cast<std::int16_t>(r.ax);
  }
  void close(std::int16_t h) {
    EXPECT_FALSE(dos_.close(h).carry);
    std::erase(opened_, h);
  }
  // The entries of the run's own directories in the test directory.
  std::vector<std::string> own_directories() const {
    std::vector<std::string> found;
    for (const std::string& name : dir_.names()) {
      if (name.starts_with(".tarnvale")) found.push_back(name);
    }
    return found;
  }

  dos::Services& dos_ = dos::services();
  TempDir dir_;
  std::vector<std::int16_t> opened_;
};

TEST_F(PosixHost, ANameTwoEntriesHaveApartFromCaseNamesNothingInEveryService) {
  dir_.write("users.dat", std::string("one"));
  dir_.write("USERS.DAT", std::string("two"));
  std::filesystem::create_directory(at("board"));
  std::filesystem::create_directory(at("BOARD"));
  dir_.write("board/x.dat", std::string("x"));
  const std::string last = "2 entries have this name apart from case: USERS.DAT, users.dat";
  const std::string directory = "2 entries have the name Board apart from case: BOARD, board";
  const std::int16_t own = handle_of(dos_.create_temporary(at("fresh.usr").c_str(), 0x11));
  struct Case {
    const char* service;
    std::function<dos::Reply()> ask;
    std::uint16_t ax, code;
    const std::string& words;
  };
  const std::string twin = at("Users.Dat");
  const std::string in_twin = at("Board/x.dat");
  const Case cases[] = {
      {"open", [&] { return dos_.open(twin.c_str(), 0x40); }, 2, 2, last},
      {"open", [&] { return dos_.open(in_twin.c_str(), 0x40); }, 3, 3, directory},
      {"find first", [&] { return dos_.find_first(twin.c_str(), 0x17); }, 2, 2, last},
      {"find first", [&] { return dos_.find_first(at("Board/*.*").c_str(), 0x17); }, 3, 3,
       directory},
      {"create", [&] { return dos_.create(twin.c_str(), 0); }, 5, 5, last},
      {"create", [&] { return dos_.create(in_twin.c_str(), 0); }, 3, 3, directory},
      {"create new", [&] { return dos_.create_new(twin.c_str(), 0); }, 80, 80, last},
      {"file of its own", [&] { return dos_.create_temporary(twin.c_str(), 0x11); }, 5, 80, last},
      {"file of its own", [&] { return dos_.create_temporary(in_twin.c_str(), 0x11); }, 3, 3,
       directory},
      {"remove", [&] { return dos_.remove(twin.c_str()); }, 2, 2, last},
      {"name", [&] { return dos_.name(own, twin.c_str()); }, 80, 80, last},
      {"name", [&] { return dos_.name(own, in_twin.c_str()); }, 3, 3, directory},
      {"commit directory", [&] { return dos_.commit_directory(in_twin.c_str()); }, 6, 3, directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    dos::Reply r = c.ask();
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, c.ax);
    dos::ExtendedError e = dos_.extended_error();
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.host_error, dos::HOST_ERROR_CASE_TWINS);
    EXPECT_EQ(dos_.host_error_text(e.host_error), c.words);
  }
  EXPECT_EQ(dir_.read("users.dat"), "one");
  EXPECT_EQ(dir_.read("USERS.DAT"), "two");
  EXPECT_EQ(dir_.read("board/x.dat"), "x");
  EXPECT_TRUE(std::filesystem::is_empty(at("BOARD")));
}

// A new directory of its own, 0700, under a random name that holds no
// process id, holds the file under a random name; the naming takes the file
// out of it and the directory goes.
TEST_F(PosixHost, WhereNoUnnamedFileCanBeMadeTheFileIsMadeInADirectoryOfItsOwn) {
  dos::posix::use_named_temporaries_only(true);
  const std::int16_t first = handle_of(dos_.create_temporary(at("NEW.USR").c_str(), 0x11));
  const std::int16_t second = handle_of(dos_.create_temporary(at("NEW.USR").c_str(), 0x11));
  const std::vector<std::string> made = own_directories();
  ASSERT_EQ(made.size(), 2u);
  const std::regex random_name("[0-9a-f]{16}");
  const std::string pid = std::to_string(::getpid());
  for (const std::string& name : made) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::regex_match(name.substr(std::string(".tarnvale-").size()), random_name));
    struct stat st;
    ASSERT_EQ(::stat(at(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<std::string> inside;
    for (const auto& e : std::filesystem::directory_iterator(at(name)))
      inside.push_back(e.path().filename().string());
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_TRUE(std::regex_match(inside[0], random_name));
    EXPECT_EQ(inside[0].find(pid), std::string::npos);
    ASSERT_EQ(::stat((at(name) + "/" + inside[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(dos_.write(first, "whole", 5).carry);
  EXPECT_FALSE(dos_.name(first, at("NEW.USR").c_str()).carry);
  EXPECT_EQ(own_directories().size(), 1u);
  close(first);
  close(second);
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"NEW.USR"});
  EXPECT_EQ(dir_.read("NEW.USR"), "whole");
  EXPECT_TRUE(dos::take_cleanup_failures().empty());
}

// Whoever may write the directory could take the entry away right after the
// naming and put another in its place: the naming then fails and leaves
// that entry alone.
TEST_F(PosixHost, AnEntrySwappedInAtTheNameIsNotTakenForTheFile) {
  dir_.write("OTHER.TXT", std::string("another user's file"));
  swap_target = at("OTHER.TXT");
  for (bool own_directory : {false, true}) {
    SCOPED_TRACE(own_directory ? "directory of its own" : "unnamed");
    dos::posix::use_named_temporaries_only(own_directory);
    const std::int16_t h = handle_of(dos_.create_temporary(at("NEW.USR").c_str(), 0x11));
    EXPECT_FALSE(dos_.write(h, "whole", 5).carry);
    SystemCalls& calls = dos::posix::system_calls();
    auto swap_in = [](int to, const char* name) {
      real.unlinkat(to, name, 0);
      if (::symlinkat(swap_target.c_str(), to, name) != 0) std::abort();
    };
    static void (*swap)(int, const char*) = swap_in;
    calls.linkat = [](int from_at, const char* from, int to, const char* name, int flags) {
      const int rc = real.linkat(from_at, from, to, name, flags);
      if (rc == 0) swap(to, name);
      return rc;
    };
    calls.renameat2 = [](int from_at, const char* from, int to, const char* name, unsigned flags) {
      const int rc = real.renameat2(from_at, from, to, name, flags);
      if (rc == 0) swap(to, name);
      return rc;
    };
    dos::Reply r = dos_.name(h, at("NEW.USR").c_str());
    calls = dos::posix::host_system_calls();
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 80);
    EXPECT_EQ(dos_.extended_error().host_error, dos::HOST_ERROR_REPLACED);
    close(h);
    EXPECT_EQ(std::filesystem::read_symlink(at("NEW.USR")).string(), swap_target);
    EXPECT_EQ(dir_.read("OTHER.TXT"), "another user's file");
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"NEW.USR", "OTHER.TXT"}));
    std::filesystem::remove(at("NEW.USR"));
  }
}

// A removal that fails is said, with the name of what is left: after a
// close without a naming, and after a naming by a link (where the file
// system cannot rename without replacing) whose old name cannot go.
TEST_F(PosixHost, WhatCannotBeRemovedIsReportedWithItsName) {
  dos::posix::use_named_temporaries_only(true);
  planted = EACCES;
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named by a link" : "closed unnamed");
    const std::int16_t h = handle_of(dos_.create_temporary(at("NEW.USR").c_str(), 0x11));
    ASSERT_EQ(own_directories().size(), 1u);
    const std::string own = at(own_directories()[0]);
    const std::string file = std::filesystem::directory_iterator(own)->path().string();
    SystemCalls& calls = dos::posix::system_calls();
    calls.unlinkat = [](int, const char*, int) {
      errno = planted;
      return -1;
    };
    if (named) {
      calls.renameat2 = [](int, const char*, int, const char*, unsigned) {
        errno = EINVAL;
        return -1;
      };
      EXPECT_FALSE(dos_.write(h, "whole", 5).carry);
      EXPECT_FALSE(dos_.name(h, at("NEW.USR").c_str()).carry);
    }
    close(h);
    calls = dos::posix::host_system_calls();
    EXPECT_EQ(dos::take_cleanup_failures(),
              (std::vector<std::string>{"removing " + file + ": Permission denied",
                                        "removing " + own + ": Permission denied"}));
    if (named) {
      EXPECT_EQ(dir_.read("NEW.USR"), "whole");
      EXPECT_EQ(std::filesystem::hard_link_count(at("NEW.USR")), 2u);
      std::filesystem::remove(at("NEW.USR"));
    }
    std::filesystem::remove_all(own);
  }
  EXPECT_TRUE(dir_.names().empty());
}

// Whoever may write the directory could move the run's own directory and put
// another at its name: that one is left alone, and the moved one is said.
TEST_F(PosixHost, ADirectoryPutInThePlaceOfItsOwnIsLeftAlone) {
  dos::posix::use_named_temporaries_only(true);
  const std::int16_t h = handle_of(dos_.create_temporary(at("NEW.USR").c_str(), 0x11));
  ASSERT_EQ(own_directories().size(), 1u);
  const std::string own = at(own_directories()[0]);
  std::filesystem::rename(own, at("moved"));
  std::filesystem::create_directory(own);
  close(h);
  EXPECT_EQ(dos::take_cleanup_failures(),
            std::vector<std::string>{"removing " + own +
                                     ": another entry took its place; the run's own was moved"});
  EXPECT_TRUE(std::filesystem::is_directory(own));
  // What was in the moved one is gone all the same.
  EXPECT_TRUE(std::filesystem::is_empty(at("moved")));
}

// A reader that holds a lease reads ahead in large transfers and asks no
// lock questions, but only while the kernel reports the lease each time a
// transfer is made or handed to the host's reader: one the kernel took back
// without a signal that arrived is never trusted again.
TEST_F(PosixHost, ALeaseIsTrustedOnlyWhileTheKernelReportsIt) {
  constexpr int kWindowReads = static_cast<int>(dos::posix::Window::CAPACITY / 2048);
  dir_.write("f", std::string(3 * dos::posix::Window::CAPACITY, 'a'));
  struct Case {
    int reported;  // how many times the kernel reports the lease
    int asked;     // the reads that ask about locks, of three windows' reads
  };
  // The first window is read and the second handed over with two answers.
  const Case cases[] = {{0, 3 * kWindowReads},
                        {1, 3 * kWindowReads},
                        {2, 2 * kWindowReads},
                        {3, kWindowReads},
                        {4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("reported " + std::to_string(c.reported) + " times");
    SystemCalls& calls = dos::posix::system_calls();
    count_questions_and_reads(calls);
    lease_reports = c.reported;
    calls.fcntl = [](int fd, int command, int argument) {
      if (command != F_GETLEASE) return real.fcntl(fd, command, argument);
      return lease_reports-- > 0 ? real.fcntl(fd, command, argument) : F_UNLCK;
    };
    const std::int16_t reader = handle_of(dos_.open(at("f").c_str(), 0x40));
    char buffer[2048];
    for (int i = 0; i < 3 * kWindowReads; ++i)
      ASSERT_EQ(dos_.read(reader, buffer, 2048).ax, 2048);
    close(reader);
    EXPECT_EQ(fcntl_lock_questions, c.asked);
    calls = dos::posix::host_system_calls();
  }
}

// Another open breaks the lease: from then on nothing read ahead is served,
// so what the other program writes is read as it is on the disk, and every
// read asks about locks.
TEST_F(PosixHost, ALeaseBreakDropsWhatWasReadAhead) {
  dir_.write("f", std::string(8192, 'a'));
  const std::int16_t reader = handle_of(dos_.open(at("f").c_str(), 0x40));
  count_questions_and_reads(dos::posix::system_calls());
  char buffer[2048];
  EXPECT_EQ(dos_.read(reader, buffer, 2048).ax, 2048);
  const int read_ahead = host_reads;
  // The open waits until the break's signal has given the lease back.
  const int other = ::open(at("f").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::pwrite(other, "b", 1, 4096), 1);
  ::close(other);
  dos_.seek(reader, 4096, 0);
  EXPECT_EQ(dos_.read(reader, buffer, 2048).ax, 2048);
  EXPECT_EQ(buffer[0], 'b');
  EXPECT_EQ(fcntl_lock_questions, 1);
  EXPECT_EQ(host_reads, read_ahead + 1);
}

// The stamp of an open file tells a file written meanwhile, even with the
// bytes it had, from one only read.
TEST_F(PosixHost, TheStampTellsAFileWrittenFromOneOnlyRead) {
  dir_.write("f", std::string("abcd"));
  const std::int16_t reader = handle_of(dos_.open(at("f").c_str(), 0x40));
  dos::FileStamp start, later;
  ASSERT_FALSE(dos_.stamp(reader, start).carry);
  EXPECT_EQ(start.size, 4);
  char buffer[4];
  dos_.read(reader, buffer, 4);
  const std::int16_t other = handle_of(dos_.open(at("f").c_str(), 0x42));
  dos_.read(other, buffer, 4);
  ASSERT_FALSE(dos_.stamp(reader, later).carry);
  EXPECT_EQ(later, start);
  // Past the clock's grain, so that a write shows in the times.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  dos_.seek(other, 0, 0);
  dos_.write(other, "abcd", 4);
  ASSERT_FALSE(dos_.stamp(reader, later).carry);
  EXPECT_NE(later, start);
  EXPECT_EQ(later.size, start.size);
  dos::Reply device = dos_.stamp(1, later);
  EXPECT_TRUE(device.carry);
  EXPECT_EQ(dos_.extended_error().code, 6);
}

// A reader the kernel refuses a write lease because another open exists asks
// for a read lease, which only an open for writing (or a writable mapping)
// elsewhere refuses, and gives it back at once; only that refusal is told.
TEST_F(PosixHost, AReaderIsToldWhereTheKernelRefusesEvenAReadLease) {
  dir_.write("f", std::string(4096, 'a'));
  struct Case {
    const char* what;
    std::uint8_t mode;
    int write_lease, read_lease;
    bool asked;  // a read lease was asked for
    bool writers_unseen;
  };
  const Case cases[] = {
      {"no other open", 0x40, 0, 0, false, false},
      {"only readers elsewhere", 0x40, EAGAIN, 0, true, false},
      {"a writer or a writable mapping elsewhere", 0x40, EAGAIN, EAGAIN, true, true},
      {"another user's file", 0x40, EACCES, EACCES, false, false},
      // Held deny-all, the reader asks for no lease; a writer knows its own writes.
      {"read, deny all", 0x10, EAGAIN, EAGAIN, false, false},
      {"read and write", 0x42, EAGAIN, EAGAIN, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_lease_answer = c.write_lease;
    read_lease_answer = c.read_lease;
    read_leases_asked = 0;
    SystemCalls& calls = dos::posix::system_calls();
    calls.fcntl = [](int fd, int command, int argument) {
      if (command == F_SETLEASE && argument != F_UNLCK) {
        if (argument == F_RDLCK) ++read_leases_asked;
        const int answer = argument == F_WRLCK ? write_lease_answer : read_lease_answer;
        if (answer != 0) {
          errno = answer;
          return -1;
        }
      }
      return real.fcntl(fd, command, argument);
    };
    const std::int16_t h = handle_of(dos_.open(at("f").c_str(), c.mode));
    dos::Shortfalls found;
    ASSERT_FALSE(dos_.shortfalls(h, found).carry);
    EXPECT_EQ(found.writers_unseen, c.writers_unseen);
    EXPECT_EQ(read_leases_asked, c.asked ? 1 : 0);
    if (c.write_lease != 0) {
      // No lease is left behind for a writer's open to break.
      const int writer = ::open(at("f").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      EXPECT_GE(writer, 0) << std::strerror(errno);
      if (writer >= 0) ::close(writer);
    }
    close(h);
    calls = dos::posix::host_system_calls();
  }
  dos::Shortfalls device;
  EXPECT_FALSE(dos_.shortfalls(1, device).carry);
  EXPECT_FALSE(device.writers_unseen);
  EXPECT_TRUE(dos_.shortfalls(19, device).carry);
  EXPECT_EQ(dos_.extended_error().code, 6);
}

// The same through the kernel's own answers: another program's open for
// writing, or a writable shared mapping it keeps after closing its
// descriptor, through which it can change the bytes without the stamp
// showing it.
TEST_F(PosixHost, AReaderIsToldOfAWriterOrAWritableMappingElsewhere) {
  const std::string f = at("f");
  dir_.write("f", std::string(8192, 'a'));
  {
    const int probe = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    const bool leases = real.fcntl(probe, F_SETLEASE, F_RDLCK) == 0;
    real.fcntl(probe, F_SETLEASE, F_UNLCK);
    ::close(probe);
    if (!leases) GTEST_SKIP() << "no leases on this file system";
  }
  // Each holds the file its way and hands back how to let it go.
  using Hold = std::function<std::function<void()>()>;
  const auto opened = [&f](int flags) -> Hold {
    return [&f, flags] {
      const int fd = ::open(f.c_str(), flags | O_CLOEXEC);
      EXPECT_GE(fd, 0);
      return std::function<void()>([fd] { ::close(fd); });
    };
  };
  const auto mapped = [&f](int flags, int protection, int sharing) -> Hold {
    return [&f, flags, protection, sharing] {
      const int fd = ::open(f.c_str(), flags | O_CLOEXEC);
      void* map = ::mmap(nullptr, 8192, protection, sharing, fd, 0);
      ::close(fd);
      EXPECT_NE(map, MAP_FAILED);
      if (map == MAP_FAILED) return std::function<void()>([] {});
      // Dirtied, as a program writing through it would.
      if ((protection & PROT_WRITE) != 0) static_cast<char*>(map)[4096] = 'a';
      return std::function<void()>([map] { ::munmap(map, 8192); });
    };
  };
  const struct {
    const char* what;
    Hold hold;
    bool writers_unseen;
  } cases[] = {
      {"nothing", [] { return std::function<void()>([] {}); }, false},
      {"a reader", opened(O_RDONLY), false},
      {"a writer", opened(O_WRONLY), true},
      {"a reader and writer", opened(O_RDWR), true},
      {"a writable shared mapping", mapped(O_RDWR, PROT_READ | PROT_WRITE, MAP_SHARED), true},
      {"a read-only shared mapping", mapped(O_RDONLY, PROT_READ, MAP_SHARED), false},
      {"a writable private mapping", mapped(O_RDONLY, PROT_READ | PROT_WRITE, MAP_PRIVATE), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::function<void()> let_go = c.hold();
    const std::int16_t h = handle_of(dos_.open(f.c_str(), 0x40));
    dos::Shortfalls found;
    ASSERT_FALSE(dos_.shortfalls(h, found).carry);
    EXPECT_EQ(found.writers_unseen, c.writers_unseen);
    close(h);
    let_go();
  }
}

// EINVAL or EROFS from the commit of a file or of a directory says that the
// file system cannot commit it: no failure of the call, which nothing could
// change, but the file keeps the host's error for whoever asks. A directory's
// is kept by the file named with the path it was asked for.
TEST_F(PosixHost, ACommitTheFileSystemCannotMakeIsKeptNotFailed) {
  struct Case {
    int file_error, directory_error;
    bool commit_fails, directory_commit_fails;
    std::int32_t data, entry;
  };
  const Case cases[] = {
      {0, 0, false, false, 0, 0},         {EINVAL, 0, false, false, EINVAL, 0},
      {EROFS, 0, false, false, EROFS, 0}, {0, EINVAL, false, false, 0, EINVAL},
      {0, EROFS, false, false, 0, EROFS}, {EINVAL, EINVAL, false, false, EINVAL, EINVAL},
      {EIO, 0, true, false, 0, 0},        {0, EIO, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("file: ") + std::strerror(c.file_error) +
                 ", directory: " + std::strerror(c.directory_error));
    const std::int16_t named = handle_of(dos_.create_temporary(at("NEW.USR").c_str(), 0x11));
    const std::int16_t unnamed = handle_of(dos_.create_temporary(at("OTHER.USR").c_str(), 0x11));
    ASSERT_EQ(dos_.write(named, "whole", 5).ax, 5);
    file_sync_error = c.file_error;
    directory_sync_error = c.directory_error;
    SystemCalls& calls = dos::posix::system_calls();
    calls.fsync = [](int fd) {
      struct stat st;
      const int err = real.fstat(fd, &st) != 0 ? 0
                      : S_ISDIR(st.st_mode)    ? directory_sync_error
                                               : file_sync_error;
      if (err == 0) return real.fsync(fd);
      errno = err;
      return -1;
    };
    EXPECT_EQ(dos_.commit(named).carry, c.commit_fails);
    EXPECT_FALSE(dos_.name(named, at("NEW.USR").c_str()).carry);
    EXPECT_EQ(dos_.commit_directory(at("NEW.USR").c_str()).carry, c.directory_commit_fails);
    dos::Shortfalls found, other;
    ASSERT_FALSE(dos_.shortfalls(named, found).carry);
    ASSERT_FALSE(dos_.shortfalls(unnamed, other).carry);
    EXPECT_EQ(found.data_not_committed, c.data);
    EXPECT_EQ(found.entry_not_committed, c.entry);
    EXPECT_EQ(other, dos::Shortfalls{});
    // A commit the file system makes later is the one that counts.
    calls = dos::posix::host_system_calls();
    EXPECT_FALSE(dos_.commit(named).carry);
    ASSERT_FALSE(dos_.shortfalls(named, found).carry);
    EXPECT_EQ(found.data_not_committed, 0);
    close(named);
    close(unnamed);
    EXPECT_EQ(dir_.read("NEW.USR"), "whole");
    std::filesystem::remove(at("NEW.USR"));
  }
}

}  // namespace

#endif  // _WIN32
