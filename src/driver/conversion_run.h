// The walk over the source users file.
#pragma once

#include <cstdint>

// Converts the source users file into a new destination users file, the sysop
// record (with `sysop_password`) first. 0 on success, -1 on any failure; a
// partly written destination is left on disk.
std::int16_t convert_users_file(const char* source_path, const char* destination_path,
                                const char* sysop_password);
