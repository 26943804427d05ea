// The system calls behind the POSIX host's file services, through one table
// that tests may change, so that every host error and the DOS error it
// becomes can be tried through the real host.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace dos::posix {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*fstat)(int fd, struct stat* st);
  int (*flock)(int fd, int operation);
};

// The table in force. A test that changes an entry puts the host's own back
// with `system_calls() = host_system_calls();`.
SystemCalls& system_calls();
SystemCalls host_system_calls();

}  // namespace dos::posix
