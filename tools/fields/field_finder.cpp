/*
 * Works out which fields a set of equally sized record bodies holds, going by statistics on their
 * bytes. Constructing a Finder counts, for each offset, what the records hold there; run() then
 * calls the searches in a fixed order. A field recorded through add() claims its bytes, and
 * whatever is still unclaimed and varies is split into whole numbers at the end. Once positions
 * and sizes are settled, figure() measures the values of each field and may refine its content,
 * reading integers through field_value().
 */
#include "fields/field_finder.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "convert/dates.h"
#include "convert/field_kinds.h"
#include "convert/field_steps.h"
#include "fields/finder.h"
#include "records/record_mapper.h"
#include "text/ascii.h"

namespace field_finder_detail {

bool is_digit(std::uint8_t b) {
  return is_ascii_digit(static_cast<char>(b));
}

bool is_upper(std::uint8_t b) {
  return b >= 'A' && b <= 'Z';
}

// Distinct texts are counted by this hash and not by their bytes, so two that collide count as
// one.
std::uint64_t bytes_hash(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i)
    h = (h ^ p[i]) * 1099511628211ull;
  return h ^ (n * 0x9E3779B97F4A7C15ull);
}

bool all_of(const std::uint8_t* p, std::size_t n, std::uint8_t a, std::uint8_t b) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != a && p[i] != b) return false;
  }
  return true;
}

bool is_phone(const std::uint8_t* p, std::size_t n) {
  static const char form[] = "(ddd)ddd-dddd";
  if (n != 13) return false;
  for (std::size_t i = 0; i < 13; ++i) {
    if (form[i] == 'd' ? !is_digit(p[i]) : p[i] != form[i]) return false;
  }
  return true;
}

// The exponent is in v[7], the sign in the top bit of v[6], and 55 fraction bits follow an implied
// leading one. Exponent 129 gives the whole part no fraction bits, and each step up gives it one
// more; those left over must be zero. So 2.5, with exponent 130 and bit 53 set, fails against the
// 54-bit mask, while 3 sets just bit 54 and passes. A nonzero exponent must be at least 129, or
// the unsigned subtraction wraps.
bool is_whole_real(const std::uint8_t* v) {
  if (v[7] == 0) return true;
  std::uint64_t word = 0;
  for (int i = 6; i >= 0; --i)
    word = word << 8 | v[i];
  const unsigned whole_bits = v[7] - 129U;  // 0 to 30 for an exponent the fields hold
  const std::uint64_t fraction = word & ((std::uint64_t{1} << 55) - 1);
  return (fraction & ((std::uint64_t{1} << (55 - whole_bits)) - 1)) == 0;
}

// Blanks may lead but not trail, and a digit is required: "  -12" passes, "12 " and "-" do not.
// figure() therefore trims the end of a value before asking.
bool is_number_text(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] == ' ')
    ++i;
  if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < n && is_digit(p[i]))
    ++i;
  return i > digits && i == n;
}

Finder::Finder(const Sample& s)
    : s_(s),
      n_(s.body_size),
      records_(s.count),
      spare_(s.count >= 100 ? s.count / 100 : 0),
      claimed_(s.body_size, false),
      varies_(s.body_size, false),
      text_(s.body_size, 0),
      ascii_(s.body_size, 0),
      blank_(s.body_size, 0),
      zero_(s.body_size, 0),
      letter_(s.body_size, 0),
      digit_(s.body_size, 0),
      begins_(s.body_size, 0),
      distinct_(s.body_size, 0),
      low_(s.body_size, 0xFF),
      high_(s.body_size, 0) {
  // Four 64-bit words per offset form a set of the 256 byte values: the top two bits choose the
  // word, the low six the bit. Value 200 sets bit 8 of word 3. Counting the bits afterwards gives
  // the distinct values.
  std::vector<std::uint64_t> seen(static_cast<std::size_t>(n_) * 4, 0);
  for (std::size_t r = 0; r < records_; ++r) {
    const std::uint8_t* b = s_.body(r);
    for (std::uint32_t o = 0; o < n_; ++o) {
      const std::uint8_t v = b[o];
      seen[o * 4 + (v >> 6)] |= std::uint64_t{1} << (v & 63);
      text_[o] += !is_control_byte(v) ? 1 : 0;
      ascii_[o] += is_ascii_text(v) ? 1 : 0;
      blank_[o] += v == ' ' ? 1 : 0;
      zero_[o] += v == 0 ? 1 : 0;
      letter_[o] += is_upper(v) || (v >= 'a' && v <= 'z') ? 1 : 0;
      digit_[o] += is_digit(v) ? 1 : 0;
      // Counts the records in which a word starts here, right after a blank. Offset 0 has no byte
      // before it and stays at zero.
      begins_[o] += o > 0 && b[o - 1] == ' ' && v != ' ' && !is_control_byte(v) ? 1 : 0;
      low_[o] = std::min(low_[o], v);
      high_[o] = std::max(high_[o], v);
    }
  }
  for (std::uint32_t o = 0; o < n_; ++o) {
    unsigned d = 0;
    for (int k = 0; k < 4; ++k)
      d += static_cast<unsigned>(__builtin_popcountll(seen[o * 4 + k]));
    distinct_[o] = static_cast<std::uint16_t>(d);
    varies_[o] = d > 1;
  }
  // Claimed before any search runs, so that no range accepted by free() can touch the security
  // name.
  for (std::uint32_t o = SECURITY_NAME_OFFSET; o < SECURITY_NAME_END && o < n_; ++o)
    claimed_[o] = true;
}

// An empty range, or one reaching past the body, is not free.
bool Finder::free(std::uint32_t from, std::uint32_t to) const {
  if (to > n_ || from >= to) return false;
  for (std::uint32_t o = from; o < to; ++o) {
    if (claimed_[o]) return false;
  }
  return true;
}

void Finder::claim(std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t o = from; o < to && o < n_; ++o)
    claimed_[o] = true;
}

bool Finder::varies(std::uint32_t from, std::uint32_t to) const {
  for (std::uint32_t o = from; o < to && o < n_; ++o) {
    if (varies_[o]) return true;
  }
  return false;
}

// Position and size are narrowed to 16 bits, so both must fit. Claiming here keeps the found
// fields and the claimed bytes in step.
void Finder::add(std::uint32_t pos, std::uint32_t size, std::uint16_t kind, Content content) {
  FoundField f;
  f.pos = static_cast<std::uint16_t>(pos);
  f.size = static_cast<std::uint16_t>(size);
  f.kind = kind;
  f.content = content;
  f.records = records_;
  found_.push_back(f);
  claim(pos, pos + size);
}

// What is left and varies: whole numbers, low byte first. A byte whose
// values spread over most of 0 to 255 is a low byte; one of few, small
// values the top byte of its number, after which a new one begins.
void Finder::find_numbers() {
  for (std::uint32_t a = 0; a < n_;) {
    if (claimed_[a] || !varies_[a]) {
      ++a;
      continue;
    }
    std::uint32_t b = a;
    while (b < n_ && !claimed_[b] && varies_[b])
      ++b;
    number_run(a, b);
    a = b;
  }
}

void Finder::number_run(std::uint32_t a, std::uint32_t b) {
  // A low byte takes nearly every value from 0 to 255; a byte of values
  // of its own, as 30 to 240, is a number by itself.
  const unsigned spread = records_ >= 200 ? 240 : 150;
  // The distinct count keeps two stray extremes from passing for a low byte; in a small sample,
  // half the records is enough.
  const auto full = [&](std::uint32_t o) {
    return high_[o] - low_[o] >= static_cast<int>(spread) &&
           distinct_[o] >= std::min<std::size_t>(16, records_ / 2);
  };
  // A byte that is zero in every record does not vary, so it can only lie just behind the run,
  // where h equals b.
  const auto zero_after = [&](std::uint32_t o) {
    return o < n_ && !claimed_[o] && zero_[o] == records_;
  };
  // A number grows for as long as the byte before is a full one, up to four bytes. Full, small,
  // small gives a word and then a single byte.
  for (std::uint32_t g = a; g < b;) {
    std::uint32_t h = g + 1;
    while (h < b && h - g < 4 && full(h - 1))
      ++h;
    std::uint32_t width = h - g;
    // Without a zero byte to complete 32 bits, the third byte is left over and starts the next
    // number.
    if (width == 3) {
      if (!zero_after(h)) width = 2;
    } else if (width == 4 && zero_after(h)) {
      // Three bytes and a zero one make a 32-bit number whose top byte is
      // zero: the byte before them is a number of its own.
      width = 1;
    }
    std::uint16_t kind = FIELD_BYTE;
    std::uint32_t taken = width;
    if (width == 2) {
      kind = FIELD_WORD;
      // A signed number that goes below zero spreads less read as signed.
      std::int32_t ulow = 0xFFFF, uhigh = 0, slow = 0x7FFF, shigh = -0x8000;
      // Day numbers, and none where a user has no date, are unsigned.
      std::uint64_t days = 0;
      for (std::size_t r = 0; r < records_; ++r) {
        const std::int32_t u = at(r, g) | at(r, g + 1) << 8;
        days += u == 0 || (u >= FIRST_TWO_DIGIT_DAY && u <= LAST_TWO_DIGIT_DAY) ? 1 : 0;
        const std::int32_t sv = static_cast<std::int16_t>(u);
        ulow = std::min(ulow, u);
        uhigh = std::max(uhigh, u);
        slow = std::min(slow, sv);
        shigh = std::max(shigh, sv);
      }
      // Values from -2 to 5 span 7 read as signed but 65535 read as unsigned, so they become
      // signed. The exception is a field where all but spare_ records hold zero or a day number.
      if (shigh - slow < uhigh - ulow && days + spare_ < records_) kind = FIELD_INT16;
    } else if (width >= 3) {
      kind = FIELD_INT32;
      // For a width of three this also claims the zero byte behind the run, while g moves on by
      // the width alone.
      taken = 4;
    }
    add(g, taken, kind, Content::NUMBER);
    g += width;
  }
}

void Finder::figure(FoundField& f) const {
  const auto size = static_cast<std::int16_t>(f.size);
  std::unordered_set<std::uint64_t> values;
  if (f.content == Content::TEXT) {
    TextFigures& t = f.text;
    for (std::size_t r = 0; r < records_; ++r) {
      const std::uint8_t* p = s_.body(r) + f.pos;
      const field_steps::TextView v = field_steps::source_text(p, size, f.kind);
      std::size_t n = v.length;
      // Padding may be blanks or zero bytes. A value of nothing else counts as empty and stays out
      // of the other text figures.
      while (n > 0 && (v.start[n - 1] == ' ' || v.start[n - 1] == 0))
        --n;
      if (n == 0) {
        ++f.empty;
        continue;
      }
      const std::uint8_t* c = v.start;
      ++t.filled;
      if (values.size() < records_) values.insert(bytes_hash(c, n));
      t.longest = std::max<std::uint32_t>(t.longest, static_cast<std::uint32_t>(n));
      t.characters += n;
      bool capitals = true, letter = false, blank = false, small = false, digit = false;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t ch = c[i];
        letter = letter || is_upper(ch) || (ch >= 'a' && ch <= 'z');
        // A blank or a dot passes as well, so the count below also asks for at least one letter.
        capitals = capitals && (is_upper(ch) || ch == ' ' || ch == '\'' || ch == '.' || ch == '-');
        blank = blank || ch == ' ';
        small = small || (ch >= 'a' && ch <= 'z');
        digit = digit || is_digit(ch);
      }
      t.capitals += capitals && letter ? 1 : 0;
      t.blanks += blank ? 1 : 0;
      t.small += small ? 1 : 0;
      t.digits += digit ? 1 : 0;
      t.phones += is_phone(c, n) ? 1 : 0;
      t.numbers += is_number_text(c, n) ? 1 : 0;
      // Matches an ending of two capitals after a comma, with or without one blank between, as in
      // "A,TX" or "A, TX".
      const bool state = n >= 4 && is_upper(c[n - 1]) && is_upper(c[n - 2]) &&
                         (c[n - 3] == ',' || (n >= 5 && c[n - 3] == ' ' && c[n - 4] == ','));
      t.states += state ? 1 : 0;
    }
    t.distinct = values.size();
    f.distinct = t.distinct;
    if (f.longest == 0) f.longest = t.longest;
    // One filled value that is not a number keeps the field a text. If all are numbers, control
    // falls through to the integer figures below; a field with no filled value stays a text.
    if (t.filled != 0 && t.numbers == t.filled) f.content = Content::NUMBER_TEXT;
    if (f.content == Content::TEXT) return;
  }
  f.low = INT64_MAX;
  f.high = INT64_MIN;
  std::uint64_t zeros = 0, days = 0, minutes = 0;
  for (std::size_t r = 0; r < records_; ++r) {
    const std::int64_t v = field_value(f, s_.body(r));
    f.low = std::min(f.low, v);
    f.high = std::max(f.high, v);
    if (values.size() < records_) values.insert(static_cast<std::uint64_t>(v));
    zeros += v == 0 ? 1 : 0;
    days += v >= FIRST_TWO_DIGIT_DAY && v <= LAST_TWO_DIGIT_DAY ? 1 : 0;
    minutes += v >= 0 && v < MINUTES_A_DAY ? 1 : 0;
  }
  f.distinct = values.size();
  // In these forms a value that reads as zero counts as an empty one.
  if (f.content == Content::DATE_TEXT || f.content == Content::DOS_DATE ||
      f.content == Content::TIME_TEXT) {
    f.empty = zeros;
    return;
  }
  if (f.content == Content::NUMBER_TEXT) return;
  // A number that is a day number in every record is a date kept so.
  if (f.size >= 2 && zeros + days + spare_ >= records_ && days * 4 >= records_ && f.distinct >= 3) {
    f.content = Content::DAY_NUMBER;
    // Times of day should reach from 4:00 or earlier to 20:00 or later, which sets them apart from
    // small counts that merely stay below MINUTES_A_DAY.
    f.empty = zeros;
  } else if (f.size >= 2 && minutes + spare_ >= records_ && f.high >= 20 * 60 && f.low <= 4 * 60 &&
             f.distinct >= std::min<std::uint64_t>(60, records_ / 4)) {
    f.content = Content::MINUTES;
  }
}

// The order of the searches decides who gets disputed bytes. find_numbers() has to be last, as it
// takes every unclaimed byte that varies.
std::vector<FoundField> Finder::run() {
  if (records_ == 0) return {};
  // Dates and times by their strict forms first: a text whose every value
  // fills its field shows no end of its own before them.
  find_date_texts();
  find_time_texts();
  find_length_prefixed();
  find_packed_reals();
  // Two characters read like a packed DOS date: the texts go first.
  find_blank_padded();
  find_dos_dates();
  find_day_numbers();
  find_minutes();
  find_numbers();
  std::sort(found_.begin(), found_.end(),
            [](const FoundField& x, const FoundField& y) { return x.pos < y.pos; });
  // A length-prefixed text reaches over the zero bytes behind its longest
  // value, as its SIZE likely does.
  for (FoundField& f : found_) {
    // Runs after all searches, so a zero byte that completes a 32-bit number is already claimed
    // and stops the growth. figure() comes later still and sees the final size.
    if (f.kind != FIELD_LENGTH_PREFIXED) continue;
    std::uint32_t end = f.pos + f.size;
    while (end < n_ && end - (f.pos + f.size) < MOST_PADDING && !claimed_[end] &&
           zero_[end] == records_)
      ++end;
    f.size = static_cast<std::uint16_t>(end - f.pos);
  }
  for (FoundField& f : found_)
    figure(f);
  return found_;
}

}  // namespace field_finder_detail

using field_finder_detail::Finder;

// The body must hold at least pos + size bytes, and the size must fit a signed 16-bit integer.
std::int64_t field_value(const FoundField& f, const std::uint8_t* body) {
  return field_steps::source_integer(body + f.pos, static_cast<std::int16_t>(f.size), f.kind, true);
}

std::vector<FoundField> find_fields(const Sample& sample) {
  if (sample.count == 0 || sample.body_size == 0) return {};
  return Finder(sample).run();
}
