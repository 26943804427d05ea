#include "dosclass/find.h"

#include "dos/dos.h"

namespace {
// The search's own transfer area; it stays the current one afterwards.
std::uint8_t find_transfer_area[dos::DTA_SIZE];
constexpr std::uint16_t SEARCH_ATTRIBUTES = 0x17;
}  // namespace

std::uint8_t find_first_match(const char* path) {
  dos::Services& dos = dos::services();
  dos.set_transfer_area(find_transfer_area);
  if (dos.find_first(path, SEARCH_ATTRIBUTES).carry) return 0xFF;
  return find_transfer_area[dos::DTA_ATTRIBUTE];
}
