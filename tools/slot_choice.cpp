#include "slot_choice.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "records/record_mapper.h"
#include "tool_support.h"

namespace {

// The slots the mapping skips, where a field of the board's own is described
// so that its bytes count as read.
constexpr int SPARE_SLOTS[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 31, 32};
// The counters and the packed reals, in slot order, and their order among
// all the number fields.
constexpr int COUNTER_SLOTS[] = {19, 20, 21, 22, 26, 28};
constexpr int REAL_SLOTS[] = {23, 29, 30};
constexpr int NUMBER_ORDER[] = {19, 20, 21, 22, 23, 26, 28, 29, 30};

double share(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

// Rounds down, so 199 of 200 shows as 99 %, and 100 % appears only when part and whole are equal.
std::string percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return "0 %";
  const std::uint64_t p = part * 100 / whole;
  return std::to_string(part == whole ? 100 : std::min<std::uint64_t>(p, 99)) + " %";
}

bool is_date(Content c) {
  return c == Content::DateText || c == Content::DosDate || c == Content::DayNumber;
}

bool is_number(Content c) {
  return c == Content::Number || c == Content::NumberText || c == Content::Minutes;
}

// Whether the destination of a slot holds every value from `low` to `high`.
bool holds(int slot, std::int64_t low, std::int64_t high) {
  // A slot that no mapping step names keeps FIELD_NONE and takes any range. A word admits both
  // signed and unsigned 16-bit values, hence -32768 to 65535.
  std::uint16_t type = FIELD_NONE;
  for (const MappingStep& s : MAPPING_STEPS) {
    if (s.slot == slot) type = s.type;
  }
  if (type == FIELD_BYTE) return low >= 0 && high <= 255;
  if (type == FIELD_WORD) return low >= -32768 && high <= 65535;
  return true;
}

bool is_byte_slot(int slot) {
  return slot == 20 || slot == 28;
}

// The place in NUMBER_ORDER from 0, or -1; numbers() adds 1 so that 0 can mean no slot taken yet.
// The 9 here, and COUNTERS and REALS there, repeat the lengths of the slot tables and must change
// with them.
int number_rank(int slot) {
  for (int i = 0; i < 9; ++i) {
    if (NUMBER_ORDER[i] == slot) return i;
  }
  return -1;
}

// Holds references to the fields and the sample, so both must outlive it. It serves one run(),
// since mapped_ and used_ are not cleared.
class Chooser {
 public:
  Chooser(const std::vector<FoundField>& fields, const Sample& sample)
      : fields_(fields), sample_(sample) {}
  SlotChoices run();

 private:
  void texts();
  void dates();
  void time();
  void numbers();
  void set(int slot, int field, bool guess, std::string why);
  bool taken(int field) const { return used_.count(field) != 0; }

  const std::vector<FoundField>& fields_;
  const Sample& sample_;
  std::map<int, SlotChoice> mapped_;
  std::map<int, bool> used_;
};

void Chooser::set(int slot, int field, bool guess, std::string why) {
  mapped_[slot] = {slot, field, guess, std::move(why)};
  if (field >= 0) used_[field] = true;
}

// Takes phones, city, name, password and comments in that order. Each set() removes a field from
// the next free_texts(), so moving a step changes what the later ones can pick.
void Chooser::texts() {
  std::vector<int> texts;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    if (fields_[i].content == Content::Text) texts.push_back(i);
  }
  const auto figures = [&](int i) -> const TextFigures& { return fields_[i].text; };
  const auto of = [&](int i, std::uint64_t TextFigures::*what) {
    return share(figures(i).*what, figures(i).filled);
  };
  const auto free_texts = [&] {
    std::vector<int> out;
    for (int i : texts) {
      if (!taken(i)) out.push_back(i);
    }
    return out;
  };

  // The phones, by their form, in order of position.
  std::vector<int> phones;
  for (int i : texts) {
    if (figures(i).filled != 0 && of(i, &TextFigures::phones) >= 0.9) phones.push_back(i);
  }
  // Only two slots take phones; a third phone text stays free and competes in the steps below.
  for (std::size_t k = 0; k < phones.size() && k < 2; ++k) {
    const int i = phones[k];
    std::string why = percent(figures(i).phones, figures(i).filled) +
                      " of the values are phone numbers, (000)000-0000";
    if (phones.size() == 1) {
      why += "; the only phone: the first phone, unless the board keeps only the second";
    } else {
      why += k == 0 ? ": the first phone, by position" : ": the second phone, by position";
    }
    set(k == 0 ? 3 : 4, i, phones.size() == 1, why);
  }

  // The city: a comma and the state's two letters at the end.
  int city = -1;
  for (int i : free_texts()) {
    if (of(i, &TextFigures::states) >= 0.5 &&
        (city < 0 || of(i, &TextFigures::states) > of(city, &TextFigures::states))) {
      city = i;
    }
  }
  if (city >= 0) {
    set(1, city, false,
        percent(figures(city).states, figures(city).filled) +
            " end in a comma and a state's two capitals: the city");
  }

  // The name: words in capitals, different in most records.
  int name = -1;
  bool name_sure = false;
  for (int i : free_texts()) {
    const bool like = of(i, &TextFigures::capitals) >= 0.8 && of(i, &TextFigures::blanks) >= 0.5;
    // A field that reads like a name beats one that does not, however many different values the
    // other has; between two of a kind the more varied wins. If no free text reads like a name,
    // one is still taken, as a guess.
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
  if (name >= 0) {
    const TextFigures& t = figures(name);
    set(0, name, !name_sure,
        percent(t.capitals, t.filled) + " are words in capitals, " + grouped(t.distinct) +
            " different in " + grouped(sample_.count) + " records: the user name");
  }

  // The password: short, no blanks.
  int password = -1;
  // The score adds the share of values with a digit to the share that are different: 40 % with
  // digits and 95 % different give 1.35, ahead of 1.0 for all different without digits. Starting
  // at -1 lets a text that scores 0 still win.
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
    const TextFigures& t = figures(password);
    set(2, password, false,
        "short (at most " + std::to_string(t.longest) + " characters), no blanks, " +
            percent(t.digits, t.filled) + " with a digit: the password");
  } else {
    // The converter needs one: the shortest text left.
    for (int i : free_texts()) {
      const double mean = share(figures(i).characters, figures(i).filled);
      if (password < 0 || mean < share(figures(password).characters, figures(password).filled)) {
        password = i;
      }
    }
    if (password >= 0) {
      set(2, password, true,
          "no short text without blanks in the records: the shortest text left, taken for the "
          "password");
    }
  }

  // The comments: the longer free texts, in order of position.
  std::vector<int> comments;
  for (int i : free_texts()) {
    if (of(i, &TextFigures::small) >= 0.2 || of(i, &TextFigures::blanks) >= 0.3) {
      comments.push_back(i);
    }
  }
  // Picks the two longest, then puts them back in order of position. With longest values of 30, 45
  // and 60 in fields 4, 6 and 9, the first sort gives 9, 6, 4, the cut leaves 9 and 6, and the
  // second sort makes 6 the first comment.
  std::stable_sort(comments.begin(), comments.end(),
                   [&](int a, int b) { return figures(a).longest > figures(b).longest; });
  if (comments.size() > 2) comments.resize(2);
  std::sort(comments.begin(), comments.end());
  for (std::size_t k = 0; k < comments.size(); ++k) {
    const int i = comments[k];
    const TextFigures& t = figures(i);
    std::string why = "free text of up to " + std::to_string(t.longest) + " characters, " +
                      percent(t.small, t.filled) + " with small letters";
    if (comments.size() == 1) {
      why += ": the only comment, taken for the first";
    } else {
      why += k == 0 ? ": the first comment, by position" : ": the second comment, by position";
    }
    set(k == 0 ? 24 : 25, i, comments.size() == 1, why);
  }
}

void Chooser::dates() {
  std::vector<int> dates;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    if (is_date(fields_[i].content)) dates.push_back(i);
  }
  if (dates.empty()) return;
  // Whether the first date is never later than the second in any record.
  const auto never_later = [&](int a, int b, bool strictly) {
    for (std::size_t r = 0; r < sample_.count; ++r) {
      const std::int64_t x = field_value(fields_[a], sample_.body(r));
      const std::int64_t y = field_value(fields_[b], sample_.body(r));
      // Zero stands for no date and says nothing about the order, so the record is passed over. If
      // no record holds both dates, the answer is true.
      if (x == 0 || y == 0) continue;
      if (strictly ? x >= y : x > y) return false;
    }
    return true;
  };
  std::vector<int> slots;
  std::string how;
  bool guess = false;
  // With more than three, the first three by position are used, the choice becomes a guess, and
  // run() puts the others among the spare fields or the leftovers.
  if (dates.size() >= 3) {
    slots = {5, 17, 27};
    how = "in order of position";
    guess = dates.size() > 3;
  } else if (dates.size() == 2) {
    guess = true;
    // Equal dates pass this test but fail the strict one below. Records with (10, 10) and (5, 9)
    // fail both: 9 is later than 5, and 10 is not before 10, so they end in the last branch.
    if (never_later(dates[1], dates[0], false)) {
      slots = {5, 17};
      how = "two dates, the second never after the first: the last call and the first call";
    } else if (never_later(dates[0], dates[1], true)) {
      slots = {17, 27};
      how = "two dates, the first always before the second: the first call and the expiry";
    } else {
      slots = {5, 27};
      how = "two dates in no fixed order: the last call and the expiry";
    }
  } else {
    slots = {5};
    how = "the only date, taken for the last call";
    guess = true;
  }
  static const char* const kWhich[] = {"the first date", "the second date", "the third date"};
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const std::string which = dates.size() >= 3 ? std::string(kWhich[k]) + ", " : "";
    set(slots[k], dates[k], guess, which + how);
  }
}

void Chooser::time() {
  int time = -1;
  bool sure = false;
  for (int i = 0; i < static_cast<int>(fields_.size()) && time < 0; ++i) {
    if (fields_[i].content == Content::TimeText) {
      time = i;
      sure = true;
    }
  }
  // Minutes are looked at only when no HH:MM text was found, since a number in the right range
  // proves less than a text in that form.
  for (int i = 0; i < static_cast<int>(fields_.size()) && time < 0; ++i) {
    if (fields_[i].content == Content::Minutes) time = i;
  }
  if (time < 0) return;
  set(6, time, !sure,
      sure ? "the time of the last call"
           : "no HH:MM text in the records; a number from " + std::to_string(fields_[time].low) +
                 " to " + std::to_string(fields_[time].high) +
                 " fits minutes since midnight: taken for the time");
}

void Chooser::numbers() {
  std::vector<int> numbers;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    if (is_number(fields_[i].content) && !taken(i)) numbers.push_back(i);
  }
  if (numbers.empty()) return;
  const auto large = [&](int i) { return fields_[i].high > 65535 || fields_[i].low < -32768; };
  // In order of position, each number goes to a later counter slot or a
  // later packed real's, or to none: the way that fits every value into its
  // destination, gives the large ones the packed reals and the small ones
  // the counters, and keeps the order of all the number fields.
  constexpr int COUNTERS = 6, REALS = 3, RANKS = 10;
  const int n = static_cast<int>(numbers.size());
  // score[i][c][r][k]: the best from number i on, the next counter slot c,
  // the next real's r, the last rank taken k (0 for none yet).
  const auto at = [&](int i, int c, int r, int k) {
    return ((i * (COUNTERS + 1) + c) * (REALS + 1) + r) * (RANKS + 1) + k;
  };
  std::vector<int> score(
      static_cast<std::size_t>((n + 1) * (COUNTERS + 1) * (REALS + 1) * (RANKS + 1)), 0);
  std::vector<int> pick(score.size(), -1);  // the slot taken, or -1 for none
  // Runs backwards because each entry builds on those of number i + 1. The entries for i = n stay
  // 0: no number left, nothing to gain.
  for (int i = n - 1; i >= 0; --i) {
    const FoundField& f = fields_[numbers[i]];
    for (int c = 0; c <= COUNTERS; ++c) {
      for (int r = 0; r <= REALS; ++r) {
        for (int k = 0; k <= RANKS; ++k) {
          // Leaving the number out is the starting choice, and only a strictly higher total
          // replaces it, so on a tie the choice considered first stays.
          int best = score[at(i + 1, c, r, k)];
          int chosen = -1;
          const auto consider = [&](int slot, int gain, int nc, int nr) {
            if (!holds(slot, f.low, f.high)) return;
            const int rank = number_rank(slot) + 1;
            // Keeping to NUMBER_ORDER earns 3 points but is not forced: a slot of lower rank can
            // still be taken, and k then stays at the highest rank so far.
            const int total =
                gain + (rank > k ? 3 : 0) + score[at(i + 1, nc, nr, rank > k ? rank : k)];
            if (total > best) {
              best = total;
              chosen = slot;
            }
          };
          // Counter slots may be skipped, but the next number starts at cs + 1, so none is taken
          // twice. A single number from 0 to 200 scores 10 + 3 = 13 for slot 19, 10 + 2 + 3 = 15
          // for slot 20 and 4 + 3 = 7 for slot 23, so it goes to slot 20; slot 28 only ties with
          // that.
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
  const bool whole = n == COUNTERS + REALS;
  // Follows the picks forwards from the empty state. c, r and k must change here just as in
  // consider(), or the next pick is read from the wrong state: after slot 22, the fourth counter
  // slot, c is 4 and k at least 4, so the next counter is slot 26 at the earliest.
  int c = 0, r = 0, k = 0;
  for (int i = 0; i < n; ++i) {
    const int slot = pick[at(i, c, r, k)];
    if (slot < 0) continue;
    const bool real =
        std::find(std::begin(REAL_SLOTS), std::end(REAL_SLOTS), slot) != std::end(REAL_SLOTS);
    const int rank = number_rank(slot) + 1;
    if (real) {
      r = static_cast<int>(std::find(std::begin(REAL_SLOTS), std::end(REAL_SLOTS), slot) -
                           std::begin(REAL_SLOTS)) +
          1;
    } else {
      c = static_cast<int>(std::find(std::begin(COUNTER_SLOTS), std::end(COUNTER_SLOTS), slot) -
                           std::begin(COUNTER_SLOTS)) +
          1;
    }
    k = std::max(k, rank);
    std::string why = real ? (large(numbers[i]) ? "a number more than 16 bits hold"
                                                : "a number, in a packed real's place")
                           : "a counter";
    why += whole ? ", by position: which number is which is not in the bytes"
                 : ", by position and size: which number is which is not in the bytes, and some "
                   "are missing";
    set(slot, numbers[i], !whole, why);
  }
}

SlotChoices Chooser::run() {
  texts();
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
      out.mapped.push_back({s.slot, -1, false, "not found in the records"});
    }
  }
  std::sort(out.mapped.begin(), out.mapped.end(),
            [](const SlotChoice& a, const SlotChoice& b) { return a.slot < b.slot; });
  std::size_t spare = 0;
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
    if (taken(i)) continue;
    // Thirteen fields fit the spare slots; the fourteenth and later ones are passed on as bare
    // indices.
    if (spare == std::size(SPARE_SLOTS)) {
      out.left.push_back(i);
      continue;
    }
    out.spare.push_back({SPARE_SLOTS[spare++], i, false,
                         "a field the conversion does not carry over, described so that its bytes "
                         "count as read"});
  }
  return out;
}

}  // namespace

SlotChoices choose_slots(const std::vector<FoundField>& fields, const Sample& sample) {
  return Chooser(fields, sample).run();
}
