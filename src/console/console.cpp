/*
 * Text from both write forms gathers in stdio's buffer, and end_line or flush pushes it out.
 */
#include "console/console.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace console {

void write(const char* text) {
  write(text, std::strlen(text));
}

void write(const char* bytes, std::size_t count) {
  if (count != 0) std::fwrite(bytes, 1, count, stdout);
}

void end_line() {
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void flush() {
  std::fflush(stdout);
}

void diagnostic(std::string_view text) {
  // Joined first, so that prefix, text and line end go out in one fwrite.
  std::string line = "tarnvale: ";
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace console
