// Where a DOS path leads on the host. The DOS services say nothing of what
// kind of entry a name is (a file, a directory, a device, a pipe), which the
// tools must know before they read one or put a file in its place.
#pragma once

#include <string>

namespace dos {

// The host's path for `path` by the DOS path rules: the entry its last
// component names, whatever its case, or, where no entry has that name, the
// name as given inside the directory found. False where the directory part
// names nothing.
bool host_path(const char* path, std::string& host);

}  // namespace dos
