#include "dos/posix/lease.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "dos/posix/system_calls.h"

namespace dos::posix::lease {

namespace lease_detail {
std::atomic<bool> held[SLOTS];
}  // namespace lease_detail

namespace {

constexpr int BREAK_SIGNAL = SIGIO;
using lease_detail::held;
// The descriptor of each lease (-1 for a free slot) and whether it still
// holds (lease_detail::held); the signal handler reads and writes them.
std::atomic<int> leased_fd[SLOTS];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Only async-signal-safe calls: it runs wherever the break struck. Every
// lease goes back, not only the one the signal names: breaks that come
// together are one signal, and a lease kept through a break would be taken
// from the process by the kernel later, without a word.
extern "C" void on_break(int) {
  const int saved = errno;
  for (int i = 0; i < SLOTS; ++i) {
    const int fd = leased_fd[i].load();
    if (fd < 0) continue;
    held[i].store(false);
    system_calls().fcntl(fd, F_SETLEASE, F_UNLCK);
  }
  errno = saved;
}

// A child made by fork shares the open files but not the signal of a break.
extern "C" void forget_in_child() {
  for (int i = 0; i < SLOTS; ++i)
    held[i].store(false);
}

bool handler_in_place() {
  static const bool ok = [] {
    for (int i = 0; i < SLOTS; ++i)
      leased_fd[i].store(-1);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_break;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(BREAK_SIGNAL, &action, nullptr) == 0 &&
           ::pthread_atfork(nullptr, nullptr, forget_in_child) == 0;
  }();
  return ok;
}

// Only where every open of the file goes through this kernel: on a network
// or cluster file system the opens and locks of other machines break no
// lease here.
bool local_file_system(int fd) {
  struct statfs fs;
  if (system_calls().fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

void unblock_break_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, BREAK_SIGNAL);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int take(int fd, bool& writers) {
  writers = false;
  if (!local_file_system(fd) || !handler_in_place()) return -1;
  SystemCalls& sys = system_calls();
  for (int i = 0; i < SLOTS; ++i) {
    int free = -1;
    if (!leased_fd[i].compare_exchange_strong(free, fd)) continue;
    // Marked before it is asked for, so that a break right after the grant
    // clears it.
    held[i].store(true);
    if (sys.fcntl(fd, F_SETOWN, ::getpid()) == 0 && sys.fcntl(fd, F_SETSIG, BREAK_SIGNAL) == 0) {
      if (sys.fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return i;
      // Only asked, and given back at once: a read lease kept would make
      // every writer's open wait for its break.
      if (errno == EAGAIN) {
        if (sys.fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
          sys.fcntl(fd, F_SETLEASE, F_UNLCK);
        } else {
          writers = errno == EAGAIN;
        }
      }
    }
    held[i].store(false);
    leased_fd[i].store(-1);
    return -1;
  }
  return -1;
}

bool holds(int slot) {
  if (slot < 0 || !held[slot].load(std::memory_order_relaxed)) return false;
  const int fd = leased_fd[slot].load(std::memory_order_relaxed);
  // A break under way already reports what the lease is going to be.
  if (system_calls().fcntl(fd, F_GETLEASE, 0) == F_WRLCK) return true;
  held[slot].store(false);
  system_calls().fcntl(fd, F_SETLEASE, F_UNLCK);
  return false;
}

void give_back(int slot) {
  if (slot < 0) return;
  const int fd = leased_fd[slot].load();
  held[slot].store(false);
  system_calls().fcntl(fd, F_SETLEASE, F_UNLCK);
  leased_fd[slot].store(-1);
}

}  // namespace dos::posix::lease
