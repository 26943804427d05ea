#include "records/layout_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "convert/field_kinds.h"
#include "describe/source_description.h"
#include "records/record_buffer.h"
#include "records/record_mapper.h"

bool check_layout(const Layout& layout, char* reason, std::size_t room) {
  const LayoutNumbers& n = layout.numbers;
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
  if (n.RSIZE < SECURITY_NAME_END) {
    std::snprintf(reason, room, "RSIZE %u is below %u, the end of the security name",
                  unsigned{n.RSIZE}, unsigned{SECURITY_NAME_END});
    return false;
  }
  for (const MappingStep& step : MAPPING_STEPS) {
    if (step.slot == SECURITY_LOOKUP) continue;
    const SourceField& field = layout.fields[step.slot];
    // A kind no conversion reads would fail every record, after the
    // destination was created.
    if (!is_source_kind(field.TYPE)) {
      std::snprintf(reason, room, "FIELD[%d].TYPE %d is not a known kind", step.slot,
                    int{static_cast<std::int16_t>(field.TYPE)});
      return false;
    }
    const std::uint32_t bytes = source_bytes(field.TYPE, field.SIZE);
    if (bytes != READS_NOTHING && std::uint32_t{field.POS} + bytes > n.RSIZE) {
      std::snprintf(reason, room, "FIELD[%d] lies outside the record body", step.slot);
      return false;
    }
  }
  // Without a name no user is written; without a password every user would
  // carry the sysop's.
  const struct {
    int slot;
    const char* what;
  } required[] = {{slot_feeding(offsetof(UserRecord, userName)), "the user name"},
                  {slot_feeding(offsetof(UserRecord, password)), "the password"}};
  for (const auto& r : required) {
    // A field that reads no bytes gives the record nothing.
    const SourceField& f = layout.fields[r.slot];
    if (!reads_bytes(f.TYPE, f.SIZE)) {
      std::snprintf(reason, room, "FIELD[%d] (%s) is not described", r.slot, r.what);
      return false;
    }
  }
  return true;
}
