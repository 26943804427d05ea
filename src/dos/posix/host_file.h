// One open of a host file, or one of the standard devices, as the POSIX
// host keeps it behind a DOS handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/handle_table.h"
#include "dos/posix/background.h"

namespace dos::posix {

// Where no unnamed file can be made, a file of the stand-in's own is made in
// a new directory of its own (0700, a random name) inside the directory it
// is for, under a random name.
struct OwnDirectory {
  int parent = -1;     // the directory it was made in
  int directory = -1;  // the directory of its own, -1 where there is none
  std::string name;    // the directory's name in `parent`
  std::string file;    // the file's name in it
  std::string path;    // the directory's host path, for what is said of it
  int slot = -1;       // its slot with the interrupt handler
};

// Bytes of a file read ahead in one large host transfer, while a lease proves
// that no other open of the file exists.
struct Window {
  static constexpr std::size_t CAPACITY = std::size_t{1} << 20;
  std::unique_ptr<unsigned char[]> data;  // CAPACITY bytes, or null while there are none
  std::int64_t start = 0;                 // where data[0] stands in the file
  std::size_t length = 0;
  bool to_end = false;  // the file ended there
  bool filled = false;  // the bytes are there: the lease held and the host read them

  std::int64_t end() const { return start + static_cast<std::int64_t>(length); }
  // Holds the `count` bytes from `at` on, or all the file has of them.
  bool holds(std::int64_t at, std::uint32_t count) const {
    return filled && at >= start && (to_end || at + count <= end());
  }
};

// The window the reads are served from, and the one after it, which the
// host's own thread reads while they are.
struct ReadAhead {
  Window current;
  Window next;
  bool next_on_its_way = false;
  std::unique_ptr<Background> reader;
  int fd = -1;  // for the reader's job

  // Waits for the reader and lets both windows go.
  void drop();
};

class HostFile final : public OpenFile {
 public:
  HostFile(int fd, bool device) : OpenFile(device), fd_(fd) {}
  ~HostFile() override { release(); }

  // Closes the host descriptor; 0 or the host error. A file of the
  // stand-in's own that was never named goes with it.
  int release();

  // Removes what is left of the directory of its own, the file in it when
  // it was not named; a failed removal is reported with its name.
  void remove_own_directory();

  int fd() const { return fd_; }
  bool host_readable = true;  // the descriptor was opened for reading
  bool host_writable = true;  // the descriptor was opened for writing
  OwnDirectory own_directory;
  // Holds the exclusive sharing lock: no other open of the file can exist,
  // so none can hold a region lock, and transfers need not ask the host.
  bool sole_open = false;
  // The slot of the lease a reader holds while it may still hold, or -1.
  int lease_slot = -1;
  ReadAhead read_ahead;
  // The thread that writes out the gathered writes of a file of the
  // stand-in's own, once there is one.
  std::unique_ptr<Background> writer;
  GatheredWrites::Piece* outgoing = nullptr;  // what the writer writes out
  // No other open of the file exists, so none holds a region lock on it.
  bool alone() const;

 private:
  int fd_;
};

}  // namespace dos::posix
