// The texts of the record bodies: length-prefixed ones by their length byte,
// blank-padded ones as stretches of characters split where one text ends in
// blanks and the next begins, the phones among them by their form.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "convert/field_kinds.h"
#include "fields/finder.h"
#include "text/ascii.h"

namespace field_finder_detail {

// A length byte counts 255 characters at most: the field is no longer.
constexpr std::uint32_t MOST_ROOM = 256;
// Whether one byte bears on the next is told over this many records at
// least; a code bears on the text behind it no more than chance lets
// bytes of no bearing seem to, the characters of a text far more: so much
// over a hundred records, and in proportion to fewer, as the bearing
// grows with the records where chance does not.
constexpr std::size_t CODE_RECORDS = 50;
constexpr double NO_BEARING = 4.0;
constexpr double TEXT_BEARING = 20.0;
constexpr std::size_t TEXT_BEARING_RECORDS = 100;
// A code takes a few values; the first characters of a text, more.
constexpr unsigned FEW_CODES = 16;
// Blanks on end that a text empty there shows, where words are parted by
// fewer.
constexpr std::uint32_t EMPTY_BLANKS = 3;

// A length byte, then that many characters: a text of kind 8, whatever
// follows them. Behind them lies the rest of the field: the characters of a
// longer value written there before, then zero bytes, or blanks.
void Finder::find_length_prefixed() {
  std::vector<std::uint8_t> fits(records_, 0);
  std::vector<std::uint32_t> breaks, reaches;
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
    // A text shorter than the longest ends before a zero byte in many
    // records, where the bytes behind the counted characters are none of
    // an earlier value; the length of a number before a text does not.
    std::uint64_t shorter = 0, zero_after = 0;
    for (std::size_t r = 0; r < records_; ++r) {
      const std::uint32_t length = at(r, p);
      if (fits[r] == 0 || length >= longest) continue;
      ++shorter;
      zero_after += at(r, p + 1 + length) == 0 ? 1 : 0;
    }
    if (zero_after * 5 < shorter) continue;
    // The characters behind the counted ones, the rest of a longer value
    // written before, show how far the field reaches; it ends before a
    // record's bytes stop reading as characters followed by zero bytes,
    // where the next field begins.
    // Behind the longest value it reaches only over bytes that are zero
    // where no longer value was written before: characters there in
    // every record are the next field's.
    std::uint32_t limit = p + 1 + longest;
    while (limit < n_ && limit - p < MOST_ROOM && !claimed_[limit] && zero_[limit] > spare_)
      ++limit;
    breaks.clear();
    reaches.clear();
    for (std::size_t r = 0; r < records_; ++r) {
      if (fits[r] == 0) continue;
      const std::uint8_t* b = s_.body(r);
      std::uint32_t x = p + 1 + b[p];
      while (x < limit && is_ascii_text(b[x]))
        ++x;
      reaches.push_back(x);
      while (x < limit && b[x] == 0)
        ++x;
      breaks.push_back(x);
    }
    const std::size_t allowed = std::min<std::size_t>(spare_, breaks.size() - 1);
    std::nth_element(breaks.begin(), breaks.begin() + static_cast<std::ptrdiff_t>(allowed),
                     breaks.end());
    std::nth_element(reaches.begin(), reaches.end() - 1 - static_cast<std::ptrdiff_t>(allowed),
                     reaches.end());
    const std::uint32_t end =
        std::max(std::min(breaks[allowed], reaches[reaches.size() - 1 - allowed]), p + 1 + longest);
    add(p, end - p, FIELD_LENGTH_PREFIXED, Content::TEXT);
    found_.back().longest = longest;
    found_.back().fit_permille = static_cast<std::uint32_t>((records_ - bad) * 1000 / records_);
    p = end - 1;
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
      add(p, end - p, FIELD_BLANK_PADDED, Content::TEXT);
      found_.back().longest = 13;
      from = end;
      p = end;
    }
    split_padded(from, b);
    a = b;
  }
}

double Finder::dependence(std::uint32_t x, std::uint32_t y) const {
  std::vector<std::uint32_t> table(256 * 256, 0);
  std::uint64_t rows[256] = {};
  std::uint64_t columns[256] = {};
  for (std::size_t r = 0; r < records_; ++r) {
    const std::uint8_t u = at(r, x);
    const std::uint8_t v = at(r, y);
    ++table[std::size_t{u} * 256 + v];
    ++rows[u];
    ++columns[v];
  }
  unsigned used_rows = 0, used_columns = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    used_rows += rows[i] != 0 ? 1 : 0;
    used_columns += columns[i] != 0 ? 1 : 0;
  }
  if (used_rows < 2 || used_columns < 2) return 0;
  // chi-square = n (sum of O^2 / (row * column) - 1).
  double sum = 0;
  for (std::size_t u = 0; u < 256; ++u) {
    if (rows[u] == 0) continue;
    for (std::size_t v = 0; v < 256; ++v) {
      const double o = table[u * 256 + v];
      if (o == 0) continue;
      sum += o * o / (static_cast<double>(rows[u]) * static_cast<double>(columns[v]));
    }
  }
  const double chi = static_cast<double>(records_) * (sum - 1.0);
  const double dof = static_cast<double>((used_rows - 1) * (used_columns - 1));
  return (chi - dof) / std::sqrt(2.0 * dof);
}

// Where a text may begin inside the stretch [a, b): after a byte that is a
// blank in many records, or after a one-character code; the stretch's ends
// among them.
std::vector<std::uint32_t> Finder::padded_cuts(std::uint32_t a, std::uint32_t b) const {
  std::vector<std::uint32_t> cut = {a};
  std::vector<std::pair<std::uint64_t, std::uint32_t>> inner;
  // A one-character code, a letter of a few, and digits right behind it (or
  // the other way round) are two fields though no blank lies between them.
  const auto code_before = [&](std::uint32_t s) {
    if (blanks(s - 1) != 0 || distinct_[s - 1] > 32) return false;
    const bool letters = letter_[s - 1] == records_ && digit_[s] + blanks(s) == records_;
    const bool digits = digit_[s - 1] == records_ && letter_[s] + blanks(s) == records_;
    // A letter alone, after the blanks of the text before it, and a text
    // behind it that some users leave empty.
    const bool alone = s - 1 == a || blanks(s - 2) * 4 >= records_ * 3;
    const bool text_after = alone && letter_[s - 1] == records_ && blanks(s) * 10 >= records_ &&
                            non_blank(s) * 10 >= records_;
    return ((letters || digits) && non_blank(s) * 10 >= records_ * 6) || text_after;
  };
  // A code of a few letters in front of a text that no blank parts from
  // it (a protocol's letter before a password or a name): its letter says
  // nothing of the character behind it, where a text's first character
  // says much of its second. A letter in every record: the first digit of a
  // number written as text says nothing of the next either. Too few
  // records tell neither.
  const auto code_apart = [&](std::uint32_t s) {
    const bool alone = s - 1 == a || blanks(s - 2) * 4 >= records_ * 3;
    if (!alone || s + 1 >= b || records_ < CODE_RECORDS || letter_[s - 1] != records_ ||
        distinct_[s - 1] < 2 || distinct_[s - 1] > FEW_CODES || non_blank(s) * 2 < records_) {
      return false;
    }
    const double text_bearing = TEXT_BEARING *
                                static_cast<double>(std::min(records_, TEXT_BEARING_RECORDS)) /
                                TEXT_BEARING_RECORDS;
    return dependence(s - 1, s) <= NO_BEARING && dependence(s, s + 1) >= text_bearing;
  };
  // Two texts that users fill each apart from the other, with no blank
  // between them where both are filled (a postal code before a street):
  // in many records the one is empty and the other not, both ways round.
  // Empty is a few blanks on end, more than part the words of a text.
  const auto filled_apart = [&](std::uint32_t s) {
    if (s + 1 >= b || blanks(s) * 10 < records_ || non_blank(s) * 10 < records_ * 3) return false;
    const std::uint32_t back = std::min<std::uint32_t>(EMPTY_BLANKS, s - a);
    const std::uint32_t ahead = std::min<std::uint32_t>(EMPTY_BLANKS, b - s);
    std::uint64_t first_only = 0, second_only = 0;
    for (std::size_t r = 0; r < records_; ++r) {
      const std::uint8_t* t = s_.body(r);
      const bool before = !all_of(t + s - back, back, ' ', ' ');
      const bool after = !all_of(t + s, ahead, ' ', ' ');
      first_only += t[s - 1] != ' ' && !after ? 1 : 0;
      second_only += !before && t[s] != ' ' ? 1 : 0;
    }
    return first_only * 20 >= records_ && second_only * 20 >= records_;
  };
  // Digits, and letters right behind them (or the other way round): a
  // postal code before a city.
  const auto kinds_change = [&](std::uint32_t s) {
    const bool digits_letters =
        digit_[s - 1] + blanks(s - 1) == records_ && letter_[s] + blanks(s) == records_;
    const bool letters_digits =
        letter_[s - 1] + blanks(s - 1) == records_ && digit_[s] + blanks(s) == records_;
    return (digits_letters || letters_digits) && non_blank(s - 1) * 10 >= records_ * 3 &&
           non_blank(s) * 10 >= records_ * 3;
  };
  // A text few users fill begins after a blank wherever it holds a
  // character.
  const auto rarely_filled = [&](std::uint32_t s) {
    return non_blank(s) * 10 >= records_ && begins_[s] * 10 >= non_blank(s) * 9 &&
           blanks(s - 1) * 4 >= records_ * 3;
  };
  for (std::uint32_t s = a + 1; s < b; ++s) {
    // A boundary the bytes show for sure comes before those that only
    // follow blanks.
    if (code_behind(s, s + 1)) {
      inner.emplace_back(records_, s);
      if (s + 1 < b) inner.emplace_back(records_, s + 1);
    } else if (code_before(s) || kinds_change(s) || code_apart(s) || filled_apart(s)) {
      inner.emplace_back(records_, s);
    } else if ((non_blank(s) * 10 >= records_ * 6 && blanks(s - 1) * 3 >= records_ * 2) ||
               rarely_filled(s)) {
      inner.emplace_back(blanks(s - 1), s);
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
  cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
  cut.push_back(b);
  return cut;
}

// The values of each stretch [cut i, cut j) by record, as hashes, over at
// most SPLIT_RECORDS records spread over the sample.
Finder::Stretches Finder::stretches_of(const std::vector<std::uint32_t>& cut) const {
  Stretches st;
  st.k = cut.size();
  const std::size_t step = (records_ + SPLIT_RECORDS - 1) / SPLIT_RECORDS;
  for (std::size_t r = 0; r < records_; r += step)
    st.records.push_back(r);
  const std::size_t n = st.records.size();
  const std::uint64_t spare = std::max<std::uint64_t>(n >= 100 ? n / 100 : 0, n / 20);
  st.hash.resize(st.k * st.k);
  st.valid.assign(st.k * st.k, false);
  st.filled.assign(st.k * st.k, 0);
  for (std::size_t i = 0; i + 1 < st.k; ++i) {
    for (std::size_t j = i + 1; j < st.k; ++j) {
      const std::uint32_t x = cut[i];
      const std::uint32_t y = cut[j];
      std::uint64_t bad = 0, filled = 0;
      std::vector<std::uint64_t> h(n);
      for (std::size_t q = 0; q < n; ++q) {
        const std::uint8_t* t = s_.body(st.records[q]) + x;
        const bool empty = all_of(t, y - x, ' ', ' ');
        if (!empty) ++filled;
        if (!empty && t[0] == ' ') ++bad;
        h[q] = bytes_hash(t, y - x);
      }
      st.filled[st.at(i, j)] = filled;
      // A value with a blank in front (a name typed so) here and there.
      if (bad <= spare && filled != 0) {
        st.valid[st.at(i, j)] = true;
        st.hash[st.at(i, j)] = std::move(h);
      }
    }
  }
  return st;
}

// Whether the stretch [j, m) after [i, j) is a text of its own: what
// follows cannot be told by what precedes it.
bool Finder::apart(const std::vector<std::uint32_t>& cut, const Stretches& st, std::size_t i,
                   std::size_t j, std::size_t m) const {
  const std::vector<std::uint64_t>& ha = st.hash[st.at(i, j)];
  const std::vector<std::uint64_t>& hb = st.hash[st.at(j, m)];
  const std::size_t n = st.records.size();
  std::unordered_set<std::uint64_t> first, pairs;
  for (std::size_t q = 0; q < n; ++q) {
    first.insert(ha[q]);
    pairs.insert(ha[q] * 31 + hb[q]);
  }
  if (pairs.size() > first.size()) return true;
  // A first text whose values hardly repeat cannot tell: the padding can,
  // where the second holds a value in most records.
  if (first.size() * 10 >= n * 9 && blanks(cut[j] - 1) * 10 >= records_ * 8 &&
      st.filled[st.at(j, m)] * 2 >= n) {
    return true;
  }
  return code_behind(cut[j], cut[m]);
}

// A code of a few letters right behind a text that fills its width in
// some records (a protocol's letter after a password): its letter bears on
// neither the character before it nor the byte after it, where a text's
// characters bear on their neighbours (a word's first letter on its
// second). Over few records the values of the text hardly repeat and
// cannot tell.
bool Finder::code_behind(std::uint32_t s, std::uint32_t end) const {
  if (end != s + 1 || s == 0 || records_ < CODE_RECORDS || letter_[s] != records_ ||
      distinct_[s] < 2 || distinct_[s] > FEW_CODES || blanks(s - 1) * 4 < records_) {
    return false;
  }
  return dependence(s - 1, s) <= NO_BEARING && (s + 1 >= n_ || dependence(s, s + 1) <= NO_BEARING);
}

// Of the ways to split at the cuts into texts of their own, the one with
// most texts; the whole stretch when none holds.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Finder::most_texts(
    const std::vector<std::uint32_t>& cut, const Stretches& st) const {
  const std::size_t k = st.k;
  // best[i][j]: the most texts from the first cut to cut j, the last [cut i,
  // cut j).
  constexpr int NONE = -1;
  std::vector<int> best(k * k, NONE);
  std::vector<std::size_t> before(k * k, 0);
  for (std::size_t j = 1; j < k; ++j) {
    if (st.valid[st.at(0, j)]) best[st.at(0, j)] = 1;
  }
  for (std::size_t j = 1; j + 1 < k; ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      if (best[st.at(i, j)] == NONE) continue;
      for (std::size_t m = j + 1; m < k; ++m) {
        if (!st.valid[st.at(j, m)] || best[st.at(i, j)] + 1 <= best[st.at(j, m)]) continue;
        if (!apart(cut, st, i, j, m)) continue;
        best[st.at(j, m)] = best[st.at(i, j)] + 1;
        before[st.at(j, m)] = i;
      }
    }
  }
  std::size_t last = k;
  for (std::size_t i = 0; i + 1 < k; ++i) {
    if (best[st.at(i, k - 1)] != NONE &&
        (last == k || best[st.at(i, k - 1)] > best[st.at(last, k - 1)])) {
      last = i;
    }
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> texts;
  if (last == k) {
    texts.emplace_back(cut.front(), cut.back());
    return texts;
  }
  for (std::size_t j = k - 1, i = last;;) {
    texts.emplace_back(cut[i], cut[j]);
    if (i == 0) break;
    const std::size_t earlier = before[st.at(i, j)];
    j = i;
    i = earlier;
  }
  return texts;
}

// One stretch of characters into blank-padded texts: a text begins with a
// character, and the one before it ends in blanks in many records; what
// follows a boundary must not be told by what precedes it (else both are
// one text), and of the ways that hold the one with most texts is taken.
void Finder::split_padded(std::uint32_t a, std::uint32_t b) {
  if (b <= a || !varies(a, b)) return;
  const std::vector<std::uint32_t> cut = padded_cuts(a, b);
  for (const auto& [x, y] : most_texts(cut, stretches_of(cut))) {
    if (!varies(x, y)) continue;
    // One character alone is a code read as a number: a protocol's letter.
    if (y - x == 1) {
      add(x, 1, FIELD_BYTE, Content::NUMBER);
    } else {
      add(x, y - x, FIELD_BLANK_PADDED, Content::TEXT);
    }
  }
}

}  // namespace field_finder_detail
