// Host errors met by the real POSIX host, and what DOS then reports: the code
// in AX, the extended error with its class, action and locus, and the host's
// own error kept with it. Each case makes one entry of the system-call table
// fail and asks one service.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/gathered_writes.h"
#include "dos/posix/system_calls.h"
#include "dos/posix/temporaries.h"
#include "dosclass/primitives.h"
#include "support/temp_dir.h"

namespace {

using dos::posix::SystemCalls;

// The host error the planted calls fail with.
int planted = 0;

template <typename Result>
Result failure() {
  if constexpr (std::is_pointer_v<Result>) {
    return nullptr;
  } else {
    return Result(-1);
  }
}

// Makes the entry fail with `planted` from now on.
template <typename Result, typename... Args>
void plant(Result (*&entry)(Args...)) {
  entry = [](Args...) -> Result {
    errno = planted;
    return failure<Result>();
  };
}

// A close that fails still lets the descriptor go, as Linux does.
void plant_close(SystemCalls& calls) {
  calls.close = [](int fd) {
    ::close(fd);
    errno = planted;
    return -1;
  };
}

// The service asked, on a file "f" that holds "abcd".
enum class Ask {
  Open,             // open f for reading
  Read,             // read 4 bytes of f
  Write,            // write 4 bytes to f
  WriteNothing,     // set the end of f with a write of nothing
  SeekFromEnd,      // seek 0 from the end of f
  Lock,             // lock 2 bytes of f
  Commit,           // commit f
  Close,            // close f
  CreateOwn,        // make a file of its own beside "new"
  CreateInOwnDir,   // the same where no unnamed file can be made
  NameUnnamed,      // name an unnamed file of its own "new"
  NameHidden,       // name a file of its own under a hidden name "new"
  CommitDirectory,  // commit the directory of "new"
  Remove,           // remove f
  Search,           // find-first "*.*"
};

struct Case {
  const char* call;
  std::function<void(SystemCalls&)> make_fail;
  Ask ask;
  int host_error;
  std::uint16_t ax;
  std::uint16_t code;
  std::uint8_t error_class, action, locus;
  // What 59h keeps as the host's error: the planted one unless the service
  // has a reason of its own.
  int kept = -1;
};

class HostErrors : public ::testing::Test {
 protected:
  void TearDown() override {
    dos::posix::system_calls() = dos::posix::host_system_calls();
    dos::posix::use_named_temporaries_only(false);
  }

  // The handle the service works on, made before anything fails.
  std::int16_t prepare(Ask ask) {
    dos::posix::use_named_temporaries_only(ask == Ask::NameHidden || ask == Ask::CreateInOwnDir);
    switch (ask) {
      case Ask::Open:
      case Ask::CreateOwn:
      case Ask::CreateInOwnDir:
      case Ask::CommitDirectory:
      case Ask::Remove:
      case Ask::Search:
        return -1;
      case Ask::NameUnnamed:
      case Ask::NameHidden: {
        dos::Reply r = host_.create_temporary(dir_.file("new").c_str(), 0x11);
        EXPECT_FALSE(r.carry);
        return static_cast<std::int16_t>(r.ax);
      }
      default: {
        dos::Reply r = host_.open(dir_.file("f").c_str(), 0x42);
        EXPECT_FALSE(r.carry);
        return static_cast<std::int16_t>(r.ax);
      }
    }
  }

  dos::Reply ask(Ask ask, std::int16_t& h) {
    char buffer[4] = {};
    const std::string f = dir_.file("f");
    const std::string beside = dir_.file("new");
    switch (ask) {
      case Ask::Open:
        return host_.open(f.c_str(), 0x40);
      case Ask::Read:
        return host_.read(h, buffer, 4);
      case Ask::Write:
        return host_.write(h, "wxyz", 4);
      case Ask::WriteNothing:
        return host_.write(h, "", 0);
      case Ask::SeekFromEnd:
        return host_.seek(h, 0, 2);
      case Ask::Lock:
        return host_.lock(h, 0, 2, false);
      case Ask::Commit:
        return host_.commit(h);
      case Ask::Close:
        return host_.close(std::exchange(h, -1));
      case Ask::CreateOwn:
      case Ask::CreateInOwnDir: {
        dos::Reply r = host_.create_temporary(beside.c_str(), 0x11);
        if (!r.carry) h = static_cast<std::int16_t>(r.ax);
        return r;
      }
      case Ask::NameUnnamed:
      case Ask::NameHidden:
        return host_.name(h, beside.c_str());
      case Ask::CommitDirectory:
        return host_.commit_directory(beside.c_str());
      case Ask::Remove:
        return host_.remove(f.c_str());
      case Ask::Search:
        return host_.find_first(dir_.file("*.*").c_str(), 0x17);
    }
    return {};
  }

  dos::Services& host_ = dos::host_services();
  TempDir dir_;
};

TEST_F(HostErrors, EachHostErrorBecomesTheDosErrorAProgramWouldSee) {
  auto fails = [](auto member) { return [member](SystemCalls& calls) { plant(calls.*member); }; };
  const auto openat = fails(&SystemCalls::openat);
  const auto flock = fails(&SystemCalls::flock);
  const auto pread = fails(&SystemCalls::pread);
  const auto pwrite = fails(&SystemCalls::pwrite);
  const auto ftruncate = fails(&SystemCalls::ftruncate);
  const auto fstat = fails(&SystemCalls::fstat);
  const auto fcntl_lock = fails(&SystemCalls::fcntl_lock);
  const auto fsync = fails(&SystemCalls::fsync);
  const auto linkat = fails(&SystemCalls::linkat);
  const auto renameat2 = fails(&SystemCalls::renameat2);
  const auto unlinkat = fails(&SystemCalls::unlinkat);
  const auto lstat = fails(&SystemCalls::lstat);
  const auto opendir = fails(&SystemCalls::opendir);
  const auto stat = fails(&SystemCalls::stat);
  const auto mkdirat = fails(&SystemCalls::mkdirat);
  const auto getrandom = fails(&SystemCalls::getrandom);
  const Case cases[] = {
      {"openat", openat, Ask::Open, ENOENT, 2, 2, 8, 3, 2},
      {"openat", openat, Ask::Open, ENAMETOOLONG, 3, 3, 8, 3, 2},
      {"openat", openat, Ask::Open, ELOOP, 3, 3, 8, 3, 2},
      {"openat", openat, Ask::Open, EACCES, 5, 5, 3, 3, 2},
      {"openat", openat, Ask::Open, EISDIR, 5, 5, 3, 3, 2},
      {"openat", openat, Ask::Open, EROFS, 5, 5, 3, 3, 2},
      {"openat", openat, Ask::Open, EMFILE, 4, 4, 1, 4, 1},
      {"openat", openat, Ask::Open, ENOMEM, 5, 8, 1, 4, 5},
      {"openat", openat, Ask::Open, EIO, 5, 83, 13, 4, 1},
      // A directory on the way that cannot be looked at names nothing, and
      // says why.
      {"stat", stat, Ask::Open, EIO, 3, 3, 8, 3, 2},
      {"opendir", opendir, Ask::Open, EIO, 3, 3, 8, 3, 2},
      {"flock", flock, Ask::Open, EWOULDBLOCK, 5, 32, 10, 2, 2},
      {"flock", flock, Ask::Open, ENOLCK, 5, 36, 1, 4, 5},
      {"pread", pread, Ask::Read, EIO, 5, 83, 13, 4, 1},
      {"pread", pread, Ask::Read, EAGAIN, 5, 33, 10, 2, 2},
      {"pread", pread, Ask::Read, EISDIR, 5, 5, 3, 3, 2},
      {"pwrite", pwrite, Ask::Write, EIO, 5, 83, 13, 4, 1},
      {"pwrite", pwrite, Ask::Write, EACCES, 5, 5, 3, 3, 2},
      {"ftruncate", ftruncate, Ask::WriteNothing, EIO, 5, 83, 13, 4, 1},
      {"fstat", fstat, Ask::SeekFromEnd, EIO, 1, 83, 13, 4, 1},
      {"fcntl", fcntl_lock, Ask::Lock, ENOLCK, 36, 36, 1, 4, 5},
      {"fsync", fsync, Ask::Commit, EIO, 6, 83, 13, 4, 1},
      {"close", plant_close, Ask::Close, EIO, 6, 83, 13, 4, 1},
      // Where the run makes its file, names it and commits the directory.
      {"openat", openat, Ask::CreateOwn, EACCES, 5, 5, 3, 3, 2},
      {"openat", openat, Ask::CreateOwn, ENOSPC, 5, 82, 1, 4, 2},
      {"openat", openat, Ask::CreateOwn, EMFILE, 4, 4, 1, 4, 1},
      {"mkdirat", mkdirat, Ask::CreateInOwnDir, EACCES, 5, 5, 3, 3, 2},
      {"mkdirat", mkdirat, Ask::CreateInOwnDir, ENOSPC, 5, 82, 1, 4, 2},
      {"getrandom", getrandom, Ask::CreateInOwnDir, ENOSYS, 5, 31, 13, 4, 2},
      {"linkat", linkat, Ask::NameUnnamed, EEXIST, 80, 80, 12, 3, 2},
      {"linkat", linkat, Ask::NameUnnamed, ENOSPC, 5, 82, 1, 4, 2},
      {"linkat", linkat, Ask::NameUnnamed, EMLINK, 5, 82, 1, 4, 2},
      {"linkat", linkat, Ask::NameUnnamed, EPERM, 5, 5, 3, 3, 2},
      {"linkat", linkat, Ask::NameUnnamed, EIO, 5, 83, 13, 4, 1},
      {"renameat2", renameat2, Ask::NameHidden, EEXIST, 80, 80, 12, 3, 2},
      {"renameat2", renameat2, Ask::NameHidden, EXDEV, 17, 17, 13, 4, 1},
      {"renameat2", renameat2, Ask::NameHidden, EIO, 5, 83, 13, 4, 1},
      {"fsync", fsync, Ask::CommitDirectory, EIO, 6, 83, 13, 4, 1},
      {"openat", openat, Ask::CommitDirectory, EACCES, 6, 5, 3, 3, 2},
      {"unlinkat", unlinkat, Ask::Remove, EACCES, 5, 5, 3, 3, 2},
      {"unlinkat", unlinkat, Ask::Remove, EBUSY, 5, 31, 13, 4, 2},
      {"lstat", lstat, Ask::Remove, EIO, 5, 83, 13, 4, 1},
      {"opendir", opendir, Ask::Search, EACCES, 3, 3, 8, 3, 2, 0},
  };
  dir_.write("f", std::string("abcd"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(static_cast<int>(c.ask)) + ": " +
                 std::strerror(c.host_error));
    std::int16_t h = prepare(c.ask);
    planted = c.host_error;
    SystemCalls& calls = dos::posix::system_calls();
    c.make_fail(calls);
    dos::Reply r = ask(c.ask, h);
    calls = dos::posix::host_system_calls();
    if (h != -1) host_.close(h);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, c.ax);
    dos::ExtendedError e = host_.extended_error();
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.error_class, c.error_class);
    EXPECT_EQ(e.action, c.action);
    EXPECT_EQ(e.locus, c.locus);
    EXPECT_EQ(e.host_error, c.kept == -1 ? c.host_error : c.kept);
    // Whatever failed, nothing but the file it began with is left.
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"f"});
  }
  EXPECT_EQ(dir_.read("f"), "abcd");
}

// A full disk is no failure of the write itself: a short count, and behind
// it the host's reason, which the layer keeps with its own code 39.
TEST_F(HostErrors, AFullDiskIsAShortWriteThatKeepsTheHostsReason) {
  dir_.write("f", std::string());
  for (int host_error : {ENOSPC, EDQUOT, EFBIG}) {
    SCOPED_TRACE(std::strerror(host_error));
    std::int16_t h = handle_open(dir_.file("f").c_str(), 0x02);
    ASSERT_NE(h, -1);
    planted = host_error;
    plant(dos::posix::system_calls().pwrite);
    EXPECT_EQ(handle_write(h, "wxyz", 4), 0);
    dos::posix::system_calls() = dos::posix::host_system_calls();
    handle_close(h);
    EXPECT_EQ(last_error.code, CODE_SHORT_WRITE);
    EXPECT_EQ(last_error.action, ACTION_USER);
    EXPECT_EQ(last_error_reason(), std::string(std::strerror(host_error)) + " (DOS error 39)");
  }
}

// The writes to a file of its own held denying all are gathered and go to
// the host in large pieces, the host's writer writing one while the next is
// gathered. A host error fails the call that waits for the piece: a write
// that needs the writer again (as a short write where the disk is full), a
// commit, a seek from the end, a close. What was not written is kept: once
// the host recovers, the same call again writes it all.
TEST_F(HostErrors, HeldBackWritesFailTheCallThatWaitsForThem) {
  enum class Then { Write, Commit, SeekFromEnd, Close };
  struct HeldBack {
    Then then;
    int host_error;
    bool carry;
    std::uint16_t ax;
    std::uint16_t code;
  };
  const HeldBack cases[] = {
      {Then::Write, ENOSPC, false, 0, 39},   {Then::Write, EFBIG, false, 0, 39},
      {Then::Write, EIO, true, 5, 83},       {Then::Commit, ENOSPC, true, 6, 39},
      {Then::Commit, EIO, true, 6, 83},      {Then::SeekFromEnd, EDQUOT, true, 1, 39},
      {Then::SeekFromEnd, EIO, true, 1, 83}, {Then::Close, ENOSPC, true, 6, 39},
  };
  static std::atomic<int> host_writes;
  const std::string name = dir_.file("new");
  for (const HeldBack& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.then)) + ": " + std::strerror(c.host_error));
    dos::Reply made = host_.create_temporary(name.c_str(), 0x11);
    ASSERT_FALSE(made.carry);
    const auto h = static_cast<std::int16_t>(made.ax);
    SystemCalls& calls = dos::posix::system_calls();
    host_writes = 0;
    calls.pwrite = [](int fd, const void* buffer, size_t count, off_t offset) {
      ++host_writes;
      return ::pwrite(fd, buffer, count, offset);
    };
    std::string written;
    std::string block(2048, 'x');
    // Blocks until one is not taken: `full` pieces' worth of them.
    auto write_blocks = [&](std::size_t full) {
      for (std::size_t n = 0; n < full * dos::GatheredWrites::CAPACITY; n += block.size()) {
        block[0] = static_cast<char>('a' + written.size() / block.size() % 26);
        const dos::Reply r = host_.write(h, block.data(), 2048);
        if (r.carry || r.ax != 2048) return r;
        written += block;
      }
      return dos::Reply{};
    };
    ASSERT_FALSE(write_blocks(1).carry);
    EXPECT_EQ(host_writes, 0) << "the writes were held back";
    planted = c.host_error;
    plant(calls.pwrite);
    // The first piece goes to the writer, which fails; the call does not wait.
    ASSERT_EQ(host_.write(h, "yz", 2).ax, 2);
    written += "yz";
    auto ask = [&] {
      switch (c.then) {
        case Then::Write:
          return write_blocks(1);
        case Then::Commit:
          return host_.commit(h);
        case Then::SeekFromEnd:
          return host_.seek(h, 0, 2);
        case Then::Close:
          return host_.close(h);
      }
      return dos::Reply{};
    };
    dos::Reply r = ask();
    EXPECT_EQ(r.carry, c.carry);
    EXPECT_EQ(r.ax, c.ax);
    dos::ExtendedError e = host_.extended_error();
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.host_error, c.host_error);
    calls = dos::posix::host_system_calls();
    if (c.then == Then::Close) {
      // Closed unnamed, the file is gone with what it held.
      EXPECT_TRUE(dir_.names().empty());
      continue;
    }
    r = ask();
    EXPECT_FALSE(r.carry);
    EXPECT_FALSE(host_.commit(h).carry);
    EXPECT_FALSE(host_.name(h, name.c_str()).carry);
    EXPECT_FALSE(host_.close(h).carry);
    EXPECT_TRUE(dir_.read("new") == written);
    std::filesystem::remove(name);
  }
}

}  // namespace

#endif  // _WIN32
