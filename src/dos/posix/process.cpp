#include "dos/posix/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/dos.h"
#include "dos/posix/system_calls.h"

namespace dos {

namespace {

constexpr int kHiddenSlots = 4;
char hidden_names[kHiddenSlots][4096];
volatile sig_atomic_t hidden_used[kHiddenSlots];
char interrupt_note[1024];
volatile sig_atomic_t interrupt_note_length = 0;

void interrupt_signals(sigset_t& set) {
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
}

// Only async-signal-safe calls: it runs wherever the interrupt struck.
extern "C" void on_interrupt(int signal_number) {
  for (int i = 0; i < kHiddenSlots; ++i) {
    if (hidden_used[i] != 0) posix::system_calls().unlinkat(AT_FDCWD, hidden_names[i], 0);
  }
  const sig_atomic_t length = interrupt_note_length;
  if (length > 0) {
    ssize_t ignored =
        posix::system_calls().write(2, interrupt_note, static_cast<std::size_t>(length));
    (void)ignored;
  }
  // The handler was reset on entry: this ends the process as the signal does.
  ::raise(signal_number);
}

}  // namespace

namespace posix {

InterruptsHeld::InterruptsHeld() {
  sigset_t set;
  interrupt_signals(set);
  ::sigprocmask(SIG_BLOCK, &set, &before_);
}

InterruptsHeld::~InterruptsHeld() {
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

int keep_hidden_name(const std::string& path) {
  if (path.size() >= sizeof hidden_names[0]) return -1;
  for (int i = 0; i < kHiddenSlots; ++i) {
    if (hidden_used[i] != 0) continue;
    std::memcpy(hidden_names[i], path.c_str(), path.size() + 1);
    hidden_used[i] = 1;
    return i;
  }
  return -1;
}

void forget_hidden_name(int slot) {
  if (slot >= 0 && slot < kHiddenSlots) hidden_used[slot] = 0;
}

}  // namespace posix

void prepare_process() {
  // A closed standard handle is opened on the null device; open() takes the
  // lowest free descriptor, so they are filled in order.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
  for (int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction before;
    if (::sigaction(signal_number, nullptr, &before) != 0) continue;
    // An interrupt the caller chose to ignore stays ignored.
    if (before.sa_handler == SIG_IGN) continue;
    struct sigaction on;
    std::memset(&on, 0, sizeof on);
    on.sa_handler = on_interrupt;
    on.sa_flags = SA_RESETHAND;
    interrupt_signals(on.sa_mask);
    ::sigaction(signal_number, &on, nullptr);
  }
}

void set_interrupt_note(const char* note) {
  posix::InterruptsHeld held;
  interrupt_note_length = 0;
  if (note == nullptr) return;
  std::size_t n = std::strlen(note);
  if (n > sizeof interrupt_note) n = sizeof interrupt_note;
  std::memcpy(interrupt_note, note, n);
  interrupt_note_length = static_cast<sig_atomic_t>(n);
}

}  // namespace dos
