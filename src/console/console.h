// The console: one buffered text stream on standard output, and standard
// error for one-line diagnostics. It is the only writer of both: nothing
// else, no host included, writes to them or flushes them.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

void write(const char* text);
void write(const char* bytes, std::size_t count);
// Ends the line: a line end, then the stream is flushed.
void end_line();
void flush();

// One line on standard error, "tarnvale: " first: why something failed, a
// warning, what a run did. Standard output is left exactly as it is.
void diagnostic(std::string_view text);

}  // namespace console
