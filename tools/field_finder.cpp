#include "field_finder.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "convert/field_kinds.h"
#include "convert/field_steps.h"
#include "records/record_mapper.h"
#include "tool_support.h"

namespace {

// The day numbers a two-digit year gives back: 1 January 1979 to
// 31 December 2078.
constexpr std::int64_t FIRST_TWO_DIGIT_DAY = 28855;
constexpr std::int64_t LAST_TWO_DIGIT_DAY = 65379;
constexpr std::int64_t MINUTES_A_DAY = 24 * 60;
// Candidate boundaries between blank-padded texts looked at in one stretch.
constexpr std::size_t MOST_BOUNDARIES = 24;
// Records the boundaries between blank-padded texts are weighed over.
constexpr std::size_t SPLIT_RECORDS = 4096;
// Bytes of zeros a length-prefixed text is taken to reach over behind its
// longest value.
constexpr std::uint32_t MOST_PADDING = 8;

bool is_upper(std::uint8_t b) {
  return b >= 'A' && b <= 'Z';
}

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

// "(000)000-0000".
bool is_phone(const std::uint8_t* p, std::size_t n) {
  static const char form[] = "(ddd)ddd-dddd";
  if (n != 13) return false;
  for (std::size_t i = 0; i < 13; ++i) {
    if (form[i] == 'd' ? !is_digit(p[i]) : p[i] != form[i]) return false;
  }
  return true;
}

// Whether a packed real of a normal exponent holds a whole number: no
// fraction bit worth less than 1 is set. Eight bytes that only look like a
// packed real by their last one have such bits.
bool is_whole_real(const std::uint8_t* v) {
  if (v[7] == 0) return true;
  std::uint64_t word = 0;
  for (int i = 6; i >= 0; --i)
    word = word << 8 | v[i];
  const unsigned whole_bits = v[7] - 129U;  // 0 to 30 for an exponent the fields hold
  const std::uint64_t fraction = word & ((std::uint64_t{1} << 55) - 1);
  return (fraction & ((std::uint64_t{1} << (55 - whole_bits)) - 1)) == 0;
}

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

class Finder {
 public:
  explicit Finder(const Sample& s);
  std::vector<FoundField> run();

 private:
  std::uint8_t at(std::size_t r, std::uint32_t o) const { return s_.body(r)[o]; }
  bool free(std::uint32_t from, std::uint32_t to) const;
  void claim(std::uint32_t from, std::uint32_t to);
  bool varies(std::uint32_t from, std::uint32_t to) const;
  std::uint64_t blanks(std::uint32_t o) const { return blank_[o]; }
  std::uint64_t non_blank(std::uint32_t o) const { return text_[o] - blank_[o]; }

  void find_length_prefixed();
  void find_date_texts();
  void find_time_texts();
  void find_packed_reals();
  void find_dos_dates();
  void find_blank_padded();
  void split_padded(std::uint32_t a, std::uint32_t b);
  void find_numbers();
  void number_run(std::uint32_t a, std::uint32_t b);
  void add(std::uint32_t pos, std::uint32_t size, std::uint16_t kind, Content content);
  void figure(FoundField& f) const;

  const Sample& s_;
  const std::uint32_t n_;
  const std::size_t records_;
  // Records that may break a form: a damaged one here and there.
  const std::uint64_t spare_;
  std::vector<bool> claimed_;
  std::vector<bool> varies_;
  std::vector<std::uint64_t> text_, ascii_, blank_, zero_, letter_, digit_;
  std::vector<std::uint16_t> distinct_;
  std::vector<std::uint8_t> low_, high_;
  std::vector<FoundField> found_;
};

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
      distinct_(s.body_size, 0),
      low_(s.body_size, 0xFF),
      high_(s.body_size, 0) {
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
  for (std::uint32_t o = SECURITY_NAME_OFFSET; o < SECURITY_NAME_END && o < n_; ++o)
    claimed_[o] = true;
}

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

// A length byte, then that many characters, then zero bytes or blanks up to
// the longest value: a text of kind 8.
void Finder::find_length_prefixed() {
  std::vector<std::uint8_t> fits(records_, 0);
  for (std::uint32_t p = 0; p + 2 < n_; ++p) {
    if (claimed_[p]) continue;
    // A length byte that never changes and is a character is none.
    if (!varies_[p] && (low_[p] == 0 || !is_control_byte(low_[p]))) continue;
    std::uint64_t bad = 0, filled = 0;
    std::uint32_t longest = 0;
    std::uint32_t shortest = 0xFF;
    bool lengths_differ = false;
    for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
      const std::uint8_t length = at(r, p);
      bool ok = p + 1 + std::uint32_t{length} <= n_;
      for (std::uint32_t k = 1; ok && k <= length; ++k)
        ok = is_ascii_text(at(r, p + k));
      fits[r] = ok ? 1 : 0;
      if (!ok) {
        ++bad;
        continue;
      }
      filled += length > 0 ? 1 : 0;
      lengths_differ = lengths_differ || (longest != 0 && length != longest) ||
                       (shortest != 0xFF && length != shortest);
      longest = std::max<std::uint32_t>(longest, length);
      shortest = std::min<std::uint32_t>(shortest, length);
    }
    if (bad > spare_ || longest < 2 || filled * 10 < records_ || !free(p, p + 1 + longest)) {
      continue;
    }
    // Lengths that are all characters are a text's own bytes; one length
    // alone is a length only when it is no character.
    if (!is_control_byte(static_cast<std::uint8_t>(shortest)) ||
        (!lengths_differ && shortest >= 0x20)) {
      continue;
    }
    for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
      if (fits[r] == 0) continue;
      const std::uint32_t length = at(r, p);
      if (!all_of(s_.body(r) + p + 1 + length, longest - length, 0, ' ')) ++bad;
    }
    if (bad > spare_) continue;
    add(p, 1 + longest, FIELD_LENGTH_PREFIXED, Content::Text);
    found_.back().longest = longest;
    found_.back().fit_permille = static_cast<std::uint32_t>((records_ - bad) * 1000 / records_);
    p += longest;
  }
}

// MM-DD-YY, or MM-DD-YYYY: digits, and the same separator in the third and
// sixth places, in every record that holds a date.
void Finder::find_date_texts() {
  for (std::uint32_t p = 0; p + 8 <= n_; ++p) {
    if (!free(p, p + 8) || !varies(p, p + 8)) continue;
    std::uint64_t bad = 0, filled = 0, century = 0;
    int separators[2] = {-1, -1};
    for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
      const std::uint8_t* d = s_.body(r) + p;
      if (all_of(d, 8, 0, ' ')) continue;
      ++filled;
      bool ok = is_digit(d[0]) && is_digit(d[1]) && is_digit(d[3]) && is_digit(d[4]) &&
                is_digit(d[6]) && is_digit(d[7]);
      for (int k = 0; k < 2 && ok; ++k) {
        const std::uint8_t sep = d[k == 0 ? 2 : 5];
        if (separators[k] < 0) separators[k] = sep;
        ok = sep == separators[k] && !is_digit(sep) && sep != ':' && sep != ' ' && sep != 0;
      }
      const unsigned month = (d[0] - '0') * 10u + (d[1] - '0');
      const unsigned day = (d[3] - '0') * 10u + (d[4] - '0');
      ok = ok && month >= 1 && month <= 12 && day >= 1 && day <= 31;
      if (!ok) {
        ++bad;
        continue;
      }
      if (p + 10 <= n_ && is_digit(d[8]) && is_digit(d[9]) &&
          ((d[6] == '1' && d[7] == '9') || (d[6] == '2' && d[7] == '0'))) {
        ++century;
      }
    }
    if (bad > spare_ || filled * 4 < records_ || filled == 0) continue;
    const std::uint32_t size = century + spare_ >= filled && free(p, p + 10) ? 10 : 8;
    add(p, size, FIELD_DATE_TEXT, Content::DateText);
    found_.back().fit_permille = static_cast<std::uint32_t>((records_ - bad) * 1000 / records_);
    p += size - 1;
  }
}

// HH:MM: two digits, a separator, two digits, a time of day.
void Finder::find_time_texts() {
  for (std::uint32_t p = 0; p + 5 <= n_; ++p) {
    if (!free(p, p + 5) || !varies(p, p + 5)) continue;
    std::uint64_t bad = 0, filled = 0;
    int separator = -1;
    for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
      const std::uint8_t* t = s_.body(r) + p;
      if (all_of(t, 5, 0, ' ')) continue;
      ++filled;
      if (separator < 0) separator = t[2];
      const bool ok = is_digit(t[0]) && is_digit(t[1]) && is_digit(t[3]) && is_digit(t[4]) &&
                      t[2] == separator && !is_digit(t[2]) && t[2] != '-' && t[2] != '/' &&
                      t[2] != ' ' && t[2] != 0 && (t[0] - '0') * 10 + (t[1] - '0') < 24 &&
                      t[3] < '6';
      bad += ok ? 0 : 1;
    }
    if (bad > spare_ || filled * 4 < records_ || filled == 0) continue;
    add(p, 5, FIELD_TIME_TEXT, Content::TimeText);
    found_.back().fit_permille = static_cast<std::uint32_t>((records_ - bad) * 1000 / records_);
    p += 4;
  }
}

// Eight bytes of a packed real of a whole 32-bit range: an exponent byte of
// 129 to 159, or zero with zero bytes below it.
void Finder::find_packed_reals() {
  for (std::uint32_t p = 0; p + 8 <= n_; ++p) {
    if (!free(p, p + 8) || !varies(p, p + 8)) continue;
    std::uint64_t bad = 0, filled = 0;
    for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
      const std::uint8_t* v = s_.body(r) + p;
      if (packed_real_fault(v) != nullptr || !is_whole_real(v)) {
        ++bad;
      } else if (v[7] != 0) {
        ++filled;
      }
    }
    if (bad > spare_ || filled * 10 < records_ || filled == 0) continue;
    add(p, 8, FIELD_MBF_DOUBLE, Content::Number);
    found_.back().fit_permille = static_cast<std::uint32_t>((records_ - bad) * 1000 / records_);
    p += 7;
  }
}

// Two bytes of a packed DOS date, in either byte order: real dates of 1980
// to 2107 in nearly every record, in many months.
void Finder::find_dos_dates() {
  for (std::uint32_t p = 0; p + 2 <= n_; ++p) {
    if (!free(p, p + 2) || !varies(p, p + 2)) continue;
    std::uint16_t best_kind = 0;
    std::uint64_t best_bad = spare_ + 1;
    for (const std::uint16_t kind : {FIELD_DOS_DATE, FIELD_DOS_DATE_HIGH}) {
      std::uint64_t bad = 0, filled = 0;
      std::unordered_set<unsigned> values;
      unsigned months = 0;  // a bit for each month met
      for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
        const std::uint8_t* v = s_.body(r) + p;
        const unsigned w = kind == FIELD_DOS_DATE ? (v[0] | v[1] << 8) : (v[1] | v[0] << 8);
        if (w == 0) continue;
        ++filled;
        if (values.size() < 3) values.insert(w);
        const unsigned month = (w >> 5) & 0xF;
        const unsigned day = w & 0x1F;
        if (month >= 1 && month <= 12) months |= 1U << month;
        if (!is_real_date(month, day, (w >> 9) + 1980)) ++bad;
      }
      // The dates of many users fall in many months; bytes that only read
      // like dates fall in few.
      const bool months_vary = filled < 50 || __builtin_popcount(months) >= 6;
      if (bad < best_bad && filled * 4 >= records_ && filled != 0 && values.size() >= 2 &&
          months_vary) {
        best_bad = bad;
        best_kind = kind;
      }
    }
    if (best_kind == 0) continue;
    add(p, 2, best_kind, Content::DosDate);
    found_.back().fit_permille =
        static_cast<std::uint32_t>((records_ - best_bad) * 1000 / records_);
    ++p;
  }
}

// Stretches of characters in every record: blank-padded texts, one after
// another, the phones among them told by their form.
void Finder::find_blank_padded() {
  for (std::uint32_t a = 0; a < n_;) {
    // Characters in every record, mostly ASCII ones: a byte of a number
    // that never falls below 32 is no text.
    const auto in_run = [&](std::uint32_t o) {
      return !claimed_[o] && text_[o] + spare_ >= records_ && ascii_[o] * 10 >= records_ * 9;
    };
    if (!in_run(a)) {
      ++a;
      continue;
    }
    std::uint32_t b = a;
    while (b < n_ && in_run(b))
      ++b;
    // Phones first: they need no padding to be told apart.
    std::uint32_t from = a;
    for (std::uint32_t p = a; p + 13 <= b;) {
      std::uint64_t bad = 0, filled = 0;
      for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
        const std::uint8_t* t = s_.body(r) + p;
        if (all_of(t, 13, ' ', ' ')) continue;
        ++filled;
        bad += is_phone(t, 13) ? 0 : 1;
      }
      if (bad > spare_ || filled * 4 < records_ || filled == 0) {
        ++p;
        continue;
      }
      std::uint32_t end = p + 13;
      while (end < b && blanks(end) == records_)
        ++end;
      split_padded(from, p);
      add(p, end - p, FIELD_BLANK_PADDED, Content::Text);
      found_.back().longest = 13;
      from = end;
      p = end;
    }
    split_padded(from, b);
    a = b;
  }
}

// One stretch of characters into blank-padded texts: a text begins with a
// character, and the one before it ends in blanks in many records; what
// follows a boundary must not be told by what precedes it (else both are
// one text), and of the ways that hold the one with most texts is taken.
void Finder::split_padded(std::uint32_t a, std::uint32_t b) {
  if (b <= a || !varies(a, b)) return;
  std::vector<std::uint32_t> cut = {a};
  std::vector<std::pair<std::uint64_t, std::uint32_t>> inner;
  // A one-character code, a letter of a few, and digits right behind it (or
  // the other way round) are two fields though no blank lies between them.
  const auto code_before = [&](std::uint32_t s) {
    if (blanks(s - 1) != 0 || distinct_[s - 1] > 32) return false;
    const bool letters = letter_[s - 1] == records_ && digit_[s] + blanks(s) == records_;
    const bool digits = digit_[s - 1] == records_ && letter_[s] + blanks(s) == records_;
    return (letters || digits) && non_blank(s) * 10 >= records_ * 6;
  };
  for (std::uint32_t s = a + 1; s < b; ++s) {
    if ((non_blank(s) * 10 >= records_ * 6 && blanks(s - 1) * 4 >= records_ * 3) ||
        code_before(s)) {
      inner.emplace_back(code_before(s) ? records_ : blanks(s - 1), s);
    }
  }
  if (inner.size() > MOST_BOUNDARIES) {
    std::stable_sort(inner.begin(), inner.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    inner.resize(MOST_BOUNDARIES);
  }
  for (const auto& i : inner)
    cut.push_back(i.second);
  std::sort(cut.begin(), cut.end());
  cut.push_back(b);
  const std::size_t k = cut.size();

  // The values of each stretch [cut i, cut j) by record, as hashes, over
  // at most SPLIT_RECORDS records spread over the sample.
  const std::size_t step = (records_ + SPLIT_RECORDS - 1) / SPLIT_RECORDS;
  std::vector<std::size_t> rs;
  for (std::size_t r = 0; r < records_; r += step)
    rs.push_back(r);
  const std::size_t n = rs.size();
  const std::uint64_t spare = std::max<std::uint64_t>(n >= 100 ? n / 100 : 0, n / 20);
  const auto index = [k](std::size_t i, std::size_t j) { return i * k + j; };
  std::vector<std::vector<std::uint64_t>> hash(k * k);
  std::vector<bool> valid(k * k, false);
  std::vector<std::uint64_t> filled_of(k * k, 0);
  for (std::size_t i = 0; i + 1 < k; ++i) {
    for (std::size_t j = i + 1; j < k; ++j) {
      const std::uint32_t x = cut[i];
      const std::uint32_t y = cut[j];
      std::uint64_t bad = 0, filled = 0;
      std::vector<std::uint64_t> h(n);
      for (std::size_t q = 0; q < n; ++q) {
        const std::uint8_t* t = s_.body(rs[q]) + x;
        const bool empty = all_of(t, y - x, ' ', ' ');
        if (!empty) ++filled;
        if (!empty && t[0] == ' ') ++bad;
        h[q] = bytes_hash(t, y - x);
      }
      filled_of[index(i, j)] = filled;
      // A value with a blank in front (a name typed so) here and there.
      if (bad <= spare && filled != 0) {
        valid[index(i, j)] = true;
        hash[index(i, j)] = std::move(h);
      }
    }
  }
  // Whether the stretch [j, m) after [i, j) is a text of its own.
  const auto apart = [&](std::size_t i, std::size_t j, std::size_t m) {
    const std::vector<std::uint64_t>& ha = hash[index(i, j)];
    const std::vector<std::uint64_t>& hb = hash[index(j, m)];
    std::unordered_set<std::uint64_t> first, pairs;
    for (std::size_t q = 0; q < n; ++q) {
      first.insert(ha[q]);
      pairs.insert(ha[q] * 31 + hb[q]);
    }
    if (pairs.size() > first.size()) return true;
    // A first text whose values hardly repeat cannot tell: the padding can,
    // where the second holds a value in most records.
    return first.size() * 10 >= n * 9 && blanks(cut[j] - 1) * 10 >= records_ * 8 &&
           filled_of[index(j, m)] * 2 >= n;
  };
  // best[i][j]: the most texts from a to cut j, the last [cut i, cut j).
  constexpr int NONE = -1;
  std::vector<int> best(k * k, NONE);
  std::vector<std::size_t> before(k * k, 0);
  for (std::size_t j = 1; j < k; ++j) {
    if (valid[index(0, j)]) best[index(0, j)] = 1;
  }
  for (std::size_t j = 1; j + 1 < k; ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      if (best[index(i, j)] == NONE) continue;
      for (std::size_t m = j + 1; m < k; ++m) {
        if (!valid[index(j, m)] || best[index(i, j)] + 1 <= best[index(j, m)]) continue;
        if (!apart(i, j, m)) continue;
        best[index(j, m)] = best[index(i, j)] + 1;
        before[index(j, m)] = i;
      }
    }
  }
  std::size_t last = k;
  for (std::size_t i = 0; i + 1 < k; ++i) {
    if (best[index(i, k - 1)] != NONE &&
        (last == k || best[index(i, k - 1)] > best[index(last, k - 1)])) {
      last = i;
    }
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> texts;
  if (last == k) {
    texts.emplace_back(a, b);
  } else {
    for (std::size_t j = k - 1, i = last;;) {
      texts.emplace_back(cut[i], cut[j]);
      if (i == 0) break;
      const std::size_t earlier = before[index(i, j)];
      j = i;
      i = earlier;
    }
  }
  for (const auto& [x, y] : texts) {
    if (!varies(x, y)) continue;
    // One character alone is a code read as a number: a protocol's letter.
    if (y - x == 1) {
      add(x, 1, FIELD_BYTE, Content::Number);
    } else {
      add(x, y - x, FIELD_BLANK_PADDED, Content::Text);
    }
  }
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
  const auto full = [&](std::uint32_t o) {
    return high_[o] - low_[o] >= static_cast<int>(spread) &&
           distinct_[o] >= std::min<std::size_t>(16, records_ / 2);
  };
  const auto zero_after = [&](std::uint32_t o) {
    return o < n_ && !claimed_[o] && zero_[o] == records_;
  };
  for (std::uint32_t g = a; g < b;) {
    std::uint32_t h = g + 1;
    while (h < b && h - g < 4 && full(h - 1))
      ++h;
    std::uint32_t width = h - g;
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
      for (std::size_t r = 0; r < records_; ++r) {
        const std::int32_t u = at(r, g) | at(r, g + 1) << 8;
        const std::int32_t sv = static_cast<std::int16_t>(u);
        ulow = std::min(ulow, u);
        uhigh = std::max(uhigh, u);
        slow = std::min(slow, sv);
        shigh = std::max(shigh, sv);
      }
      if (shigh - slow < uhigh - ulow) kind = FIELD_INT16;
    } else if (width >= 3) {
      kind = FIELD_INT32;
      taken = 4;
    }
    add(g, taken, kind, Content::Number);
    g += width;
  }
}

void Finder::figure(FoundField& f) const {
  const auto size = static_cast<std::int16_t>(f.size);
  std::unordered_set<std::uint64_t> values;
  if (f.content == Content::Text) {
    TextFigures& t = f.text;
    for (std::size_t r = 0; r < records_; ++r) {
      const std::uint8_t* p = s_.body(r) + f.pos;
      const field_steps::TextView v = field_steps::source_text(p, size, f.kind);
      std::size_t n = v.length;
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
      const bool state = n >= 4 && is_upper(c[n - 1]) && is_upper(c[n - 2]) &&
                         (c[n - 3] == ',' || (n >= 5 && c[n - 3] == ' ' && c[n - 4] == ','));
      t.states += state ? 1 : 0;
    }
    t.distinct = values.size();
    f.distinct = t.distinct;
    if (f.longest == 0) f.longest = t.longest;
    if (t.filled != 0 && t.numbers == t.filled) f.content = Content::NumberText;
    if (f.content == Content::Text) return;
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
  if (f.content == Content::DateText || f.content == Content::DosDate ||
      f.content == Content::TimeText) {
    f.empty = zeros;
    return;
  }
  if (f.content == Content::NumberText) return;
  // A number that is a day number in every record is a date kept so.
  if (f.size >= 2 && zeros + days + spare_ >= records_ && days * 4 >= records_ && f.distinct >= 3) {
    f.content = Content::DayNumber;
    f.empty = zeros;
  } else if (f.size >= 2 && minutes + spare_ >= records_ && f.high >= 20 * 60 && f.low <= 4 * 60 &&
             f.distinct >= std::min<std::uint64_t>(60, records_ / 4)) {
    f.content = Content::Minutes;
  }
}

std::vector<FoundField> Finder::run() {
  if (records_ == 0) return {};
  find_length_prefixed();
  find_date_texts();
  find_time_texts();
  find_packed_reals();
  // Two characters read like a packed DOS date: the texts go first.
  find_blank_padded();
  find_dos_dates();
  find_numbers();
  std::sort(found_.begin(), found_.end(),
            [](const FoundField& x, const FoundField& y) { return x.pos < y.pos; });
  // A length-prefixed text reaches over the zero bytes behind its longest
  // value, as its SIZE likely does.
  for (FoundField& f : found_) {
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

}  // namespace

std::int64_t field_value(const FoundField& f, const std::uint8_t* body) {
  return field_steps::source_integer(body + f.pos, static_cast<std::int16_t>(f.size), f.kind, true);
}

std::vector<FoundField> find_fields(const Sample& sample) {
  if (sample.count == 0 || sample.body_size == 0) return {};
  return Finder(sample).run();
}
