#include "proposal/record_framing.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "analysis/profiles.h"
#include "records/record_mapper.h"
#include "text/ascii.h"

namespace {

// The stretch of the file the period is found over: long enough for twenty
// of the longest records, short enough to be read at once.
constexpr std::uint64_t WINDOW = 1 << 20;
// A file header longer than this is one the converter refuses; the stretch
// begins past it where the file leaves room.
constexpr std::uint64_t LONGEST_HEADER = SOURCE_RECORD_BUFFER_SIZE;
// A file footer is at most this long.
constexpr std::uint64_t LONGEST_FOOTER = 0xFFFF;
// Records up to this length are looked for first, over more positions.
constexpr std::uint32_t SHORT_PERIODS = 4096;
// Of the way from chance to every byte equal, at least this share (in
// 1/1000) is gone by bytes one record apart in a file of records: texts of
// different lengths and the stale characters behind them keep it low.
constexpr std::uint32_t LEAST_AGREEMENT = 150;
// Lengths looked at closely, the likeliest of the first look.
constexpr std::size_t CLOSE_LOOKS = 16;

// How often the bytes `length` apart in `w` are equal, over about
// `positions` of them, in 1/1000: `equal` of all, and `above` on a scale
// from chance (0) to every one (1000). Chance is the share of equal pairs
// that bytes drawn at random from the window would give.
struct Agreement {
  std::uint32_t above = 0;
  std::uint32_t equal = 0;
};

Agreement agreement(const std::vector<std::uint8_t>& w, std::uint32_t length, std::size_t positions,
                    double chance) {
  if (w.size() <= length) return {};
  const std::size_t span = w.size() - length;
  const std::size_t step = span > positions ? span / positions : 1;
  std::uint64_t equal = 0, compared = 0;
  for (std::size_t i = 0; i < span; i += step) {
    ++compared;
    equal += w[i] == w[i + length] ? 1 : 0;
  }
  if (compared < 64 || chance >= 1.0) return {};
  const double share = static_cast<double>(equal) / static_cast<double>(compared);
  Agreement a;
  a.equal = static_cast<std::uint32_t>(equal * 1000 / compared);
  if (share > chance)
    a.above = static_cast<std::uint32_t>((share - chance) / (1.0 - chance) * 1000.0);
  return a;
}

// The share of equal pairs among bytes drawn at random from `w`.
double chance_of_equal(const std::vector<std::uint8_t>& w) {
  std::uint64_t counts[256] = {};
  for (const std::uint8_t b : w)
    ++counts[b];
  double sum = 0;
  const double n = static_cast<double>(w.size());
  for (const std::uint64_t c : counts)
    sum += (static_cast<double>(c) / n) * (static_cast<double>(c) / n);
  return sum;
}

struct Period {
  std::uint32_t length = 0;
  std::uint32_t permille = 0;  // above chance
  std::uint32_t equal = 0;     // of all
};

struct PeriodSearch {
  std::vector<Period> candidates;  // the likeliest first
  Period other;                    // the best that is no multiple of the first
  std::uint32_t chance = 0;        // of equal bytes, in 1/1000
};

bool related(std::uint32_t a, std::uint32_t b) {
  return a % b == 0 || b % a == 0;
}

PeriodSearch find_periods(const std::vector<std::uint8_t>& w) {
  PeriodSearch out;
  const std::uint64_t longest = std::min<std::uint64_t>(LONGEST_RECORD, w.size() / 2);
  if (longest < SHORTEST_RECORD) return out;
  const double chance = chance_of_equal(w);
  // A first look over a few thousand positions for every length, then a
  // close one over every position for the likeliest and what divides them.
  std::vector<std::uint32_t> rough(longest + 1, 0);
  const auto short_end =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(longest, SHORT_PERIODS));
  for (std::uint32_t l = SHORTEST_RECORD; l <= longest; ++l)
    rough[l] = agreement(w, l, l <= short_end ? 8192 : 2048, chance).above;
  // The likeliest of the short lengths and of the long ones apart: the
  // long ones were looked at over fewer positions, and chance lifts some.
  std::vector<std::uint32_t> order;
  const auto likeliest_of = [&](std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> part;
    for (std::uint32_t l = from; l <= to; ++l)
      part.push_back(l);
    const std::size_t n = std::min<std::size_t>(CLOSE_LOOKS, part.size());
    std::partial_sort(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(n), part.end(),
                      [&](std::uint32_t a, std::uint32_t b) {
                        return rough[a] != rough[b] ? rough[a] > rough[b] : a < b;
                      });
    order.insert(order.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(n));
  };
  likeliest_of(SHORTEST_RECORD, short_end);
  if (short_end < longest) likeliest_of(short_end + 1, static_cast<std::uint32_t>(longest));
  std::vector<std::uint32_t> looked;
  for (const std::uint32_t l : order) {
    for (std::uint32_t k = 1; l / k >= SHORTEST_RECORD; ++k) {
      if (l % k == 0) looked.push_back(l / k);
    }
  }
  std::sort(looked.begin(), looked.end());
  looked.erase(std::unique(looked.begin(), looked.end()), looked.end());
  std::vector<Period> close;
  for (const std::uint32_t l : looked) {
    const Agreement a = agreement(w, l, w.size(), chance);
    close.push_back({l, a.above, a.equal});
  }
  out.chance = static_cast<std::uint32_t>(chance * 1000.0);
  Period best;
  for (const Period& p : close) {
    if (p.permille > best.permille) best = p;
  }
  // The lengths that are no record's: a record length stands out of them.
  std::vector<std::uint32_t> all(rough.begin() + SHORTEST_RECORD, rough.end());
  std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2),
                   all.end());
  const std::uint32_t median = all[all.size() / 2];
  if (best.permille < LEAST_AGREEMENT || best.permille < 2 * median ||
      best.permille < median + LEAST_AGREEMENT / 2) {
    return out;
  }
  // Two records, or three, repeat as one does: the shortest length that
  // does nearly as well. In a short file a long one is weighed over few
  // bytes and some many records long come out above the rest by chance:
  // a length not far below that does as well as twice and three times
  // itself is a record's too.
  const auto as_multiples = [&](const Period& p) {
    if (p.permille * 100 < best.permille * 85) return false;
    for (std::uint32_t k = 2; k <= 3; ++k) {
      if (std::uint64_t{p.length} * k > longest) break;
      if (p.permille * 100 < agreement(w, p.length * k, w.size(), chance).above * 95) return false;
    }
    return std::uint64_t{p.length} * 2 <= longest;
  };
  // Where the best is k records of p, the lengths of p's multiples that are
  // no multiple of the best would repeat at chance if the best were the
  // record: that they do nearly as well as it says p is. A short file
  // weighs few bytes, and there the best may be two records by chance.
  const auto between_multiples = [&](const Period& p) {
    if (p.permille * 100 < best.permille * 85) return false;
    const std::uint32_t k = best.length / p.length;
    unsigned looked_at = 0;
    for (std::uint32_t m = 2; m <= 2 * k; ++m) {
      if (m % k == 0) continue;
      if (std::uint64_t{p.length} * m > longest) break;
      if (agreement(w, p.length * m, w.size(), chance).above * 100 < best.permille * 85) {
        return false;
      }
      ++looked_at;
    }
    return looked_at > 0;
  };
  Period chosen = best;
  for (const Period& p : close) {
    if (best.length % p.length == 0 &&
        (p.permille * 100 >= best.permille * 95 || as_multiples(p) || between_multiples(p))) {
      chosen = p;
      break;
    }
  }
  out.candidates.push_back(chosen);
  for (const Period& p : close) {
    if (!related(p.length, chosen.length) && p.permille > out.other.permille) out.other = p;
  }
  if (out.other.length != 0 && out.other.permille * 10 >= chosen.permille * 8) {
    out.candidates.push_back(out.other);
  }
  return out;
}

// Ten bytes the security lookup reads as a profile name: characters from
// the first, not a blank, up to a zero byte or to the tenth; the lookup
// stops at the zero byte. A name ended so holds three characters at least,
// so that a byte of a number with zero bytes behind it reads as none.
bool reads_like_name(const std::uint8_t* p) {
  if (p[0] == ' ') return false;
  std::size_t n = 0;
  while (n < SECURITY_NAME_SIZE && p[n] != 0) {
    if (!is_ascii_text(p[n])) return false;
    ++n;
  }
  return n == SECURITY_NAME_SIZE || n >= 3;
}

// What the bytes 145 to 154 of every body would be if the body began `at`
// bytes into each stretch of `length` bytes of the window.
struct Anchor {
  std::uint32_t offset = 0;  // of the name's first byte in a record of the window
  std::uint32_t score = 0;
  std::uint32_t profile_permille = 0;
  std::int32_t listed_permille = -1;
  std::uint32_t names = 0;
};

std::uint64_t name_hash(const std::uint8_t* p) {
  std::size_t n = 0;
  while (n < SECURITY_NAME_SIZE && p[n] != 0)
    ++n;
  while (n > 0 && p[n - 1] == ' ')
    --n;
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i)
    h = (h ^ static_cast<std::uint8_t>(p[i] | 0x20)) * 1099511628211ull;
  return h ^ n;
}

std::vector<Anchor> find_anchors(const std::vector<std::uint8_t>& w, std::uint32_t length,
                                 const ListedNames* listed) {
  std::vector<Anchor> out;
  for (std::uint32_t o = 0; o < length; ++o) {
    std::uint64_t records = 0, named = 0, on_list = 0, padded = 0, after_text = 0;
    std::unordered_set<std::uint64_t> names;
    bool refused = false;
    for (std::uint64_t at = o; at + SECURITY_NAME_SIZE <= w.size(); at += length) {
      const std::uint8_t* p = w.data() + at;
      ++records;
      if (reads_like_name(p)) {
        ++named;
        if (names.size() <= 64) names.insert(name_hash(p));
        if (listed != nullptr && listed->lists(p)) ++on_list;
        if (p[SECURITY_NAME_SIZE - 1] == ' ' || p[SECURITY_NAME_SIZE - 1] == 0) ++padded;
        if (at > 0 && is_ascii_text(p[-1]) && p[-1] != ' ') ++after_text;
      }
      // A tenth of the records without a name rules the place out.
      if ((records - named) * 10 > records + 10) {
        refused = true;
        break;
      }
    }
    if (refused || records < 2 || named * 10 < records * 9) continue;
    Anchor a;
    a.offset = o;
    a.profile_permille = static_cast<std::uint32_t>(named * 1000 / records);
    a.names = static_cast<std::uint32_t>(names.size());
    // Few names, mostly listed, padded with blanks, not the middle of a
    // longer text.
    std::uint64_t score = a.profile_permille;
    if (listed != nullptr) {
      a.listed_permille = static_cast<std::int32_t>(on_list * 1000 / records);
      score += 4 * static_cast<std::uint64_t>(a.listed_permille);
    }
    score += padded * 500 / named;
    if (a.names <= 32) score += 500;
    if (a.names > 64) score = score > 2000 ? score - 2000 : 0;
    score += (named - after_text) * 250 / named;
    a.score = static_cast<std::uint32_t>(score);
    out.push_back(a);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Anchor& a, const Anchor& b) { return a.score > b.score; });

  if (out.size() > 2) out.resize(2);
  return out;
}

// The bytes of one place of a record over the window's records, which lie
// `length` apart from `first`.
struct Column {
  std::uint8_t value = 0;  // the middle record's
  bool constant = true;
  bool counting = false;
  std::uint64_t seen[4] = {};
  std::uint64_t seen_twice[4] = {};  // values two records or more have there
  unsigned distinct = 0;
  bool holds(std::uint8_t b) const { return ((seen[b >> 6] >> (b & 63)) & 1) != 0; }
  bool holds_twice(std::uint8_t b) const { return ((seen_twice[b >> 6] >> (b & 63)) & 1) != 0; }
  // A status byte of a few values, as a record header's, is no field's.
  bool rich() const { return !constant && !counting && distinct > FEW_VALUES; }
  static constexpr unsigned FEW_VALUES = 4;
};

std::vector<Column> columns_of(const std::vector<std::uint8_t>& w, std::uint64_t first,
                               std::uint32_t length, std::uint64_t records) {
  std::vector<Column> c(length);
  // A record or two of the file header or footer may lie in the window.
  const std::uint64_t spare = records >= 4 ? std::max<std::uint64_t>(1, records / 50) : 0;
  for (std::uint32_t x = 0; x < length; ++x) {
    const auto at = [&](std::uint64_t r) { return w[first + r * length + x]; };
    Column& col = c[x];
    col.value = at(records / 2);
    std::uint64_t other = 0, ups = 0, wrong = 0, wrong_inside = 0;
    for (std::uint64_t r = 0; r < records; ++r) {
      const std::uint8_t b = at(r);
      if (col.holds(b)) col.seen_twice[b >> 6] |= std::uint64_t{1} << (b & 63);
      col.seen[b >> 6] |= std::uint64_t{1} << (b & 63);
      if (b != col.value) ++other;
      if (r == 0) continue;
      const std::uint8_t step = static_cast<std::uint8_t>(b - at(r - 1));
      if (step == 1) {
        ++ups;
      } else if (step != 0) {
        ++wrong;
        // The records of the file header or footer lie at the window's ends.
        wrong_inside += r > 1 && r + 1 < records ? 1 : 0;
      }
    }
    for (const std::uint64_t s : col.seen)
      col.distinct += static_cast<unsigned>(__builtin_popcountll(s));
    col.constant = other <= spare;
    // A status byte that a deleted record turns to zero and the next back
    // steps down once for each step up, where the records before the first
    // of them may step up once more: a count steps up more than twice as
    // often as it goes wrong inside the window, and most often not at all.
    col.counting = !col.constant && ups > 2 * wrong_inside && wrong <= spare;
  }
  return c;
}

// How the `count` bytes of the file from `at`, which stand at the place
// `column` of a record and on, fit the window's records, in 1/1000: the
// bytes of a value the window has at their place. Null when they cannot
// be read, or reach over bytes 145 to 154 of a body that read like no
// profile name (`column` counts from the body's first byte).
std::optional<std::uint32_t> record_fit(SourceBytes& source, std::uint64_t at, std::uint32_t column,
                                        std::uint32_t count, const std::vector<Column>& columns) {
  const auto length = static_cast<std::uint32_t>(columns.size());
  std::vector<std::uint8_t> r(count);
  if (count == 0 || at > source.size() || count > source.size() - at) return std::nullopt;
  if (!source.read(at, r.data(), r.size())) return std::nullopt;
  std::uint64_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t x = (column + i) % length;
    if (x == SECURITY_NAME_OFFSET && i + SECURITY_NAME_SIZE <= count &&
        !reads_like_name(r.data() + i)) {
      return std::nullopt;
    }
    kept += columns[x].holds(r[i]) ? 1 : 0;
  }
  return static_cast<std::uint32_t>(kept * 1000 / count);
}

// A record of the file, as the window's are: nearly every byte of a value
// they have at its place, and a profile name.
constexpr std::uint32_t RECORD_FIT = 900;
// A record that differs from most (the sysop's, one written by another
// program) still holds its profile name and many of their values.
constexpr std::uint32_t ODD_RECORD_FIT = 600;

bool fits_at_least(SourceBytes& source, std::uint64_t at, std::uint32_t column, std::uint32_t count,
                   const std::vector<Column>& c, std::uint32_t least) {
  const std::optional<std::uint32_t> fit = record_fit(source, at, column, count, c);
  return fit && *fit >= least;
}

// Where a record's body ends and its footer: by the columns alone where
// the footer counts the records (the body ends at its first counting byte,
// the footer at the first byte after them that is not zero in every
// record), else by the last whole record, which ends where the file's
// bytes stop fitting the records'.
struct Split {
  std::uint32_t least = SHORTEST_RECORD;  // the body holds every field's bytes
  std::uint32_t body_end = 0;
  std::uint32_t record_end = 0;
  bool counted = false;
};

Split split_of(const std::vector<Column>& c) {
  const auto length = static_cast<std::uint32_t>(c.size());
  Split s;
  std::uint32_t last_count = 0;
  for (std::uint32_t x = length; x > SHORTEST_RECORD; --x) {
    if (c[x - 1].counting) {
      last_count = x;
      break;
    }
    if (c[x - 1].rich()) break;
  }
  if (last_count != 0) {
    std::uint32_t footer = last_count - 1;
    for (std::uint32_t x = footer; x > SHORTEST_RECORD; --x) {
      const Column& col = c[x - 1];
      if (col.counting) {
        footer = x - 1;
      } else if (!(col.constant && col.value == 0)) {
        break;
      }
    }
    s.counted = true;
    s.body_end = footer;
    s.record_end = length;
    for (std::uint32_t x = last_count; x < length; ++x) {
      if (!c[x].constant || c[x].value != 0) {
        s.record_end = x;
        break;
      }
    }
  }
  const std::uint32_t body = s.counted ? s.body_end : length;
  for (std::uint32_t x = 0; x < body; ++x) {
    if (s.counted ? !c[x].constant && !c[x].counting : c[x].rich()) {
      s.least = std::max(s.least, x + 1);
    }
  }
  if (s.counted) s.least = std::max(s.least, s.record_end);
  return s;
}

// Where the last record's body begins: the last body the file holds whole
// that reads like one, before the longest file footer.
std::uint64_t last_body_of(SourceBytes& source, std::uint64_t phase, std::uint32_t least,
                           const std::vector<Column>& c, Framing& f) {
  const std::uint64_t size = source.size();
  const std::uint32_t length = f.period;
  std::uint64_t last_body = phase + (size - least - phase) / length * length;
  while (last_body >= phase + length && size - last_body <= LONGEST_FOOTER + length &&
         !fits_at_least(source, last_body, 0, least, c, ODD_RECORD_FIT)) {
    last_body -= length;
    ++f.unlike_last;
  }
  return last_body;
}

// The parts of a record, the last record's bytes (its body at `last_body`)
// telling where it ends when the footer does not count. False when they
// are larger than a record's may be. `in_window`: the columns were made
// over those bytes too.
bool split_record(SourceBytes& source, std::uint64_t last_body, bool in_window, const Split& split,
                  const std::vector<Column>& c, Framing& f) {
  const std::uint32_t length = f.period;
  std::vector<std::uint8_t> tail(
      static_cast<std::size_t>(std::min<std::uint64_t>(source.size() - last_body, length)));
  if (!source.read(last_body, tail.data(), tail.size())) return false;
  std::uint32_t end = split.record_end;
  std::uint32_t body = split.body_end;
  // The file footer behind the last record is bytes no record has there.
  const std::uint32_t from = split.counted ? split.body_end : split.least;
  const std::uint32_t to = split.counted ? split.record_end : length;
  if (!split.counted) end = std::min<std::uint32_t>(to, static_cast<std::uint32_t>(tail.size()));
  bool told = false;
  // Where the window holds the last record, the file footer's first bytes
  // lie among the columns' values: there they are the bytes no other
  // record has from their place to the tail's end, where one value of a
  // rare flag alone is not.
  const auto unlike = [&](std::uint32_t x) {
    return in_window ? !c[x].holds_twice(tail[x]) : !c[x].holds(tail[x]);
  };
  const auto unlike_on = [&](std::uint32_t x) {
    if (!in_window) return true;
    for (std::uint32_t y = x; y < to && y < tail.size(); ++y) {
      if (!unlike(y)) return false;
    }
    return true;
  };
  for (std::uint32_t x = from; x < to && x < tail.size(); ++x) {
    if (unlike(x) && !(split.counted && c[x].counting) && unlike_on(x)) {
      end = x;
      told = true;
      break;
    }
  }
  // A record follows the last whole one (the file is cut short in it): the
  // header begins at the first byte behind the fields that is not zero in
  // every record, its status.
  const std::uint64_t after = last_body + length;
  const bool record_follows =
      after < source.size() &&
      fits_at_least(
          source, after, 0,
          static_cast<std::uint32_t>(std::min<std::uint64_t>(source.size() - after, length)), c,
          RECORD_FIT);
  if (!split.counted && !told && tail.size() == length && record_follows) {
    for (std::uint32_t x = split.least; x < length; ++x) {
      if (!c[x].constant || c[x].value != 0) {
        end = x;
        break;
      }
    }
  }
  if (split.counted) {
    end = std::max(end, split.least);
  } else {
    body = end;
  }
  f.footer_counts = split.counted;
  f.numbers.RSIZE = static_cast<std::uint16_t>(body);
  f.numbers.RFTR = static_cast<std::uint16_t>(end - body);
  f.numbers.RHDR = static_cast<std::uint16_t>(length - end);
  if (body > SOURCE_RECORD_BUFFER_SIZE || end - body > SOURCE_RECORD_BUFFER_SIZE ||
      length - end > SOURCE_RECORD_BUFFER_SIZE) {
    return false;
  }
  for (std::uint32_t x = end; x < length; ++x)
    f.header_constant = f.header_constant && c[x].constant;
  return true;
}

// The first record: where a whole record begins that looks like the
// window's, within the longest file header, and before it every earlier
// one that still frames as a record. False when none does.
bool first_body_of(SourceBytes& source, std::uint64_t phase, std::uint64_t last_body,
                   const std::vector<Column>& c, Framing& f, std::uint64_t& first_body) {
  const std::uint32_t length = f.period;
  const std::uint32_t rhdr = f.numbers.RHDR;
  std::uint64_t body = phase;
  while (body < rhdr)
    body += length;
  for (std::uint64_t b = body; b - rhdr <= LONGEST_HEADER && b <= last_body; b += length) {
    if (fits_at_least(source, b - rhdr, length - rhdr, length, c, RECORD_FIT)) {
      while (b >= body + length &&
             fits_at_least(source, b - length - rhdr, length - rhdr, length, c, ODD_RECORD_FIT)) {
        b -= length;
        --f.unlike_first;
      }
      first_body = b;
      return true;
    }
    ++f.unlike_first;
  }
  return false;
}

// The window's stretch of the file and where it begins.
struct Window {
  std::uint64_t begin = 0;
  std::vector<std::uint8_t> bytes;
};

// Past the file header and before the footer where the file is long; a
// short file is looked at whole.
bool read_window(SourceBytes& source, Window& w) {
  const std::uint64_t size = source.size();
  std::uint64_t begin = 0;
  std::uint64_t end = size;
  if (size > 4 * LONGEST_RECORD) {
    begin = std::min<std::uint64_t>(LONGEST_HEADER, size / 8);
    end = size - std::min<std::uint64_t>(LONGEST_FOOTER, size / 16);
  }
  if (end - begin > WINDOW) {
    begin = std::max(begin, (begin + end - WINDOW) / 2);
    end = begin + WINDOW;
  }
  w.begin = begin;
  w.bytes.resize(end - begin);
  return source.read(begin, w.bytes.data(), w.bytes.size());
}

// The framing of records `period` long whose profile names lie where
// `anchor` says, or nothing when the file does not frame so.
std::optional<Framing> framing_of(SourceBytes& source, const Window& window, const Period& period,
                                  const PeriodSearch& periods, const Anchor& anchor) {
  const std::vector<std::uint8_t>& w = window.bytes;
  const std::uint32_t length = period.length;
  Framing f;
  f.period = length;
  f.repeat_permille = period.permille;
  f.equal_permille = period.equal;
  f.chance_permille = periods.chance;
  f.other_period = periods.other.length;
  f.other_permille = periods.other.equal;
  f.profile_permille = anchor.profile_permille;
  f.listed_permille = anchor.listed_permille;
  f.profile_names = anchor.names;
  f.anchor_score = anchor.score;
  // The first body in the window, and the records from it.
  const std::uint64_t first = (anchor.offset + length - SECURITY_NAME_OFFSET % length) % length;
  if (first + length > w.size()) return std::nullopt;
  const std::uint64_t records = (w.size() - first) / length;
  if (records < 2) return std::nullopt;
  f.window_records = records;
  const std::vector<Column> c = columns_of(w, first, length, records);
  const Split split = split_of(c);
  const std::uint64_t size = source.size();
  const std::uint64_t phase = (window.begin + first) % length;
  if (size < phase + split.least) return std::nullopt;
  const std::uint64_t last_body = last_body_of(source, phase, split.least, c, f);
  const bool in_window = last_body >= window.begin + first &&
                         last_body + length <= window.begin + first + records * length;
  if (!split_record(source, last_body, in_window, split, c, f)) return std::nullopt;
  std::uint64_t first_body = 0;
  if (!first_body_of(source, phase, last_body, c, f, first_body)) return std::nullopt;
  f.records = (last_body - first_body) / length + 1;
  const std::uint64_t fhdr = first_body - f.numbers.RHDR;
  const std::uint64_t fftr = size - fhdr - f.records * length;
  if (fhdr > LONGEST_HEADER || fftr > LONGEST_FOOTER) return std::nullopt;
  // A copy that stopped short: the bytes after the last record are the
  // beginning of one.
  if (fftr != 0 && fftr < length &&
      fits_at_least(source, size - fftr, length - f.numbers.RHDR, static_cast<std::uint32_t>(fftr),
                    c, RECORD_FIT)) {
    f.cut = static_cast<std::uint32_t>(fftr);
  }
  f.numbers.FHDR = static_cast<std::uint16_t>(fhdr);
  f.numbers.FFTR = static_cast<std::uint16_t>(fftr);
  return f;
}

}  // namespace

FramingResult find_framings(SourceBytes& source, const SecurityTable* table) {
  FramingResult out;
  out.size = source.size();
  if (out.size < SHORTEST_RECORD) {
    out.failure = FramingFailure::TOO_SHORT;
    return out;
  }
  Window window;
  if (!read_window(source, window)) {
    out.failure = FramingFailure::UNREADABLE;
    return out;
  }
  const PeriodSearch periods = find_periods(window.bytes);
  if (periods.candidates.empty()) {
    out.failure = window.bytes.size() < 2 * SHORTEST_RECORD ? FramingFailure::TOO_SHORT_FOR_TWO
                                                            : FramingFailure::NO_PERIOD;
    out.longest = std::min<std::uint64_t>(LONGEST_RECORD, window.bytes.size() / 2);
    return out;
  }
  std::optional<ListedNames> listed;
  if (table != nullptr) listed.emplace(*table);
  for (const Period& period : periods.candidates) {
    for (const Anchor& anchor :
         find_anchors(window.bytes, period.length, listed ? &*listed : nullptr)) {
      if (std::optional<Framing> f = framing_of(source, window, period, periods, anchor)) {
        out.candidates.push_back(*f);
      }
    }
  }
  if (out.candidates.empty()) {
    out.failure = FramingFailure::NO_PROFILE_NAMES;
    out.period = periods.candidates[0].length;
  }
  return out;
}
