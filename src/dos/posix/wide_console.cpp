#include "dos/wide_console.h"

#include <cstdio>

// A POSIX terminal takes UTF-8 as bytes.
namespace wide_console {

bool write(std::string_view utf8) {
  return write_bytes(utf8);
}

bool write_bytes(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

bool flush() {
  return std::fflush(stdout) == 0;
}

}  // namespace wide_console
