// Faults of the real file system, met by the real program: a full disk, a
// second program that holds the source, a source that shrinks, files and
// directories the program may not use. These use POSIX file-size limits,
// users and forked holders; the Windows build has its own in windows_test.cpp.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "dosclass/primitives.h"
#include "support/example_run.h"
#include "support/layer_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

const std::string kPasswordSetting = "TARNVALE_SYSOP_PASSWORD=" + kExamplePassword;
const std::vector<std::string> kInputs{"USERS.DAT", "WC40.DES", "WCSEC.DES"};

class RealFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_example(dir_));
    inputs_ = example_inputs(dir_);
    ProgramRun good = convert();
    ASSERT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(
        is_summary(good.errors, "tarnvale: 43 users written to new.usr, 7 source records skipped"))
        << good.errors;
    good_output_ = good.output;
    good_progress_ = good.output.substr(kBanner.size(), good.output.size() - kBanner.size() - 1);
    good_destination_ = dir_.read("NEW.USR");
    std::filesystem::remove(dir_.file("NEW.USR"));
  }

  ProgramRun convert(const ProgramLimits& limits = {}) {
    return run_program(dir_.path(), kExampleArgs, {kPasswordSetting}, TARNVALE_BINARY, limits);
  }

  void expect_inputs_untouched() {
    for (const auto& [name, bytes] : inputs_)
      EXPECT_TRUE(dir_.read(name) == bytes) << name << " was changed";
  }

  // Exit 1, the conversion error, and nothing but the inputs left.
  void expect_conversion_failure(const ProgramRun& run) {
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(is_conversion_error(run.output, good_progress_)) << run.output;
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"USERS.DAT", "WC40.DES", "WCSEC.DES"}));
    expect_inputs_untouched();
  }

  TempDir dir_;
  std::vector<std::pair<std::string, std::string>> inputs_;
  std::string good_output_;
  std::string good_progress_;
  std::string good_destination_;
};

TEST_F(RealFaults, ADiskThatFillsUpIsAConversionError) {
  const auto size = static_cast<long long>(good_destination_.size());
  const long long last_buffer = size / 2048 * 2048;
  // Before the first byte, inside and at the end of the first buffer, later
  // on, and inside the final write-out when the destination is closed.
  for (long long limit : {0LL, 1000LL, 2048LL, 6000LL, last_buffer, size - 1}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    ProgramRun run = convert({limit});
    expect_conversion_failure(run);
    EXPECT_EQ(run.errors, "tarnvale: writing new.usr: File too large (DOS error 39)\n");
  }
  ProgramRun run = convert({size});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_);
}

// A destination of megabytes goes to the host in large pieces while the run
// writes it: a disk that fills up before the last of them fails the write
// under way, and the run goes no further.
TEST_F(RealFaults, ADiskThatFillsUpMidwayStopsTheRunThere) {
  ASSERT_TRUE(make_example(dir_, 20000));
  inputs_ = example_inputs(dir_);
  ProgramRun good = convert();
  ASSERT_EQ(good.status, 0) << good.errors;
  std::filesystem::remove(dir_.file("NEW.USR"));
  good_progress_ = good.output.substr(kBanner.size(), good.output.size() - kBanner.size() - 1);
  for (long long limit : {1LL << 20, (3LL << 20) + 1000}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    ProgramRun run = convert({limit});
    expect_conversion_failure(run);
    EXPECT_EQ(run.errors, "tarnvale: writing new.usr: File too large (DOS error 39)\n");
    EXPECT_EQ(run.output.find("#19985..."), std::string::npos);
  }
}

// Another program opens the source denying all others, as DOS programs do,
// through the same file layer in a second process.
class HeldSource : public RealFaults {
 protected:
  // Holds the source until `release_after` has passed or the test says so.
  ProgramRun convert_while_held(std::chrono::milliseconds release_after,
                                std::chrono::steady_clock::duration& took) {
    const std::string source = dir_.file("USERS.DAT");
    OtherProcess holder([&](OtherProcess& self) {
      std::int16_t h = handle_open(source.c_str(), 0x10);  // read, deny all
      if (h == -1) return 1;
      self.send('h');
      if (release_after.count() > 0) {
        std::this_thread::sleep_for(release_after);
      } else {
        self.receive();
      }
      handle_close(h);
      return 0;
    });
    EXPECT_EQ(holder.receive(), 'h');
    const auto start = std::chrono::steady_clock::now();
    ProgramRun run = convert();
    took = std::chrono::steady_clock::now() - start;
    if (release_after.count() == 0) holder.send('r');
    EXPECT_EQ(holder.wait(), 0);
    return run;
  }
};

TEST_F(HeldSource, ReleasedWithinTwoSecondsTheConversionGoesThrough) {
  std::chrono::steady_clock::duration took{};
  ProgramRun run = convert_while_held(std::chrono::milliseconds(1500), took);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, good_output_);
  EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_);
  EXPECT_GE(took, std::chrono::milliseconds(1500));
  expect_inputs_untouched();
}

TEST_F(HeldSource, HeldLongerTheProgramGivesUpAfterAboutFiveSeconds) {
  std::chrono::steady_clock::duration took{};
  ProgramRun run = convert_while_held(std::chrono::milliseconds(0), took);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, kBanner +
                            "\nError!  Converting Users File!\n        (USERS.DAT)\n"
                            "        (NEW.USR)\n\n");
  // Who is in the way, not the host's words for a refused lock.
  EXPECT_EQ(run.errors,
            "tarnvale: opening users.dat: another program has the file open (DOS error 32)\n");
  EXPECT_FALSE(dir_.exists("NEW.USR"));
  EXPECT_GE(took, std::chrono::milliseconds(4500));
  EXPECT_LT(took, std::chrono::milliseconds(10000));
  expect_inputs_untouched();
}

std::vector<std::string> with(std::vector<std::string> names, const std::string& name) {
  names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// The entry appears at the destination's name after the program's
// existence check: while the program waits for the source another program
// holds deny-all (before the run makes its file), or while it waits at a
// region that program locked (after the first records are converted, before
// the naming). Then the program goes on; the entry is never touched.
TEST_F(HeldSource, WhatAppearsAtTheDestinationsNameIsNeverTouched) {
  enum class Kind { LinkToAnotherFile, LinkToTheSource, DanglingLink, PlainFile, Directory };
  const std::string source = dir_.file("USERS.DAT");
  const std::string destination = dir_.file("NEW.USR");
  const std::string other = dir_.file("OTHER.TXT");
  for (bool converting : {false, true}) {
    for (Kind kind : {Kind::LinkToAnotherFile, Kind::LinkToTheSource, Kind::DanglingLink,
                      Kind::PlainFile, Kind::Directory}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind)) +
                   (converting ? ", while converting" : ", before the file is made"));
      dir_.write("OTHER.TXT", std::string("another user's file"));
      OtherProcess holder([&](OtherProcess& self) {
        // Read, deny all; or read and write, deny none, with a region locked.
        std::int16_t h = handle_open(source.c_str(), converting ? 0x42 : 0x10);
        if (h == -1 || (converting && handle_lock(h, 10000, 1 << 20) != 0)) return 1;
        self.send('h');
        self.receive();
        int made = 0;
        switch (kind) {
          case Kind::LinkToAnotherFile:
            made = ::symlink(other.c_str(), destination.c_str());
            break;
          case Kind::LinkToTheSource:
            made = ::symlink(source.c_str(), destination.c_str());
            break;
          case Kind::DanglingLink:
            made = ::symlink(dir_.file("GONE.TXT").c_str(), destination.c_str());
            break;
          case Kind::PlainFile:
            made = ::link(other.c_str(), destination.c_str());
            break;
          case Kind::Directory:
            made = ::mkdir(destination.c_str(), 0755);
            break;
        }
        if (converting) handle_unlock(h, 10000, 1 << 20);
        handle_close(h);
        return made == 0 ? 0 : 2;
      });
      ASSERT_EQ(holder.receive(), 'h');
      StartedProgram program(dir_.path(), kExampleArgs, {kPasswordSetting});
      // By now the program waits, its existence check behind it.
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      holder.send('m');
      ProgramRun run = program.finish();
      EXPECT_EQ(holder.wait(), 0);

      EXPECT_EQ(run.status, 1);
      if (converting) {
        EXPECT_TRUE(is_conversion_error(run.output, good_progress_)) << run.output;
        EXPECT_EQ(run.errors, "tarnvale: naming new.usr: File exists (DOS error 80)\n");
      } else {
        // Checked where the run makes its file, before the first record.
        EXPECT_EQ(run.output, kBanner +
                                  "\nError!  Converting Users File!\n        (USERS.DAT)\n"
                                  "        (NEW.USR)\n\n");
        EXPECT_EQ(run.errors,
                  "tarnvale: creating a file for new.usr: File exists (DOS error 80)\n");
      }
      expect_inputs_untouched();
      EXPECT_EQ(dir_.read("OTHER.TXT"), "another user's file");
      if (kind == Kind::Directory) {
        EXPECT_TRUE(std::filesystem::is_empty(destination));
      } else if (kind != Kind::PlainFile) {
        EXPECT_EQ(std::filesystem::read_symlink(destination).string(),
                  kind == Kind::LinkToTheSource ? source
                  : kind == Kind::DanglingLink  ? dir_.file("GONE.TXT")
                                                : other);
      }
      EXPECT_EQ(dir_.names(), with(with(kInputs, "OTHER.TXT"), "NEW.USR"));
      std::filesystem::remove(destination);
    }
  }
}

TEST_F(HeldSource, OfTwoRunsToOneDestinationOneSucceedsAndItsFileIsWhole) {
  const std::string source = dir_.file("USERS.DAT");
  OtherProcess holder([&](OtherProcess& self) {
    std::int16_t h = handle_open(source.c_str(), 0x10);  // read, deny all
    if (h == -1) return 1;
    self.send('h');
    self.receive();
    handle_close(h);
    return 0;
  });
  ASSERT_EQ(holder.receive(), 'h');
  StartedProgram first(dir_.path(), kExampleArgs, {kPasswordSetting});
  StartedProgram second(dir_.path(), kExampleArgs, {kPasswordSetting});
  // Both are past their existence checks and wait for the source.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  holder.send('r');
  ProgramRun runs[] = {first.finish(), second.finish()};
  EXPECT_EQ(holder.wait(), 0);
  EXPECT_EQ((runs[0].status == 0) + (runs[1].status == 0), 1) << runs[0].errors << runs[1].errors;
  for (const ProgramRun& run : runs) {
    if (run.status == 0) continue;
    EXPECT_EQ(run.status, 1);
    // Where the other run has named its file by then, at the making;
    // otherwise at the naming.
    EXPECT_TRUE(run.errors == "tarnvale: naming new.usr: File exists (DOS error 80)\n" ||
                run.errors == "tarnvale: creating a file for new.usr: File exists (DOS error 80)\n")
        << run.errors;
  }
  EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_);
  EXPECT_EQ(dir_.names(), with(kInputs, "NEW.USR"));
  expect_inputs_untouched();
}

TEST_F(RealFaults, ClosedStandardHandlesAreNeverTakenByAFile) {
  for (int closed : {0b010, 0b111}) {
    SCOPED_TRACE(closed);
    ProgramLimits limits;
    limits.closed_descriptors = closed;
    ProgramRun run = convert(limits);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_);
    EXPECT_EQ(dir_.names(), with(kInputs, "NEW.USR"));
    expect_inputs_untouched();
    std::filesystem::remove(dir_.file("NEW.USR"));
  }
}

// A second process locks a region of the source far enough in that the run
// has shown its progress when it comes to wait for it; then the interrupt,
// whatever mask the parent gave the program.
TEST_F(RealFaults, AnInterruptPartWayLeavesNothingAndARerunSucceeds) {
  const std::string source = dir_.file("USERS.DAT");
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (bool blocked : {false, true}) {
      SCOPED_TRACE(std::to_string(signal_number) + (blocked ? ", blocked by the parent" : ""));
      OtherProcess locker([&](OtherProcess& self) { return hold_tail_locked(source, self); });
      ASSERT_EQ(locker.receive(), 'l');
      ProgramLimits limits;
      limits.signals_blocked = blocked;
      StartedProgram program(dir_.path(), kExampleArgs, {kPasswordSetting}, TARNVALE_BINARY,
                             limits);
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      ::kill(program.pid(), signal_number);
      ProgramRun run = program.finish();
      locker.send('u');
      EXPECT_EQ(locker.wait(), 0);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 128 + signal_number);
      // The progress line shown so far is ended before the note.
      const std::string shown = kBanner + "\rConverting User #1...";
      EXPECT_TRUE(run.output.starts_with(shown) && run.output.ends_with("...\n") &&
                  run.output.find('\n', kBanner.size()) == run.output.size() - 1)
          << run.output;
      EXPECT_EQ(run.errors, "tarnvale: interrupted; nothing written to new.usr\n");
      EXPECT_EQ(dir_.names(), kInputs);
      expect_inputs_untouched();
    }
  }
  ProgramRun rerun = convert();
  EXPECT_EQ(rerun.status, 0);
  EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_);
}

// Standard output on a pipe whose reader has gone: the conversion goes on,
// says what it did on standard error and succeeds.
TEST_F(RealFaults, AReaderThatWentAwayEndsNothing) {
  ProgramLimits limits;
  limits.output_reader_gone = true;
  ProgramRun run = convert(limits);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      is_summary(run.errors, "tarnvale: 43 users written to new.usr, 7 source records skipped"))
      << run.errors;
  EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_);
}

#ifdef __linux__
// What a backup tool's file watcher sees of the inputs: reads only, no
// change, no close of a file open for writing.
TEST_F(RealFaults, TheInputsAreOpenedForReadingOnly) {
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.path().c_str(),
                                IN_MODIFY | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_ATTRIB),
            0);
  ProgramRun run = convert();
  EXPECT_EQ(run.status, 0);
  std::set<std::string> read_only, changed;
  alignas(inotify_event) char events[65536];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (char* p = events; p < events + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      const std::string name = e->len > 0 ? e->name : "";
      if ((e->mask & IN_CLOSE_NOWRITE) != 0) read_only.insert(name);
      if ((e->mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) != 0) changed.insert(name);
      p += sizeof(inotify_event) + e->len;
    }
  }
  ::close(watch);
  for (const std::string& input : kInputs) {
    EXPECT_EQ(read_only.count(input), 1u) << input;
    EXPECT_EQ(changed.count(input), 0u) << input;
  }
}
#endif

#ifdef __linux__
// A second process that opens the source while the run reads it and locks
// the rest of it: the run waits at the lock and gives up as it does for a
// source that is locked from the start. The other process gets its open at
// once, and the run does not stop before the locked bytes.
TEST_F(HeldSource, LockedPartWayTheProgramWaitsAtTheLockAndGivesUp) {
  // Large enough, and the lock far enough in, that the run is still
  // reading in front of it when it is taken, on a loaded machine too.
  ASSERT_TRUE(make_example(dir_, 400000));
  inputs_ = example_inputs(dir_);
  const std::string source = dir_.file("USERS.DAT");
  const auto size = static_cast<std::int32_t>(std::filesystem::file_size(source));
  const std::int32_t from = size - size / 4;
  OtherProcess other([&](OtherProcess& self) {
    int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, source.c_str(), IN_OPEN) < 0) return 1;
    self.send('w');
    struct pollfd p = {watch, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return 2;
    // The run is past its open of the source.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto start = std::chrono::steady_clock::now();
    std::int16_t h = handle_open(source.c_str(), 0x42);  // read and write, deny none
    if (h == -1) return 3;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) return 4;
    if (handle_lock(h, from, size - from) != 0) return 5;
    self.receive();
    handle_unlock(h, from, size - from);
    handle_close(h);
    return 0;
  });
  ASSERT_EQ(other.receive(), 'w');
  const auto start = std::chrono::steady_clock::now();
  ProgramRun run = convert();
  const auto took = std::chrono::steady_clock::now() - start;
  other.send('r');
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      run.output.ends_with("Error!  Converting Users File!\n        (USERS.DAT)\n"
                           "        (NEW.USR)\n\n"))
      << run.output;
  EXPECT_EQ(run.errors,
            "tarnvale: reading users.dat: another program has locked part of the file (DOS error "
            "33)\n");
  // The records in front of the lock were converted, the ones behind it not.
  const std::int32_t before_lock = ((from - 128 - 2048) / 516 - 1) / 16 * 16 + 1;
  EXPECT_NE(run.output.find("#" + std::to_string(before_lock) + "..."), std::string::npos);
  EXPECT_EQ(run.output.find("#400000..."), std::string::npos);
  EXPECT_GE(took, std::chrono::milliseconds(4500));
  EXPECT_LT(took, std::chrono::milliseconds(10000));
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"USERS.DAT", "WC40.DES", "WCSEC.DES"}));
  expect_inputs_untouched();
}
#endif

// A second process locks the source's tail; while the program waits for the
// lock, the file is cut short, then the lock let go.
TEST_F(RealFaults, ASourceThatShrinksDuringTheRunLeavesNothing) {
  const std::string source = dir_.file("USERS.DAT");
  const std::string whole = dir_.read("USERS.DAT");
  const std::int32_t cut = 10100;
  OtherProcess other([&](OtherProcess& self) {
    std::int16_t h = handle_open(source.c_str(), 0x42);  // read and write, deny none
    if (h == -1 || handle_lock(h, cut - 100, 1 << 20) != 0) return 1;
    self.send('l');
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    if (handle_truncate(h, cut) != 0) return 2;
    handle_unlock(h, cut - 100, 1 << 20);
    handle_close(h);
    return 0;
  });
  ASSERT_EQ(other.receive(), 'l');
  ProgramRun run = convert();
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(is_conversion_error(run.output, good_progress_)) << run.output;
  EXPECT_EQ(run.errors,
            "tarnvale: reading users.dat: the file ended early; it was shortened during the run\n");
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"USERS.DAT", "WC40.DES", "WCSEC.DES"}));
  EXPECT_EQ(dir_.read("USERS.DAT"), whole.substr(0, cut));
}

// A second process locks the source's tail; while the program waits for the
// lock, it reads a record the run has read already, or writes it again, even
// with the bytes it had. A source that was written during the run gives no
// destination; one only read gives the whole one.
TEST_F(RealFaults, ASourceWrittenDuringTheRunLeavesNothing) {
  const std::string source = dir_.file("USERS.DAT");
  const std::string whole = dir_.read("USERS.DAT");
  const std::int32_t record = 128 + 516;  // the second record
  for (bool writes : {false, true}) {
    SCOPED_TRACE(writes ? "written" : "read");
    OtherProcess other([&](OtherProcess& self) {
      std::int16_t h = handle_open(source.c_str(), 0x42);  // read and write, deny none
      if (h == -1 || handle_lock(h, 10000, 1 << 20) != 0) return 1;
      self.send('l');
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      char bytes[516];
      if (handle_seek(h, record, SEEK_FROM_START) != record || handle_read(h, bytes, 516) != 516) {
        return 2;
      }
      // The same bytes again, so only the writing itself tells.
      if (writes && (handle_seek(h, record, SEEK_FROM_START) != record ||
                     handle_write(h, bytes, 516) != 516)) {
        return 3;
      }
      handle_unlock(h, 10000, 1 << 20);
      handle_close(h);
      return 0;
    });
    ASSERT_EQ(other.receive(), 'l');
    ProgramRun run = convert();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(dir_.read("USERS.DAT"), whole);
    if (!writes) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, good_output_);
      EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_);
      std::filesystem::remove(dir_.file("NEW.USR"));
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner + good_progress_ +
                              "\nError!  Converting Users File!\n        (USERS.DAT)\n"
                              "        (NEW.USR)\n\n");
    EXPECT_EQ(run.errors,
              "tarnvale: reading users.dat: it changed during the run; run again while no other "
              "program has it open\n");
    EXPECT_EQ(dir_.names(), kInputs);
  }
}

// The test holds the source open for writing, or keeps a writable shared
// mapping of it after closing it, as a board can: what it stores through the
// mapping changes neither the size nor the times. The run converts the
// source and says that such changes may not be seen; readers alone are no
// such program.
TEST_F(RealFaults, ASourceAnotherProgramMayWriteIsConvertedAndSaidSo) {
  const std::string source = dir_.file("USERS.DAT");
  {
    const int probe = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const bool leases = ::fcntl(probe, F_SETLEASE, F_RDLCK) == 0;
    ::fcntl(probe, F_SETLEASE, F_UNLCK);
    ::close(probe);
    if (!leases) GTEST_SKIP() << "no leases on this file system";
  }
  const std::string said =
      "tarnvale: users.dat: another program has it open for writing; changes it makes during the "
      "run may not be seen\n";
  const std::size_t size = inputs_[0].second.size();
  struct Case {
    const char* what;
    int flags;
    bool mapped;
    bool said;
  };
  const Case cases[] = {
      {"a reader", O_RDONLY, false, false},
      {"a writer", O_RDWR, false, true},
      {"a writable mapping", O_RDWR, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = ::open(source.c_str(), c.flags | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* map = MAP_FAILED;
    if (c.mapped) {
      map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      ::close(fd);
      ASSERT_NE(map, MAP_FAILED);
      // Dirtied with the bytes it holds, as a writer's stores would.
      auto* bytes = static_cast<volatile char*>(map);
      for (std::size_t at = 0; at < size; at += 4096)
        bytes[at] = bytes[at];
    }
    ProgramRun run = convert();
    if (c.mapped) {
      ::munmap(map, size);
    } else {
      ::close(fd);
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, good_output_);
    EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_);
    const std::string before = c.said ? said : "";
    ASSERT_TRUE(is_prefix(before, run.errors)) << run.errors;
    EXPECT_TRUE(is_summary(run.errors.substr(before.size()),
                           "tarnvale: 43 users written to new.usr, 7 source records skipped"))
        << run.errors;
    expect_inputs_untouched();
    std::filesystem::remove(dir_.file("NEW.USR"));
  }
}

// Run as nobody when the tests run as root, so that the permissions bite.
class Permissions : public RealFaults {
 protected:
  ProgramRun convert_unprivileged(const std::vector<std::string>& args) {
    const std::string copy = bin_.file("tarnvale");
    if (!std::filesystem::exists(copy)) std::filesystem::copy_file(TARNVALE_BINARY, copy);
    ::chmod(bin_.path().c_str(), 0755);
    ProgramLimits limits;
    limits.unprivileged = true;
    return run_program(dir_.path(), args, {kPasswordSetting}, copy, limits);
  }
  TempDir bin_;
};

TEST_F(Permissions, SourcesAndDestinationsThatCannotBeUsed) {
  struct Case {
    const char* what;
    mode_t source_mode;
    mode_t directory_mode;
    std::string destination;
    std::string why;
  };
  const Case cases[] = {
      {"unreadable source", 0000, 0777, "new.usr",
       "opening users.dat: Permission denied (DOS error 5)"},
      {"read-only directory", 0644, 0555, "new.usr",
       "creating a file for new.usr: Permission denied (DOS error 5)"},
      {"missing directory", 0644, 0777, "nodir/new.usr",
       "creating a file for nodir/new.usr: the directory nodir does not exist (DOS error 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(dir_.file("USERS.DAT").c_str(), c.source_mode), 0);
    ASSERT_EQ(::chmod(dir_.path().c_str(), c.directory_mode), 0);
    ProgramRun run = convert_unprivileged({"users.dat", c.destination});
    ::chmod(dir_.path().c_str(), 0755);
    ::chmod(dir_.file("USERS.DAT").c_str(), 0644);
    if (run.status == 126) GTEST_SKIP() << "cannot run as nobody here";
    const std::string upper = upper_case(c.destination);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kBanner +
                              "\nError!  Converting Users File!\n        (USERS.DAT)\n"
                              "        (" +
                              upper + ")\n\n");
    EXPECT_EQ(run.errors, "tarnvale: " + c.why + "\n");
    EXPECT_EQ(dir_.names(), kInputs);
    expect_inputs_untouched();
  }
}

}  // namespace

#endif  // _WIN32
