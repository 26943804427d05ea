// The console: one buffered text stream on standard output.
#pragma once

#include <cstddef>
#include <string>

namespace console {

void write(const char* text);
void write(const char* bytes, std::size_t count);
// Ends the line: a line end, then the stream is flushed.
void end_line();
void flush();
// One whole line on standard error, which is not buffered.
void error_line(const std::string& text);

}  // namespace console
