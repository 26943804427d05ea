// What can look wrong with one value of a field, told by the field's kind
// and the destination type it feeds.
#pragma once

#include <cstdint>

#include <cstddef>
#include <cstring>

#include "convert/dates.h"
#include "convert/field_kinds.h"
#include "convert/field_steps.h"
#include "convert/mbf.h"
#include "describe/source_description.h"
#include "text/ascii.h"
#include "text/char_words.h"

enum class Fault : std::uint8_t {
  CONTROL_BYTES,
  LENGTH_PAST_FIELD,
  NOT_A_DATE,
  NOT_A_TIME,
  NOT_NORMALISED,
  OUT_OF_RANGE,
  NOT_MM_DD_YY,
  TIME_IN_DATE_SLOT,
  DATE_IN_TIME_SLOT,
  DIGITS_BEHIND_DATE,
  PUSHED_OUT_BY_FLAG,
  NOT_A_NUMBER,
  DAY_OUT_OF_RANGE,
  MINUTES_OUT_OF_RANGE,
};
inline constexpr int FAULT_COUNT = static_cast<int>(Fault::MINUTES_OUT_OF_RANGE) + 1;

// The faults of one value, a bit each.
using Faults = std::uint32_t;

constexpr Faults bit(Fault f) {
  return Faults{1} << static_cast<unsigned>(f);
}

// Inline: they run for every field of every record the check reads.

// What looks wrong with the value of `field` at `p` by its kind alone.
// `field_behind`: the bytes right behind a date text's eighth belong to
// another field.
inline Faults kind_faults(const SourceField& field, const std::uint8_t* p, bool field_behind);

// What looks wrong with the value of `field` at `p` as destination type
// `type` takes it: a text read as a number that holds none, a number taken
// as a day number or as minutes that none can be.
inline Faults type_faults(const SourceField& field, const std::uint8_t* p, std::uint16_t type);

// The value the destination step takes from the field at `p`, before
// scaling: a text into a packed real is read as a real and truncated.
// Whether kind_faults and type_faults can find anything for a field of this
// kind into this destination type; where not, they need not be asked.
inline bool kind_can_fault(std::uint16_t kind);
inline bool type_can_fault(const SourceField& field, std::uint16_t type);

inline std::int64_t unscaled_value(const SourceField& field, const std::uint8_t* p,
                                   std::uint16_t type);

// How many characters a date text's reader takes from the field at `p`.
inline std::uint32_t date_text_reach(const SourceField& field, const std::uint8_t* p);

namespace value_faults_detail {

inline bool is_digit(std::uint8_t b) {
  return is_ascii_digit(static_cast<char>(b));
}

// Control bytes in a text, the NUL bytes that pad it at its end aside (the
// converter drops its trailing blanks): one that is no NUL, or a NUL with a
// byte that is no pad after it. Eight bytes at a time, as every text of
// every record is looked at; the bytes past `n` that a word takes lie in
// the body or the guard behind it and are masked off.
inline bool holds_control_bytes(const std::uint8_t* p, std::size_t n) {
  constexpr std::uint64_t TO_BLANK = 0x6060606060606060U;
  bool zero_before = false;
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t x = load_word(p + i);
    const std::uint64_t in = n - i >= 8 ? BYTE_HIGH_BITS : first_bytes(n - i) & BYTE_HIGH_BITS;
    // A byte below the blank, or DEL.
    const std::uint64_t control = (~((((x & BYTE_LOW_BITS) + TO_BLANK) | x) & BYTE_HIGH_BITS) |
                                   ~nonzero_bytes(x ^ BYTE_LOW_BITS)) &
                                  in;
    if (control == 0 && !zero_before) continue;
    const std::uint64_t zero = ~nonzero_bytes(x) & in;
    if ((control & ~zero) != 0) return true;
    const std::uint64_t used = in & ~zero & nonzero_bytes(x ^ EIGHT_BLANKS);
    if (zero_before && used != 0) return true;
    // A byte no pad after the word's first NUL.
    if (zero != 0 && (used & ~(zero ^ (zero - 1))) != 0) return true;
    zero_before = zero_before || zero != 0;
  }
  return false;
}

inline bool all_of(const std::uint8_t* p, std::size_t n, const char* allowed) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == 0) continue;
    if (std::strchr(allowed, p[i]) == nullptr) return false;
  }
  return true;
}

// A date text as its reader sees it: as far as the reader can reach, ended
// at SIZE where that ends it, zero behind.
struct DateView {
  char text[DATE_TEXT_MOST + 1];
};

inline DateView date_view(const SourceField& f, const std::uint8_t* p) {
  DateView v{};
  std::memcpy(v.text, p, source_bytes_reached(FIELD_DATE_TEXT, f.SIZE));
  return v;
}

// What looks wrong with a month-day-year text.
inline Faults date_faults(const SourceField& f, const std::uint8_t* p, bool field_behind) {
  const DateView v = date_view(f, p);
  const char* t = v.text;
  const auto* u = reinterpret_cast<const std::uint8_t*>(t);
  if (t[0] == 0 || all_of(u, 8, " 0-/.")) return 0;  // no date
  Faults faults = 0;
  const DateParts d = split_date_text(t);
  if (!is_real_date(d.month, d.day, d.year) || day_number_of(d.month, d.day, d.year) == 0) {
    faults |= bit(Fault::NOT_A_DATE);
  }
  const auto digit = [u](int i) { return is_digit(u[i]); };
  const auto separator = [u](int i) { return u[i] != 0 && !is_digit(u[i]) && u[i] != ':'; };
  if (t[2] == ':') {
    faults |= bit(Fault::TIME_IN_DATE_SLOT);
  } else if (!digit(0) || !digit(1) || !separator(2) || !digit(3) || !digit(4) || !separator(5) ||
             !digit(6) || !digit(7)) {
    faults |= bit(Fault::NOT_MM_DD_YY);
  } else if (digit(8)) {
    // Digits behind a two-digit year: the year of a date written with its
    // century (the reader takes four digits and no more), or something else
    // that it takes into the year.
    const bool century = digit(9) && ((t[6] == '1' && t[7] == '9') || (t[6] == '2' && t[7] == '0'));
    if (!is_sized_date_text(f.SIZE)) {
      if (!century || field_behind) faults |= bit(Fault::DIGITS_BEHIND_DATE);
    } else if (!century || f.SIZE < 10) {
      faults |= bit(Fault::NOT_MM_DD_YY);
    }
  }
  return faults;
}

// A packed DOS date is told by its two-digit year, so one past 2078 comes
// out as a date a century earlier.
inline constexpr unsigned LAST_DOS_YEAR = 2078 - 1980;

inline Faults dos_date_faults(const std::uint8_t* p, bool high_first) {
  const unsigned w = high_first ? (p[0] << 8 | p[1]) : (p[0] | p[1] << 8);
  if (w == 0) return 0;
  const bool real = is_real_date((w >> 5) & 0xF, w & 0x1F, (w >> 9) + 1980);
  return real && (w >> 9) <= LAST_DOS_YEAR ? 0 : bit(Fault::NOT_A_DATE);
}

inline Faults time_faults(const std::uint8_t* p) {
  if (all_of(p, 5, " ")) return 0;
  Faults faults = 0;
  if (p[2] == '-' || p[2] == '/') faults |= bit(Fault::DATE_IN_TIME_SLOT);
  return is_time_of_day(p) ? faults : faults | bit(Fault::NOT_A_TIME);
}

// Whether a text that a number is read from holds a number and nothing
// else: white space, a sign and digits (for a packed real also a point and
// an exponent), then blanks or zero bytes. No text at all is 0.
inline bool is_number_text(const std::uint8_t* p, std::size_t n, bool real) {
  std::size_t i = 0;
  while (i < n && is_white_space(static_cast<char>(p[i])))
    ++i;
  if (i == n || p[i] == 0) return true;
  if (p[i] == '+' || p[i] == '-') ++i;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < n && is_digit(p[i]))
      ++i;
    return i - from;
  };
  std::size_t whole = digits();
  if (real && i < n && p[i] == '.') {
    ++i;
    whole += digits();
  }
  if (whole == 0) return false;
  if (real && i < n && (p[i] == 'e' || p[i] == 'E')) {
    ++i;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  for (; i < n; ++i) {
    if (p[i] != ' ' && p[i] != 0) return false;
  }
  return true;
}

}  // namespace value_faults_detail

TARNVALE_ALWAYS_INLINE Faults kind_faults(const SourceField& field, const std::uint8_t* p,
                                          bool field_behind) {
  switch (field.TYPE) {
    case FIELD_LENGTH_PREFIXED: {
      const std::size_t size = field.SIZE;
      if (size == 0) return 0;
      if (p[0] >= size) return bit(Fault::LENGTH_PAST_FIELD);
      return value_faults_detail::holds_control_bytes(p + 1, p[0]) ? bit(Fault::CONTROL_BYTES) : 0;
    }
    case FIELD_BLANK_PADDED:
      return value_faults_detail::holds_control_bytes(p, field.SIZE) ? bit(Fault::CONTROL_BYTES)
                                                                     : 0;
    case FIELD_DATE_TEXT:
      return value_faults_detail::date_faults(field, p, field_behind);
    case FIELD_TIME_TEXT:
      return value_faults_detail::time_faults(p);
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
      return value_faults_detail::dos_date_faults(p, field.TYPE == FIELD_DOS_DATE_HIGH);
    case FIELD_MBF_DOUBLE:
      switch (packed_real_fault(p)) {
        case PackedRealFault::NONE:
          return 0;
        case PackedRealFault::NOT_NORMALISED:
          return bit(Fault::NOT_NORMALISED);
        case PackedRealFault::OUT_OF_RANGE:
          return bit(Fault::OUT_OF_RANGE);
      }
      return 0;
    default:
      return 0;  // whole numbers: every bit pattern is one
  }
}

inline bool kind_can_fault(std::uint16_t kind) {
  switch (kind) {
    case FIELD_LENGTH_PREFIXED:
    case FIELD_BLANK_PADDED:
    case FIELD_DATE_TEXT:
    case FIELD_TIME_TEXT:
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
    case FIELD_MBF_DOUBLE:
      return true;
    default:
      return false;
  }
}

inline bool type_can_fault(const SourceField& f, std::uint16_t type) {
  const bool scaled = (f.FLAG & 1U) != 0;
  const bool day = type == FIELD_DATE_MMDDYY || type == FIELD_DATE_TEXT;
  const bool minutes = type == FIELD_TIME_HHMM || type == FIELD_TIME_TEXT;
  return (is_text_kind(f.TYPE) && type != FIELD_BLANK_PADDED) ||
         (day && (scaled || !is_date_kind(f.TYPE))) ||
         (minutes && (scaled || f.TYPE != FIELD_TIME_TEXT));
}

inline Faults type_faults(const SourceField& f, const std::uint8_t* p, std::uint16_t type) {
  Faults faults = 0;
  const bool scaled = (f.FLAG & 1U) != 0;
  if (is_text_kind(f.TYPE) && type != FIELD_BLANK_PADDED) {
    const field_steps::TextView text =
        field_steps::source_text(p, static_cast<std::int16_t>(f.SIZE), f.TYPE);
    if (!value_faults_detail::is_number_text(text.start, text.length, type == FIELD_MBF_DOUBLE)) {
      faults |= bit(Fault::NOT_A_NUMBER);
    }
  }
  // A number taken as a day number or as minutes.
  const bool day = type == FIELD_DATE_MMDDYY || type == FIELD_DATE_TEXT;
  const bool minutes = type == FIELD_TIME_HHMM || type == FIELD_TIME_TEXT;
  if ((day && (scaled || !is_date_kind(f.TYPE))) ||
      (minutes && (scaled || f.TYPE != FIELD_TIME_TEXT))) {
    const std::int64_t value = unscaled_value(f, p, type) * (scaled ? 1024 : 1);
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (day) {
      const auto number = static_cast<std::uint16_t>(low);
      if (number != 0 && (number < FIRST_TWO_DIGIT_DAY || number > LAST_TWO_DIGIT_DAY)) {
        faults |= bit(Fault::DAY_OUT_OF_RANGE);
      }
    } else if (low < 0 || low >= MINUTES_A_DAY) {
      faults |= bit(Fault::MINUTES_OUT_OF_RANGE);
    }
  }
  return faults;
}

inline std::int64_t unscaled_value(const SourceField& f, const std::uint8_t* p,
                                   std::uint16_t type) {
  const auto size = static_cast<std::int16_t>(f.SIZE);
  if (type == FIELD_MBF_DOUBLE && is_text_kind(f.TYPE)) {
    return field_steps::text_real_truncated(p, size, f.TYPE, false);
  }
  if (is_zero_kind(f.TYPE)) return 0;
  return field_steps::source_integer(p, size, f.TYPE, true);
}

inline std::uint32_t date_text_reach(const SourceField& field, const std::uint8_t* p) {
  return static_cast<std::uint32_t>(date_text_taken(value_faults_detail::date_view(field, p).text));
}
