/*
 * Fills a table with the C library's functions and keeps one copy for the whole process.
 * system_calls returns a reference to that copy, so an entry changed through it affects later
 * calls everywhere.
 */
#include "dos/posix/system_calls.h"

#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>

namespace dos::posix {

namespace {

// The C library's own forms are variadic or overloaded; the table takes
// plain functions.
int open_at(int directory, const char* path, int flags, mode_t mode) {
  return ::openat(directory, path, flags, mode);
}

int fcntl_number(int fd, int command, int argument) {
  return ::fcntl(fd, command, argument);
}

int fcntl_record(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}

}  // namespace

SystemCalls host_system_calls() {
  // Filled by position, so the order must follow the fields of SystemCalls. Neighbours such as
  // stat and lstat share a signature, and swapping them would still compile.
  return SystemCalls{
      open_at,   ::close,           ::read,       ::write,      ::pread,     ::pwrite,  ::ftruncate,
      ::fsync,   ::sync_file_range, ::fstat,      ::stat,       ::lstat,     ::fstatat, ::fstatfs,
      ::fchmod,  ::flock,           fcntl_number, fcntl_record, ::unlinkat,  ::linkat,  ::renameat2,
      ::mkdirat, ::opendir,         ::readdir,    ::closedir,   ::getrandom,
  };
}

SystemCalls& system_calls() {
  static SystemCalls calls = host_system_calls();
  return calls;
}

}  // namespace dos::posix
