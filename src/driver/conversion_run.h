// The walk over the source users file.
#pragma once

#include <cstdint>

// What a run did, for the summary after it.
struct ConversionCounts {
  std::uint32_t usersWritten = 0;    // user records after the sysop record
  std::uint32_t recordsSkipped = 0;  // source records read that stood for no user
};

// How standard error names the two files: as the sysop typed them, where the
// paths the run opens are upper-cased.
struct ShownNames {
  const char* source;
  const char* destination;
};

// Converts the source users file into a new destination users file, the sysop
// record (with `sysop_password`) first. 0 on success, -1 on any failure, with
// one line on standard error that says what failed and why, naming the files
// as `shown` does (as their paths where it is null). The destination appears
// whole, committed to the disk, or not at all: it is written into a file of
// the run's own and named only at the end, never replacing anything that
// appeared at its name meanwhile.
std::int16_t convert_users_file(const char* source_path, const char* destination_path,
                                const char* sysop_password, ConversionCounts* counts = nullptr,
                                const ShownNames* shown = nullptr);
