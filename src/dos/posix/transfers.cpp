// The POSIX host: transfers, the end of a file, commits, and the locks of
// sharing and of regions.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "dos/posix/lease.h"
#include "dos/posix/posix_services.h"
#include "dos/posix/system_calls.h"

namespace dos::posix {

namespace {

// A file of the stand-in's own is committed before it is named. Each stretch
// of it that a write completes is handed to the disk at once, so that the
// writing goes on while the run works and the commit waits only for the last
// stretch. Only a hint: the commit at the end still reports every error.
void start_writeback(int fd, std::int64_t offset, ssize_t written) {
  constexpr std::int64_t kStretch = std::int64_t{8} << 20;
  const std::int64_t end = offset + written;
  if (end / kStretch == offset / kStretch) return;
  system_calls().sync_file_range(fd, static_cast<off_t>((end / kStretch - 1) * kStretch), kStretch,
                                 SYNC_FILE_RANGE_WRITE);
}

struct flock region(short type, std::int64_t start, std::int64_t length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  return fl;
}

// Sets (or clears) an open-file-description lock; 0 or the host error. The
// lock belongs to the open file, as DOS's locks belong to its file table
// entry: two opens of one file conflict even inside one process.
int set_lock(int fd, short type, std::int64_t start, std::int64_t length) {
  struct flock fl = region(type, start, length);
  return restarted([&] { return system_calls().fcntl_lock(fd, F_OFD_SETLK, &fl); }) == 0 ? 0
                                                                                         : errno;
}

// True when another open file holds a lock on some of the bytes.
bool locked_elsewhere(int fd, std::int64_t start, std::int64_t length) {
  struct flock fl = region(F_WRLCK, start, length);
  if (system_calls().fcntl_lock(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

}  // namespace

std::uint16_t PosixServices::take_share_lock(HostFile& f, bool exclusive) {
  // Whole-file locks of their own kind, which any descriptor can hold
  // whatever its access, and which never meet the region locks of 5Ch.
  const int rc = restarted(
      [&] { return system_calls().flock(f.fd(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); });
  if (rc == 0) {
    f.sole_open = exclusive;
    return 0;
  }
  host_error_ = errno;
  if (errno == EWOULDBLOCK) return ERR_SHARING_VIOLATION;
  return dos_error_for_errno(errno, Function::Open);
}

Reply PosixServices::device_transfer(OpenFile& f, std::int16_t, unsigned char* data,
                                     std::uint16_t count, bool writing) {
  const int fd = static_cast<HostFile&>(f).fd();
  SystemCalls& sys = system_calls();
  // Only standard input reads; AUX and PRN take everything and keep nothing.
  if (!writing) {
    if (fd != 0 || count == 0) return done(0);
    const ssize_t n = restarted([&] { return sys.read(0, data, count); });
    if (n < 0) return fail_errno(Function::Read, errno);
    return done(static_cast<std::uint32_t>(n));
  }
  if (fd < 1 || count == 0) return done(count);
  std::size_t total = 0;
  while (total < count) {
    const ssize_t n = restarted([&] { return sys.write(fd, data + total, count - total); });
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  return done(static_cast<std::uint32_t>(total));
}

std::int64_t PosixServices::transfer(OpenFile& f, unsigned char* data, std::size_t count,
                                     std::int64_t offset, bool writing) {
  auto& h = static_cast<HostFile&>(f);
  const int fd = h.fd();
  SystemCalls& sys = system_calls();
  const ssize_t n = restarted([&] {
    return writing ? sys.pwrite(fd, data, count, static_cast<off_t>(offset))
                   : sys.pread(fd, data, count, static_cast<off_t>(offset));
  });
  if (n < 0) {
    host_error_ = errno;
    return -1;
  }
  if (n > 0 && writing && h.own) start_writeback(fd, offset, n);
  return n;
}

namespace {

// One large transfer from `at` on; false where the host failed, and the read
// itself then says why.
bool fill(ReadAhead& r, int fd, std::int64_t at) {
  if (!r.data) r.data.reset(new (std::nothrow) unsigned char[ReadAhead::CAPACITY]);
  if (!r.data) return false;
  std::size_t got = 0;
  while (got < ReadAhead::CAPACITY) {
    const ssize_t n = restarted([&] {
      return system_calls().pread(fd, r.data.get() + got, ReadAhead::CAPACITY - got,
                                  static_cast<off_t>(at + static_cast<std::int64_t>(got)));
    });
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  r.start = at;
  r.length = got;
  r.to_end = got < ReadAhead::CAPACITY;
  return true;
}

}  // namespace

// While the lease holds, no other open of the file exists, so no one can have
// locked, written or cut the bytes since they were read. The kernel is asked
// before each large transfer; a break seen since drops what was read ahead,
// and from then on every read goes to the host and asks about locks.
std::int64_t PosixServices::read_ahead(OpenFile& f, unsigned char* data, std::uint32_t count) {
  auto& h = static_cast<HostFile&>(f);
  if (h.lease_slot < 0) return -1;
  ReadAhead& r = h.read_ahead;
  const std::int64_t at = f.position;
  const std::int64_t end = r.start + static_cast<std::int64_t>(r.length);
  const bool held = r.data && at >= r.start && (r.to_end || at + count <= end);
  if ((!held && (!lease::holds(h.lease_slot) || !fill(r, h.fd(), at))) ||
      !lease::still_held(h.lease_slot)) {
    r = ReadAhead{};
    return -1;
  }
  const std::int64_t available = r.start + static_cast<std::int64_t>(r.length) - at;
  const std::int64_t n = available < count ? (available > 0 ? available : 0) : count;
  if (n > 0) std::memcpy(data, r.data.get() + (at - r.start), static_cast<std::size_t>(n));
  return n;
}

std::int32_t PosixServices::set_end(OpenFile& f, std::int64_t offset) {
  const int fd = static_cast<HostFile&>(f).fd();
  const int rc =
      restarted([&] { return system_calls().ftruncate(fd, static_cast<off_t>(offset)); });
  return rc == 0 ? 0 : errno;
}

bool PosixServices::locked_by_another(OpenFile& f, std::int64_t start, std::int64_t length) {
  auto& h = static_cast<HostFile&>(f);
  // A file open nowhere else has no other open to fear.
  return !h.alone() && locked_elsewhere(h.fd(), start, length);
}

std::uint16_t PosixServices::file_size(OpenFile& f, std::int64_t& size) {
  struct stat st;
  if (system_calls().fstat(static_cast<HostFile&>(f).fd(), &st) != 0) {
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
  const int err = set_lock(h.fd(), h.host_writable ? F_WRLCK : F_RDLCK, offset, length);
  host_error_ = err;
  if (err == EAGAIN || err == EACCES) return ERR_LOCK_VIOLATION;
  return err == 0 ? 0 : dos_error_for_errno(err, Function::Lock);
}

void PosixServices::unlock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) {
  set_lock(static_cast<HostFile&>(f).fd(), F_UNLCK, offset, length);
}

std::uint16_t PosixServices::file_stamp(OpenFile& f, FileStamp& stamp) {
  struct stat st;
  if (system_calls().fstat(static_cast<HostFile&>(f).fd(), &st) != 0) {
    host_error_ = errno;
    return dos_error_for_errno(errno, Function::FileTime);
  }
  constexpr std::int64_t kBillion = 1000000000;
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kBillion + st.st_mtim.tv_nsec;
  stamp.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * kBillion + st.st_ctim.tv_nsec;
  return 0;
}

std::uint16_t PosixServices::flush(OpenFile& f) {
  const int fd = static_cast<HostFile&>(f).fd();
  const int rc = restarted([&] { return system_calls().fsync(fd); });
  if (rc != 0 && errno != EINVAL && errno != EROFS) {
    host_error_ = errno;
    return dos_error_for_errno(errno, Function::Commit);
  }
  return 0;
}

}  // namespace dos::posix
