// What the tests of the file access layer share: a temporary directory, the
// fault seam in force (waits recorded, not waited) and a second process for
// the sharing tests.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <string>

#include "dos/fault.h"
#include "dosclass/primitives.h"
#include "support/temp_dir.h"

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    faults_.install();
    last_error = LastErrorRecord{};
  }
  void TearDown() override {
    faults_.reset();
    for (std::int16_t h = 1; h < HANDLE_SLOTS; ++h) {
      if (handle_names[h][0] != 0) handle_close(h);
    }
  }
  std::string at(const std::string& name) const { return dir_.file(name); }

  TempDir dir_;
  dos::FaultInjector faults_;
};

#ifdef _WIN32

// On Windows the share modes and the region locks belong to the system
// handle, not to the process, so the other party is a thread with handles of
// its own: its opens and locks conflict with the test's as another process's
// would. It exchanges single characters with the test, as the forked one does.
class OtherProcess {
 public:
  explicit OtherProcess(const std::function<int(OtherProcess&)>& body)
      : worker_([this, body] {
          in_worker() = true;
          int status = body(*this);
          std::lock_guard<std::mutex> guard(mutex_);
          status_ = status;
          worker_done_ = true;
          changed_.notify_all();
        }) {}
  ~OtherProcess() { wait(); }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  void send(char c) {
    std::lock_guard<std::mutex> guard(mutex_);
    (in_worker() ? up_ : down_).push_back(c);
    changed_.notify_all();
  }
  // '\0' once the other side is done and has nothing more to say.
  char receive() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::deque<char>& in = in_worker() ? down_ : up_;
    const bool& other_done = in_worker() ? test_done_ : worker_done_;
    changed_.wait(lock, [&] { return !in.empty() || other_done; });
    if (in.empty()) return '\0';
    char c = in.front();
    in.pop_front();
    return c;
  }
  int wait() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      test_done_ = true;
      changed_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
    return status_;
  }

 private:
  static bool& in_worker() {
    thread_local bool worker = false;
    return worker;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<char> down_, up_;
  bool test_done_ = false;
  bool worker_done_ = false;
  int status_ = -1;
  std::thread worker_;  // last: it starts once the rest is in place
};

#else

// A forked process that runs `body` and exchanges single characters with the
// test over two pipes. Its exit status is 0 unless the body says otherwise.
class OtherProcess {
 public:
  explicit OtherProcess(const std::function<int(OtherProcess&)>& body) {
    if (::pipe(down_) != 0 || ::pipe(up_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      child_ = true;
      ::close(down_[1]);
      ::close(up_[0]);
      ::_exit(body(*this));
    }
    ::close(down_[0]);
    ::close(up_[1]);
  }
  ~OtherProcess() { wait(); }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  void send(char c) {
    int fd = child_ ? up_[1] : down_[1];
    if (::write(fd, &c, 1) != 1) return;
  }
  char receive() {
    char c = 0;
    int fd = child_ ? down_[0] : up_[0];
    return ::read(fd, &c, 1) == 1 ? c : '\0';
  }
  // The exit status, or -1 when it did not exit normally.
  int wait() {
    if (pid_ <= 0) return status_;
    ::close(down_[1]);
    ::close(up_[0]);
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) status_ = WEXITSTATUS(status);
    pid_ = -1;
    return status_;
  }

 private:
  int down_[2] = {-1, -1};
  int up_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool child_ = false;
  int status_ = -1;
};

#endif

// The body of an OtherProcess that holds the bytes of `path` from 10,000 on
// locked, read and write, deny none: it says 'l' once they are, and lets
// them go when told.
inline int hold_tail_locked(const std::string& path, OtherProcess& self) {
  const std::int16_t h = handle_open(path.c_str(), 0x42);
  if (h == -1 || handle_lock(h, 10000, 1 << 20) != 0) return 1;
  self.send('l');
  self.receive();
  handle_unlock(h, 10000, 1 << 20);
  handle_close(h);
  return 0;
}
