#include "convert/text_forms.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/char_words.h"

namespace {

constexpr std::size_t MAX_TEXT = 255;
constexpr std::size_t SHORT_TEXT = 32;

}  // namespace

void copy_text_field(void* dest, std::int16_t width, std::uint16_t destForm, const void* src,
                     std::int16_t size, std::uint16_t srcForm) {
  const auto* source = static_cast<const unsigned char*>(src);
  // The source is never read beyond what its size allows, so a
  // FIELD_NUL_TERMINATED text without a terminator inside its size stays
  // within its field.
  const std::size_t limit =
      std::min<std::size_t>(size > 0 ? static_cast<std::size_t>(size) : 0, MAX_TEXT);

  std::size_t length = 0;
  const unsigned char* start = source;
  std::size_t readable = 0;  // bytes from start on that lie inside the source's size
  if (limit > 0) {
    switch (srcForm) {
      case FIELD_NUL_TERMINATED: {
        readable = limit;
        const void* end = std::memchr(source, 0, limit);
        length = end == nullptr
                     ? limit
                     : static_cast<std::size_t>(static_cast<const unsigned char*>(end) - source);
        break;
      }
      case FIELD_LENGTH_PREFIXED:
        length = std::min<std::size_t>(source[0], limit);
        start = source + 1;
        readable = limit - 1;
        break;
      case FIELD_BLANK_PADDED:
        length = limit;
        readable = limit;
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
    case FIELD_NUL_TERMINATED:
      length = std::min(length, room - 1);
      std::memmove(field, start, length);
      std::memset(field + length, 0, room - length);
      break;
    case FIELD_LENGTH_PREFIXED:
      length = std::min(length, room - 1);
      std::memmove(field + 1, start, length);
      field[0] = static_cast<unsigned char>(length);
      std::memset(field + 1 + length, 0, room - 1 - length);
      break;
    case FIELD_BLANK_PADDED:
      length = std::min(length, room);
      if (room >= 8 && room <= SHORT_TEXT && room <= readable && areas_apart(field, start, room)) {
        store_padded(field, start, length, room);
      } else {
        std::memmove(field, start, length);
        std::memset(field + length, ' ', room - length);
      }
      break;
    default:
      break;
  }
}
