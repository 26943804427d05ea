// The room a record of the source users file is read into.
#pragma once

#include <cstddef>

// The most bytes a file header, record header, body or footer may take.
inline constexpr std::size_t SOURCE_RECORD_BUFFER_SIZE = 16384;

// Behind the buffer's 16384 bytes lies a zeroed guard that no read writes: a
// length-prefixed text may read one byte past its field and a date text runs
// on until its year ends, and neither may leave memory the program owns.
inline constexpr std::size_t SOURCE_RECORD_GUARD_SIZE = 16;
