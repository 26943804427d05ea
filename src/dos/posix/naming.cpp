// The POSIX host: files made new, files of the stand-in's own and their
// naming, removal and the commit of a directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "dos/directory_entry.h"
#include "dos/posix/paths.h"
#include "dos/posix/posix_services.h"
#include "dos/posix/process.h"
#include "dos/posix/system_calls.h"
#include "dos/posix/temporaries.h"

namespace dos::posix {

namespace {

bool named_temporaries_only = false;

}  // namespace

void use_named_temporaries_only(bool on) {
  named_temporaries_only = on;
}

// Where an entry exists the answer is 80, whatever the entry is.
Reply PosixServices::create_new(const char* path, std::uint16_t attributes) {
  ResolvedPath r;
  if (std::uint16_t code = place_of_new_file(path, attributes, r); code != 0) {
    return fail(Function::CreateNew, code, host_error_);
  }
  if (r.exists) return fail(Function::CreateNew, ERR_FILE_EXISTS);
  SystemCalls& sys = system_calls();
  const int fd = restarted([&] {
    return sys.openat(AT_FDCWD, r.host.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  });
  if (fd < 0) return fail_errno(Function::CreateNew, errno);
  auto f = std::make_shared<HostFile>(fd, false);
  f->mode = 0x02;  // compatibility mode, read and write
  if (std::uint16_t code = take_share_lock(*f, false); code != 0) {
    return fail(Function::CreateNew, code, host_error_);
  }
  if ((attributes & ATTR_READONLY) != 0) sys.fchmod(fd, 0400);
  return add_file(Function::CreateNew, f);
}

Reply PosixServices::make_temporary(const char* path, const Mode& m) {
  const std::uint8_t access = m.access;
  ResolvedPath r = resolve_path(path);
  if (r.error != 0) return fail(Function::CreateTemporary, r.error);
  const std::string directory = r.directory.empty() ? "." : r.directory;
  const int flags = (access == 1 ? O_WRONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY;
  SystemCalls& sys = system_calls();
  auto f = std::make_shared<HostFile>(-1, false);
  int fd = -1;
#ifdef O_TMPFILE
  if (!named_temporaries_only) {
    fd =
        restarted([&] { return sys.openat(AT_FDCWD, directory.c_str(), flags | O_TMPFILE, 0600); });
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
      std::string hidden = join_path(directory, stem + std::to_string(n) + ".tmp");
      fd = restarted([&] {
        return sys.openat(AT_FDCWD, hidden.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
      });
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
  ResolvedPath r = resolve_path(path);
  if (r.error != 0) return fail(Function::Delete, r.error);
  if (has_wildcards(r.last) || !r.exists) return fail(Function::Delete, ERR_FILE_NOT_FOUND);
  SystemCalls& sys = system_calls();
  struct stat st;
  if (sys.lstat(r.host.c_str(), &st) != 0) return fail_errno(Function::Delete, errno);
  if (S_ISDIR(st.st_mode)) return fail(Function::Delete, ERR_ACCESS_DENIED);
  if (sys.unlinkat(AT_FDCWD, r.host.c_str(), 0) != 0) return fail_errno(Function::Delete, errno);
  return done(0);
}

Reply PosixServices::give_name(OpenFile& own_file, const char* path) {
  auto* f = static_cast<HostFile*>(&own_file);
  ResolvedPath r = resolve_path(path);
  if (r.error != 0) return fail(Function::Rename, r.error);
  if (has_wildcards(r.last)) return fail(Function::Rename, ERR_FILE_NOT_FOUND);
  // An entry of the name in any case is the file DOS would see there.
  if (r.exists) return fail(Function::Rename, ERR_FILE_EXISTS, EEXIST);
  SystemCalls& sys = system_calls();
  int rc;
  if (f->hidden.empty()) {
    rc =
        restarted([&] { return sys.linkat(f->fd(), "", AT_FDCWD, r.host.c_str(), AT_EMPTY_PATH); });
    // Without the right to link by descriptor, the same through its name in /proc.
    if (rc != 0 && (errno == ENOENT || errno == EPERM || errno == EINVAL)) {
      const std::string by_fd = "/proc/self/fd/" + std::to_string(f->fd());
      rc = restarted([&] {
        return sys.linkat(AT_FDCWD, by_fd.c_str(), AT_FDCWD, r.host.c_str(), AT_SYMLINK_FOLLOW);
      });
    }
    if (rc != 0) return fail_errno(Function::Rename, errno);
  } else {
    InterruptsHeld held;
    rc = restarted([&] {
      return sys.renameat2(AT_FDCWD, f->hidden.c_str(), AT_FDCWD, r.host.c_str(), RENAME_NOREPLACE);
    });
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system that cannot rename without replacing can still link so.
      rc = restarted(
          [&] { return sys.linkat(AT_FDCWD, f->hidden.c_str(), AT_FDCWD, r.host.c_str(), 0); });
      if (rc == 0) sys.unlinkat(AT_FDCWD, f->hidden.c_str(), 0);
    }
    if (rc != 0) return fail_errno(Function::Rename, errno);
    forget_hidden_name(f->hidden_slot);
    f->hidden.clear();
  }
  f->own = false;
  return done(0);
}

Reply PosixServices::commit_directory(const char* path) {
  ResolvedPath r = resolve_path(path);
  if (r.error != 0) return fail(Function::Commit, r.error);
  SystemCalls& sys = system_calls();
  const char* directory = r.directory.empty() ? "." : r.directory.c_str();
  const int fd = restarted([&] {
    return sys.openat(AT_FDCWD, directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0);
  });
  if (fd < 0) return fail_errno(Function::Commit, errno);
  const int rc = restarted([&] { return sys.fsync(fd); });
  const int err = rc != 0 ? errno : 0;
  sys.close(fd);
  // A file system that has nothing to commit for a directory says EINVAL.
  if (err != 0 && err != EINVAL && err != EROFS) return fail_errno(Function::Commit, err);
  return done(0);
}

}  // namespace dos::posix
