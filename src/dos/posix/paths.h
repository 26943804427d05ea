// DOS path rules on a host whose file names are case-sensitive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/directory_entry.h"

namespace dos::posix {

struct ResolvedPath {
  std::uint16_t error = 0;  // 0, or the DOS error (3: the directory part names nothing)
  std::string directory;    // host path of the directory that holds the last component
  std::string last;         // the last component as given (wildcards and all)
  std::string host;         // host path of the entry: the match found, or the name as given
  bool exists = false;      // the last component names an entry (no wildcards in it)
  // The host names of the entries a component matched apart from case when
  // it matched two or more, and so named none; `twin_of` is that component
  // when it stands for a directory (then `error` is 3), empty when it is
  // the last one (then `exists` is false).
  std::vector<std::string> twins;
  std::string twin_of;
  // The host's error when a directory could not be looked at for a reason
  // other than its absence; 0 otherwise.
  int host_error = 0;
};

// "\" and "/" both separate; each component without wildcards names the one
// entry it matches without regard to case, whatever that entry's case, and
// none when it matches two or more; "." and ".." keep their meaning; empty
// components are skipped. An empty path, a path that ends in a separator and
// a drive prefix name nothing (error 3).
ResolvedPath resolve_path(const char* path);

// Joins a host directory (empty for the current one) and an entry name.
std::string join_path(const std::string& directory, const std::string& name);

}  // namespace dos::posix
