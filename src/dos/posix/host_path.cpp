/*
 * Resolves a DOS path to a host path; on failure `host` stays unchanged.
 */
#include "dos/host_path.h"

#include "dos/posix/paths.h"

namespace dos {

bool host_path(const char* path, std::string& host) {
  const posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return false;
  host = r.host;
  return true;
}

}  // namespace dos
