// The POSIX host behind the DOS services.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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
#include "text/cp437.h"

namespace dos {

namespace {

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

// The start of the byte that stands for the whole file in the sharing locks.
// It lies far beyond every region that 5Ch can lock (those end at 4 GiB), so
// the sharing locks of the opens never meet the region locks.
constexpr off_t kShareByte = static_cast<off_t>(1) << 62;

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

// One open of a host file, or one of the standard devices.
class HostFile final : public OpenFile {
 public:
  HostFile(int fd, bool device) : OpenFile(device), fd_(fd) {}
  ~HostFile() override { release(); }

  // Closes the host descriptor; 0 or the host error.
  int release() {
    if (device() || fd_ < 0) return 0;
    int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? 0 : errno;
  }

  int fd() const { return fd_; }
  bool host_readable = true;  // the descriptor was opened for reading
  bool host_writable = true;  // the descriptor was opened for writing
  // Holds the exclusive sharing lock: no other open of the file can exist,
  // so none can hold a region lock, and transfers need not ask the host.
  bool sole_open = false;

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
  Reply open(const char* path, std::uint8_t mode) override;
  Reply read(std::int16_t handle, void* buffer, std::uint16_t count) override;
  Reply write(std::int16_t handle, const void* buffer, std::uint16_t count) override;
  Reply find_first(const char* path, std::uint16_t attributes) override;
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
    switch (cp437_from_utf8(text, value)) {
      case Cp437Text::Converted:
        return EnvironmentValue::Set;
      case Cp437Text::NotUnicode:
        value = text;
        return EnvironmentValue::Set;
      case Cp437Text::Unmappable:
        break;
    }
    return EnvironmentValue::Unmappable;
  }
  void wait_hundredths(std::uint16_t n) override {
    struct timespec ts;
    ts.tv_sec = n / 100;
    ts.tv_nsec = static_cast<long>(n % 100) * 10000000L;
    while (::nanosleep(&ts, &ts) != 0) {
    }
  }

 private:
  std::uint16_t release(OpenFile& f) override;
  std::uint16_t file_size(OpenFile& f, std::int64_t& size) override;
  std::uint16_t lock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) override;
  void unlock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) override;
  std::uint16_t flush(OpenFile& f) override;

  Reply fail_errno(Function function, int err) {
    return fail(function, dos_error_for_errno(err, function));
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

std::uint16_t PosixServices::take_share_lock(HostFile& f, bool exclusive) {
  // The host grants an exclusive lock only through a descriptor open for
  // writing and a shared one only through one open for reading.
  short type = exclusive && f.host_writable ? F_WRLCK : F_RDLCK;
  if (type == F_RDLCK && !f.host_readable) return 0;
  int err = set_lock(f.fd(), type, kShareByte, 1);
  if (err == 0) {
    f.sole_open = type == F_WRLCK;
    return 0;
  }
  if (err == EAGAIN || err == EACCES) return ERR_SHARING_VIOLATION;
  return dos_error_for_errno(err, Function::Open);
}

Reply PosixServices::create(const char* path, std::uint16_t attributes) {
  if (std::uint16_t code = create_refusal(attributes); code != 0) {
    return fail(Function::Create, code);
  }
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::Create, r.error);
  if (posix::has_wildcards(r.last)) return fail(Function::Create, ERR_FILE_NOT_FOUND);
  int fd;
  if (r.exists) {
    struct stat st;
    if (::stat(r.host.c_str(), &st) != 0) return fail_errno(Function::Create, errno);
    if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
      return fail(Function::Create, ERR_ACCESS_DENIED);
    }
    do {
      fd = ::open(r.host.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
  } else {
    // Owner-only: a users file holds passwords in the clear.
    do {
      fd = ::open(r.host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) return fail_errno(Function::Create, errno);
  ::fcntl(fd, F_SETFL, 0);
  auto f = std::make_shared<HostFile>(fd, false);
  f->mode = 0x02;  // compatibility mode, read and write
  // The sharing check comes before the truncation, so that a file someone
  // holds denied is left whole.
  if (std::uint16_t code = take_share_lock(*f, false); code != 0) {
    return fail(Function::Create, code);
  }
  if (::ftruncate(fd, 0) != 0) return fail_errno(Function::Create, errno);
  if ((attributes & ATTR_READONLY) != 0) {
    struct stat st;
    if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~static_cast<mode_t>(0222));
  }
  return add_file(Function::Create, f);
}

Reply PosixServices::open(const char* path, std::uint8_t mode) {
  mode &= 0x7F;  // the private bit: host descriptors are never inherited
  const std::uint8_t access = mode & 0x0F;
  const std::uint8_t sharing = (mode >> 4) & 0x07;
  if (std::uint16_t code = open_refusal(access, sharing); code != 0) {
    return fail(Function::Open, code);
  }
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::Open, r.error);
  if (posix::has_wildcards(r.last) || !r.exists) return fail(Function::Open, ERR_FILE_NOT_FOUND);
  struct stat st;
  if (::stat(r.host.c_str(), &st) != 0) return fail_errno(Function::Open, errno);
  if (S_ISDIR(st.st_mode)) return fail(Function::Open, ERR_ACCESS_DENIED);
  // The read-only attribute refuses writers, whoever runs the program.
  if (access != 0 && (st.st_mode & S_IWUSR) == 0) return fail(Function::Open, ERR_ACCESS_DENIED);

  // Read and write on the host whenever it allows, so that every open can
  // take the locks DOS would grant it; the DOS access is checked here.
  bool readable = true, writable = true;
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd;
  do {
    fd = ::open(r.host.c_str(), flags | O_RDWR);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY) &&
      access != 2) {
    readable = access == 0;
    writable = access == 1;
    do {
      fd = ::open(r.host.c_str(), flags | (access == 0 ? O_RDONLY : O_WRONLY));
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) return fail_errno(Function::Open, errno);
  ::fcntl(fd, F_SETFL, 0);
  auto f = std::make_shared<HostFile>(fd, false);
  f->mode = mode;
  f->host_readable = readable;
  f->host_writable = writable;
  if (std::uint16_t code = take_share_lock(*f, sharing == 1); code != 0) {
    return fail(Function::Open, code);
  }
  return add_file(Function::Open, f);
}

std::uint16_t PosixServices::release(OpenFile& f) {
  int err = static_cast<HostFile&>(f).release();
  return err == 0 || err == EINTR ? 0 : dos_error_for_errno(err, Function::Close);
}

Reply PosixServices::read(std::int16_t handle, void* buffer, std::uint16_t count) {
  HostFile* f = file(handle);
  if (f == nullptr) return fail(Function::Read, ERR_INVALID_HANDLE);
  if (f->device()) {
    if (f->fd() != 0 || count == 0) return done(0);
    ssize_t n;
    do {
      n = ::read(0, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return fail_errno(Function::Read, errno);
    return done(static_cast<std::uint32_t>(n));
  }
  if (!f->may_transfer(false)) return fail(Function::Read, ERR_ACCESS_DENIED);
  if (count == 0) return done(0);
  if (!f->sole_open && locked_elsewhere(f->fd(), f->position, count)) {
    return fail(Function::Read, ERR_LOCK_VIOLATION);
  }
  const std::size_t wanted = room_for(*f, count);
  std::size_t total = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (total < wanted) {
    ssize_t n = ::pread(f->fd(), out + total, wanted - total,
                        static_cast<off_t>(f->position) + static_cast<off_t>(total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (total > 0) break;
      return fail_errno(Function::Read, errno);
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  f->position += static_cast<std::int64_t>(total);
  return done(static_cast<std::uint32_t>(total));
}

Reply PosixServices::write(std::int16_t handle, const void* buffer, std::uint16_t count) {
  HostFile* f = file(handle);
  if (f == nullptr) return fail(Function::Write, ERR_INVALID_HANDLE);
  if (f->device()) {
    if (f->fd() < 1 || count == 0) return done(count);
    std::size_t total = 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    while (total < count) {
      ssize_t n = ::write(f->fd(), in + total, count - total);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    return done(static_cast<std::uint32_t>(total));
  }
  if (!f->may_transfer(true)) return fail(Function::Write, ERR_ACCESS_DENIED);
  if (count == 0) {
    // A write of nothing sets the end of the file at the file pointer. DOS
    // checks the locks over the 64 KiB from there.
    if (!f->sole_open && locked_elsewhere(f->fd(), f->position, 0xFFFF)) {
      return fail(Function::Write, ERR_LOCK_VIOLATION);
    }
    int rc;
    do {
      rc = ::ftruncate(f->fd(), static_cast<off_t>(f->position));
    } while (rc != 0 && errno == EINTR);
    // Like DOS, an extension that runs out of room is reported as done.
    if (rc != 0 && errno != ENOSPC && errno != EDQUOT && errno != EFBIG) {
      return fail_errno(Function::Write, errno);
    }
    return done(0);
  }
  if (!f->sole_open && locked_elsewhere(f->fd(), f->position, count)) {
    return fail(Function::Write, ERR_LOCK_VIOLATION);
  }
  const std::size_t wanted = room_for(*f, count);
  std::size_t total = 0;
  const auto* in = static_cast<const unsigned char*>(buffer);
  while (total < wanted) {
    ssize_t n = ::pwrite(f->fd(), in + total, wanted - total,
                         static_cast<off_t>(f->position) + static_cast<off_t>(total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A full disk or the file size limit gives a short write, as on DOS.
      if (total > 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
      return fail_errno(Function::Write, errno);
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  f->position += static_cast<std::int64_t>(total);
  return done(static_cast<std::uint32_t>(total));
}

std::uint16_t PosixServices::file_size(OpenFile& f, std::int64_t& size) {
  struct stat st;
  if (::fstat(static_cast<HostFile&>(f).fd(), &st) != 0) {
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
    rc = ::fsync(static_cast<HostFile&>(f).fd());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno != EINVAL && errno != EROFS)
    return dos_error_for_errno(errno, Function::Commit);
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
  if (!posix::has_wildcards(r.last)) {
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
    if (!posix::wildcard_match(r.last, name)) continue;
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

}  // namespace dos
