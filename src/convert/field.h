// Converting one field value from its source representation into the one its
// destination field needs.
#pragma once

#include <cstdint>

// Field type codes: one code space for source kinds, destination types and the
// text forms. 7 is a text form only; codes missing here are valid in no role.
inline constexpr std::uint16_t FIELD_NONE = 0;            // source: nothing converted
inline constexpr std::uint16_t FIELD_BYTE = 2;            // unsigned 8 bits
inline constexpr std::uint16_t FIELD_INT16 = 3;           // signed 16 bits, low byte first
inline constexpr std::uint16_t FIELD_WORD = 4;            // 16 bits, low byte first
inline constexpr std::uint16_t FIELD_INT32 = 6;           // signed 32 bits, low byte first
inline constexpr std::uint16_t FIELD_TEXT_NUL = 7;        // NUL-terminated text
inline constexpr std::uint16_t FIELD_TEXT_LENGTH = 8;     // length-prefixed text
inline constexpr std::uint16_t FIELD_TEXT_PADDED = 9;     // blank-padded text
inline constexpr std::uint16_t FIELD_MBF_DOUBLE = 14;     // 8-byte packed real
inline constexpr std::uint16_t FIELD_DATE_MMDDYY = 24;    // six digits, no separators
inline constexpr std::uint16_t FIELD_DATE_TEXT = 25;      // MM-DD-YY
inline constexpr std::uint16_t FIELD_TIME_HHMM = 26;      // four digits
inline constexpr std::uint16_t FIELD_TIME_TEXT = 27;      // HH:MM
inline constexpr std::uint16_t FIELD_DOS_DATE = 28;       // packed DOS date, low byte first
inline constexpr std::uint16_t FIELD_DOS_DATE_HIGH = 29;  // packed DOS date, high byte first
inline constexpr std::uint16_t FIELD_ZERO_30 = 30;        // source: converted as zero
inline constexpr std::uint16_t FIELD_ZERO_31 = 31;        // source: converted as zero

// Reads the source field at `src` (kind `kind`; `size` bytes for the text
// kinds 8 and 9, a fixed count for the others), multiplies it by 1024 when bit
// 0 of `flag` is set, and writes it at `dest` as type `type` (`width` bytes
// for the text types 9 and 24 to 27). Returns 0, or -1 after a console
// message for an invalid kind or type, in which case `dest` is untouched.
// Kind 0 returns 0 at once and touches nothing. Allocates nothing.
std::int16_t convert_field(void* dest, std::int16_t width, std::uint16_t type, const void* src,
                           std::int16_t size, std::uint16_t kind, std::uint8_t flag);

// A conversion of one source kind into one destination type, for a field
// converted again and again: called with that type and kind it does exactly
// what convert_field does, without choosing by them on every call.
using FieldConversion = std::int16_t (*)(void* dest, std::int16_t width, std::uint16_t type,
                                         const void* src, std::int16_t size, std::uint16_t kind,
                                         std::uint8_t flag);
FieldConversion field_conversion(std::uint16_t type, std::uint16_t kind);
