// The system calls behind the POSIX host, through one table that tests may
// change, so that every host error and the DOS error it becomes can be tried
// through the real host. Every call the host makes on files, directories,
// descriptors and locks goes through it, the interrupt handler's removals
// included; only the process's own set-up (signal dispositions and masks,
// the standard handles at start), the clock and the sleeps do not.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstddef>

namespace dos::posix {

struct SystemCalls {
  int (*openat)(int directory, const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*sync_file_range)(int fd, off_t offset, off_t count, unsigned int flags);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  // lstat of an entry of an open directory.
  int (*fstatat)(int directory, const char* name, struct stat* st, int flags);
  int (*fstatfs)(int fd, struct statfs* fs);
  int (*fchmod)(int fd, mode_t mode);
  int (*flock)(int fd, int operation);
  // fcntl with a whole number (leases, owners, signals, status flags) and
  // with a lock record (the open-file-description locks).
  int (*fcntl)(int fd, int command, int argument);
  int (*fcntl_lock)(int fd, int command, struct flock* lock);
  int (*unlinkat)(int directory, const char* name, int flags);
  int (*linkat)(int from_directory, const char* from, int to_directory, const char* to, int flags);
  int (*renameat2)(int from_directory, const char* from, int to_directory, const char* to,
                   unsigned int flags);
  int (*mkdirat)(int directory, const char* name, mode_t mode);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* dir);
  int (*closedir)(DIR* dir);
  ssize_t (*getrandom)(void* buffer, size_t count, unsigned int flags);
};

// The table in force. A test that changes an entry puts the host's own back
// with `system_calls() = host_system_calls();`.
SystemCalls& system_calls();
SystemCalls host_system_calls();

// Makes `call` again for as long as a signal interrupts it: its result, -1
// with errno for any other failure.
template <typename Call>
auto restarted(Call call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace dos::posix
