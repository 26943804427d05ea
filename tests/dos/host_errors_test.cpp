// Host errors met by the real POSIX host, and what DOS then reports: the code
// in AX, the extended error with its class, action and locus, and the host's
// own error kept with it.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "dos/posix/system_calls.h"
#include "dosclass/primitives.h"
#include "support/temp_dir.h"

namespace {

using dos::posix::SystemCalls;

// The host error the next replaced call fails with.
int planted = 0;

int fail_open(const char*, int, mode_t) {
  errno = planted;
  return -1;
}
int fail_close(int fd) {
  ::close(fd);
  errno = planted;
  return -1;
}
ssize_t fail_pread(int, void*, size_t, off_t) {
  errno = planted;
  return -1;
}
ssize_t fail_pwrite(int, const void*, size_t, off_t) {
  errno = planted;
  return -1;
}
int fail_fsync(int) {
  errno = planted;
  return -1;
}
int fail_flock(int, int) {
  errno = planted;
  return -1;
}

enum class Call { Open, Close, Read, Write, Commit, ShareLock };

struct Case {
  Call call;
  int host_error;
  std::uint16_t ax;
  std::uint16_t code;
  std::uint8_t error_class, action, locus;
};

class HostErrors : public ::testing::Test {
 protected:
  void TearDown() override { dos::posix::system_calls() = dos::posix::host_system_calls(); }
  TempDir dir_;
};

TEST_F(HostErrors, EachHostErrorBecomesTheDosErrorAProgramWouldSee) {
  const Case cases[] = {
      {Call::Open, ENOENT, 2, 2, 8, 3, 2},       {Call::Open, ENAMETOOLONG, 3, 3, 8, 3, 2},
      {Call::Open, ELOOP, 3, 3, 8, 3, 2},        {Call::Open, EACCES, 5, 5, 3, 3, 2},
      {Call::Open, EISDIR, 5, 5, 3, 3, 2},       {Call::Open, EROFS, 5, 5, 3, 3, 2},
      {Call::Open, EMFILE, 4, 4, 1, 4, 1},       {Call::Open, ENOMEM, 5, 8, 1, 4, 5},
      {Call::Open, EIO, 5, 83, 13, 4, 1},        {Call::ShareLock, EWOULDBLOCK, 5, 32, 10, 2, 2},
      {Call::ShareLock, ENOLCK, 5, 36, 1, 4, 5}, {Call::Read, EIO, 5, 83, 13, 4, 1},
      {Call::Read, EAGAIN, 5, 33, 10, 2, 2},     {Call::Read, EISDIR, 5, 5, 3, 3, 2},
      {Call::Write, EIO, 5, 83, 13, 4, 1},       {Call::Write, EACCES, 5, 5, 3, 3, 2},
      {Call::Commit, EIO, 6, 83, 13, 4, 1},      {Call::Close, EIO, 6, 83, 13, 4, 1},
  };
  dos::Services& host = dos::host_services();
  dir_.write("f", std::string("abcd"));
  const std::string path = dir_.file("f");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + ": " + std::strerror(c.host_error));
    planted = c.host_error;
    SystemCalls& calls = dos::posix::system_calls();
    std::int16_t h = -1;
    if (c.call != Call::Open && c.call != Call::ShareLock) {
      dos::Reply r = host.open(path.c_str(), 0x42);
      ASSERT_FALSE(r.carry);
      h = static_cast<std::int16_t>(r.ax);
    }
    char buffer[4] = {};
    dos::Reply r;
    switch (c.call) {
      case Call::Open:
        calls.open = fail_open;
        r = host.open(path.c_str(), 0x40);
        break;
      case Call::ShareLock:
        calls.flock = fail_flock;
        r = host.open(path.c_str(), 0x40);
        break;
      case Call::Read:
        calls.pread = fail_pread;
        r = host.read(h, buffer, 4);
        break;
      case Call::Write:
        calls.pwrite = fail_pwrite;
        r = host.write(h, "wxyz", 4);
        break;
      case Call::Commit:
        calls.fsync = fail_fsync;
        r = host.commit(h);
        break;
      case Call::Close:
        calls.close = fail_close;
        r = host.close(h);
        h = -1;
        break;
    }
    calls = dos::posix::host_system_calls();
    if (h != -1) host.close(h);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, c.ax);
    dos::ExtendedError e = host.extended_error();
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.error_class, c.error_class);
    EXPECT_EQ(e.action, c.action);
    EXPECT_EQ(e.locus, c.locus);
    EXPECT_EQ(e.host_error, c.host_error);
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
    dos::posix::system_calls().pwrite = fail_pwrite;
    EXPECT_EQ(handle_write(h, "wxyz", 4), 0);
    dos::posix::system_calls() = dos::posix::host_system_calls();
    handle_close(h);
    EXPECT_EQ(last_error.code, CODE_SHORT_WRITE);
    EXPECT_EQ(last_error.action, ACTION_USER);
    EXPECT_EQ(last_error_reason(), std::string(std::strerror(host_error)) + " (DOS error 39)");
  }
}

}  // namespace

#endif  // _WIN32
