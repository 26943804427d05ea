// What DOS reports for a POSIX host error.
#pragma once

#include <cstdint>

#include "dos/errors.h"

namespace dos::posix {

// The DOS error for `err`; `function` picks the reading of the few errors
// that mean different things for different services.
std::uint16_t dos_error_for_errno(int err, Function function);

// A full disk, a full quota or the file size limit: a write then comes back
// short, as on DOS.
bool disk_full(int err);

}  // namespace dos::posix
