#include "convert/field.h"

#include <cstddef>
#include <cstring>

#include "convert/dates.h"
#include "convert/decimal.h"
#include "convert/mbf.h"
#include "convert/real_text.h"
#include "convert/text_forms.h"
#include "dos/console.h"

namespace {

constexpr std::int16_t SCRATCH_TEXT_SIZE = 257;
constexpr float SCALE_FACTOR = 1024.0F;

// The value three ways at once, so that every destination type finds the one
// it needs. The text is length-prefixed with at least one zero byte behind
// its characters, so it can also be read as a NUL-terminated text at text + 1.
struct Scratch {
  std::int32_t integer = 0;
  long double real = 0.0L;
  unsigned char text[SCRATCH_TEXT_SIZE] = {};

  const char* characters() const { return reinterpret_cast<const char*>(text + 1); }

  // `length` is at most 255.
  void setText(const char* chars, std::size_t length) {
    std::memset(text, 0, sizeof text);
    text[0] = static_cast<unsigned char>(length);
    std::memcpy(text + 1, chars, length);
  }
};

// The formatters below give exactly the bytes of the printf formats named in
// their comments, for the values that reach them, without the cost of printf.

// "%ld" of a 32-bit value; at most 11 characters.
std::size_t format_decimal(char* out, std::int32_t value) {
  const bool negative = value < 0;
  std::uint32_t magnitude =
      negative ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char reversed[10];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10U);
    magnitude /= 10U;
  } while (magnitude != 0);
  std::size_t length = 0;
  if (negative) out[length++] = '-';
  while (count > 0)
    out[length++] = reversed[--count];
  return length;
}

// "%02ld": a single digit gets a leading zero; a negative value is at least
// two characters already.
std::size_t format_two_digits(char* out, std::int32_t value) {
  if (value >= 0 && value < 10) {
    out[0] = '0';
    out[1] = static_cast<char>('0' + value);
    return 2;
  }
  return format_decimal(out, value);
}

// "%Lg" of a whole number in 32 bits: six significant digits, rounded to
// nearest with ties to even as the C library does, exponent form from a
// million on, trailing zeros dropped; at most 12 characters.
std::size_t format_general(char* out, std::int32_t value) {
  const bool negative = value < 0;
  const std::uint32_t magnitude =
      negative ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  if (magnitude < 1000000U) return format_decimal(out, value);

  unsigned exponent = 6;
  std::uint32_t divisor = 10;
  while (magnitude / divisor >= 1000000U) {
    divisor *= 10U;
    ++exponent;
  }
  std::uint32_t digits = magnitude / divisor;
  const std::uint32_t rest = magnitude % divisor;
  if (rest > divisor - rest || (rest == divisor - rest && (digits & 1U) != 0)) ++digits;
  if (digits == 1000000U) {
    digits = 100000U;
    ++exponent;
  }
  char six[6];
  for (int i = 5; i >= 0; --i) {
    six[i] = static_cast<char>('0' + digits % 10U);
    digits /= 10U;
  }
  std::size_t significant = 6;
  while (significant > 1 && six[significant - 1] == '0')
    --significant;

  std::size_t length = 0;
  if (negative) out[length++] = '-';
  out[length++] = six[0];
  if (significant > 1) {
    out[length++] = '.';
    for (std::size_t i = 1; i < significant; ++i)
      out[length++] = six[i];
  }
  out[length++] = 'e';
  out[length++] = '+';
  out[length++] = static_cast<char>('0' + exponent / 10U);
  out[length++] = static_cast<char>('0' + exponent % 10U);
  return length;
}

// Hours and minutes of a count of minutes, with signed division truncating
// toward zero: "%02ld" then `separator` (when not NUL) then "%02ld".
std::size_t format_minutes(char* out, std::int32_t minutes, char separator) {
  std::size_t length = format_two_digits(out, minutes / 60);
  if (separator != '\0') out[length++] = separator;
  return length + format_two_digits(out + length, minutes % 60);
}

void put_two_digits(char* out, unsigned value) {
  out[0] = static_cast<char>('0' + value / 10U);
  out[1] = static_cast<char>('0' + value % 10U);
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

void set_text_from_integer(Scratch& scratch) {
  char chars[12];
  scratch.setText(chars, format_decimal(chars, scratch.integer));
}

void set_date_source(Scratch& scratch, std::uint16_t dayNumber) {
  scratch.integer = dayNumber;
  scratch.real = scratch.integer;
  scratch.setText(day_number_to_date(dayNumber), 8);
}

// The source step; false for a kind that is valid in no source role.
bool read_source(Scratch& scratch, const unsigned char* src, std::int16_t size,
                 std::uint16_t kind) {
  switch (kind) {
    case FIELD_BYTE:
      scratch.integer = src[0];
      break;
    case FIELD_INT16:
      scratch.integer = static_cast<std::int16_t>(src[0] | (src[1] << 8U));
      break;
    case FIELD_WORD:
      scratch.integer = static_cast<std::uint16_t>(src[0] | (src[1] << 8U));
      break;
    case FIELD_INT32:
      scratch.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(src[0]) |
                                                  (static_cast<std::uint32_t>(src[1]) << 8U) |
                                                  (static_cast<std::uint32_t>(src[2]) << 16U) |
                                                  (static_cast<std::uint32_t>(src[3]) << 24U));
      break;
    case FIELD_TEXT_LENGTH:
    case FIELD_TEXT_PADDED:
      copy_text_field(scratch.text, SCRATCH_TEXT_SIZE, TEXT_LENGTH_PREFIXED, src, size, kind);
      scratch.integer = decimal_text_value(scratch.characters());
      scratch.real = real_text_value(scratch.characters());
      return true;
    case FIELD_MBF_DOUBLE: {
      mbf_double packed;
      std::memcpy(packed.bytes, src, sizeof packed.bytes);
      scratch.integer = get_mbf_double(packed);
      scratch.real = scratch.integer;
      char chars[12];
      scratch.setText(chars, format_general(chars, scratch.integer));
      return true;
    }
    case FIELD_DATE_TEXT:
      set_date_source(scratch, date_to_day_number(reinterpret_cast<const char*>(src)));
      return true;
    case FIELD_TIME_TEXT: {
      // The five bytes as a text with a zero behind them; the third is not
      // looked at: any non-digit there ends the hours.
      char chars[6] = {};
      std::memcpy(chars, src, 5);
      const auto hours = static_cast<std::uint32_t>(decimal_text_value(chars));
      const auto minutes = static_cast<std::uint32_t>(decimal_text_value(chars + 3));
      scratch.integer =
          static_cast<std::int16_t>(low_word(static_cast<std::int32_t>(hours * 60U + minutes)));
      scratch.real = scratch.integer;
      char text[16];
      scratch.setText(text, format_minutes(text, scratch.integer, ':'));
      return true;
    }
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH: {
      const unsigned first = kind == FIELD_DOS_DATE ? src[0] : src[1];
      const unsigned second = kind == FIELD_DOS_DATE ? src[1] : src[0];
      const unsigned packed = first | (second << 8U);
      char chars[9];
      put_two_digits(chars, (packed >> 5U) & 0x0FU);
      chars[2] = '-';
      put_two_digits(chars + 3, packed & 0x1FU);
      chars[5] = '-';
      put_two_digits(chars + 6, ((packed >> 9U) + 1980U) % 100U);
      chars[8] = '\0';
      set_date_source(scratch, date_to_day_number(chars));
      return true;
    }
    case FIELD_ZERO_30:
    case FIELD_ZERO_31:
      return true;
    default:
      return false;
  }
  scratch.real = scratch.integer;
  set_text_from_integer(scratch);
  return true;
}

void write_text(void* dest, std::int16_t width, const Scratch& scratch) {
  copy_text_field(dest, width, TEXT_BLANK_PADDED, scratch.text, SCRATCH_TEXT_SIZE,
                  TEXT_LENGTH_PREFIXED);
}

}  // namespace

std::int16_t convert_field(void* dest, std::int16_t width, std::uint16_t type, const void* src,
                           std::int16_t size, std::uint16_t kind, std::uint8_t flag) {
  if (kind == FIELD_NONE) return 0;
  Scratch scratch;
  if (!read_source(scratch, static_cast<const unsigned char*>(src), size, kind)) {
    report("Need new source      type (", kind);
    return -1;
  }

  if ((flag & 1U) != 0) {
    scratch.integer =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(scratch.integer) * 1024U);
    scratch.real *= SCALE_FACTOR;
  }

  auto* out = static_cast<unsigned char*>(dest);
  switch (type) {
    case FIELD_BYTE:
      out[0] = static_cast<unsigned char>(scratch.integer);
      break;
    case FIELD_WORD:
      out[0] = static_cast<unsigned char>(scratch.integer);
      out[1] = static_cast<unsigned char>(low_word(scratch.integer) >> 8U);
      break;
    case FIELD_TEXT_PADDED:
      write_text(dest, width, scratch);
      break;
    case FIELD_MBF_DOUBLE: {
      // Through a temporary and back: the packed form of every 32-bit value
      // reads back as that value, so dest receives the packed form of n.
      mbf_double packed;
      put_mbf_double(packed, truncate_real(scratch.real));
      const std::int32_t n = get_mbf_double(packed);
      put_mbf_double(packed, n);
      std::memcpy(out, packed.bytes, sizeof packed.bytes);
      break;
    }
    case FIELD_DATE_MMDDYY: {
      const char* date = day_number_to_date(low_word(scratch.integer));
      const char chars[6] = {date[0], date[1], date[3], date[4], date[6], date[7]};
      scratch.setText(chars, sizeof chars);
      write_text(dest, width, scratch);
      break;
    }
    case FIELD_DATE_TEXT:
      scratch.setText(day_number_to_date(low_word(scratch.integer)), 8);
      write_text(dest, width, scratch);
      break;
    case FIELD_TIME_HHMM:
    case FIELD_TIME_TEXT: {
      char chars[32];
      const bool colon = type == FIELD_TIME_TEXT;
      std::size_t length = format_minutes(chars, scratch.integer, colon ? ':' : '\0');
      const std::size_t cut = colon ? 5 : 4;
      if (length > cut) length = cut;
      scratch.setText(chars, length);
      write_text(dest, width, scratch);
      break;
    }
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
      // Accepted, but no packed DOS date is written back: the date text is
      // formed as for type 25 and dropped.
      day_number_to_date(low_word(scratch.integer));
      break;
    default:
      report("Need new destination type (", type);
      return -1;
  }
  return 0;
}
