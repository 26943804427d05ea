// The buffer every read of the source users file lands in.
#pragma once

#include <cstdint>

#include "records/record_buffer.h"

extern std::uint8_t source_record_buffer[SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE];
