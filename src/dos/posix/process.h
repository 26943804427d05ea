// The process around the POSIX host: what an interrupt removes and says.
#pragma once

#include <string>

namespace dos::posix {

// A file of the stand-in's own in a directory of its own, for the interrupt
// handler to remove with its directory: the slot, or -1 when none is free.
int keep_own_file(int parent, const std::string& directory_name, int directory,
                  const std::string& file_name);
void forget_own_file(int slot);

}  // namespace dos::posix
