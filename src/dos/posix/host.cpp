// The POSIX host: opening files, the standard devices and the machine facts.
#include <fcntl.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "dos/directory_entry.h"
#include "dos/posix/lease.h"
#include "dos/posix/paths.h"
#include "dos/posix/posix_services.h"
#include "dos/posix/system_calls.h"
#include "text/cp437.h"

namespace dos {

namespace posix {

namespace {

// Opens a host path. An open that breaks a lease comes back with EWOULDBLOCK
// (the host's opens do not block); a holder gives its lease back as soon as
// the signal arrives, this process at once, so the open is tried again for a
// while before the file counts as held.
int open_path(const char* path, int flags, mode_t mode = 0) {
  for (int tries = 0;; ++tries) {
    int fd = restarted([&] { return system_calls().openat(AT_FDCWD, path, flags, mode); });
    if (fd >= 0) return fd;
    if (errno != EWOULDBLOCK || tries == 100) return -1;
    if (tries > 0) {
      struct timespec ms = {0, 1000000};
      ::nanosleep(&ms, nullptr);
    }
  }
}

// The descriptor was opened without blocking, for the lease's sake; its
// transfers block as any file's do.
void clear_nonblocking(int fd) {
  system_calls().fcntl(fd, F_SETFL, 0);
}

}  // namespace

int HostFile::release() {
  if (device() || fd_ < 0) return 0;
  // The host's own threads are done with the descriptor first.
  read_ahead.drop();
  read_ahead.reader.reset();
  writer.reset();
  lease::give_back(std::exchange(lease_slot, -1));
  const int fd = std::exchange(fd_, -1);
  const int err = system_calls().close(fd) == 0 ? 0 : errno;
  remove_own_directory();
  own = false;
  return err;
}

bool HostFile::alone() const {
  return sole_open || lease::holds(lease_slot);
}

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

std::string PosixServices::host_error_text(std::int32_t host_error) {
  if (std::string own = own_error_text(host_error); !own.empty()) return own;
  return std::strerror(static_cast<int>(host_error));
}

std::uint32_t PosixServices::tick_count() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // 18.2 ticks a second: 182 ticks every 10 seconds.
  std::uint64_t tenths_of_ms = static_cast<std::uint64_t>(ts.tv_sec) * 10000u +
                               static_cast<std::uint64_t>(ts.tv_nsec) / 100000u;
  return static_cast<std::uint32_t>(tenths_of_ms * 182u / 100000u);
}

EnvironmentValue PosixServices::environment(const char* name, std::string& value) {
  // The host's texts are UTF-8.
  const char* text = std::getenv(name);
  if (text == nullptr) return EnvironmentValue::Unset;
  // Bytes that are no UTF-8 are no text a caller could type either.
  return cp437_from_utf8(text, value) == Cp437Text::CONVERTED ? EnvironmentValue::Set
                                                              : EnvironmentValue::Unmappable;
}

void PosixServices::wait_hundredths(std::uint16_t n) {
  struct timespec ts;
  ts.tv_sec = n / 100;
  ts.tv_nsec = static_cast<long>(n % 100) * 10000000L;
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

std::uint16_t PosixServices::place_of_new_file(const char* path, std::uint16_t attributes,
                                               ResolvedPath& r) {
  host_error_ = 0;
  if (std::uint16_t code = create_refusal(attributes); code != 0) return code;
  r = resolve_path(path);
  if (r.error != 0) {
    host_error_ = r.host_error;
    if (!r.twins.empty()) {
      note_case_twins(r.twin_of, r.twins);
      host_error_ = HOST_ERROR_CASE_TWINS;
    }
    return r.error;
  }
  if (has_wildcards(r.last)) {
    host_error_ = HOST_ERROR_WILDCARD;
    return ERR_FILE_NOT_FOUND;
  }
  return 0;
}

Reply PosixServices::create(const char* path, std::uint16_t attributes) {
  ResolvedPath r;
  if (std::uint16_t code = place_of_new_file(path, attributes, r); code != 0) {
    return fail(Function::Create, code, host_error_);
  }
  // A name that stands for more than one entry is no file to cut or make.
  if (!r.twins.empty()) return fail_path(Function::Create, r, ERR_ACCESS_DENIED);
  SystemCalls& sys = system_calls();
  int fd;
  if (r.exists) {
    struct stat st;
    if (sys.stat(r.host.c_str(), &st) != 0) return fail_errno(Function::Create, errno);
    if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
      return fail(Function::Create, ERR_ACCESS_DENIED);
    }
    fd = open_path(r.host.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } else {
    // Owner-only: a users file holds passwords in the clear.
    fd = open_path(r.host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  }
  if (fd < 0) return fail_errno(Function::Create, errno);
  clear_nonblocking(fd);
  auto f = std::make_shared<HostFile>(fd, false);
  f->mode = 0x02;  // compatibility mode, read and write
  // The sharing check comes before the truncation, so that a file someone
  // holds denied is left whole.
  if (std::uint16_t code = take_share_lock(*f, false); code != 0) {
    return fail(Function::Create, code, host_error_);
  }
  if (sys.ftruncate(fd, 0) != 0) return fail_errno(Function::Create, errno);
  if ((attributes & ATTR_READONLY) != 0) {
    struct stat st;
    if (sys.fstat(fd, &st) == 0) sys.fchmod(fd, st.st_mode & ~static_cast<mode_t>(0222));
  }
  return add_file(Function::Create, f);
}

Reply PosixServices::open_file(const char* path, const Mode& m) {
  const std::uint8_t access = m.access;
  ResolvedPath r = resolve_path(path);
  if (r.error != 0) return fail_path(Function::Open, r, r.error);
  if (has_wildcards(r.last)) return fail(Function::Open, ERR_FILE_NOT_FOUND);
  if (!r.twins.empty()) return fail_path(Function::Open, r, ERR_FILE_NOT_FOUND);
  // No entry of the name in any case: what the host itself calls ENOENT.
  if (!r.exists) {
    return fail(Function::Open, ERR_FILE_NOT_FOUND, r.host_error != 0 ? r.host_error : ENOENT);
  }
  struct stat st;
  if (system_calls().stat(r.host.c_str(), &st) != 0) return fail_errno(Function::Open, errno);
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
  clear_nonblocking(fd);
  auto f = std::make_shared<HostFile>(fd, false);
  f->mode = m.byte;
  f->host_readable = readable;
  f->host_writable = writable;
  if (std::uint16_t code = take_share_lock(*f, m.sharing == 1); code != 0) {
    return fail(Function::Open, code, host_error_);
  }
  if (!writable && !f->sole_open) f->lease_slot = lease::take(fd, f->shortfalls.writers_unseen);
  return add_file(Function::Open, f);
}

std::uint16_t PosixServices::release(OpenFile& f) {
  int err = static_cast<HostFile&>(f).release();
  host_error_ = err;
  return err == 0 || err == EINTR ? 0 : dos_error_for_errno(err, Function::Close);
}

}  // namespace posix

Services& host_services() {
  static posix::PosixServices host;
  return host;
}

}  // namespace dos
