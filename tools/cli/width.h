// How wide the tools' lines may be: the terminal's width, as COLUMNS says it
// or the terminal itself, else 80 columns; the last two left free, where a
// terminal may wrap a line that fills it.
#pragma once

#include <cstddef>

// From COLUMNS (`columns`, nullptr when unset) and the width of the terminal
// standard output writes to (0 for none).
std::size_t line_width(const char* columns, unsigned terminal);

// The same for this process.
std::size_t report_columns();
