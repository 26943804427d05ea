#include "dos/posix/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "dos/dos.h"
#include "dos/posix/lease.h"
#include "dos/posix/system_calls.h"

namespace dos {

namespace {

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler removes: files of the stand-in's own in directories of
// their own (a file already named away is simply not found there). A slot is
// marked used last, when the rest is in place.
struct OwnFileSlot {
  std::atomic<bool> used{false};
  int parent = -1;
  int directory = -1;
  char directory_name[256] = {};
  char file_name[256] = {};
};
constexpr int SLOTS = 4;
OwnFileSlot own_files[SLOTS];

char interrupt_note[1024];
std::atomic<std::size_t> interrupt_note_length{0};
std::atomic<bool> line_open{false};
std::atomic<bool> interrupts_held{false};
static_assert(std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);

void write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = posix::system_calls().write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Only async-signal-safe calls: it runs wherever the interrupt struck.
extern "C" void on_interrupt(int signal_number) {
  if (interrupts_held.load()) return;
  posix::SystemCalls& sys = posix::system_calls();
  for (OwnFileSlot& slot : own_files) {
    if (!slot.used.load()) continue;
    sys.unlinkat(slot.directory, slot.file_name, 0);
    sys.unlinkat(slot.parent, slot.directory_name, AT_REMOVEDIR);
  }
  if (line_open.load()) write_all(1, "\n", 1);
  write_all(2, interrupt_note, interrupt_note_length.load());
  ::_exit(128 + signal_number);
}

bool copy_name(char (&to)[256], const std::string& from) {
  if (from.size() >= sizeof to) return false;
  std::memcpy(to, from.c_str(), from.size() + 1);
  return true;
}

}  // namespace

namespace posix {

int keep_own_file(int parent, const std::string& directory_name, int directory,
                  const std::string& file_name) {
  for (int i = 0; i < SLOTS; ++i) {
    OwnFileSlot& slot = own_files[i];
    if (slot.used.load()) continue;
    if (!copy_name(slot.directory_name, directory_name) || !copy_name(slot.file_name, file_name)) {
      return -1;
    }
    slot.parent = parent;
    slot.directory = directory;
    slot.used.store(true);
    return i;
  }
  return -1;
}

void forget_own_file(int slot) {
  if (slot >= 0 && slot < SLOTS) own_files[slot].used.store(false);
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
  interrupts_held.store(false);
  // A reader that went away is no reason to stop: the write fails, and the
  // conversion goes on.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);

  struct sigaction on;
  std::memset(&on, 0, sizeof on);
  on.sa_handler = on_interrupt;
  on.sa_flags = SA_RESTART;
  sigemptyset(&on.sa_mask);
  sigset_t relied_on;
  sigemptyset(&relied_on);
  for (int signal_number : INTERRUPTS) {
    sigaddset(&on.sa_mask, signal_number);
    sigaddset(&relied_on, signal_number);
  }
  for (int signal_number : INTERRUPTS) {
    struct sigaction before;
    if (::sigaction(signal_number, nullptr, &before) != 0) continue;
    // An interrupt the caller chose to ignore (nohup, a job in the
    // background) stays ignored.
    if (before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &on, nullptr);
  }
  ::sigprocmask(SIG_UNBLOCK, &relied_on, nullptr);
  posix::lease::unblock_break_signal();
}

void set_interrupt_note(const char* note) {
  interrupt_note_length.store(0);
  if (note == nullptr) return;
  std::size_t n = std::strlen(note);
  if (n > sizeof interrupt_note) n = sizeof interrupt_note;
  std::memcpy(interrupt_note, note, n);
  interrupt_note_length.store(n);
}

void set_console_line_open(bool open) {
  line_open.store(open);
}

void hold_interrupts() {
  interrupts_held.store(true);
}

}  // namespace dos
