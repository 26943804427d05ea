#include "convert/text_forms.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/char_words.h"

namespace {

constexpr std::size_t MAX_TEXT = 255;
constexpr std::size_t SHORT_TEXT = 32;

// memmove and memset for the short fields of a user record, without the
// library calls that would cost more than the bytes. Every load comes before
// the stores, so the two areas may overlap.

// `n` bytes, Piece <= n <= 2 * Piece: the first and the last Piece bytes,
// which cover them all.
template <std::size_t Piece>
void move_head_and_tail(unsigned char* dest, const unsigned char* src, std::size_t n) {
  unsigned char head[Piece];
  unsigned char tail[Piece];
  std::memcpy(head, src, Piece);
  std::memcpy(tail, src + n - Piece, Piece);
  std::memcpy(dest, head, Piece);
  std::memcpy(dest + n - Piece, tail, Piece);
}

void move_bytes(unsigned char* dest, const unsigned char* src, std::size_t n) {
  if (n > SHORT_TEXT) {
    std::memmove(dest, src, n);
  } else if (n >= 16) {
    move_head_and_tail<16>(dest, src, n);
  } else if (n >= 8) {
    move_head_and_tail<8>(dest, src, n);
  } else if (n >= 4) {
    move_head_and_tail<4>(dest, src, n);
  } else if (n > 0) {
    const unsigned char first = src[0];
    const unsigned char middle = src[n / 2];
    const unsigned char last = src[n - 1];
    dest[0] = first;
    dest[n / 2] = middle;
    dest[n - 1] = last;
  }
}

void fill_bytes(unsigned char* dest, unsigned char c, std::size_t n) {
  if (n > SHORT_TEXT) {
    std::memset(dest, c, n);
    return;
  }
  const std::uint64_t pattern = c * 0x0101010101010101U;
  if (n >= 16) {
    std::memcpy(dest, &pattern, 8);
    std::memcpy(dest + 8, &pattern, 8);
    std::memcpy(dest + n - 16, &pattern, 8);
    std::memcpy(dest + n - 8, &pattern, 8);
  } else if (n >= 8) {
    std::memcpy(dest, &pattern, 8);
    std::memcpy(dest + n - 8, &pattern, 8);
  } else if (n >= 4) {
    std::memcpy(dest, &pattern, 4);
    std::memcpy(dest + n - 4, &pattern, 4);
  } else if (n > 0) {
    dest[0] = c;
    dest[n / 2] = c;
    dest[n - 1] = c;
  }
}

bool apart(const unsigned char* field, const unsigned char* text, std::size_t n) {
  const auto f = reinterpret_cast<std::uintptr_t>(field);
  const auto t = reinterpret_cast<std::uintptr_t>(text);
  return t + n <= f || f + n <= t;
}

// The eight bytes of `text` at `at`, those from `length` on made blanks.
std::uint64_t padded_word(const unsigned char* text, std::size_t at, std::size_t length) {
  const std::size_t kept = length > at ? std::min<std::size_t>(length - at, 8) : 0;
  const std::uint64_t mask = first_bytes(kept);
  return (load_word(text + at) & mask) | (EIGHT_BLANKS & ~mask);
}

// `length` characters and blanks behind them up to `room` (8 to 32), when
// `room` bytes of the text may be read. The steps depend on the field's room
// only, not on the length of the text in it, so names of every length take
// the same course.
void copy_padded(unsigned char* field, const unsigned char* text, std::size_t length,
                 std::size_t room) {
  std::size_t at = 0;
  for (; at + 8 <= room; at += 8)
    store_word(field + at, padded_word(text, at, length));
  if (at < room) store_word(field + room - 8, padded_word(text, room - 8, length));
}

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
  // Most texts end in a character; blank-padded fields that do not are often
  // mostly blanks, so those go eight at a time first.
  if (length > 0 && start[length - 1] == ' ') {
    for (std::uint64_t tail; length >= 8; length -= 8) {
      std::memcpy(&tail, start + length - 8, 8);
      if (tail != EIGHT_BLANKS) break;
    }
    while (length > 0 && start[length - 1] == ' ')
      --length;
  }

  if (width < 1) return;
  const auto room = static_cast<std::size_t>(width);
  auto* field = static_cast<unsigned char*>(dest);
  // The characters move first and the filler follows them, so a destination
  // that overlaps its source still gets the source's characters without a
  // working copy.
  switch (destForm) {
    case FIELD_NUL_TERMINATED:
      length = std::min(length, room - 1);
      move_bytes(field, start, length);
      fill_bytes(field + length, 0, room - length);
      break;
    case FIELD_LENGTH_PREFIXED:
      length = std::min(length, room - 1);
      move_bytes(field + 1, start, length);
      field[0] = static_cast<unsigned char>(length);
      fill_bytes(field + 1 + length, 0, room - 1 - length);
      break;
    case FIELD_BLANK_PADDED:
      length = std::min(length, room);
      if (room >= 8 && room <= SHORT_TEXT && room <= readable && apart(field, start, room)) {
        copy_padded(field, start, length, room);
      } else {
        move_bytes(field, start, length);
        fill_bytes(field + length, ' ', room - length);
      }
      break;
    default:
      break;
  }
}
