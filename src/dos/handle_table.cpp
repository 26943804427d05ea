/*
 * Keeps an open file's locked regions and the slots through which handles share ownership of open
 * files. Adding a region checks nothing, so check_new_region has to pass first.
 */
#include "dos/handle_table.h"

#include <algorithm>
#include <utility>

#include "dos/errors.h"

namespace dos {

std::uint16_t OpenFile::check_new_region(std::uint32_t offset, std::uint32_t length) const {
  // Summed in 64 bits so that it cannot wrap: offset 0xFFFFFFFF with length 2 ends at 0x100000001
  // and is refused.
  const std::uint64_t end = static_cast<std::uint64_t>(offset) + length;
  if (length == 0 || end > 0x100000000ull) return ERR_LOCK_VIOLATION;
  for (const Region& r : regions_) {
    const std::uint64_t r_end = static_cast<std::uint64_t>(r.offset) + r.length;
    // Ends are exclusive, so regions that only touch pass: 0 to 10 beside 10 to 15.
    if (offset < r_end && r.offset < end) return ERR_LOCK_VIOLATION;
  }
  return 0;
}

void OpenFile::add_region(std::uint32_t offset, std::uint32_t length) {
  regions_.push_back(Region{offset, length});
}

bool OpenFile::remove_region(std::uint32_t offset, std::uint32_t length) {
  auto it = std::find_if(regions_.begin(), regions_.end(),
                         [&](const Region& r) { return r.offset == offset && r.length == length; });
  if (it == regions_.end()) return false;
  regions_.erase(it);
  return true;
}

std::int16_t HandleTable::add(std::shared_ptr<OpenFile> file) {
  for (std::int16_t h = 0; h < SIZE; ++h) {
    if (!slots_[h]) {
      slots_[h] = std::move(file);
      return h;
    }
  }
  return -1;
}

void HandleTable::put(std::int16_t handle, std::shared_ptr<OpenFile> file) {
  if (handle >= 0 && handle < SIZE) slots_[handle] = std::move(file);
}

std::shared_ptr<OpenFile> HandleTable::remove(std::int16_t handle) {
  if (handle < 0 || handle >= SIZE) return nullptr;
  // The slot gives up its share instead of copying it, because HostServices::close takes a use
  // count of 1 for the last handle.
  return std::exchange(slots_[handle], nullptr);
}

std::int16_t HandleTable::duplicate(std::int16_t handle) {
  // This also rejects a handle out of range before it indexes slots_.
  if (find(handle) == nullptr) return -1;
  return add(slots_[handle]);
}

bool HandleTable::full() const {
  return std::all_of(slots_.begin(), slots_.end(), [](const auto& s) { return s != nullptr; });
}

}  // namespace dos
