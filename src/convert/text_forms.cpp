#include "convert/text_forms.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t MAX_TEXT = 255;

}  // namespace

void copy_text_field(void* dest, std::int16_t width, std::uint16_t destForm, const void* src,
                     std::int16_t size, std::uint16_t srcForm) {
  const auto* source = static_cast<const unsigned char*>(src);
  // The source is never read beyond what its size allows, so a form 7 text
  // without a terminator inside its size stays within its field.
  const std::size_t limit =
      std::min<std::size_t>(size > 0 ? static_cast<std::size_t>(size) : 0, MAX_TEXT);

  // A working copy, so that the destination may overlap the source.
  unsigned char work[MAX_TEXT];
  std::size_t length = 0;
  if (limit > 0) {
    const unsigned char* start = source;
    switch (srcForm) {
      case TEXT_NUL_TERMINATED: {
        const void* end = std::memchr(source, 0, limit);
        length = end == nullptr
                     ? limit
                     : static_cast<std::size_t>(static_cast<const unsigned char*>(end) - source);
        break;
      }
      case TEXT_LENGTH_PREFIXED:
        length = std::min<std::size_t>(source[0], limit);
        start = source + 1;
        break;
      case TEXT_BLANK_PADDED:
        length = limit;
        break;
      default:
        break;
    }
    std::memcpy(work, start, length);
  }
  while (length > 0 && work[length - 1] == ' ')
    --length;

  if (width < 1) return;
  const auto room = static_cast<std::size_t>(width);
  auto* field = static_cast<unsigned char*>(dest);
  switch (destForm) {
    case TEXT_NUL_TERMINATED:
      length = std::min(length, room - 1);
      std::memset(field, 0, room);
      std::memcpy(field, work, length);
      break;
    case TEXT_LENGTH_PREFIXED:
      length = std::min(length, room - 1);
      std::memset(field, 0, room);
      field[0] = static_cast<unsigned char>(length);
      std::memcpy(field + 1, work, length);
      break;
    case TEXT_BLANK_PADDED:
      length = std::min(length, room);
      std::memset(field, ' ', room);
      std::memcpy(field, work, length);
      break;
    default:
      break;
  }
}
