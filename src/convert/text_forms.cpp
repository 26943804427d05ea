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

  std::size_t length = 0;
  const unsigned char* start = source;
  if (limit > 0) {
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
  }
  while (length > 0 && start[length - 1] == ' ')
    --length;

  if (width < 1) return;
  const auto room = static_cast<std::size_t>(width);
  auto* field = static_cast<unsigned char*>(dest);
  // The characters move first and the filler follows them, so a destination
  // that overlaps its source still gets the source's characters without a
  // working copy.
  switch (destForm) {
    case TEXT_NUL_TERMINATED:
      length = std::min(length, room - 1);
      std::memmove(field, start, length);
      std::memset(field + length, 0, room - length);
      break;
    case TEXT_LENGTH_PREFIXED:
      length = std::min(length, room - 1);
      std::memmove(field + 1, start, length);
      field[0] = static_cast<unsigned char>(length);
      std::memset(field + 1 + length, 0, room - 1 - length);
      break;
    case TEXT_BLANK_PADDED:
      length = std::min(length, room);
      std::memmove(field, start, length);
      std::memset(field + length, ' ', room - length);
      break;
    default:
      break;
  }
}
