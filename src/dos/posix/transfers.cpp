// The POSIX host: transfers, the end of a file, commits, and the locks of
// sharing and of regions.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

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
  constexpr std::int64_t STRETCH = std::int64_t{8} << 20;
  const std::int64_t end = offset + written;
  if (end / STRETCH == offset / STRETCH) return;
  system_calls().sync_file_range(fd, static_cast<off_t>((end / STRETCH - 1) * STRETCH), STRETCH,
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

namespace {

// One transfer at `offset`, from the caller's thread or the host's own.
ssize_t move_bytes(int fd, unsigned char* data, std::size_t count, std::int64_t offset,
                   bool writing, bool own, std::int32_t& error) {
  SystemCalls& sys = system_calls();
  const ssize_t n = restarted([&] {
    return writing ? sys.pwrite(fd, data, count, static_cast<off_t>(offset))
                   : sys.pread(fd, data, count, static_cast<off_t>(offset));
  });
  if (n < 0) {
    error = errno;
    return -1;
  }
  if (n > 0 && writing && own) start_writeback(fd, offset, n);
  return n;
}

// The writer's job: the piece out, as far as it goes.
void write_piece_out(void* file) {
  auto& h = *static_cast<HostFile*>(file);
  GatheredWrites::Piece& p = *h.outgoing;
  while (p.written < p.length) {
    const ssize_t n =
        move_bytes(h.fd(), p.data.get() + p.written, p.length - p.written,
                   p.start + static_cast<std::int64_t>(p.written), true, true, p.error);
    if (n <= 0) return;
    p.written += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::int64_t PosixServices::transfer(OpenFile& f, unsigned char* data, std::size_t count,
                                     std::int64_t offset, bool writing, std::int32_t& error) {
  auto& h = static_cast<HostFile&>(f);
  return move_bytes(h.fd(), data, count, offset, writing, h.own, error);
}

bool PosixServices::write_in_background(OpenFile& f, GatheredWrites::Piece& piece) {
  auto& h = static_cast<HostFile&>(f);
  if (!h.writer) h.writer.reset(new (std::nothrow) Background);
  if (!h.writer) return false;
  h.outgoing = &piece;
  return h.writer->start(write_piece_out, &h);
}

void PosixServices::wait_for_background(OpenFile& f) {
  auto& h = static_cast<HostFile&>(f);
  if (h.writer) h.writer->wait();
}

namespace {

// One large transfer from `at` on; the window is filled when it succeeded.
void fill(Window& w, int fd, std::int64_t at) {
  w.filled = false;
  if (!w.data) return;
  std::size_t got = 0;
  while (got < Window::CAPACITY) {
    std::int32_t error = 0;
    const ssize_t n = move_bytes(fd, w.data.get() + got, Window::CAPACITY - got,
                                 at + static_cast<std::int64_t>(got), false, false, error);
    // The read itself then goes to the host, and says why.
    if (n < 0) return;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  w.start = at;
  w.length = got;
  w.to_end = got < Window::CAPACITY;
  w.filled = true;
}

// The reader's job: the window after the current one.
void fill_next(void* read_ahead) {
  auto& r = *static_cast<ReadAhead*>(read_ahead);
  fill(r.next, r.fd, r.current.end());
}

bool has_room(Window& w) {
  if (!w.data) w.data.reset(new (std::nothrow) unsigned char[Window::CAPACITY]);
  return w.data != nullptr;
}

}  // namespace

void ReadAhead::drop() {
  if (reader) reader->wait();
  next_on_its_way = false;
  current = Window{};
  next = Window{};
}

// While the lease holds, no other open of the file exists, so no one can have
// locked, written or cut the bytes since they were read. The kernel is asked
// before each large transfer is made or handed to the reader; a break seen
// since drops what was read ahead, and from then on every read goes to the
// host and asks about locks. 1 MiB transfers in place of 2048-byte ones: see
// GatheredWrites for what both gave.
std::int64_t PosixServices::read_ahead(OpenFile& f, unsigned char* data, std::uint32_t count) {
  auto& h = static_cast<HostFile&>(f);
  if (h.lease_slot < 0) return -1;
  ReadAhead& r = h.read_ahead;
  // Most reads lie whole in the window.
  if (const std::int64_t at = f.position; r.current.filled && at >= r.current.start &&
                                          at + count <= r.current.end() &&
                                          lease::still_held(h.lease_slot)) {
    std::memcpy(data, r.current.data.get() + (at - r.current.start), count);
    return count;
  }
  return read_ahead_window(h, data, count);
}

std::int64_t PosixServices::read_ahead_window(HostFile& h, unsigned char* data,
                                              std::uint32_t count) {
  ReadAhead& r = h.read_ahead;
  OpenFile& f = h;
  // A lease lost is lost for good.
  const auto lost = [&h, &r] {
    r.drop();
    lease::give_back(std::exchange(h.lease_slot, -1));
    return -1;
  };
  const std::int64_t at = f.position;
  if (!lease::still_held(h.lease_slot)) return lost();
  if (!r.current.holds(at, count)) {
    // Read in order, the window is on its way already.
    if (r.next_on_its_way) {
      r.reader->wait();
      r.next_on_its_way = false;
      if (r.next.holds(at, count)) std::swap(r.current, r.next);
    }
    if (!r.current.holds(at, count)) {
      r.fd = h.fd();
      if (!lease::holds(h.lease_slot)) return lost();
      // Without the memory, or where the host failed, the read goes to the
      // host as it comes, and says why.
      if (!has_room(r.current)) return -1;
      fill(r.current, r.fd, at);
      if (!r.current.filled) return -1;
    }
    if (!r.current.to_end && has_room(r.next)) {
      if (!lease::holds(h.lease_slot)) return lost();
      if (!r.reader) r.reader.reset(new (std::nothrow) Background);
      r.next_on_its_way = r.reader && r.reader->start(fill_next, &r);
    }
  }
  if (!lease::still_held(h.lease_slot)) return lost();
  const std::int64_t available = r.current.end() - at;
  const std::int64_t n = available < count ? (available > 0 ? available : 0) : count;
  if (n > 0) {
    std::memcpy(data, r.current.data.get() + (at - r.current.start), static_cast<std::size_t>(n));
  }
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
  constexpr std::int64_t BILLION = 1000000000;
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * BILLION + st.st_mtim.tv_nsec;
  stamp.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * BILLION + st.st_ctim.tv_nsec;
  return 0;
}

// A file system that cannot commit a file says so with EINVAL or EROFS.
// Nothing the caller does would change that, so it is no failure of the
// call; the file keeps the host's words for whoever asks.
std::uint16_t PosixServices::flush(OpenFile& f) {
  const int fd = static_cast<HostFile&>(f).fd();
  const int rc = restarted([&] { return system_calls().fsync(fd); });
  const int err = rc != 0 ? errno : 0;
  f.shortfalls.data_not_committed = err == EINVAL || err == EROFS ? err : 0;
  if (err != 0 && f.shortfalls.data_not_committed == 0) {
    host_error_ = err;
    return dos_error_for_errno(err, Function::Commit);
  }
  return 0;
}

}  // namespace dos::posix
