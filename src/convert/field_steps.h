// The field conversion's steps, for the code that converts the same fields
// again and again: `convert_field` and the record mapping. Each conversion of
// one kind into one type (and one width, where the caller knows it when it
// is compiled) inlines them, so that no choice by kind, type or width is made
// again for every field.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "console/console.h"
#include "convert/dates.h"
#include "convert/field.h"
#include "convert/field_kinds.h"
#include "convert/mbf.h"
#include "convert/real_text.h"
#include "convert/text_forms.h"
#include "text/ascii.h"
#include "text/char_words.h"
#include "text/decimal.h"
#include "text/number_format.h"

// The steps that choose by kind or type are inlined into each conversion of
// one kind into one type, where the choice is already made.
#if defined(__GNUC__)
#define TARNVALE_ALWAYS_INLINE [[gnu::always_inline]] inline
#define TARNVALE_LAMBDA_INLINE __attribute__((always_inline))
#define TARNVALE_NEVER_INLINE [[gnu::noinline]]
#else
#define TARNVALE_ALWAYS_INLINE inline
#define TARNVALE_LAMBDA_INLINE
#define TARNVALE_NEVER_INLINE
#endif

namespace field_steps {

inline constexpr std::size_t MAX_TEXT = 255;
inline constexpr float SCALE_FACTOR = 1024.0F;

// A destination type needs one view of the source's value: its integer
// (source_integer), its real (text_real_truncated, for a text source into a
// packed real; every other real is the integer) or its text
// (write_source_text). Only that view is made, straight from the source.

// Hours and minutes of a count of minutes, with signed division truncating
// toward zero: "%02ld" then `separator` (when not NUL) then "%02ld".
inline std::size_t format_minutes(char* out, std::int32_t minutes, char separator) {
  std::size_t length = format_two_digits(out, minutes / 60);
  if (separator != '\0') out[length++] = separator;
  return length + format_two_digits(out + length, minutes % 60);
}

inline void report(const char* message, std::uint16_t code) {
  console::end_line();
  console::write(message);
  char number[12];
  console::write(number, format_decimal(number, static_cast<std::int16_t>(code)));
  console::write(")");
}

constexpr std::uint16_t low_word(std::int32_t value) {
  return static_cast<std::uint16_t>(value);
}

// The characters a text source holds: cut to its size and to 255, as
// copy_text_field takes them. Trailing blanks stay; no number reads them.
struct TextView {
  const unsigned char* start;
  std::size_t length;
};

// A text source's size, cut to 255 and at least 0.
TARNVALE_ALWAYS_INLINE std::size_t source_room(std::int16_t size) {
  return size > 0 ? std::min<std::size_t>(static_cast<std::size_t>(size), MAX_TEXT) : 0;
}

TARNVALE_ALWAYS_INLINE TextView source_text(const unsigned char* src, std::int16_t size,
                                            std::uint16_t kind) {
  const std::size_t limit = source_room(size);
  if (limit == 0) return {src, 0};
  if (kind == FIELD_LENGTH_PREFIXED) return {src + 1, std::min<std::size_t>(src[0], limit)};
  return {src, limit};
}

// Minutes since midnight of an HH:MM text: five bytes with a zero behind
// them; the third is not looked at, so any non-digit there ends the hours.
TARNVALE_ALWAYS_INLINE std::int32_t time_minutes(const unsigned char* src) {
  const auto* text = reinterpret_cast<const char*>(src);
  if (is_ascii_digit(text[0]) && is_ascii_digit(text[1]) && !is_ascii_digit(text[2]) &&
      is_ascii_digit(text[3]) && is_ascii_digit(text[4])) {
    // HH:MM with two digits each, the common form.
    const auto digit = [text](int i) { return static_cast<std::int32_t>(text[i] - '0'); };
    return (digit(0) * 10 + digit(1)) * 60 + digit(3) * 10 + digit(4);
  }
  const auto hours = static_cast<std::uint32_t>(decimal_text_value(text, text + 5));
  const auto minutes = static_cast<std::uint32_t>(decimal_text_value(text + 3, text + 5));
  return static_cast<std::int16_t>(low_word(static_cast<std::int32_t>(hours * 60U + minutes)));
}

// An HH:MM text whose minutes are below 60 prints as itself, a colon in the
// third place: its five characters in `chars`.
TARNVALE_ALWAYS_INLINE bool time_text_word(const unsigned char* src, std::uint64_t& chars) {
  const auto* text = reinterpret_cast<const char*>(src);
  if (!is_ascii_digit(text[0]) || !is_ascii_digit(text[1]) || is_ascii_digit(text[2]) ||
      !is_ascii_digit(text[3]) || !is_ascii_digit(text[4]) || text[3] > '5') {
    return false;
  }
  chars = std::uint64_t{src[0]} | (std::uint64_t{src[1]} << 8U) | (std::uint64_t{':'} << 16U) |
          (std::uint64_t{src[3]} << 24U) | (std::uint64_t{src[4]} << 32U);
  return true;
}

// The month, day and two-digit year a packed DOS date prints as, before
// they are read back as a date.
TARNVALE_ALWAYS_INLINE std::uint16_t packed_date(const unsigned char* src, std::uint16_t kind) {
  const unsigned first = kind == FIELD_DOS_DATE ? src[0] : src[1];
  const unsigned second = kind == FIELD_DOS_DATE ? src[1] : src[0];
  return static_cast<std::uint16_t>(first | (second << 8U));
}

TARNVALE_ALWAYS_INLINE DateParts dos_date_parts(const unsigned char* src, std::uint16_t kind) {
  return packed_date_parts(packed_date(src, kind));
}

TARNVALE_ALWAYS_INLINE std::uint16_t dos_date_day_number(const unsigned char* src,
                                                         std::uint16_t kind) {
  const DateParts d = dos_date_parts(src, kind);
  return day_number_of(d.month, d.day, d.year);
}

// The month, day and year of a date text source: a SIZE of 8 or more (as
// the unsigned number the table holds) ends the text there, a smaller one
// lets it run on until its year ends.
// `guarded`: nine bytes from `src` can be read, as in the source record buffer.
TARNVALE_ALWAYS_INLINE DateParts date_text_parts(const unsigned char* src, std::int16_t size,
                                                 bool guarded) {
  const auto sized = static_cast<std::uint16_t>(size);
  if (is_sized_date_text(sized)) return split_sized_date_text(src, sized);
  return guarded ? split_date_text_of_nine(src)
                 : split_date_text(reinterpret_cast<const char*>(src));
}

// The MM-DD-YY text of a date source (FIELD_DATE_TEXT, FIELD_DOS_DATE or
// FIELD_DOS_DATE_HIGH) unscaled.
TARNVALE_ALWAYS_INLINE std::uint64_t source_date_text(const unsigned char* src, std::int16_t size,
                                                      std::uint16_t kind, bool guarded) {
  const DateParts d =
      kind != FIELD_DATE_TEXT ? dos_date_parts(src, kind) : date_text_parts(src, size, guarded);
  return date_text_of(d.month, d.day, d.year);
}

// A packed real that holds a whole number of at least 1 and below 2^21 in
// magnitude is written back as itself, and 1024 times it only by an exponent
// 10 higher: `out` receives that, and the result is true. Otherwise nothing
// is written. 59 instructions a record fewer on bench/run's example layout
// and 25 on layout2 than writing, reading back and writing again (callgrind,
// as bench/run counts them).
TARNVALE_ALWAYS_INLINE bool packed_whole_copy(unsigned char* out, const unsigned char* src,
                                              bool scaled) {
  std::uint64_t word = load_word(src);
  const auto exponentByte = static_cast<unsigned>(word >> 56U);
  constexpr unsigned ONE = mbf_detail::EXPONENT_BIAS;  // the exponent byte of 1 to 1.99...
  if (exponentByte < ONE || exponentByte > ONE + 20U) return false;
  // The fraction bits worth less than 1 must all be 0.
  const unsigned wholeBits = exponentByte - ONE;
  const std::uint64_t belowOne =
      (std::uint64_t{1} << (mbf_detail::DOUBLE_FRACTION_BITS - wholeBits)) - 1U;
  if ((word & belowOne) != 0) return false;
  if (scaled) word += std::uint64_t{10} << 56U;
  store_word(out, word);
  return true;
}

TARNVALE_ALWAYS_INLINE std::int32_t packed_real_value(const unsigned char* src) {
  mbf_double packed;
  std::memcpy(packed.bytes, src, sizeof packed.bytes);
  return get_mbf_double(packed);
}

// The integer value of a source of a valid kind, before scaling.
// `guarded`: as for date_text_parts.
TARNVALE_ALWAYS_INLINE std::int32_t source_integer(const unsigned char* src, std::int16_t size,
                                                   std::uint16_t kind, bool guarded = false) {
  switch (kind) {
    case FIELD_BYTE:
      return src[0];
    case FIELD_INT16:
      return static_cast<std::int16_t>(src[0] | (src[1] << 8U));
    case FIELD_WORD:
      return static_cast<std::uint16_t>(src[0] | (src[1] << 8U));
    case FIELD_INT32:
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(src[0]) |
                                       (static_cast<std::uint32_t>(src[1]) << 8U) |
                                       (static_cast<std::uint32_t>(src[2]) << 16U) |
                                       (static_cast<std::uint32_t>(src[3]) << 24U));
    case FIELD_LENGTH_PREFIXED:
    case FIELD_BLANK_PADDED: {
      const TextView text = source_text(src, size, kind);
      const auto* chars = reinterpret_cast<const char*>(text.start);
      return decimal_text_value(chars, chars + text.length);
    }
    case FIELD_MBF_DOUBLE:
      return packed_real_value(src);
    case FIELD_DATE_TEXT: {
      const DateParts d = date_text_parts(src, size, guarded);
      return day_number_of(d.month, d.day, d.year);
    }
    case FIELD_TIME_TEXT:
      return time_minutes(src);
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
      return dos_date_day_number(src, kind);
    default:
      return 0;
  }
}

// The real value of a text source, scaled when asked, truncated for a packed
// real. Every other kind's real is its integer, and 1024 times a 32-bit
// integer is exact in extended precision, so for those the truncation gives
// the scaled integer back with 32-bit wrap-around.
inline std::int32_t text_real_truncated(const unsigned char* src, std::int16_t size,
                                        std::uint16_t kind, bool scaled) {
  const TextView text = source_text(src, size, kind);
  char chars[MAX_TEXT + 1];
  std::memcpy(chars, text.start, text.length);
  chars[text.length] = '\0';
  long double real = real_text_value(chars);
  if (scaled) real *= SCALE_FACTOR;
  return truncate_real(real);
}

// A short text as blank-padded text of `width` bytes: what copy_text_field
// makes of it as a length-prefixed text.
inline void write_padded(unsigned char* dest, std::int16_t width, const char* chars,
                         std::size_t length) {
  if (width < 1) return;
  while (length > 0 && chars[length - 1] == ' ')
    --length;
  const auto room = static_cast<std::size_t>(width);
  if (length > room) length = room;
  std::memcpy(dest, chars, length);
  std::memset(dest + length, ' ', room - length);
}

// Up to eight characters held in a word as blank-padded text of `width`
// bytes. None of them is a blank, so there are no trailing blanks to drop.
TARNVALE_ALWAYS_INLINE void write_word_text(unsigned char* dest, std::int16_t width,
                                            std::uint64_t chars, std::size_t length) {
  if (width < 1) return;
  const auto room = static_cast<std::size_t>(width);
  if (length < 8) {
    const std::uint64_t kept = first_bytes(length);
    chars = (chars & kept) | (EIGHT_BLANKS & ~kept);
  }
  if (room < 8) {
    if (room >= 4) {
      // Two stores of four that overlap in the middle.
      const auto head = static_cast<std::uint32_t>(chars);
      const auto tail = static_cast<std::uint32_t>(chars >> (8U * (room - 4)));
      store_quarter(dest, head);
      store_quarter(dest + room - 4, tail);
      return;
    }
    for (std::size_t i = 0; i < room; ++i)
      dest[i] = static_cast<unsigned char>(chars >> (8U * i));
    return;
  }
  store_word(dest, chars);
  const std::size_t rest = room > 8 ? room - 8 : 0;
  if (rest != 0) std::memset(dest + 8, ' ', rest);
}

// FIELD_TIME_HHMM and FIELD_TIME_TEXT: "%02ld%02ld" or "%02ld:%02ld" of
// hours and minutes, cut to 4 or 5 characters.
TARNVALE_ALWAYS_INLINE void write_time(unsigned char* dest, std::int16_t width,
                                       std::int32_t minutes, bool colon) {
  if (minutes >= 0 && minutes < 100 * 60) {
    // Two digits each: no cut, and the text fits a word.
    const auto hours = static_cast<std::uint32_t>(minutes) / 60U;
    const auto rest = static_cast<std::uint32_t>(minutes) % 60U;
    const std::uint64_t chars =
        colon ? two_digits(hours) | (std::uint64_t{':'} << 16U) | (two_digits(rest) << 24U)
              : two_digits(hours) | (two_digits(rest) << 16U);
    write_word_text(dest, width, chars, colon ? 5 : 4);
    return;
  }
  char chars[32];
  std::size_t length = format_minutes(chars, minutes, colon ? ':' : '\0');
  const std::size_t cut = colon ? 5 : 4;
  if (length > cut) length = cut;
  write_padded(dest, width, chars, length);
}

// FIELD_BLANK_PADDED: the unscaled text of the source.
// `guarded`: as for date_text_parts.
TARNVALE_ALWAYS_INLINE void write_source_text(unsigned char* dest, std::int16_t width,
                                              const unsigned char* src, std::int16_t size,
                                              std::uint16_t kind, bool guarded) {
  char chars[24];
  std::size_t length = 0;
  switch (kind) {
    case FIELD_LENGTH_PREFIXED:
    case FIELD_BLANK_PADDED: {
      // Blanks dropped from the end of a text come back as the padding of a
      // blank-padded field, so the text is only cut to the field. Where the
      // field's own bytes cover the field's width, it goes a word at a time.
      const TextView text = source_text(src, size, kind);
      const std::size_t limit = source_room(size);
      const std::size_t inField = kind == FIELD_LENGTH_PREFIXED && limit > 0 ? limit - 1 : limit;
      const auto room = static_cast<std::size_t>(width);
      if (width >= 8 && room <= 32 && room <= inField && areas_apart(dest, text.start, room)) {
        store_padded(dest, text.start, text.length < room ? text.length : room, room);
        return;
      }
      // Into a length-prefixed text and out again would cut to the size and
      // to 255 and drop trailing blanks twice; one copy does the same.
      copy_text_field(dest, width, FIELD_BLANK_PADDED, src, size, kind);
      return;
    }
    case FIELD_MBF_DOUBLE:
      length = format_general(chars, packed_real_value(src));
      break;
    case FIELD_DATE_TEXT:
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
      write_word_text(dest, width, source_date_text(src, size, kind, guarded), 8);
      return;
    case FIELD_TIME_TEXT:
      length = format_minutes(chars, time_minutes(src), ':');
      break;
    case FIELD_ZERO_30:
    case FIELD_ZERO_31:
      break;
    default:
      length = format_decimal(chars, source_integer(src, size, kind));
      break;
  }
  write_padded(dest, width, chars, length);
}

// A valid kind other than FIELD_NONE into a valid type.
// `guarded`: as for date_text_parts.
TARNVALE_ALWAYS_INLINE void convert_valid(void* dest, std::int16_t width, std::uint16_t type,
                                          const void* src, std::int16_t size, std::uint16_t kind,
                                          std::uint8_t flag, bool guarded = false) {
  const auto* in = static_cast<const unsigned char*>(src);
  auto* out = static_cast<unsigned char*>(dest);
  const bool scaled = (flag & 1U) != 0;
  const auto integer = [&]() TARNVALE_LAMBDA_INLINE {
    const std::int32_t value = source_integer(in, size, kind, guarded);
    return scaled ? static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 1024U) : value;
  };

  switch (type) {
    case FIELD_BYTE:
      out[0] = static_cast<unsigned char>(integer());
      break;
    case FIELD_WORD: {
      const std::uint16_t value = low_word(integer());
      out[0] = static_cast<unsigned char>(value);
      out[1] = static_cast<unsigned char>(value >> 8U);
      break;
    }
    case FIELD_BLANK_PADDED:
      write_source_text(out, width, in, size, kind, guarded);
      break;
    case FIELD_MBF_DOUBLE: {
      if (kind == FIELD_MBF_DOUBLE && packed_whole_copy(out, in, scaled)) break;
      // A packed real reads back as the integer it was written from, so
      // writing it, reading it back and writing that again is one write.
      const bool text = kind == FIELD_LENGTH_PREFIXED || kind == FIELD_BLANK_PADDED;
      mbf_double packed;
      put_mbf_double(packed, text ? text_real_truncated(in, size, kind, scaled) : integer());
      std::memcpy(out, packed.bytes, sizeof packed.bytes);
      break;
    }
    case FIELD_DATE_MMDDYY: {
      // Month, day and year without the dashes of MM-DD-YY.
      const std::uint64_t date = is_date_kind(kind) && !scaled
                                     ? source_date_text(in, size, kind, guarded)
                                     : day_number_text(low_word(integer()));
      const std::uint64_t digits =
          (date & 0xFFFFU) | ((date >> 8U) & 0xFFFF0000U) | ((date >> 16U) & 0xFFFF00000000U);
      write_word_text(out, width, digits, 6);
      break;
    }
    case FIELD_DATE_TEXT:
      write_word_text(out, width,
                      is_date_kind(kind) && !scaled ? source_date_text(in, size, kind, guarded)
                                                    : day_number_text(low_word(integer())),
                      8);
      break;
    case FIELD_TIME_HHMM:
    case FIELD_TIME_TEXT: {
      std::uint64_t chars;
      if (kind == FIELD_TIME_TEXT && type == FIELD_TIME_TEXT && !scaled &&
          time_text_word(in, chars)) {
        write_word_text(out, width, chars, 5);
        break;
      }
      write_time(out, width, integer(), type == FIELD_TIME_TEXT);
      break;
    }
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
      // Accepted, but no packed DOS date is written back: the date text that
      // would be formed as for FIELD_DATE_TEXT is dropped.
      break;
    default:
      break;
  }
}

// The MM, DD and YY of a date text source written MM-DD-YY with two digits
// each that is a calendar date: what its day number prints as, without the
// day number or the text of it. False for any other date, and for other
// separators, which take the long way.
// `guarded`: as for date_text_parts.
TARNVALE_ALWAYS_INLINE bool calendar_digits(const unsigned char* src, std::int16_t size,
                                            bool guarded, std::uint64_t& digits) {
  // Where the reader would stop at the year's end: a SIZE of 8 ends it, a
  // byte behind it that is no digit does too.
  const auto sized = static_cast<std::uint16_t>(size);
  if (sized != DATE_TEXT_SIZED &&
      ((!is_sized_date_text(sized) && !guarded) || is_ascii_digit(static_cast<char>(src[8])))) {
    return false;
  }
  // Digits told as in split_common_shape; the dashes, the common separators,
  // are told at once.
  const std::uint64_t text = load_word(src);
  const std::uint64_t x = text ^ (BYTE_ONES * '0');
  constexpr std::uint64_t DIGIT_PLACES = 0xFFFF00FFFF00FFFFU;
  constexpr std::uint64_t HIGH_NIBBLES = BYTE_ONES * 0xF0U;
  constexpr std::uint64_t DASH_PLACES = 0x0000FF0000FF0000U;
  constexpr std::uint64_t DASHES = 0x00002D00002D0000U;
  if (((x | (x + BYTE_ONES * 6U)) & HIGH_NIBBLES & DIGIT_PLACES) != 0 ||
      (text & DASH_PLACES) != DASHES) {
    return false;
  }
  constexpr std::uint64_t TENS = 0x00FF0000FF0000FFU;
  const std::uint64_t sums = (x & TENS) * 10U + ((x >> 8U) & TENS);
  const auto month = static_cast<unsigned>(sums & 0xFFU);
  const auto day = static_cast<unsigned>((sums >> 24U) & 0xFFU);
  // Every month has days 1 to 28.
  if (month - 1U >= 12U || day - 1U >= 28U) {
    static constexpr std::uint8_t DAYS_IN_MONTH[13] = {0,  31, 28, 31, 30, 31, 30,
                                                       31, 31, 30, 31, 30, 31};
    const auto year = static_cast<unsigned>((sums >> 48U) & 0xFFU);
    // 2000 is a leap year; so is every fourth year from 1980 to 2076.
    const unsigned leap = month == 2 && year % 4 == 0 ? 1U : 0U;
    if (month - 1U >= 12U || day == 0 || day > DAYS_IN_MONTH[month] + leap) return false;
  }
  digits = (text & 0xFFFFU) | ((text >> 8U) & 0xFFFF0000U) | ((text >> 16U) & 0xFFFF00000000U);
  return true;
}

// The common case of a step of one kind into one type, where it has one:
// true when it wrote the field. A step reads from the source record buffer.
// 110 instructions a record fewer on bench/run's example layout and 109 on
// layout2 than the long way for every field (callgrind, as bench/run counts
// them).
template <std::uint16_t Kind, std::uint16_t Type, std::int16_t Width>
TARNVALE_ALWAYS_INLINE bool quick_step(std::uint8_t* dest, const FieldSource& source) {
  const bool scaled = (source.flag & 1U) != 0;
  if constexpr (Kind == FIELD_DATE_TEXT && Type == FIELD_DATE_MMDDYY) {
    std::uint64_t digits;
    if (scaled || !calendar_digits(source.src, source.size, true, digits)) return false;
    write_word_text(dest, Width, digits, 6);
    return true;
  } else if constexpr ((Kind == FIELD_DOS_DATE || Kind == FIELD_DOS_DATE_HIGH) &&
                       Type == FIELD_DATE_MMDDYY) {
    if (scaled) return false;
    write_word_text(dest, Width, packed_date_digits(packed_date(source.src, Kind)), 6);
    return true;
  } else if constexpr (Kind == FIELD_TIME_TEXT && Type == FIELD_TIME_TEXT) {
    // HH:MM with minutes below 60 prints as itself (time_text_word), told a
    // word at a time; other separators take the long way.
    const std::uint64_t text = load_word(source.src);
    const std::uint64_t x = text ^ (BYTE_ONES * '0');
    constexpr std::uint64_t DIGIT_PLACES = 0xFFFF00FFFFU;
    constexpr std::uint64_t HIGH_NIBBLES = BYTE_ONES * 0xF0U;
    if (scaled || ((x | (x + BYTE_ONES * 6U)) & HIGH_NIBBLES & DIGIT_PLACES) != 0 ||
        (text & 0xFF0000U) != 0x3A0000U || source.src[3] > '5') {
      return false;
    }
    write_word_text(dest, Width, text & 0xFFFFFFFFFFU, 5);
    return true;
  } else if constexpr (Kind == FIELD_MBF_DOUBLE && Type == FIELD_MBF_DOUBLE) {
    return packed_whole_copy(dest, source.src, scaled);
  } else {
    return false;
  }
}

template <std::uint16_t Kind, std::uint16_t Type, std::int16_t Width>
constexpr bool has_quick_step() {
  return (Kind == FIELD_DATE_TEXT && Type == FIELD_DATE_MMDDYY) ||
         ((Kind == FIELD_DOS_DATE || Kind == FIELD_DOS_DATE_HIGH) && Type == FIELD_DATE_MMDDYY) ||
         (Kind == FIELD_TIME_TEXT && Type == FIELD_TIME_TEXT) ||
         (Kind == FIELD_MBF_DOUBLE && Type == FIELD_MBF_DOUBLE);
}

// A step past its common case: apart, so that the common case keeps no
// working space of the long way.
template <std::uint16_t Kind, std::uint16_t Type, std::int16_t Width>
TARNVALE_NEVER_INLINE void slow_step(std::uint8_t* dest, const FieldSource& source) {
  convert_valid(dest, Width, Type, source.src, source.size, Kind, source.flag, true);
}

template <std::uint16_t Kind, std::uint16_t Type, std::int16_t Width>
std::int16_t convert_step(std::uint8_t* dest, const FieldSource& source) {
  if constexpr (has_quick_step<Kind, Type, Width>()) {
    if (!quick_step<Kind, Type, Width>(dest, source)) slow_step<Kind, Type, Width>(dest, source);
  } else if constexpr (Kind != FIELD_NONE) {
    // A step reads from the source record buffer.
    convert_valid(dest, Width, Type, source.src, source.size, Kind, source.flag, true);
  }
  return 0;
}

// A code that is no source kind: convert_field reports it.
template <std::uint16_t Type, std::int16_t Width>
std::int16_t report_step(std::uint8_t* dest, const FieldSource& source) {
  return convert_field(dest, Width, Type, source.src, source.size, source.kind, source.flag);
}

// A text kind into blank-padded text of Width bytes (8 to 32) from a field
// whose own bytes cover the width: blanks dropped from the end of a text
// come back as padding, so the text is only cut to the width.
template <std::uint16_t Kind, std::int16_t Width>
std::int16_t copy_text_step(std::uint8_t* dest, const FieldSource& source) {
  constexpr auto ROOM = static_cast<std::size_t>(Width);
  const std::uint8_t* src = source.src;
  if constexpr (Kind == FIELD_BLANK_PADDED) {
    std::memcpy(dest, src, ROOM);
  } else {
    store_padded(dest, src + 1, src[0] < ROOM ? src[0] : ROOM, ROOM);
  }
  return 0;
}

template <std::uint16_t Type, std::int16_t Width, std::size_t... Kind>
constexpr std::array<StepConversion, FIELD_CODES> step_conversions(std::index_sequence<Kind...>) {
  return {(Kind == FIELD_NONE || is_source_kind(Kind)
               ? &convert_step<static_cast<std::uint16_t>(Kind), Type, Width>
               : &report_step<Type, Width>)...};
}

}  // namespace field_steps

// The conversion of a field of `source`'s kind and SIZE into `Type` of
// `Width` bytes, for a destination that lies apart from the source's bytes.
template <std::uint16_t Type, std::int16_t Width>
StepConversion step_conversion(const FieldSource& source) {
  static_assert(is_destination_type(Type));
  const std::uint16_t kind = source.kind;
  if constexpr (Type == FIELD_BLANK_PADDED && Width >= 8 && Width <= 32) {
    const std::size_t inField = field_steps::source_room(source.size);
    if (kind == FIELD_BLANK_PADDED && inField >= static_cast<std::size_t>(Width)) {
      return &field_steps::copy_text_step<FIELD_BLANK_PADDED, Width>;
    }
    // A length-prefixed text reads its length byte as well.
    if (kind == FIELD_LENGTH_PREFIXED && inField >= static_cast<std::size_t>(Width) + 1) {
      return &field_steps::copy_text_step<FIELD_LENGTH_PREFIXED, Width>;
    }
  }
  static constexpr auto CONVERSIONS =
      field_steps::step_conversions<Type, Width>(std::make_index_sequence<FIELD_CODES>{});
  return kind < FIELD_CODES ? CONVERSIONS[kind] : &field_steps::report_step<Type, Width>;
}
