// One open of a host file, or one of the standard devices, as the POSIX
// host keeps it behind a DOS handle.
#pragma once

#include <string>

#include "dos/handle_table.h"

namespace dos::posix {

class HostFile final : public OpenFile {
 public:
  HostFile(int fd, bool device) : OpenFile(device), fd_(fd) {}
  ~HostFile() override { release(); }

  // Closes the host descriptor; 0 or the host error. A file of the
  // stand-in's own that was never named goes with it.
  int release();

  int fd() const { return fd_; }
  bool host_readable = true;  // the descriptor was opened for reading
  bool host_writable = true;  // the descriptor was opened for writing
  // The host path of a file of the stand-in's own under its hidden name;
  // empty for an unnamed one.
  std::string hidden;
  int hidden_slot = -1;
  // Holds the exclusive sharing lock: no other open of the file can exist,
  // so none can hold a region lock, and transfers need not ask the host.
  bool sole_open = false;
  // The slot of the lease a reader holds while it may still hold, or -1.
  int lease_slot = -1;
  // No other open of the file exists, so none holds a region lock on it.
  bool alone() const;

 private:
  int fd_;
};

}  // namespace dos::posix
