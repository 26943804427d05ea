#include "analysis/beside.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstddef>

#include "convert/field_kinds.h"
#include "text/ascii.h"

namespace {

bool is_pad(std::uint8_t b) {
  return b == 0 || b == ' ';
}

// A character a text holds: no blank, no control byte.
bool is_char(std::uint8_t b) {
  return b > ' ' && b != 0x7F;
}

enum class Class : std::uint8_t { DIGIT, LETTER, OTHER };

Class class_of(std::uint8_t b) {
  if (is_ascii_digit(static_cast<char>(b))) return Class::DIGIT;
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return Class::LETTER;
  return Class::OTHER;
}

// The records a form may be broken in, of `n`: damaged ones here and there.
std::uint64_t spare(std::uint64_t n) {
  return n / 50;
}

// Whether the byte at `at` takes values over nearly the whole of 1 to 255,
// as the low byte of a number does. Zero, for the users who hold none, says
// nothing: the top byte of a day count is zero or in a narrow band.
bool spreads_wide(const Sample& s, std::uint32_t at) {
  std::bitset<256> seen;
  for (std::size_t r = 0; r < s.count; ++r)
    seen.set(s.body(r)[at]);
  seen.reset(0);
  int low = 1;
  while (low < 256 && !seen[static_cast<std::size_t>(low)])
    ++low;
  int high = 255;
  while (high > low && !seen[static_cast<std::size_t>(high)])
    --high;
  return high - low >= 160 && seen.count() >= std::min<std::size_t>(64, s.count / 4 + 1);
}

// Whether the byte at `at` is a character wherever it is not zero, and not
// zero in most records: a one-letter code, as a number's high byte is not.
bool mostly_characters(const Sample& s, std::uint32_t at) {
  std::uint64_t set = 0, chars = 0;
  for (std::size_t r = 0; r < s.count; ++r) {
    const std::uint8_t b = s.body(r)[at];
    set += b != 0 ? 1 : 0;
    chars += is_char(b) ? 1 : 0;
  }
  return set * 2 >= s.count && chars * 20 >= set * 19;
}

// A code picked from a short list (a protocol letter, option bits) takes
// no more values than this.
constexpr std::size_t FEW_VALUES = 8;

std::size_t distinct_at(const Sample& s, std::uint32_t at) {
  std::bitset<256> seen;
  for (std::size_t r = 0; r < s.count; ++r)
    seen.set(s.body(r)[at]);
  return seen.count();
}

// Whether the bytes at `a` and `b` take their values independently: as
// many pairs of them turn up as their values alone would give by chance.
// Neighbouring characters of a text are bound by the words they spell.
bool independent(const Sample& s, std::uint32_t a, std::uint32_t b) {
  std::uint64_t ca[256] = {}, cb[256] = {};
  std::bitset<256 * 256> pairs;
  for (std::size_t r = 0; r < s.count; ++r) {
    const std::uint8_t x = s.body(r)[a], y = s.body(r)[b];
    ++ca[x];
    ++cb[y];
    pairs.set(static_cast<std::size_t>(x) * 256 + y);
  }
  const double n = static_cast<double>(s.count);
  double expected = 0;
  for (int x = 0; x < 256; ++x) {
    if (ca[x] == 0) continue;
    for (int y = 0; y < 256; ++y) {
      if (cb[y] == 0) continue;
      const double p = static_cast<double>(ca[x]) * static_cast<double>(cb[y]) / (n * n);
      expected += 1 - std::pow(1 - p, n);
    }
  }
  return static_cast<double>(pairs.count()) >= expected * 0.75;
}

// Whether the byte at `at` is a code of a few values (a protocol letter,
// option bits) that goes its own way beside the byte at `other`.
bool code_beside(const Sample& s, std::uint32_t at, std::uint32_t other) {
  const std::size_t values = distinct_at(s, at);
  return values >= 2 && values <= FEW_VALUES && independent(s, at, other);
}

bool all_pad(const std::uint8_t* p, std::uint32_t n) {
  return std::all_of(p, p + n, is_pad);
}

// Whether `x` could carry on the characters of a text after `edge`: a
// printable character, or one of the board's own after another. A byte of
// a number is either about as often.
bool carries_on(std::uint8_t edge, std::uint8_t x) {
  return (x != ' ' && is_ascii_text(x)) || (edge >= 0x80 && x >= 0x80);
}

// A blank-padded text a byte short, or a byte early: its last character
// runs on into the byte after it where it is full, and that byte pads it
// where it is not.
bool text_runs_on(const Sample& s, ByteRange field, std::uint32_t at) {
  std::uint64_t full = 0, short_ = 0, full_char = 0, short_char = 0, same = 0;
  std::uint64_t full_set = 0, carried = 0;
  for (std::size_t r = 0; r < s.count; ++r) {
    const std::uint8_t edge = s.body(r)[field.end - 1];
    const std::uint8_t x = s.body(r)[at];
    if (is_char(edge)) {
      ++full;
      full_char += is_char(x) ? 1 : 0;
      same += is_char(x) && class_of(x) == class_of(edge) ? 1 : 0;
      full_set += is_pad(x) ? 0 : 1;
      carried += carries_on(edge, x) ? 1 : 0;
    } else {
      ++short_;
      short_char += is_char(x) ? 1 : 0;
    }
  }
  if (full_char == 0 || code_beside(s, at, field.end - 1)) return false;
  // Where it is full and the byte after holds something, that is more of
  // the text: not the bytes of a number that is zero for most users.
  if (short_ >= 3) return short_char <= spare(short_) && carried * 10 >= full_set * 9;
  // Full in every record: the next byte a character of the same sort in
  // every record too.
  return full_char + spare(full) >= full && same + spare(full) >= full;
}

// Whether the field's bytes are printable characters or pads in nearly
// every record that holds anything in them: a text, whatever kind reads
// it. A number most users leave zero is judged by the users who hold one.
bool reads_as_text(const Sample& s, ByteRange field) {
  std::uint64_t held = 0, text = 0;
  for (std::size_t r = 0; r < s.count; ++r) {
    const std::uint8_t* p = s.body(r) + field.begin;
    bool all_text = true, some = false;
    for (std::uint32_t k = 0; k < field.end - field.begin; ++k) {
      some = some || !is_pad(p[k]);
      all_text = all_text && (is_ascii_text(p[k]) || p[k] == 0);
    }
    held += some ? 1 : 0;
    text += some && all_text ? 1 : 0;
  }
  return held != 0 && text * 10 >= held * 9;
}

// A blank-padded text a byte late: its first character lies in the byte
// before it wherever it holds one, and that byte pads it where it is empty.
bool text_begins_before(const Sample& s, ByteRange field, std::uint32_t at) {
  std::uint64_t empty = 0, filled = 0, empty_char = 0, filled_char = 0, same = 0;
  for (std::size_t r = 0; r < s.count; ++r) {
    const std::uint8_t first = s.body(r)[field.begin];
    const std::uint8_t x = s.body(r)[at];
    if (is_pad(first)) {
      ++empty;
      empty_char += is_char(x) ? 1 : 0;
    } else {
      ++filled;
      filled_char += is_char(x) ? 1 : 0;
      same += is_char(x) && class_of(x) == class_of(first) ? 1 : 0;
    }
  }
  if (filled_char == 0 || code_beside(s, at, field.begin)) return false;
  if (empty >= 3) return empty_char <= spare(empty) && filled_char * 10 >= filled * 9;
  return filled_char + spare(filled) >= filled && same + spare(filled) >= filled;
}

// A length byte for the characters at `field` in the byte before it: a
// length-prefixed text read a byte late. Where the field begins with a
// character, that byte counts it and the ones after it.
bool length_before(const Sample& s, ByteRange field, std::uint32_t at) {
  std::uint64_t with_char = 0, counts = 0;
  for (std::size_t r = 0; r < s.count; ++r) {
    const std::uint8_t* body = s.body(r);
    if (!is_char(body[field.begin])) continue;
    ++with_char;
    const std::uint8_t n = body[at];
    bool ok = n >= 1 && n <= field.end - field.begin;
    for (std::uint32_t k = 0; ok && k < n; ++k)
      ok = is_char(body[field.begin + k]) || body[field.begin + k] == ' ';
    counts += ok ? 1 : 0;
  }
  return with_char != 0 && counts * 10 >= with_char * 9 && distinct_at(s, at) > 1;
}

// Digits and separators of a date or a time right beside its field where
// it holds one, nothing where it holds none: a time read as a date leaves
// its ":MM", a date read as a time its "-YY".
bool date_runs_on(const Sample& s, ByteRange field, ByteRange run) {
  std::uint64_t held = 0, none = 0, form = 0, pad = 0;
  for (std::size_t r = 0; r < s.count; ++r) {
    const std::uint8_t* body = s.body(r);
    const bool empty = std::all_of(body + field.begin, body + field.end,
                                   [](std::uint8_t b) { return is_pad(b) || b == '0'; });
    const std::uint8_t* p = body + run.begin;
    const std::uint32_t n = run.end - run.begin;
    if (empty) {
      ++none;
      pad += all_pad(p, n) ? 1 : 0;
      continue;
    }
    ++held;
    bool digits = false;
    bool ok = true;
    for (std::uint32_t k = 0; k < n; ++k) {
      const bool digit = is_ascii_digit(static_cast<char>(p[k]));
      digits = digits || digit;
      ok = ok && (digit || p[k] == ':' || p[k] == '-' || p[k] == '/' || p[k] == '.');
    }
    form += ok && digits ? 1 : 0;
  }
  return held != 0 && form * 20 >= held * 19 && pad * 20 >= none * 19;
}

// The first byte of the field a length that counts characters on into the
// run: a length-prefixed text read as a narrower kind.
bool length_counts_into(const Sample& s, ByteRange field, ByteRange run) {
  const std::uint32_t room = run.end - field.begin - 1;
  std::uint64_t counts = 0, into = 0;
  for (std::size_t r = 0; r < s.count; ++r) {
    const std::uint8_t* body = s.body(r);
    const std::uint8_t n = body[field.begin];
    bool ok = n <= room;
    for (std::uint32_t k = 1; ok && k <= n; ++k)
      ok = is_char(body[field.begin + k]) || body[field.begin + k] == ' ';
    counts += ok ? 1 : 0;
    into += ok && field.begin + 1u + n > field.end ? 1 : 0;
  }
  return counts * 10 >= s.count * 9 && into != 0 && distinct_at(s, field.begin) > 1;
}

// Whether the field's bytes read as digits and separators of a date or a
// time, or pads, in nearly every record: a date or a time read as another
// kind.
bool reads_as_date_text(const Sample& s, ByteRange field) {
  std::uint64_t like = 0, digits = 0;
  for (std::size_t r = 0; r < s.count; ++r) {
    const std::uint8_t* p = s.body(r) + field.begin;
    bool ok = true, digit = false;
    for (std::uint32_t k = 0; k < field.end - field.begin; ++k) {
      const bool d = is_ascii_digit(static_cast<char>(p[k]));
      digit = digit || d;
      ok = ok && (d || is_pad(p[k]) || p[k] == ':' || p[k] == '-' || p[k] == '/' || p[k] == '.');
    }
    like += ok ? 1 : 0;
    digits += ok && digit ? 1 : 0;
  }
  return like * 20 >= s.count * 19 && digits != 0;
}

std::uint64_t length_past_field(const LayoutAnalysis& a, int slot) {
  for (const FieldFigures& f : a.figures()) {
    if (f.slot == slot) return f.by_fault[static_cast<int>(Fault::LENGTH_PAST_FIELD)];
  }
  return 0;
}

bool is_date_or_time(std::uint16_t type) {
  return is_date_kind(type) || type == FIELD_TIME_TEXT;
}

}  // namespace

bool looks_part_of(const LayoutAnalysis& a, int slot, ByteRange run, Side side) {
  const Sample& s = a.sample();
  if (a.known(slot)) return false;
  // Too few records to tell a field of the board's own by: the doubt stands.
  if (s.count < FEW_RECORDS) return true;
  const SourceField& f = a.layout().fields[slot];
  const ByteRange field = a.field_bytes(slot);
  const bool after = side == Side::AFTER;
  const bool touching = after ? run.begin == field.end : run.end == field.begin;
  if (field.begin == field.end) return false;
  // Whatever the kind read, the field's own bytes may tell a wider one: a
  // text, a date or a time, a length-prefixed text read as a number.
  const bool text = f.TYPE == FIELD_BLANK_PADDED || f.TYPE == FIELD_LENGTH_PREFIXED;
  if (!text && touching) {
    if (reads_as_text(s, field) &&
        (after ? text_runs_on(s, field, run.begin) : text_begins_before(s, field, run.end - 1)))
      return true;
    if (after && length_counts_into(s, field, run)) return true;
  }
  if (!text && !is_date_or_time(f.TYPE) && reads_as_date_text(s, field) &&
      date_runs_on(s, field, run)) {
    return true;
  }
  switch (f.TYPE) {
    case FIELD_BLANK_PADDED:
      if (!touching) return false;
      return after ? text_runs_on(s, field, run.begin) : text_begins_before(s, field, run.end - 1);
    case FIELD_LENGTH_PREFIXED:
      // Stale characters behind the length lie inside the field; past it
      // only a length that counts past its end reaches.
      if (after) return length_past_field(a, slot) != 0;
      return touching && length_before(s, field, run.end - 1);
    case FIELD_BYTE:
    case FIELD_INT16:
    case FIELD_WORD:
    case FIELD_INT32:
      // Its top byte the low byte of a wider number, whose next byte
      // follows it and is no character code; or the low byte of this one
      // right before it, alone.
      if (after) {
        return touching && a.byte_varies(run.begin) && spreads_wide(s, field.end - 1) &&
               !mostly_characters(s, run.begin);
      }
      return touching && run.end - run.begin == 1 && spreads_wide(s, run.end - 1);
    default:
      if (is_date_or_time(f.TYPE)) return date_runs_on(s, field, run);
      return false;
  }
}
