// The field type codes: one code space for source kinds, destination types
// and text forms. This table is the one place that says, for each code, what
// it is called, in which roles it is valid and how many bytes it reads and
// writes; everything else asks it.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t FIELD_NONE = 0;             // source: nothing converted
inline constexpr std::uint16_t FIELD_BYTE = 2;             // unsigned 8 bits
inline constexpr std::uint16_t FIELD_INT16 = 3;            // signed 16 bits, low byte first
inline constexpr std::uint16_t FIELD_WORD = 4;             // 16 bits, low byte first
inline constexpr std::uint16_t FIELD_INT32 = 6;            // signed 32 bits, low byte first
inline constexpr std::uint16_t FIELD_NUL_TERMINATED = 7;   // text form only
inline constexpr std::uint16_t FIELD_LENGTH_PREFIXED = 8;  // length byte, then the text
inline constexpr std::uint16_t FIELD_BLANK_PADDED = 9;     // fixed width, blank-padded
inline constexpr std::uint16_t FIELD_MBF_DOUBLE = 14;      // 8-byte packed real
inline constexpr std::uint16_t FIELD_DATE_MMDDYY = 24;     // six digits, no separators
inline constexpr std::uint16_t FIELD_DATE_TEXT = 25;       // MM-DD-YY
inline constexpr std::uint16_t FIELD_TIME_HHMM = 26;       // four digits
inline constexpr std::uint16_t FIELD_TIME_TEXT = 27;       // HH:MM
inline constexpr std::uint16_t FIELD_DOS_DATE = 28;        // packed DOS date, low byte first
inline constexpr std::uint16_t FIELD_DOS_DATE_HIGH = 29;   // packed DOS date, high byte first
inline constexpr std::uint16_t FIELD_ZERO_30 = 30;         // source: converted as zero
inline constexpr std::uint16_t FIELD_ZERO_31 = 31;         // source: converted as zero

// Every code that is valid in some role lies below this.
inline constexpr std::uint16_t FIELD_CODES = 32;

// A byte count of the table: the field's SIZE (as a source) or width (as a
// destination) rather than a fixed number.
inline constexpr std::uint8_t BY_FIELD_SIZE = 0xFF;

struct FieldKind {
  const char* name;     // nullptr for a code valid in no role
  bool source;          // valid as a source kind
  bool destination;     // valid as a destination type
  std::uint8_t reads;   // as a source: bytes read from its position, or BY_FIELD_SIZE
  std::uint8_t writes;  // as a destination: bytes written, or BY_FIELD_SIZE
};

namespace field_kinds_detail {

struct Entry {
  std::uint16_t code;
  FieldKind kind;
};

// A date text is read until its year ends, which lies in its first eight
// bytes when it is one; the guard behind the source record buffer covers the
// rest (a year of four digits). A SIZE of 8 or more ends it sooner.
inline constexpr Entry ENTRIES[] = {
    {FIELD_NONE, {"no value", true, false, 0, 0}},
    {FIELD_BYTE, {"unsigned 8-bit integer", true, true, 1, 1}},
    {FIELD_INT16, {"signed 16-bit integer", true, false, 2, 0}},
    {FIELD_WORD, {"16-bit integer", true, true, 2, 2}},
    {FIELD_INT32, {"signed 32-bit integer", true, false, 4, 0}},
    {FIELD_NUL_TERMINATED, {"NUL-terminated text", false, false, 0, 0}},
    {FIELD_LENGTH_PREFIXED, {"length-prefixed text", true, false, BY_FIELD_SIZE, 0}},
    {FIELD_BLANK_PADDED, {"blank-padded text", true, true, BY_FIELD_SIZE, BY_FIELD_SIZE}},
    {FIELD_MBF_DOUBLE, {"8-byte packed real", true, true, 8, 8}},
    {FIELD_DATE_MMDDYY, {"date MMDDYY", false, true, 0, BY_FIELD_SIZE}},
    {FIELD_DATE_TEXT, {"date text MM-DD-YY", true, true, 8, BY_FIELD_SIZE}},
    {FIELD_TIME_HHMM, {"time HHMM", false, true, 0, BY_FIELD_SIZE}},
    {FIELD_TIME_TEXT, {"time HH:MM", true, true, 5, BY_FIELD_SIZE}},
    {FIELD_DOS_DATE, {"packed DOS date", true, true, 2, 0}},
    {FIELD_DOS_DATE_HIGH, {"packed DOS date, high byte first", true, true, 2, 0}},
    {FIELD_ZERO_30, {"zero", true, false, 0, 0}},
    {FIELD_ZERO_31, {"zero", true, false, 0, 0}},
};

struct Table {
  FieldKind kinds[FIELD_CODES];
};

constexpr Table make_table() {
  Table t{};
  for (const Entry& e : ENTRIES)
    t.kinds[e.code] = e.kind;
  return t;
}

inline constexpr Table TABLE = make_table();
inline constexpr FieldKind UNKNOWN{};

}  // namespace field_kinds_detail

constexpr const FieldKind& field_kind(std::uint16_t code) {
  return code < FIELD_CODES ? field_kinds_detail::TABLE.kinds[code] : field_kinds_detail::UNKNOWN;
}

constexpr bool is_source_kind(std::uint16_t code) {
  return field_kind(code).source;
}

constexpr bool is_destination_type(std::uint16_t code) {
  return field_kind(code).destination;
}

// What `source_bytes` gives for a kind that reads no bytes at all (no value,
// zero, or a code that is no source kind): such a field may lie anywhere.
inline constexpr std::uint32_t READS_NOTHING = 0xFFFFFFFF;

// The bytes a source field of kind `kind` and SIZE `size` reads from its
// position.
constexpr std::uint32_t source_bytes(std::uint16_t kind, std::uint16_t size) {
  const FieldKind& k = field_kind(kind);
  if (!k.source || k.reads == 0) return READS_NOTHING;
  return k.reads == BY_FIELD_SIZE ? size : k.reads;
}

// A date text whose SIZE is at least this is read as its first SIZE bytes
// and no further, as though a zero byte followed them; one with a smaller
// SIZE (0 when not given) is read until its year ends.
inline constexpr std::uint16_t DATE_TEXT_SIZED = 8;

// The most bytes a date text is read over: two digits of month, a
// separator, two of day, a separator, four of year, and the byte that ends
// the year.
inline constexpr std::uint32_t DATE_TEXT_MOST = 11;

constexpr bool is_sized_date_text(std::uint16_t size) {
  return size >= DATE_TEXT_SIZED;
}

// The bytes a source field of kind `kind` and SIZE `size` may read from its
// position in any record: what `source_bytes` gives, except that a text
// takes at most its length byte and 255 characters (nothing for a SIZE
// that is negative as a 16-bit signed number), and a date text as many as
// its reader can reach (DATE_TEXT_MOST, or its SIZE when that ends it
// sooner). A length byte that reaches past SIZE reads one byte more.
constexpr std::uint32_t source_bytes_reached(std::uint16_t kind, std::uint16_t size) {
  const std::uint32_t bytes = source_bytes(kind, size);
  if (bytes == READS_NOTHING) return bytes;
  if (kind == FIELD_LENGTH_PREFIXED || kind == FIELD_BLANK_PADDED) {
    if (size >= 0x8000U) return 0;
    const std::uint32_t most = kind == FIELD_LENGTH_PREFIXED ? 256 : 255;
    return bytes < most ? bytes : most;
  }
  if (kind == FIELD_DATE_TEXT) {
    return is_sized_date_text(size) && size < DATE_TEXT_MOST ? size : DATE_TEXT_MOST;
  }
  return bytes;
}

// Whether a source field reads any bytes at all.
constexpr bool reads_bytes(std::uint16_t kind, std::uint16_t size) {
  const std::uint32_t n = source_bytes(kind, size);
  return n != READS_NOTHING && n != 0;
}

constexpr bool is_text_kind(std::uint16_t kind) {
  return kind == FIELD_LENGTH_PREFIXED || kind == FIELD_BLANK_PADDED;
}

constexpr bool is_zero_kind(std::uint16_t kind) {
  return kind == FIELD_ZERO_30 || kind == FIELD_ZERO_31;
}

constexpr bool is_date_kind(std::uint16_t kind) {
  return kind == FIELD_DATE_TEXT || kind == FIELD_DOS_DATE || kind == FIELD_DOS_DATE_HIGH;
}

// A whole number of more than one byte, stored low byte first.
constexpr bool is_wide_whole_kind(std::uint16_t kind) {
  return kind == FIELD_INT16 || kind == FIELD_WORD || kind == FIELD_INT32;
}

// A destination type that holds a number.
constexpr bool is_number_type(std::uint16_t type) {
  return type == FIELD_BYTE || type == FIELD_WORD || type == FIELD_MBF_DOUBLE;
}

// The values a source kind can give, before scaling.
struct ValueRange {
  std::int64_t low, high;
};

constexpr ValueRange value_range(std::uint16_t kind) {
  switch (kind) {
    case FIELD_BYTE:
      return {0, 255};
    case FIELD_INT16:
    case FIELD_TIME_TEXT:
      return {-32768, 32767};
    case FIELD_WORD:
    case FIELD_DATE_TEXT:
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
      return {0, 65535};
    case FIELD_ZERO_30:
    case FIELD_ZERO_31:
      return {0, 0};
    default:
      return {-2147483648LL, 2147483647LL};
  }
}

// Whether `value` survives a destination field of type `type`: what is
// written there reads back as it (a text takes the unscaled text).
constexpr bool fits_type(std::int64_t value, std::uint16_t type) {
  switch (type) {
    case FIELD_BYTE:
      return value >= -128 && value <= 255;
    case FIELD_WORD:
    case FIELD_DATE_MMDDYY:
    case FIELD_DATE_TEXT:
      return value >= -32768 && value <= 65535;
    case FIELD_TIME_HHMM:
    case FIELD_TIME_TEXT:
      return value >= 0 && value < 100 * 60;  // two digits of hours
    case FIELD_MBF_DOUBLE:
      return value >= -2147483648LL && value <= 2147483647LL;
    default:
      return true;
  }
}

// The bytes a destination field of type `type` and width `width` receives (0
// for a type that writes nothing or is no destination type).
constexpr std::uint32_t destination_bytes(std::uint16_t type, std::int16_t width) {
  const FieldKind& k = field_kind(type);
  if (!k.destination) return 0;
  if (k.writes != BY_FIELD_SIZE) return k.writes;
  return width > 0 ? static_cast<std::uint32_t>(width) : 0;
}
