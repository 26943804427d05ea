#include "dos/posix/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dos::posix {

namespace {

int open_file(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

}  // namespace

SystemCalls host_system_calls() {
  return SystemCalls{open_file, ::close, ::pread, ::pwrite, ::ftruncate, ::fsync, ::fstat, ::flock};
}

SystemCalls& system_calls() {
  static SystemCalls calls = host_system_calls();
  return calls;
}

}  // namespace dos::posix
