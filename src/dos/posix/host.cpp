// The POSIX host behind the DOS services.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "dos/directory_entry.h"
#include "dos/dos.h"
#include "dos/errors.h"
#include "dos/handle_table.h"
#include "dos/host_common.h"
#include "dos/posix/paths.h"
#include "dos/posix/system_calls.h"
#include "dos/posix/temporaries.h"
#include "text/cp437.h"

namespace dos {

namespace {

posix::SystemCalls& sys() {
  return posix::system_calls();
}

// The attribute byte DOS would show for a host entry.
std::uint8_t attribute_of(const std::string& name, const struct stat& st) {
  std::uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= ATTR_DIRECTORY;
  } else {
    attr |= ATTR_ARCHIVE;
  }
  if ((st.st_mode & S_IWUSR) == 0) attr |= ATTR_READONLY;
  if (name.size() > 1 && name[0] == '.' && name != "..") attr |= ATTR_HIDDEN;
  return attr;
}

// What DOS reports for a host error; `function` picks the reading of the few
// errors that mean different things for different services.
std::uint16_t dos_error_for_errno(int err, Function function) {
  switch (err) {
    case ENOENT:
      return ERR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return ERR_ACCESS_DENIED;
    case EEXIST:
      return ERR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
      return ERR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERR_INVALID_HANDLE;
    case EINVAL:
      return ERR_INVALID_FUNCTION;
    case ENOSPC:
    case EDQUOT:
      return function == Function::Create ? ERR_CANNOT_MAKE : ERR_GENERAL_FAILURE;
    case EIO:
      // What a DOS program sees once the critical-error handling fails a call.
      return ERR_FAIL_ON_INT24;
    case ENOMEM:
      return ERR_NOT_ENOUGH_MEMORY;
    case ENOLCK:
      return ERR_SHARING_BUFFER_EXCEEDED;
    case EAGAIN:
      return function == Function::Open || function == Function::Create ? ERR_SHARING_VIOLATION
                                                                        : ERR_LOCK_VIOLATION;
    default:
      return ERR_GENERAL_FAILURE;
  }
}

// The names the interrupt handler removes: files of the stand-in's own that
// still have their hidden name. Written only with the interrupts held off.
constexpr int kHiddenSlots = 4;
char hidden_names[kHiddenSlots][4096];
volatile sig_atomic_t hidden_used[kHiddenSlots];
char interrupt_note[1024];
volatile sig_atomic_t interrupt_note_length = 0;
bool named_temporaries_only = false;

// Holds SIGINT and SIGTERM off while it lives.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGINT);
    sigaddset(&both, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &both, &before_);
  }
  ~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t before_;
};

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

// Only async-signal-safe calls: it runs wherever the interrupt struck.
extern "C" void on_interrupt(int signal_number) {
  for (int i = 0; i < kHiddenSlots; ++i) {
    if (hidden_used[i] != 0) ::unlink(hidden_names[i]);
  }
  const sig_atomic_t length = interrupt_note_length;
  if (length > 0) {
    ssize_t ignored = ::write(2, interrupt_note, static_cast<std::size_t>(length));
    (void)ignored;
  }
  // The handler was reset on entry: this ends the process as the signal does.
  ::raise(signal_number);
}

// A write lease on a file is granted only while no other open of it exists on
// this machine, and the kernel breaks it, with a signal, at the next open or
// truncation by anyone. While a reader holds one, no other open can hold a
// region lock on the file, so its reads need not ask the host about them.
// The signal gives the lease back at once, so the other program's open waits
// no longer than that, and from then on every read asks again.
namespace lease {

constexpr int kSlots = 32;
// The descriptor of each lease (-1 for a free slot) and whether it still
// holds; the signal handler reads and writes them.
std::atomic<int> leased_fd[kSlots];
std::atomic<bool> holds[kSlots];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Only async-signal-safe calls: it runs wherever the break struck. Every
// lease goes back, not only the one the signal names: breaks that come
// together are one signal, and a lease kept through a break would be taken
// from the process by the kernel later, without a word.
extern "C" void on_break(int) {
  const int saved = errno;
  for (int i = 0; i < kSlots; ++i) {
    const int fd = leased_fd[i].load();
    if (fd < 0) continue;
    holds[i].store(false);
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  }
  errno = saved;
}

// A child made by fork shares the open files but not the signal of a break.
extern "C" void forget_in_child() {
  for (int i = 0; i < kSlots; ++i)
    holds[i].store(false);
}

bool handler_in_place() {
  static const bool ok = [] {
    for (int i = 0; i < kSlots; ++i)
      leased_fd[i].store(-1);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_break;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGIO, &action, nullptr) == 0 &&
           ::pthread_atfork(nullptr, nullptr, forget_in_child) == 0;
  }();
  return ok;
}

// Only where every open of the file goes through this kernel: on a network
// or cluster file system the opens and locks of other machines break no
// lease here.
bool local_file_system(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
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

// Takes a lease on `fd`, a descriptor open for reading only; the slot to ask
// `held` about, or -1 when there is none (another open exists, the file is
// another user's, ...).
int take(int fd) {
  if (!local_file_system(fd) || !handler_in_place()) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = -1;
    if (!leased_fd[i].compare_exchange_strong(free, fd)) continue;
    // Marked before it is asked for, so that a break right after the grant
    // clears it.
    holds[i].store(true);
    if (::fcntl(fd, F_SETOWN, ::getpid()) == 0 && ::fcntl(fd, F_SETSIG, SIGIO) == 0 &&
        ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
      return i;
    }
    holds[i].store(false);
    leased_fd[i].store(-1);
    return -1;
  }
  return -1;
}

bool held(int slot) {
  return slot >= 0 && holds[slot].load(std::memory_order_relaxed);
}

// Before the descriptor is closed.
void give_back(int slot) {
  if (slot < 0) return;
  const int fd = leased_fd[slot].load();
  holds[slot].store(false);
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  leased_fd[slot].store(-1);
}

}  // namespace lease

// Opens a host path. An open that breaks a lease comes back with EWOULDBLOCK
// (the host's opens do not block); a holder gives its lease back as soon as
// the signal arrives, this process at once, so the open is tried again for a
// while before the file counts as held.
int open_path(const char* path, int flags, mode_t mode = 0) {
  for (int tries = 0;; ++tries) {
    int fd = sys().open(path, flags, mode);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || tries == 100) return -1;
    if (tries > 0) {
      struct timespec ms = {0, 1000000};
      ::nanosleep(&ms, nullptr);
    }
  }
}

// A file of the stand-in's own is committed before it is named. Each stretch
// of it that a write completes is handed to the disk at once, so that the
// writing goes on while the run works and the commit waits only for the last
// stretch. Only a hint: the commit at the end still reports every error.
void start_writeback(int fd, std::int64_t offset, ssize_t written) {
  constexpr std::int64_t kStretch = std::int64_t{8} << 20;
  const std::int64_t end = offset + written;
  if (end / kStretch == offset / kStretch) return;
  ::sync_file_range(fd, static_cast<off_t>((end / kStretch - 1) * kStretch), kStretch,
                    SYNC_FILE_RANGE_WRITE);
}

// One open of a host file, or one of the standard devices.
class HostFile final : public OpenFile {
 public:
  HostFile(int fd, bool device) : OpenFile(device), fd_(fd) {}
  ~HostFile() override { release(); }

  // Closes the host descriptor; 0 or the host error. A file of the
  // stand-in's own that was never named goes with it.
  int release() {
    if (device() || fd_ < 0) return 0;
    lease::give_back(std::exchange(lease_slot, -1));
    int fd = std::exchange(fd_, -1);
    int err = sys().close(fd) == 0 ? 0 : errno;
    if (own && !hidden.empty()) {
      InterruptsHeld held;
      ::unlink(hidden.c_str());
      forget_hidden_name(hidden_slot);
    }
    own = false;
    return err;
  }

  int fd() const { return fd_; }
  bool host_readable = true;  // the descriptor was opened for reading
  bool host_writable = true;  // the descriptor was opened for writing
  // The host path of a file of the stand-in's own under its hidden name;
  // empty for an unnamed one.
  std::string hidden;
  int hidden_slot = -1;
  // Holds the exclusive sharing lock: no other open of the file can exist,
  // so none can hold a region lock, and transfers need not ask the host.
  bool sole_open = false;
  // The slot of the lease a reader holds while it may still hold, or -1.
  int lease_slot = -1;
  // No other open of the file exists, so none holds a region lock on it.
  bool alone() const { return sole_open || lease::held(lease_slot); }

 private:
  int fd_;
};

// Sets (or clears) an open-file-description lock; 0 or the host error. The
// lock belongs to the open file, as DOS's locks belong to its file table
// entry: two opens of one file conflict even inside one process.
int set_lock(int fd, short type, off_t start, off_t length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// True when another open file holds a lock on some of the bytes.
bool locked_elsewhere(int fd, std::int64_t start, std::int64_t length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

class PosixServices final : public HostServices {
 public:
  PosixServices();

  Reply create(const char* path, std::uint16_t attributes) override;
  Reply create_new(const char* path, std::uint16_t attributes) override;
  Reply remove(const char* path) override;
  Reply commit_directory(const char* path) override;
  Reply find_first(const char* path, std::uint16_t attributes) override;
  std::string host_error_text(std::int32_t host_error) override {
    return std::strerror(static_cast<int>(host_error));
  }
  std::uint32_t tick_count() override {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // 18.2 ticks a second: 182 ticks every 10 seconds.
    std::uint64_t tenths_of_ms = static_cast<std::uint64_t>(ts.tv_sec) * 10000u +
                                 static_cast<std::uint64_t>(ts.tv_nsec) / 100000u;
    return static_cast<std::uint32_t>(tenths_of_ms * 182u / 100000u);
  }
  EnvironmentValue environment(const char* name, std::string& value) override {
    // The host's texts are UTF-8.
    const char* text = std::getenv(name);
    if (text == nullptr) return EnvironmentValue::Unset;
    // Bytes that are no UTF-8 are no text a caller could type either.
    return cp437_from_utf8(text, value) == Cp437Text::Converted ? EnvironmentValue::Set
                                                                : EnvironmentValue::Unmappable;
  }
  void wait_hundredths(std::uint16_t n) override {
    struct timespec ts;
    ts.tv_sec = n / 100;
    ts.tv_nsec = static_cast<long>(n % 100) * 10000000L;
    while (::nanosleep(&ts, &ts) != 0) {
    }
  }

 private:
  Reply open_file(const char* path, const Mode& mode) override;
  Reply make_temporary(const char* path, const Mode& mode) override;
  Reply give_name(OpenFile& f, const char* path) override;
  std::uint16_t release(OpenFile& f) override;
  std::uint16_t file_size(OpenFile& f, std::int64_t& size) override;
  std::uint16_t lock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) override;
  void unlock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) override;
  std::uint16_t flush(OpenFile& f) override;
  std::int64_t transfer(OpenFile& f, unsigned char* data, std::size_t count, std::int64_t offset,
                        bool writing) override;
  std::int32_t set_end(OpenFile& f, std::int64_t offset) override;
  bool locked_by_another(OpenFile& f, std::int64_t start, std::int64_t length) override;
  Reply device_transfer(OpenFile& f, std::int16_t handle, unsigned char* data, std::uint16_t count,
                        bool writing) override;
  std::uint16_t dos_error(std::int32_t host_error, Function function) const override {
    return dos_error_for_errno(host_error, function);
  }
  bool disk_full(std::int32_t host_error) const override {
    return host_error == ENOSPC || host_error == EDQUOT || host_error == EFBIG;
  }

  Reply fail_errno(Function function, int err) {
    return fail(function, dos_error_for_errno(err, function), err);
  }
  HostFile* file(std::int16_t handle) const { return static_cast<HostFile*>(table_.find(handle)); }
  // Takes the sharing lock of a new open; 0 or the DOS error.
  std::uint16_t take_share_lock(HostFile& f, bool exclusive);

  void fill_transfer_area(const std::string& name, const struct stat& st, std::uint8_t attr);
};

PosixServices::PosixServices() {
  // 0 to 2 are the host's standard streams; AUX and PRN lead nowhere.
  for (std::int16_t h = 0; h < HandleTable::FIRST_FILE; ++h) {
    put_device(h, std::make_shared<HostFile>(h <= 2 ? h : -1, true));
  }
  // A write past the file size limit then comes back short instead of
  // ending the process.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// Where an entry exists the answer is 80, whatever the entry is.
Reply PosixServices::create_new(const char* path, std::uint16_t attributes) {
  if (std::uint16_t code = create_refusal(attributes); code != 0) {
    return fail(Function::CreateNew, code);
  }
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::CreateNew, r.error);
  if (has_wildcards(r.last)) return fail(Function::CreateNew, ERR_FILE_NOT_FOUND);
  if (r.exists) return fail(Function::CreateNew, ERR_FILE_EXISTS);
  int fd;
  do {
    fd = sys().open(r.host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail_errno(Function::CreateNew, errno);
  auto f = std::make_shared<HostFile>(fd, false);
  f->mode = 0x02;  // compatibility mode, read and write
  if (std::uint16_t code = take_share_lock(*f, false); code != 0) {
    return fail(Function::CreateNew, code, host_error_);
  }
  if ((attributes & ATTR_READONLY) != 0) ::fchmod(fd, 0400);
  return add_file(Function::CreateNew, f);
}

Reply PosixServices::make_temporary(const char* path, const Mode& m) {
  const std::uint8_t access = m.access;
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::CreateTemporary, r.error);
  const std::string directory = r.directory.empty() ? "." : r.directory;
  const int flags = (access == 1 ? O_WRONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY;
  auto f = std::make_shared<HostFile>(-1, false);
  int fd = -1;
#ifdef O_TMPFILE
  if (!named_temporaries_only) {
    do {
      fd = sys().open(directory.c_str(), flags | O_TMPFILE, 0600);
    } while (fd < 0 && errno == EINTR);
    // File systems without unnamed files say so in one of these ways.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      return fail_errno(Function::CreateTemporary, errno);
    }
  }
#endif
  if (fd >= 0) {
    f = std::make_shared<HostFile>(fd, false);
  } else {
    // A hidden name that holds the process id, made new as 5Bh makes files.
    InterruptsHeld held;
    const std::string stem = ".tarnvale-" + std::to_string(::getpid()) + "-";
    for (int n = 0; n < 100 && fd < 0; ++n) {
      std::string hidden = posix::join_path(directory, stem + std::to_string(n) + ".tmp");
      do {
        fd = sys().open(hidden.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return fail_errno(Function::CreateTemporary, errno);
      f = std::make_shared<HostFile>(fd, false);
      f->hidden = hidden;
      f->hidden_slot = keep_hidden_name(hidden);
    }
    if (fd < 0) return fail(Function::CreateTemporary, ERR_CANNOT_MAKE, EEXIST);
  }
  f->own = true;
  f->mode = m.byte;
  f->host_readable = access != 1;
  f->host_writable = true;
  if (std::uint16_t code = take_share_lock(*f, m.sharing == 1); code != 0) {
    return fail(Function::CreateTemporary, code, host_error_);
  }
  return add_file(Function::CreateTemporary, f);
}

Reply PosixServices::remove(const char* path) {
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::Delete, r.error);
  if (has_wildcards(r.last) || !r.exists) return fail(Function::Delete, ERR_FILE_NOT_FOUND);
  struct stat st;
  if (::lstat(r.host.c_str(), &st) != 0) return fail_errno(Function::Delete, errno);
  if (S_ISDIR(st.st_mode)) return fail(Function::Delete, ERR_ACCESS_DENIED);
  if (::unlink(r.host.c_str()) != 0) return fail_errno(Function::Delete, errno);
  return done(0);
}

Reply PosixServices::give_name(OpenFile& own_file, const char* path) {
  auto* f = static_cast<HostFile*>(&own_file);
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::Rename, r.error);
  if (has_wildcards(r.last)) return fail(Function::Rename, ERR_FILE_NOT_FOUND);
  // An entry of the name in any case is the file DOS would see there.
  if (r.exists) return fail(Function::Rename, ERR_FILE_EXISTS, EEXIST);
  int rc;
  if (f->hidden.empty()) {
    do {
      rc = ::linkat(f->fd(), "", AT_FDCWD, r.host.c_str(), AT_EMPTY_PATH);
    } while (rc != 0 && errno == EINTR);
    // Without the right to link by descriptor, the same through its name in /proc.
    if (rc != 0 && (errno == ENOENT || errno == EPERM || errno == EINVAL)) {
      const std::string by_fd = "/proc/self/fd/" + std::to_string(f->fd());
      do {
        rc = ::linkat(AT_FDCWD, by_fd.c_str(), AT_FDCWD, r.host.c_str(), AT_SYMLINK_FOLLOW);
      } while (rc != 0 && errno == EINTR);
    }
    if (rc != 0) return fail_errno(Function::Rename, errno);
  } else {
    InterruptsHeld held;
    do {
      rc = ::renameat2(AT_FDCWD, f->hidden.c_str(), AT_FDCWD, r.host.c_str(), RENAME_NOREPLACE);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system that cannot rename without replacing can still link so.
      do {
        rc = ::link(f->hidden.c_str(), r.host.c_str());
      } while (rc != 0 && errno == EINTR);
      if (rc == 0) ::unlink(f->hidden.c_str());
    }
    if (rc != 0) return fail_errno(Function::Rename, errno);
    forget_hidden_name(f->hidden_slot);
    f->hidden.clear();
  }
  f->own = false;
  return done(0);
}

Reply PosixServices::commit_directory(const char* path) {
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::Commit, r.error);
  int fd;
  do {
    fd = sys().open(r.directory.empty() ? "." : r.directory.c_str(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail_errno(Function::Commit, errno);
  int rc;
  do {
    rc = sys().fsync(fd);
  } while (rc != 0 && errno == EINTR);
  const int err = rc != 0 ? errno : 0;
  sys().close(fd);
  // A file system that has nothing to commit for a directory says EINVAL.
  if (err != 0 && err != EINVAL && err != EROFS) return fail_errno(Function::Commit, err);
  return done(0);
}

std::uint16_t PosixServices::take_share_lock(HostFile& f, bool exclusive) {
  // Whole-file locks of their own kind, which any descriptor can hold
  // whatever its access, and which never meet the region locks of 5Ch.
  int rc;
  do {
    rc = sys().flock(f.fd(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    f.sole_open = exclusive;
    return 0;
  }
  host_error_ = errno;
  if (errno == EWOULDBLOCK) return ERR_SHARING_VIOLATION;
  return dos_error_for_errno(errno, Function::Open);
}

Reply PosixServices::create(const char* path, std::uint16_t attributes) {
  if (std::uint16_t code = create_refusal(attributes); code != 0) {
    return fail(Function::Create, code);
  }
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::Create, r.error);
  if (has_wildcards(r.last)) return fail(Function::Create, ERR_FILE_NOT_FOUND);
  int fd;
  if (r.exists) {
    struct stat st;
    if (::stat(r.host.c_str(), &st) != 0) return fail_errno(Function::Create, errno);
    if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
      return fail(Function::Create, ERR_ACCESS_DENIED);
    }
    fd = open_path(r.host.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } else {
    // Owner-only: a users file holds passwords in the clear.
    fd = open_path(r.host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  }
  if (fd < 0) return fail_errno(Function::Create, errno);
  ::fcntl(fd, F_SETFL, 0);
  auto f = std::make_shared<HostFile>(fd, false);
  f->mode = 0x02;  // compatibility mode, read and write
  // The sharing check comes before the truncation, so that a file someone
  // holds denied is left whole.
  if (std::uint16_t code = take_share_lock(*f, false); code != 0) {
    return fail(Function::Create, code, host_error_);
  }
  if (sys().ftruncate(fd, 0) != 0) return fail_errno(Function::Create, errno);
  if ((attributes & ATTR_READONLY) != 0) {
    struct stat st;
    if (sys().fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~static_cast<mode_t>(0222));
  }
  return add_file(Function::Create, f);
}

Reply PosixServices::open_file(const char* path, const Mode& m) {
  const std::uint8_t access = m.access;
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::Open, r.error);
  if (has_wildcards(r.last)) return fail(Function::Open, ERR_FILE_NOT_FOUND);
  // No entry of the name in any case: what the host itself calls ENOENT.
  if (!r.exists) return fail(Function::Open, ERR_FILE_NOT_FOUND, ENOENT);
  struct stat st;
  if (::stat(r.host.c_str(), &st) != 0) return fail_errno(Function::Open, errno);
  if (S_ISDIR(st.st_mode)) return fail(Function::Open, ERR_ACCESS_DENIED);
  // The read-only attribute refuses writers, whoever runs the program.
  if (access != 0 && (st.st_mode & S_IWUSR) == 0) return fail(Function::Open, ERR_ACCESS_DENIED);

  // Exactly the access asked for: a file only read is never open for writing
  // on the host, so its closes change nothing a file watcher sees.
  const bool readable = access != 1;
  const bool writable = access != 0;
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                    (access == 0   ? O_RDONLY
                     : access == 1 ? O_WRONLY
                                   : O_RDWR);
  int fd = open_path(r.host.c_str(), flags);
  if (fd < 0) return fail_errno(Function::Open, errno);
  ::fcntl(fd, F_SETFL, 0);
  auto f = std::make_shared<HostFile>(fd, false);
  f->mode = m.byte;
  f->host_readable = readable;
  f->host_writable = writable;
  if (std::uint16_t code = take_share_lock(*f, m.sharing == 1); code != 0) {
    return fail(Function::Open, code, host_error_);
  }
  if (!writable && !f->sole_open) f->lease_slot = lease::take(fd);
  return add_file(Function::Open, f);
}

std::uint16_t PosixServices::release(OpenFile& f) {
  int err = static_cast<HostFile&>(f).release();
  host_error_ = err;
  return err == 0 || err == EINTR ? 0 : dos_error_for_errno(err, Function::Close);
}

Reply PosixServices::device_transfer(OpenFile& f, std::int16_t, unsigned char* data,
                                     std::uint16_t count, bool writing) {
  const int fd = static_cast<HostFile&>(f).fd();
  // Only standard input reads; AUX and PRN take everything and keep nothing.
  if (!writing) {
    if (fd != 0 || count == 0) return done(0);
    ssize_t n;
    do {
      n = ::read(0, data, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return fail_errno(Function::Read, errno);
    return done(static_cast<std::uint32_t>(n));
  }
  if (fd < 1 || count == 0) return done(count);
  std::size_t total = 0;
  while (total < count) {
    ssize_t n = ::write(fd, data + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  return done(static_cast<std::uint32_t>(total));
}

std::int64_t PosixServices::transfer(OpenFile& f, unsigned char* data, std::size_t count,
                                     std::int64_t offset, bool writing) {
  auto& h = static_cast<HostFile&>(f);
  const int fd = h.fd();
  for (;;) {
    ssize_t n = writing ? sys().pwrite(fd, data, count, static_cast<off_t>(offset))
                        : sys().pread(fd, data, count, static_cast<off_t>(offset));
    if (n > 0 && writing && h.own) start_writeback(fd, offset, n);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    host_error_ = errno;
    return -1;
  }
}

std::int32_t PosixServices::set_end(OpenFile& f, std::int64_t offset) {
  int rc;
  do {
    rc = sys().ftruncate(static_cast<HostFile&>(f).fd(), static_cast<off_t>(offset));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

bool PosixServices::locked_by_another(OpenFile& f, std::int64_t start, std::int64_t length) {
  auto& h = static_cast<HostFile&>(f);
  // A file open nowhere else has no other open to fear.
  return !h.alone() && locked_elsewhere(h.fd(), start, length);
}

std::uint16_t PosixServices::file_size(OpenFile& f, std::int64_t& size) {
  struct stat st;
  if (sys().fstat(static_cast<HostFile&>(f).fd(), &st) != 0) {
    host_error_ = errno;
    return dos_error_for_errno(errno, Function::Seek);
  }
  size = static_cast<std::int64_t>(st.st_size);
  return 0;
}

std::uint16_t PosixServices::lock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) {
  auto& h = static_cast<HostFile&>(f);
  // DOS locks are exclusive; a descriptor the host opened for reading only
  // can hold a shared one at most.
  int err = set_lock(h.fd(), h.host_writable ? F_WRLCK : F_RDLCK, static_cast<off_t>(offset),
                     static_cast<off_t>(length));
  host_error_ = err;
  if (err == EAGAIN || err == EACCES) return ERR_LOCK_VIOLATION;
  return err == 0 ? 0 : dos_error_for_errno(err, Function::Lock);
}

void PosixServices::unlock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) {
  set_lock(static_cast<HostFile&>(f).fd(), F_UNLCK, static_cast<off_t>(offset),
           static_cast<off_t>(length));
}

std::uint16_t PosixServices::flush(OpenFile& f) {
  int rc;
  do {
    rc = sys().fsync(static_cast<HostFile&>(f).fd());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno != EINVAL && errno != EROFS) {
    host_error_ = errno;
    return dos_error_for_errno(errno, Function::Commit);
  }
  return 0;
}

void PosixServices::fill_transfer_area(const std::string& name, const struct stat& st,
                                       std::uint8_t attr) {
  if (transfer_area_ == nullptr) return;
  std::uint8_t* dta = transfer_area_;
  struct tm t;
  time_t mtime = st.st_mtime;
  std::uint16_t dos_time = 0, dos_date = 0;
  if (::localtime_r(&mtime, &t) != nullptr && t.tm_year >= 80 && t.tm_year <= 207) {
    dos_time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    dos_date =
        static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  }
  dos::fill_transfer_area(dta, name, attr, dos_time, dos_date,
                          st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size));
}

Reply PosixServices::find_first(const char* path, std::uint16_t attributes) {
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::FindFirst, r.error);
  struct stat st;
  if (!has_wildcards(r.last)) {
    if (!r.exists || ::stat(r.host.c_str(), &st) != 0) {
      return fail(Function::FindFirst, ERR_NO_MORE_FILES);
    }
    std::string name = r.host.substr(r.host.find_last_of('/') + 1);
    std::uint8_t attr = attribute_of(name, st);
    if (!attributes_match(attr, attributes)) return fail(Function::FindFirst, ERR_NO_MORE_FILES);
    fill_transfer_area(name, st, attr);
    return Reply{};
  }
  DIR* dir = ::opendir(r.directory.empty() ? "." : r.directory.c_str());
  if (dir == nullptr) return fail(Function::FindFirst, ERR_PATH_NOT_FOUND);
  bool any = false;
  std::string best;
  struct stat best_st;
  std::uint8_t best_attr = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!wildcard_match(r.last, name)) continue;
    if (any && name >= best) continue;
    if (::stat(posix::join_path(r.directory, name).c_str(), &st) != 0) continue;
    std::uint8_t attr = attribute_of(name, st);
    if (!attributes_match(attr, attributes)) continue;
    any = true;
    best = name;
    best_st = st;
    best_attr = attr;
  }
  ::closedir(dir);
  if (!any) return fail(Function::FindFirst, ERR_NO_MORE_FILES);
  fill_transfer_area(best, best_st, best_attr);
  return Reply{};
}

}  // namespace

Services& host_services() {
  static PosixServices host;
  return host;
}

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
    sigemptyset(&on.sa_mask);
    sigaddset(&on.sa_mask, SIGINT);
    sigaddset(&on.sa_mask, SIGTERM);
    ::sigaction(signal_number, &on, nullptr);
  }
}

void set_interrupt_note(const char* note) {
  InterruptsHeld held;
  interrupt_note_length = 0;
  if (note == nullptr) return;
  std::size_t n = std::strlen(note);
  if (n > sizeof interrupt_note) n = sizeof interrupt_note;
  std::memcpy(interrupt_note, note, n);
  interrupt_note_length = static_cast<sig_atomic_t>(n);
}

namespace posix {

void use_named_temporaries_only(bool on) {
  named_temporaries_only = on;
}

}  // namespace posix

}  // namespace dos
