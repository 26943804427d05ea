#include "proposal/slot_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>

#include "convert/dates.h"
#include "records/record_mapper.h"

namespace {

double share(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

bool is_date(Content c) {
  return c == Content::DATE_TEXT || c == Content::DOS_DATE || c == Content::DAY_NUMBER;
}

bool is_number(Content c) {
  return c == Content::NUMBER || c == Content::NUMBER_TEXT || c == Content::MINUTES;
}

// Whether the destination of a slot holds every value from `low` to `high`.
bool holds(int slot, std::int64_t low, std::int64_t high) {
  const std::uint16_t type = type_fed_by(slot);
  if (type == FIELD_BYTE) return low >= 0 && high <= 255;
  if (type == FIELD_WORD) return low >= -32768 && high <= 65535;
  return true;
}

bool is_byte_slot(int slot) {
  return type_fed_by(slot) == FIELD_BYTE;
}

// A number slot's place among all the number slots, in slot order.
int number_rank(int slot) {
  int rank = 0;
  for (const int s : COUNTER_SLOTS)
    rank += s < slot ? 1 : 0;
  for (const int s : REAL_SLOTS)
    rank += s < slot ? 1 : 0;
  return rank;
}

// A date held by fewer users than this share is some other one's, not the
// expiry the conversion carries.
constexpr double FEWEST_EXPIRIES = 0.1;
// Dates weighed for the date slots at most.
constexpr std::size_t MOST_DATES = 12;
// Other numbers named for a number slot at most.
constexpr std::size_t MOST_OTHERS = 2;

constexpr int COUNTERS = static_cast<int>(std::size(COUNTER_SLOTS));
constexpr int REALS = static_cast<int>(std::size(REAL_SLOTS));

class Chooser {
 public:
  Chooser(const std::vector<FoundField>& fields, const Sample& sample)
      : fields_(fields), sample_(sample) {}
  SlotChoices run();

 private:
  void phones();
  void city();
  void name();
  void password();
  void comments();
  void dates();
  void time();
  void numbers();
  void spare_runs(SlotChoices& out) const;
  SlotChoice& set(int slot, int field, bool guess, ChoiceReason reason);
  bool taken(int field) const { return used_.count(field) != 0; }
  const TextFigures& figures(int i) const { return fields_[i].text; }
  double of(int i, std::uint64_t TextFigures::*what) const {
    return share(figures(i).*what, figures(i).filled);
  }
  // The texts no slot has taken yet, in order of position.
  std::vector<int> free_texts() const;

  const std::vector<FoundField>& fields_;
  const Sample& sample_;
  std::map<int, SlotChoice> mapped_;
  std::map<int, bool> used_;
};

SlotChoice& Chooser::set(int slot, int field, bool guess, ChoiceReason reason) {
  SlotChoice& c = mapped_[slot];
  c = SlotChoice{};
  c.slot = slot;
  c.field = field;
  c.guess = guess;
  c.reason = reason;
  if (field >= 0) used_[field] = true;
  return c;
}

std::vector<int> Chooser::free_texts() const {
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    if (fields_[i].content == Content::TEXT && !taken(i)) out.push_back(i);
  }
  return out;
}

// The phones, by their form, in order of position.
void Chooser::phones() {
  std::vector<int> phones;
  for (int i : free_texts()) {
    if (figures(i).filled != 0 && of(i, &TextFigures::phones) >= 0.9) phones.push_back(i);
  }
  const int n = static_cast<int>(std::min<std::size_t>(phones.size(), std::size(PHONE_SLOTS)));
  for (int k = 0; k < n; ++k) {
    SlotChoice& c = set(PHONE_SLOTS[k], phones[k], phones.size() == 1, ChoiceReason::PHONE);
    c.which = k;
    c.of = static_cast<int>(phones.size());
  }
}

// The city: a comma and the state's two letters at the end.
void Chooser::city() {
  int city = -1;
  for (int i : free_texts()) {
    if (of(i, &TextFigures::states) >= 0.5 &&
        (city < 0 || of(i, &TextFigures::states) > of(city, &TextFigures::states))) {
      city = i;
    }
  }
  if (city >= 0) {
    std::vector<int> others;
    for (int i : free_texts()) {
      if (i != city && of(i, &TextFigures::states) >= 0.5) others.push_back(i);
    }
    SlotChoice& c = set(CITY_SLOT, city, !others.empty(), ChoiceReason::CITY);
    c.others = std::move(others);
  }
}

// The name: words in capitals, different in most records.
void Chooser::name() {
  int name = -1;
  bool name_sure = false;
  for (int i : free_texts()) {
    const bool like = of(i, &TextFigures::capitals) >= 0.8 && of(i, &TextFigures::blanks) >= 0.5;
    const auto better = [&] {
      if (name < 0) return true;
      if (like != name_sure) return like;
      return share(figures(i).distinct, sample_.count) >
             share(figures(name).distinct, sample_.count);
    };
    if (better()) {
      name = i;
      name_sure = like;
    }
  }
  if (name < 0) return;
  std::vector<int> others;
  for (int i : free_texts()) {
    if (i != name && of(i, &TextFigures::capitals) >= 0.8 && of(i, &TextFigures::blanks) >= 0.5) {
      others.push_back(i);
    }
  }
  SlotChoice& c = set(NAME_SLOT, name, !name_sure || !others.empty(), ChoiceReason::NAME);
  c.others = std::move(others);
}

// The password: short, no blanks; without one, the shortest text left, as
// the converter needs one.
void Chooser::password() {
  int password = -1;
  double best = -1;
  for (int i : free_texts()) {
    const TextFigures& t = figures(i);
    if (of(i, &TextFigures::blanks) > 0.05 || t.longest > 20) continue;
    const double score = of(i, &TextFigures::digits) + share(t.distinct, t.filled);
    if (score > best) {
      best = score;
      password = i;
    }
  }
  if (password >= 0) {
    std::vector<int> others;
    for (int i : free_texts()) {
      if (i != password && of(i, &TextFigures::blanks) <= 0.05 && figures(i).longest <= 20) {
        others.push_back(i);
      }
    }
    SlotChoice& c = set(PASSWORD_SLOT, password, !others.empty(), ChoiceReason::PASSWORD);
    c.others = std::move(others);
    return;
  }
  for (int i : free_texts()) {
    const double mean = share(figures(i).characters, figures(i).filled);
    if (password < 0 || mean < share(figures(password).characters, figures(password).filled)) {
      password = i;
    }
  }
  if (password >= 0) set(PASSWORD_SLOT, password, true, ChoiceReason::SHORTEST_TEXT);
}

// The comments: the longer free texts with small letters, in order of
// position; words in capitals with blanks (a street, a computer) only where
// no text has small letters, and then as a guess.
void Chooser::comments() {
  std::vector<int> comments, capitals;
  for (int i : free_texts()) {
    if (of(i, &TextFigures::small) >= 0.2) {
      comments.push_back(i);
    } else if (of(i, &TextFigures::blanks) >= 0.3) {
      capitals.push_back(i);
    }
  }
  const bool sure = !comments.empty();
  if (!sure) comments = capitals;
  std::stable_sort(comments.begin(), comments.end(),
                   [&](int a, int b) { return figures(a).longest > figures(b).longest; });
  std::vector<int> others;
  if (comments.size() > std::size(COMMENT_SLOTS)) {
    others.assign(comments.begin() + std::size(COMMENT_SLOTS), comments.end());
    comments.resize(std::size(COMMENT_SLOTS));
  }
  if (!sure) others.insert(others.end(), comments.begin(), comments.end());
  std::sort(comments.begin(), comments.end());
  for (std::size_t k = 0; k < comments.size(); ++k) {
    SlotChoice& c = set(COMMENT_SLOTS[k], comments[k], comments.size() == 1 || !others.empty(),
                        ChoiceReason::COMMENT);
    c.which = static_cast<int>(k);
    c.of = static_cast<int>(comments.size());
    for (const int o : others) {
      if (o != comments[k]) c.others.push_back(o);
    }
  }
}

// The dates: the last call and the first call are held by nearly every
// user, the last never before the first; an expiry is never before the
// first call, and held by many. Position counts only where these do not
// tell, and a slot another way would fill as well is a guess.
void Chooser::dates() {
  std::vector<int> dates;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    if (is_date(fields_[i].content)) dates.push_back(i);
  }
  if (dates.empty()) return;
  // The ways to fill three slots grow with the cube of the dates: those
  // most users hold are weighed, in order of position.
  if (dates.size() > MOST_DATES) {
    std::stable_sort(dates.begin(), dates.end(), [&](int a, int b) {
      return fields_[static_cast<std::size_t>(a)].empty <
             fields_[static_cast<std::size_t>(b)].empty;
    });
    dates.resize(MOST_DATES);
    std::sort(dates.begin(), dates.end());
  }
  const std::size_t n = dates.size();
  const std::uint64_t spare = sample_.count >= 100 ? sample_.count / 100 : 0;
  std::vector<std::uint64_t> held(n, 0), early(n, 0);
  // never_before[a * n + b]: whether date a is never before date b where
  // both are held, and after it somewhere.
  std::vector<std::uint64_t> before(n * n, 0), after(n * n, 0);
  std::vector<std::int64_t> v(n);
  for (std::size_t r = 0; r < sample_.count; ++r) {
    for (std::size_t a = 0; a < n; ++a)
      v[a] = field_value(fields_[dates[a]], sample_.body(r));
    for (std::size_t a = 0; a < n; ++a) {
      if (v[a] == 0) continue;
      ++held[a];
      early[a] += v[a] < FIRST_TWO_DIGIT_DAY ? 1 : 0;
      for (std::size_t b = 0; b < n; ++b) {
        if (b == a || v[b] == 0) continue;
        before[a * n + b] += v[a] < v[b] ? 1 : 0;
        after[a * n + b] += v[a] > v[b] ? 1 : 0;
      }
    }
  }
  const auto never_before = [&](std::size_t a, std::size_t b) {
    return before[a * n + b] <= spare && after[a * n + b] > spare;
  };
  const auto share = [&](std::size_t a) {
    return static_cast<double>(held[a]) /
           static_cast<double>(std::max<std::size_t>(1, sample_.count));
  };
  // A call date: held by most users, none before the first two-digit
  // year.
  const auto call = [&](std::size_t a) {
    return early[a] <= spare && share(a) >= 0.5 ? 10.0 * share(a) : -20.0;
  };
  constexpr int NONE = -1;
  struct Way {
    int last = NONE, first = NONE, expiry = NONE;
    double score = 0;
  };
  const auto score_of = [&](const Way& w) {
    double score = 0;
    // Every board keeps the last call; a date alone is that first.
    if (w.last != NONE) score += 1 + call(static_cast<std::size_t>(w.last));
    if (w.first != NONE) score += call(static_cast<std::size_t>(w.first));
    if (w.last != NONE && w.first != NONE) {
      score += never_before(static_cast<std::size_t>(w.last), static_cast<std::size_t>(w.first))
                   ? 20
                   : -30;
    }
    if (w.expiry != NONE) {
      const auto e = static_cast<std::size_t>(w.expiry);
      // A date few users hold is some other one's, not the conversion's.
      score += share(e) >= FEWEST_EXPIRIES ? 3.0 + 6.0 * share(e) : -14.0;
      if (w.first != NONE) {
        score += never_before(e, static_cast<std::size_t>(w.first)) ? 10 : -30;
      }
    }
    // In order of position, as the slots are.
    const int order[] = {w.last, w.first, w.expiry};
    for (int a = 0; a < 3; ++a) {
      for (int b = a + 1; b < 3; ++b) {
        if (order[a] != NONE && order[b] != NONE) score += order[a] < order[b] ? 1.5 : 0;
      }
    }
    return score;
  };
  std::vector<Way> ways;
  const int count = static_cast<int>(n);
  for (int l = NONE; l < count; ++l) {
    for (int f = NONE; f < count; ++f) {
      if (f != NONE && f == l) continue;
      for (int e = NONE; e < count; ++e) {
        if (e != NONE && (e == l || e == f)) continue;
        Way w{l, f, e, 0};
        w.score = score_of(w);
        ways.push_back(w);
      }
    }
  }
  // The best first; of equal ones the fuller.
  std::stable_sort(ways.begin(), ways.end(),
                   [](const Way& a, const Way& b) { return a.score > b.score; });
  const Way& best = ways.front();
  // A way nearly as good that feeds a slot otherwise makes it a guess.
  constexpr double MARGIN = 8;
  const auto field_of = [&](int k) {
    return k == NONE ? NONE : dates[static_cast<std::size_t>(k)];
  };
  // A date no slot takes could be any of them: each is a guess naming it.
  std::vector<int> unused;
  for (int k = 0; k < count; ++k) {
    if (k != best.last && k != best.first && k != best.expiry) unused.push_back(field_of(k));
  }
  const auto put = [&](int slot, int Way::*which, ChoiceReason reason, int against) {
    std::vector<int> others;
    for (const Way& w : ways) {
      if (w.score + MARGIN < best.score) break;
      if (w.*which != best.*which && w.*which != NONE &&
          std::find(others.begin(), others.end(), field_of(w.*which)) == others.end()) {
        others.push_back(field_of(w.*which));
      }
    }
    for (const int u : unused) {
      if (std::find(others.begin(), others.end(), u) == others.end()) others.push_back(u);
    }
    const int k = best.*which;
    if (k == NONE) {
      if (!others.empty()) set(slot, NONE, true, ChoiceReason::NOT_FOUND).others = others;
      return;
    }
    const auto a = static_cast<std::size_t>(k);
    bool ordered = false;
    if (against != NONE) {
      const auto b = static_cast<std::size_t>(against);
      ordered = reason == ChoiceReason::FIRST_CALL ? never_before(b, a) : never_before(a, b);
    }
    SlotChoice& c =
        set(slot, field_of(k), !others.empty(), ordered ? reason : ChoiceReason::DATE_BY_POSITION);
    c.held_permille =
        static_cast<std::uint32_t>(held[a] * 1000 / std::max<std::size_t>(1, sample_.count));
    c.ordered = ordered;
    c.others = std::move(others);
    c.of = count;
  };
  put(DATE87_SLOT, &Way::last, ChoiceReason::LAST_CALL, best.first);
  put(DATE101_SLOT, &Way::first, ChoiceReason::FIRST_CALL, best.last);
  put(DATE185_SLOT, &Way::expiry, ChoiceReason::EXPIRY, best.first);
  // A date few users hold is taken for the expiry only above a share that
  // a date of even fewer, which no slot carries, may reach by chance over
  // a few records: within two standard errors of it, it is a guess.
  if (best.expiry != NONE) {
    const double held_share = share(static_cast<std::size_t>(best.expiry));
    const double error = std::sqrt(held_share * (1 - held_share) /
                                   static_cast<double>(std::max<std::size_t>(1, sample_.count)));
    if (held_share - 2 * error < FEWEST_EXPIRIES) {
      SlotChoice& c = mapped_[DATE185_SLOT];
      c.guess = true;
      c.maybe_none = true;
    }
  }
}

// The time: an HH:MM text, else a number that fits minutes since midnight,
// the first of them; more than one is a guess.
void Chooser::time() {
  std::vector<int> texts, minutes;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    if (fields_[i].content == Content::TIME_TEXT) texts.push_back(i);
    if (fields_[i].content == Content::MINUTES) minutes.push_back(i);
  }
  const bool sure = !texts.empty();
  std::vector<int> all = texts;
  all.insert(all.end(), minutes.begin(), minutes.end());
  if (all.empty()) return;
  SlotChoice& c = set(TIME93_SLOT, all.front(), !sure || all.size() > 1,
                      sure ? ChoiceReason::TIME_TEXT : ChoiceReason::MINUTES);
  c.others.assign(all.begin() + 1, all.end());
}

// In order of position, each number goes to a later counter slot or a later
// packed real's, or to none: the way that fits every value into its
// destination, gives the large ones the packed reals and the small ones the
// counters, and keeps the order of all the number fields.
void Chooser::numbers() {
  std::vector<int> numbers;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    if (is_number(fields_[i].content) && !taken(i)) numbers.push_back(i);
  }
  if (numbers.empty()) return;
  const auto large = [&](int i) { return fields_[i].high > 65535 || fields_[i].low < -32768; };
  constexpr int RANKS = COUNTERS + REALS + 1;
  const int n = static_cast<int>(numbers.size());
  // score[i][c][r][k]: the best from number i on, the next counter slot c,
  // the next real's r, the last rank taken k (0 for none yet).
  const auto at = [&](int i, int c, int r, int k) {
    return ((i * (COUNTERS + 1) + c) * (REALS + 1) + r) * (RANKS + 1) + k;
  };
  std::vector<int> score(
      static_cast<std::size_t>((n + 1) * (COUNTERS + 1) * (REALS + 1) * (RANKS + 1)), 0);
  std::vector<int> pick(score.size(), -1);  // the slot taken, or -1 for none
  for (int i = n - 1; i >= 0; --i) {
    const FoundField& f = fields_[numbers[i]];
    for (int c = 0; c <= COUNTERS; ++c) {
      for (int r = 0; r <= REALS; ++r) {
        for (int k = 0; k <= RANKS; ++k) {
          int best = score[at(i + 1, c, r, k)];
          int chosen = -1;
          const auto consider = [&](int slot, int gain, int nc, int nr) {
            if (!holds(slot, f.low, f.high)) return;
            const int rank = number_rank(slot) + 1;
            const int total =
                gain + (rank > k ? 3 : 0) + score[at(i + 1, nc, nr, rank > k ? rank : k)];
            if (total > best) {
              best = total;
              chosen = slot;
            }
          };
          for (int cs = c; cs < COUNTERS; ++cs) {
            if (large(numbers[i])) break;
            const int slot = COUNTER_SLOTS[cs];
            consider(slot, 10 + (is_byte_slot(slot) ? 2 : 0), cs + 1, r);
          }
          for (int rs = r; rs < REALS; ++rs)
            consider(REAL_SLOTS[rs], large(numbers[i]) ? 10 : 4, c, rs + 1);
          score[at(i, c, r, k)] = best;
          pick[at(i, c, r, k)] = chosen;
        }
      }
    }
  }
  const bool every = n == COUNTERS + REALS;
  int c = 0, r = 0, k = 0;
  for (int i = 0; i < n; ++i) {
    const int slot = pick[at(i, c, r, k)];
    if (slot < 0) continue;
    const auto* real = std::find(std::begin(REAL_SLOTS), std::end(REAL_SLOTS), slot);
    if (real != std::end(REAL_SLOTS)) {
      r = static_cast<int>(real - std::begin(REAL_SLOTS)) + 1;
    } else {
      c = static_cast<int>(std::find(std::begin(COUNTER_SLOTS), std::end(COUNTER_SLOTS), slot) -
                           std::begin(COUNTER_SLOTS)) +
          1;
    }
    k = std::max(k, number_rank(slot) + 1);
    const ChoiceReason why = real == std::end(REAL_SLOTS) ? ChoiceReason::COUNTER
                             : large(numbers[i])          ? ChoiceReason::LARGE_NUMBER
                                                          : ChoiceReason::NUMBER;
    // Which number is which the bytes never tell: the order decides, and
    // the nearest others that would fit are named.
    SlotChoice& chosen = set(slot, numbers[i], true, why);
    chosen.every_number = every;
    std::vector<int> fit;
    for (const int o : numbers) {
      const FoundField& g = fields_[static_cast<std::size_t>(o)];
      const bool counter = real == std::end(REAL_SLOTS);
      if (o != numbers[i] && holds(slot, g.low, g.high) && !(counter && large(o))) fit.push_back(o);
    }
    const auto distance = [&](int o) {
      const int a = fields_[static_cast<std::size_t>(o)].pos;
      const int b = fields_[static_cast<std::size_t>(numbers[i])].pos;
      return a > b ? a - b : b - a;
    };
    std::stable_sort(fit.begin(), fit.end(),
                     [&](int a, int b) { return distance(a) < distance(b); });
    if (fit.size() > MOST_OTHERS) fit.resize(MOST_OTHERS);
    std::sort(fit.begin(), fit.end());
    chosen.others = std::move(fit);
  }
}

// The fields no slot takes, neighbours merged: a run ends only at a field
// a slot takes and at the security name. The longest runs get the slots
// the mapping skips; the rest are named.
void Chooser::spare_runs(SlotChoices& out) const {
  std::vector<SpareRun> runs;
  bool open = false;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    const FoundField& f = fields_[static_cast<std::size_t>(i)];
    if (taken(i)) {
      open = false;
      continue;
    }
    if (open && runs.back().end <= SECURITY_NAME_OFFSET && f.pos >= SECURITY_NAME_END) open = false;
    if (!open) runs.push_back({-1, f.pos, f.pos, {}});
    open = true;
    runs.back().end = std::uint32_t{f.pos} + f.size;
    runs.back().fields.push_back(i);
  }
  std::vector<std::size_t> order(runs.size());
  for (std::size_t k = 0; k < order.size(); ++k)
    order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return runs[a].end - runs[a].pos > runs[b].end - runs[b].pos;
  });
  if (order.size() > std::size(SPARE_SLOTS)) order.resize(std::size(SPARE_SLOTS));
  std::sort(order.begin(), order.end());
  std::size_t slot = 0;
  for (const std::size_t k : order)
    runs[k].slot = SPARE_SLOTS[slot++];
  for (SpareRun& r : runs)
    (r.slot >= 0 ? out.spare : out.left).push_back(std::move(r));
}

SlotChoices Chooser::run() {
  phones();
  city();
  name();
  password();
  comments();
  dates();
  time();
  numbers();
  SlotChoices out;
  for (const MappingStep& s : MAPPING_STEPS) {
    if (s.slot == SECURITY_LOOKUP) continue;
    auto found = mapped_.find(s.slot);
    if (found != mapped_.end()) {
      out.mapped.push_back(found->second);
    } else {
      SlotChoice none;
      none.slot = s.slot;
      out.mapped.push_back(none);
    }
  }
  std::sort(out.mapped.begin(), out.mapped.end(),
            [](const SlotChoice& a, const SlotChoice& b) { return a.slot < b.slot; });
  spare_runs(out);
  return out;
}

}  // namespace

SlotChoices choose_slots(const std::vector<FoundField>& fields, const Sample& sample) {
  return Chooser(fields, sample).run();
}
