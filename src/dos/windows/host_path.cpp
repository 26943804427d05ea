#include "dos/host_path.h"

namespace dos {

// Windows finds names without regard to case and takes both separators
// itself: a DOS path is a host path.
bool host_path(const char* path, std::string& host) {
  if (*path == '\0') return false;
  host = path;
  return true;
}

}  // namespace dos
