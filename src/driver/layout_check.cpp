#include "driver/layout_check.h"

#include <cstdint>
#include <cstdio>

#include "describe/source_description.h"
#include "driver/record_mapping.h"
#include "driver/source_record.h"

namespace {

// The security name is read from bytes 145 to 154 of every record body.
constexpr std::uint32_t kSecurityNameEnd = 155;

}  // namespace

std::uint32_t source_field_width(std::uint16_t kind, std::uint16_t size) {
  switch (kind) {
    case 8:
    case 9:
      return size;
    case 2:
      return 1;
    case 3:
    case 4:
    case 28:
    case 29:
      return 2;
    case 6:
      return 4;
    case 14:
    case 25:
      return 8;
    case 27:
      return 5;
    default:
      return READS_NOTHING;
  }
}

bool check_source_layout(char* reason, std::size_t room) {
  const LayoutNumbers& n = layout_numbers;
  const struct {
    const char* key;
    std::uint16_t value;
  } buffered[] = {{"FHDR", n.FHDR}, {"RHDR", n.RHDR}, {"RSIZE", n.RSIZE}, {"RFTR", n.RFTR}};
  for (const auto& b : buffered) {
    if (b.value > SOURCE_RECORD_BUFFER_SIZE) {
      std::snprintf(reason, room, "%s %u is larger than %u", b.key, unsigned{b.value},
                    unsigned{SOURCE_RECORD_BUFFER_SIZE});
      return false;
    }
  }
  if (std::uint32_t{n.RHDR} + n.RSIZE + n.RFTR == 0) {
    std::snprintf(reason, room, "RHDR + RSIZE + RFTR is 0");
    return false;
  }
  if (n.RSIZE < kSecurityNameEnd) {
    std::snprintf(reason, room, "RSIZE %u is below %u, the end of the security name",
                  unsigned{n.RSIZE}, unsigned{kSecurityNameEnd});
    return false;
  }
  for (int slot : MAPPED_SOURCE_SLOTS) {
    const SourceField& field = source_fields[slot];
    std::uint32_t width = source_field_width(field.TYPE, field.SIZE);
    if (width != READS_NOTHING && std::uint32_t{field.POS} + width > n.RSIZE) {
      std::snprintf(reason, room, "FIELD[%d] lies outside the record body", slot);
      return false;
    }
  }
  return true;
}
