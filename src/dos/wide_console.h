// Text for a person at a terminal, written whatever the host's console takes.
#pragma once

#include <string_view>

namespace wide_console {

// Writes UTF-8 text to standard output. On a Windows console it goes through
// the console's wide-character output, so every character shows whatever the
// console's code page is. Anywhere else the bytes go out as they are, except
// that on Windows a line feed without a carriage return before it becomes
// CR LF, the way Windows text ends its lines. False when the write failed.
bool write(std::string_view utf8);

// The same for bytes in no particular character set: never turned into wide
// characters, so a console shows them in its own code page.
bool write_bytes(std::string_view bytes);

// Writes out what standard output still holds. False when that failed.
bool flush();

// Whether standard output is a terminal that shows ANSI colour sequences as
// colours (on a Windows console, once it has been asked to).
bool takes_colour();

}  // namespace wide_console
