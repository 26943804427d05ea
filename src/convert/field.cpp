#include "convert/field.h"

#include "convert/field_steps.h"

using field_steps::convert_valid;
using field_steps::report;

std::int16_t convert_field(void* dest, std::int16_t width, std::uint16_t type, const void* src,
                           std::int16_t size, std::uint16_t kind, std::uint8_t flag) {
  if (kind == FIELD_NONE) return 0;
  if (!is_source_kind(kind)) {
    report("Need new source      type (", kind);
    return -1;
  }
  // An invalid type counts only after the source was read; that read has no
  // effect that could be seen, so it is skipped here.
  if (!is_destination_type(type)) {
    report("Need new destination type (", type);
    return -1;
  }
  convert_valid(dest, width, type, src, size, kind, flag);
  return 0;
}
