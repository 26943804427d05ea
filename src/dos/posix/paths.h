// DOS path rules on a host whose file names are case-sensitive.
#pragma once

#include <cstdint>
#include <string>

#include "dos/directory_entry.h"

namespace dos::posix {

struct ResolvedPath {
  std::uint16_t error = 0;  // 0, or the DOS error (3: the directory part names nothing)
  std::string directory;    // host path of the directory that holds the last component
  std::string last;         // the last component as given (wildcards and all)
  std::string host;         // host path of the entry: the match found, or the name as given
  bool exists = false;      // the last component names an entry (no wildcards in it)
};

// "\" and "/" both separate; each component is matched exactly first, then
// without regard to case (the first such name in byte order); "." and ".."
// keep their meaning; empty components are skipped. An empty path, a path that
// ends in a separator and a drive prefix name nothing (error 3).
ResolvedPath resolve_path(const char* path);

// Joins a host directory (empty for the current one) and an entry name.
std::string join_path(const std::string& directory, const std::string& name);

}  // namespace dos::posix
