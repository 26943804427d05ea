#include "convert/field.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "convert/dates.h"
#include "convert/mbf.h"
#include "convert/real_text.h"
#include "convert/text_forms.h"
#include "console/console.h"
#include "text/char_words.h"
#include "text/decimal.h"
#include "text/number_format.h"

// The steps that choose by kind or type are inlined into each conversion of
// one kind into one type, where the choice is already made.
#if defined(__GNUC__)
#define TARNVALE_ALWAYS_INLINE [[gnu::always_inline]] inline
#define TARNVALE_LAMBDA_INLINE __attribute__((always_inline))
#else
#define TARNVALE_ALWAYS_INLINE inline
#define TARNVALE_LAMBDA_INLINE
#endif

namespace {

constexpr std::size_t MAX_TEXT = 255;
constexpr float SCALE_FACTOR = 1024.0F;

// The value is described as a scratch that holds it three ways at once
// (integer, extended real, text). Every destination type reads only one of
// them, so only that one is produced here, straight from the source; the
// bytes written are those of the full scratch.

// Hours and minutes of a count of minutes, with signed division truncating
// toward zero: "%02ld" then `separator` (when not NUL) then "%02ld".
std::size_t format_minutes(char* out, std::int32_t minutes, char separator) {
  std::size_t length = format_two_digits(out, minutes / 60);
  if (separator != '\0') out[length++] = separator;
  return length + format_two_digits(out + length, minutes % 60);
}

void report(const char* message, std::uint16_t code) {
  console::end_line();
  console::write(message);
  char number[12];
  console::write(number, format_decimal(number, static_cast<std::int16_t>(code)));
  console::write(")");
}

std::uint16_t low_word(std::int32_t value) {
  return static_cast<std::uint16_t>(value);
}

// The characters a text source holds: cut to its size and to 255, as
// copy_text_field takes them. Trailing blanks stay; no number reads them.
struct TextView {
  const unsigned char* start;
  std::size_t length;
};

TextView source_text(const unsigned char* src, std::int16_t size, std::uint16_t kind) {
  const std::size_t limit =
      size > 0 ? std::min<std::size_t>(static_cast<std::size_t>(size), MAX_TEXT) : 0;
  if (limit == 0) return {src, 0};
  if (kind == FIELD_LENGTH_PREFIXED) return {src + 1, std::min<std::size_t>(src[0], limit)};
  return {src, limit};
}

// Minutes since midnight of an HH:MM text: five bytes with a zero behind
// them; the third is not looked at, so any non-digit there ends the hours.
std::int32_t time_minutes(const unsigned char* src) {
  const auto* text = reinterpret_cast<const char*>(src);
  const auto hours = static_cast<std::uint32_t>(decimal_text_value(text, text + 5));
  const auto minutes = static_cast<std::uint32_t>(decimal_text_value(text + 3, text + 5));
  return static_cast<std::int16_t>(low_word(static_cast<std::int32_t>(hours * 60U + minutes)));
}

// The day number of a packed DOS date, as the date text it would print as
// reads back: month, day and the two-digit year.
std::uint16_t dos_date_day_number(const unsigned char* src, std::uint16_t kind) {
  const unsigned first = kind == FIELD_DOS_DATE ? src[0] : src[1];
  const unsigned second = kind == FIELD_DOS_DATE ? src[1] : src[0];
  const unsigned packed = first | (second << 8U);
  return day_number_of(static_cast<std::uint16_t>((packed >> 5U) & 0x0FU),
                       static_cast<std::uint16_t>(packed & 0x1FU),
                       static_cast<std::uint16_t>(((packed >> 9U) + 1980U) % 100U));
}

std::int32_t packed_real_value(const unsigned char* src) {
  mbf_double packed;
  std::memcpy(packed.bytes, src, sizeof packed.bytes);
  return get_mbf_double(packed);
}

// The integer value of a source of a valid kind, before scaling.
TARNVALE_ALWAYS_INLINE std::int32_t source_integer(const unsigned char* src, std::int16_t size,
                                                   std::uint16_t kind) {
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
    case FIELD_DATE_TEXT:
      return date_to_day_number(reinterpret_cast<const char*>(src));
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
std::int32_t text_real_truncated(const unsigned char* src, std::int16_t size, std::uint16_t kind,
                                 bool scaled) {
  const TextView text = source_text(src, size, kind);
  char chars[MAX_TEXT + 1];
  std::memcpy(chars, text.start, text.length);
  chars[text.length] = '\0';
  long double real = real_text_value(chars);
  if (scaled) real *= SCALE_FACTOR;
  return truncate_real(real);
}

// A short text as blank-padded text of `width` bytes: what copy_text_field
// makes of it through the length-prefixed scratch.
void write_padded(unsigned char* dest, std::int16_t width, const char* chars, std::size_t length) {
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
void write_word_text(unsigned char* dest, std::int16_t width, std::uint64_t chars,
                     std::size_t length) {
  if (width < 1) return;
  const auto room = static_cast<std::size_t>(width);
  if (length < 8) {
    const std::uint64_t kept = first_bytes(length);
    chars = (chars & kept) | (EIGHT_BLANKS & ~kept);
  }
  if (room < 8) {
    for (std::size_t i = 0; i < room; ++i)
      dest[i] = static_cast<unsigned char>(chars >> (8U * i));
    return;
  }
  store_word(dest, chars);
  if (room > 8) std::memset(dest + 8, ' ', room - 8);
}

// Types 26 and 27: "%02ld%02ld" or "%02ld:%02ld" of hours and minutes, cut
// to 4 or 5 characters.
void write_time(unsigned char* dest, std::int16_t width, std::int32_t minutes, bool colon) {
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

// Destination type 9: the unscaled text of the source.
TARNVALE_ALWAYS_INLINE void write_source_text(unsigned char* dest, std::int16_t width,
                                              const unsigned char* src, std::int16_t size,
                                              std::uint16_t kind) {
  char chars[24];
  std::size_t length = 0;
  switch (kind) {
    case FIELD_LENGTH_PREFIXED:
    case FIELD_BLANK_PADDED:
      // Into the scratch and out again cuts to the size and to 255 and drops
      // trailing blanks twice; once does the same.
      copy_text_field(dest, width, FIELD_BLANK_PADDED, src, size, kind);
      return;
    case FIELD_MBF_DOUBLE:
      length = format_general(chars, packed_real_value(src));
      break;
    case FIELD_DATE_TEXT:
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
      write_word_text(dest, width,
                      load_word(day_number_to_date(low_word(source_integer(src, size, kind)))), 8);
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

// A valid kind, not 0, into a valid type.
TARNVALE_ALWAYS_INLINE void convert_valid(void* dest, std::int16_t width, std::uint16_t type,
                                          const void* src, std::int16_t size, std::uint16_t kind,
                                          std::uint8_t flag) {
  const auto* in = static_cast<const unsigned char*>(src);
  auto* out = static_cast<unsigned char*>(dest);
  const bool scaled = (flag & 1U) != 0;
  const auto integer = [&]() TARNVALE_LAMBDA_INLINE {
    const std::int32_t value = source_integer(in, size, kind);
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
      write_source_text(out, width, in, size, kind);
      break;
    case FIELD_MBF_DOUBLE: {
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
      const std::uint64_t date = load_word(day_number_to_date(low_word(integer())));
      const std::uint64_t digits =
          (date & 0xFFFFU) | ((date >> 8U) & 0xFFFF0000U) | ((date >> 16U) & 0xFFFF00000000U);
      write_word_text(out, width, digits, 6);
      break;
    }
    case FIELD_DATE_TEXT:
      write_word_text(out, width, load_word(day_number_to_date(low_word(integer()))), 8);
      break;
    case FIELD_TIME_HHMM:
    case FIELD_TIME_TEXT:
      write_time(out, width, integer(), type == FIELD_TIME_TEXT);
      break;
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
      // Accepted, but no packed DOS date is written back: the date text is
      // formed as for type 25 and dropped.
      day_number_to_date(low_word(integer()));
      break;
    default:
      break;
  }
}

template <std::uint16_t Kind, std::uint16_t Type>
std::int16_t convert_known(void* dest, std::int16_t width, std::uint16_t /*type*/, const void* src,
                           std::int16_t size, std::uint16_t /*kind*/, std::uint8_t flag) {
  convert_valid(dest, width, Type, src, size, Kind, flag);
  return 0;
}

// Codes below FIELD_CODES cover every valid kind and type; anything else,
// and kind 0, is left to convert_field.
constexpr std::uint16_t CODES = FIELD_CODES;

template <std::uint16_t Kind, std::uint16_t Type>
constexpr FieldConversion conversion_of() {
  if constexpr (Kind != FIELD_NONE && is_source_kind(Kind) && is_destination_type(Type)) {
    return &convert_known<Kind, Type>;
  } else {
    return &convert_field;
  }
}

template <std::uint16_t Kind, std::size_t... Type>
constexpr std::array<FieldConversion, CODES> conversions_of_kind(std::index_sequence<Type...>) {
  return {conversion_of<Kind, static_cast<std::uint16_t>(Type)>()...};
}

template <std::size_t... Kind>
constexpr std::array<std::array<FieldConversion, CODES>, CODES> all_conversions(
    std::index_sequence<Kind...>) {
  return {
      conversions_of_kind<static_cast<std::uint16_t>(Kind)>(std::make_index_sequence<CODES>{})...};
}

constexpr auto CONVERSIONS = all_conversions(std::make_index_sequence<CODES>{});

}  // namespace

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

FieldConversion field_conversion(std::uint16_t type, std::uint16_t kind) {
  return kind < CODES && type < CODES ? CONVERSIONS[kind][type] : &convert_field;
}
