// The POSIX host: files made new, files of the stand-in's own and their
// naming, removal and the commit of a directory.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "dos/directory_entry.h"
#include "dos/posix/paths.h"
#include "dos/posix/posix_services.h"
#include "dos/posix/process.h"
#include "dos/posix/system_calls.h"
#include "dos/posix/temporaries.h"

namespace dos::posix {

namespace {

bool named_temporaries_only = false;

// The longest entry name the host's file systems take.
constexpr std::size_t LONGEST_NAME = 255;

// A name nobody can foresee, so nobody can plant it to block the run.
bool random_name(const char* prefix, std::string& name) {
  unsigned char bytes[8];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n =
        restarted([&] { return system_calls().getrandom(bytes + got, sizeof bytes - got, 0); });
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  static const char DIGITS[] = "0123456789abcdef";
  name = prefix;
  for (unsigned char b : bytes) {
    name.push_back(DIGITS[b >> 4]);
    name.push_back(DIGITS[b & 0x0F]);
  }
  return true;
}

int open_directory(int at, const char* path, int extra_flags = 0) {
  return restarted([&] {
    return system_calls().openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags, 0);
  });
}

std::string host_words(int err) {
  return std::strerror(err);
}

}  // namespace

void use_named_temporaries_only(bool on) {
  named_temporaries_only = on;
}

Reply PosixServices::fail_path(Function function, const ResolvedPath& r, std::uint16_t code) {
  if (r.twins.empty()) return fail(function, code, r.host_error);
  note_case_twins(r.twin_of, r.twins);
  return fail(function, code, HOST_ERROR_CASE_TWINS);
}

// Where an entry exists the answer is 80, whatever the entry is.
Reply PosixServices::create_new(const char* path, std::uint16_t attributes) {
  ResolvedPath r;
  if (std::uint16_t code = place_of_new_file(path, attributes, r); code != 0) {
    return fail(Function::CreateNew, code, host_error_);
  }
  if (r.exists) return fail(Function::CreateNew, ERR_FILE_EXISTS, EEXIST);
  if (!r.twins.empty()) return fail_path(Function::CreateNew, r, ERR_FILE_EXISTS);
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

// The name the file is to get is checked first, so that a name it can never
// have fails here, before anything is written.
Reply PosixServices::make_temporary(const char* path, const Mode& m) {
  const Function F = Function::CreateTemporary;
  ResolvedPath r = resolve_path(path);
  if (r.error != 0) return fail_path(F, r, r.error);
  if (has_wildcards(r.last)) return fail(F, ERR_FILE_NOT_FOUND, HOST_ERROR_WILDCARD);
  if (r.last.size() > LONGEST_NAME) return fail(F, ERR_PATH_NOT_FOUND, ENAMETOOLONG);
  if (r.exists) return fail(F, ERR_FILE_EXISTS, EEXIST);
  if (!r.twins.empty()) return fail_path(F, r, ERR_FILE_EXISTS);

  const std::string directory = r.directory.empty() ? "." : r.directory;
  const int flags = (m.access == 1 ? O_WRONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY;
  SystemCalls& sys = system_calls();
  std::shared_ptr<HostFile> f;
#ifdef O_TMPFILE
  if (!named_temporaries_only) {
    const int fd =
        restarted([&] { return sys.openat(AT_FDCWD, directory.c_str(), flags | O_TMPFILE, 0600); });
    // File systems without unnamed files say so in one of these ways.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      return fail_errno(F, errno);
    }
    if (fd >= 0) f = std::make_shared<HostFile>(fd, false);
  }
#endif
  if (!f) {
    OwnDirectory own;
    if (std::uint16_t code = make_own_directory(r.directory, own); code != 0) {
      return fail(F, code, host_error_);
    }
    if (!random_name("", own.file)) {
      host_error_ = errno;
    } else {
      const int fd = restarted([&] {
        return sys.openat(own.directory, own.file.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW,
                          0600);
      });
      if (fd >= 0) {
        f = std::make_shared<HostFile>(fd, false);
        own.slot = keep_own_file(own.parent, own.name, own.directory, own.file);
        f->own_directory = std::move(own);
      } else {
        host_error_ = errno;
      }
    }
    if (!f) {
      HostFile empty(-1, false);
      empty.own_directory = std::move(own);
      empty.remove_own_directory();
      return fail_errno(F, host_error_);
    }
  }
  f->own = true;
  f->mode = m.byte;
  f->host_readable = m.access != 1;
  f->host_writable = true;
  if (std::uint16_t code = take_share_lock(*f, m.sharing == 1); code != 0) {
    return fail(F, code, host_error_);
  }
  return add_file(F, f);
}

std::uint16_t PosixServices::make_own_directory(const std::string& directory, OwnDirectory& own) {
  SystemCalls& sys = system_calls();
  own.parent = open_directory(AT_FDCWD, directory.empty() ? "." : directory.c_str());
  host_error_ = own.parent < 0 ? errno : EEXIST;
  // A random name taken already is another's: the next one.
  for (int tries = 0; own.parent >= 0 && tries < 8; ++tries) {
    if (!random_name(".tarnvale-", own.name)) {
      host_error_ = errno;
      break;
    }
    if (restarted([&] { return sys.mkdirat(own.parent, own.name.c_str(), 0700); }) != 0) {
      host_error_ = errno;
      if (errno == EEXIST) continue;
      break;
    }
    own.path = join_path(directory, own.name);
    own.directory = open_directory(own.parent, own.name.c_str(), O_NOFOLLOW);
    struct stat st;
    // Made a moment ago, it must still be the run's own: a directory of this
    // user that no one else may use.
    if (own.directory >= 0 && sys.fstat(own.directory, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0) {
      return 0;
    }
    host_error_ = own.directory < 0 ? errno : EACCES;
    if (own.directory >= 0) sys.close(std::exchange(own.directory, -1));
    break;
  }
  own.name.clear();
  if (own.parent >= 0) sys.close(std::exchange(own.parent, -1));
  return dos_error_for_errno(host_error_, Function::CreateTemporary);
}

void HostFile::remove_own_directory() {
  OwnDirectory& d = own_directory;
  SystemCalls& sys = system_calls();
  if (d.directory >= 0) {
    // Gone already once the file was named by a rename; left as a second
    // link where it was named by a link.
    if (!d.file.empty() && sys.unlinkat(d.directory, d.file.c_str(), 0) != 0 && errno != ENOENT) {
      report_cleanup_failure("removing " + join_path(d.path, d.file) + ": " + host_words(errno));
    }
    // Whoever may write the directory it stands in could have moved it and
    // put another at its name: only its own is removed.
    struct stat at_name, mine;
    if (sys.fstatat(d.parent, d.name.c_str(), &at_name, AT_SYMLINK_NOFOLLOW) != 0 ||
        sys.fstat(d.directory, &mine) != 0) {
      report_cleanup_failure("removing " + d.path + ": " + host_words(errno));
    } else if (at_name.st_dev != mine.st_dev || at_name.st_ino != mine.st_ino) {
      report_cleanup_failure("removing " + d.path +
                             ": another entry took its place; the run's own was moved");
    } else if (sys.unlinkat(d.parent, d.name.c_str(), AT_REMOVEDIR) != 0) {
      report_cleanup_failure("removing " + d.path + ": " + host_words(errno));
    }
    forget_own_file(d.slot);
    sys.close(d.directory);
  }
  if (d.parent >= 0) sys.close(d.parent);
  d = OwnDirectory{};
}

Reply PosixServices::remove(const char* path) {
  ResolvedPath r = resolve_path(path);
  if (r.error != 0) return fail_path(Function::Delete, r, r.error);
  if (has_wildcards(r.last)) return fail(Function::Delete, ERR_FILE_NOT_FOUND);
  if (!r.exists) return fail_path(Function::Delete, r, ERR_FILE_NOT_FOUND);
  SystemCalls& sys = system_calls();
  struct stat st;
  if (sys.lstat(r.host.c_str(), &st) != 0) return fail_errno(Function::Delete, errno);
  if (S_ISDIR(st.st_mode)) return fail(Function::Delete, ERR_ACCESS_DENIED);
  if (sys.unlinkat(AT_FDCWD, r.host.c_str(), 0) != 0) return fail_errno(Function::Delete, errno);
  return done(0);
}

// In one step that never replaces an entry, then the entry is checked to be
// the file itself: in a directory others may write to, the entry could be
// taken away and another put in its place.
Reply PosixServices::give_name(OpenFile& own_file, const char* path) {
  const Function F = Function::Rename;
  auto* f = static_cast<HostFile*>(&own_file);
  ResolvedPath r = resolve_path(path);
  if (r.error != 0) return fail_path(F, r, r.error);
  if (has_wildcards(r.last)) return fail(F, ERR_FILE_NOT_FOUND, HOST_ERROR_WILDCARD);
  // An entry of the name in any case is the file DOS would see there.
  if (r.exists) return fail(F, ERR_FILE_EXISTS, EEXIST);
  if (!r.twins.empty()) return fail_path(F, r, ERR_FILE_EXISTS);
  SystemCalls& sys = system_calls();
  const int to = open_directory(AT_FDCWD, r.directory.empty() ? "." : r.directory.c_str());
  if (to < 0) return fail_errno(F, errno);
  const char* name = r.last.c_str();
  OwnDirectory& own = f->own_directory;
  int rc;
  if (own.directory < 0) {
    rc = restarted([&] { return sys.linkat(f->fd(), "", to, name, AT_EMPTY_PATH); });
    // Without the right to link by descriptor, the same through its name in /proc.
    if (rc != 0 && (errno == ENOENT || errno == EPERM || errno == EINVAL)) {
      const std::string by_fd = "/proc/self/fd/" + std::to_string(f->fd());
      rc = restarted(
          [&] { return sys.linkat(AT_FDCWD, by_fd.c_str(), to, name, AT_SYMLINK_FOLLOW); });
    }
  } else {
    rc = restarted(
        [&] { return sys.renameat2(own.directory, own.file.c_str(), to, name, RENAME_NOREPLACE); });
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system that cannot rename without replacing can still link so.
      rc = restarted([&] { return sys.linkat(own.directory, own.file.c_str(), to, name, 0); });
    }
  }
  if (rc != 0) {
    const int err = errno;
    sys.close(to);
    return fail_errno(F, err);
  }
  struct stat named, mine;
  const bool looked =
      sys.fstatat(to, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sys.fstat(f->fd(), &mine) == 0;
  const int err = looked || errno == ENOENT ? 0 : errno;
  const bool same = looked && named.st_dev == mine.st_dev && named.st_ino == mine.st_ino;
  sys.close(to);
  // The file is no longer where it was made, and what is left of that place
  // goes: its close removes nothing more.
  f->own = false;
  f->remove_own_directory();
  if (err != 0) return fail_errno(F, err);
  if (!same) return fail(F, ERR_FILE_EXISTS, HOST_ERROR_REPLACED);
  return done(0);
}

Reply PosixServices::commit_directory(const char* path) {
  ResolvedPath r = resolve_path(path);
  if (r.error != 0) return fail_path(Function::Commit, r, r.error);
  SystemCalls& sys = system_calls();
  const int fd =
      open_directory(AT_FDCWD, r.directory.empty() ? "." : r.directory.c_str(), O_NOCTTY);
  if (fd < 0) return fail_errno(Function::Commit, errno);
  const int rc = restarted([&] { return sys.fsync(fd); });
  const int err = rc != 0 ? errno : 0;
  sys.close(fd);
  // A file system that cannot commit a directory says EINVAL or EROFS: no
  // failure, but the files named into it keep the host's words.
  if (err == EINVAL || err == EROFS) {
    note_directory_not_committed(path, err);
  } else if (err != 0) {
    return fail_errno(Function::Commit, err);
  }
  return done(0);
}

}  // namespace dos::posix
