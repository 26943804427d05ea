/*
 * Text and raw bytes alike go through the C library's stdout buffer, so a failed write may show
 * only at flush().
 */
#include "dos/wide_console.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool takes_colour() {
  const char* term = std::getenv("TERM");
  // An unset TERM counts as no colour.
  return ::isatty(STDOUT_FILENO) == 1 && term != nullptr && std::strcmp(term, "dumb") != 0;
}

}  // namespace wide_console
