// The console: one buffered text stream on standard output.
#pragma once

#include <cstddef>

namespace console {

void write(const char* text);
void write(const char* bytes, std::size_t count);
// Ends the line: a line end, then the stream is flushed.
void end_line();
void flush();

}  // namespace console
