// The process's table of DOS handles, the same for every host.
//
// DOS gives a process 20 handles: 0 to 4 are the standard devices and files
// get the lowest free one. A handle names an open file (DOS's system file
// table entry); handles made by duplicating (45h) name the same open file, so
// they share its file pointer, its mode and its locked regions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/gathered_writes.h"

namespace dos {

// A region locked through an open file (5Ch).
struct Region {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// One open of a file. A host derives its own record from it.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(bool device) : device_(device) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  virtual ~OpenFile() = default;

  // The open-mode byte it was opened with (access in bits 0-2, sharing in 4-6).
  std::uint8_t mode = 0;
  // A file of the stand-in's own that has not been named yet: it goes when
  // its last handle is closed.
  bool own = false;
  // The file pointer. It may lie before the start of the file after a seek
  // from the current position or the end; a transfer there fails.
  std::int64_t position = 0;
  // The writes held back for a file no other program can see, or null for a
  // file every write of which goes to the host at once.
  std::unique_ptr<GatheredWrites> gathered;
  Shortfalls shortfalls;
  // The path it was given by a naming, as the caller gave it.
  std::string named;

  // One of the standard devices in handles 0 to 4 rather than a file.
  bool device() const { return device_; }
  std::uint8_t access() const { return mode & 0x07; }
  bool may_read() const { return access() != 1; }
  bool may_write() const { return access() != 0; }
  // The access allows it and the file pointer is not before the start.
  bool may_transfer(bool writing) const {
    return (writing ? may_write() : may_read()) && position >= 0;
  }

  // 0 when the region can be locked through this open file, else 33: a
  // region of length 0, one that runs past 4 GiB, and one that overlaps a
  // region already locked here (DOS neither nests nor merges locks).
  std::uint16_t check_new_region(std::uint32_t offset, std::uint32_t length) const;
  void add_region(std::uint32_t offset, std::uint32_t length);
  // Unlocking needs exactly the offset and length of one locked region.
  bool remove_region(std::uint32_t offset, std::uint32_t length);
  const std::vector<Region>& regions() const { return regions_; }

 private:
  bool device_ = false;
  std::vector<Region> regions_;
};

class HandleTable {
 public:
  static constexpr std::int16_t SIZE = 20;
  static constexpr std::int16_t FIRST_FILE = 5;

  // Puts `file` in the lowest free slot; -1 when every slot is taken.
  std::int16_t add(std::shared_ptr<OpenFile> file);
  // Puts `file` in slot `handle` (the standard devices at start-up).
  void put(std::int16_t handle, std::shared_ptr<OpenFile> file);
  // The open file behind `handle`, or null when the handle is not open.
  OpenFile* find(std::int16_t handle) const {
    if (handle < 0 || handle >= SIZE) return nullptr;
    return slots_[handle].get();
  }
  // Empties the slot and hands back what it held (null when it was empty).
  std::shared_ptr<OpenFile> remove(std::int16_t handle);
  // A second handle for the open file behind `handle`; -1 when the table is
  // full or `handle` is not open.
  std::int16_t duplicate(std::int16_t handle);
  bool full() const;

 private:
  std::array<std::shared_ptr<OpenFile>, SIZE> slots_;
};

}  // namespace dos
