// The buffer every read of the source users file lands in.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t SOURCE_RECORD_BUFFER_SIZE = 16384;

// Behind the buffer's 16384 bytes lies a zeroed guard that no read writes: a
// length-prefixed text may read one byte past its field and a date text runs
// on until its year ends, and neither may leave memory the program owns.
inline constexpr std::size_t SOURCE_RECORD_GUARD_SIZE = 16;

extern std::uint8_t source_record_buffer[SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE];
