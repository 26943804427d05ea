// The fields of the record bodies told by their form: date and time texts,
// packed reals of whole numbers, packed DOS dates.
#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "convert/dates.h"
#include "convert/field_kinds.h"
#include "convert/mbf.h"
#include "fields/finder.h"

namespace field_finder_detail {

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
    // Its form is strict enough to tell a date few users hold.
    if (bad > spare_ || filled * 50 < records_ || filled < 3) continue;
    const std::uint32_t size = century + spare_ >= filled && free(p, p + 10) ? 10 : 8;
    add(p, size, FIELD_DATE_TEXT, Content::DATE_TEXT);
    found_.back().fit_permille = static_cast<std::uint32_t>((records_ - bad) * 1000 / records_);
    p += size - 1;
  }
}

// Each free place of `width` bytes that varies, taken for a field of `kind`
// when no more than a few records break its form and at least one record in
// `one_in` holds a value. `make()` gives, for each place, what tells a
// record's bytes there: holding none, fitting the form or breaking it;
// `broken_holds` counts a broken value as one held.
template <typename Make>
void Finder::find_by_form(std::uint32_t width, std::uint16_t kind, Content content,
                          std::uint64_t one_in, bool broken_holds, Make make) {
  for (std::uint32_t p = 0; p + width <= n_; ++p) {
    if (!free(p, p + width) || !varies(p, p + width)) continue;
    std::uint64_t bad = 0, filled = 0;
    auto form = make();
    for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
      const Form f = form(s_.body(r) + p);
      bad += f == Form::BREAKS ? 1 : 0;
      filled += f == Form::FITS || (f == Form::BREAKS && broken_holds) ? 1 : 0;
    }
    if (bad > spare_ || filled * one_in < records_ || filled == 0) continue;
    add(p, width, kind, content);
    found_.back().fit_permille = static_cast<std::uint32_t>((records_ - bad) * 1000 / records_);
    p += width - 1;
  }
}

// HH:MM: two digits, a separator, two digits, a time of day.
void Finder::find_time_texts() {
  find_by_form(5, FIELD_TIME_TEXT, Content::TIME_TEXT, 4, true, [] {
    return [separator = -1](const std::uint8_t* t) mutable {
      if (all_of(t, 5, 0, ' ')) return Form::EMPTY;
      if (separator < 0) separator = t[2];
      const bool ok = is_time_of_day(t) && t[2] == separator && t[2] != '-' && t[2] != '/' &&
                      t[2] != ' ' && t[2] != 0;
      return ok ? Form::FITS : Form::BREAKS;
    };
  });
}

// Eight bytes of a packed real of a whole 32-bit range: an exponent byte of
// 129 to 159, or zero with zero bytes below it.
void Finder::find_packed_reals() {
  find_by_form(8, FIELD_MBF_DOUBLE, Content::NUMBER, 10, false, [] {
    return [](const std::uint8_t* v) {
      if (packed_real_fault(v) != PackedRealFault::NONE || !is_whole_real(v)) return Form::BREAKS;
      return v[7] != 0 ? Form::FITS : Form::EMPTY;
    };
  });
}

// Two bytes of a packed DOS date, in either byte order: real dates of 1980
// to 2107 in nearly every record, in many months.
void Finder::find_dos_dates() {
  for (std::uint32_t p = 0; p + 2 <= n_; ++p) {
    if (!free(p, p + 2) || !varies(p, p + 2)) continue;
    std::uint16_t best_kind = 0;
    std::uint64_t best_bad = spare_ + 1;
    unsigned best_span = 0;
    for (const std::uint16_t kind : {FIELD_DOS_DATE, FIELD_DOS_DATE_HIGH}) {
      std::uint64_t bad = 0, filled = 0;
      std::unordered_set<unsigned> values;
      unsigned months = 0;  // a bit for each month met
      bool past_1980 = false;
      unsigned first_year = 127, last_year = 0;
      for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
        const std::uint8_t* v = s_.body(r) + p;
        const unsigned w = kind == FIELD_DOS_DATE ? (v[0] | v[1] << 8) : (v[1] | v[0] << 8);
        if (w == 0) continue;
        ++filled;
        if (values.size() < 3) values.insert(w);
        const unsigned month = (w >> 5) & 0xF;
        const unsigned day = w & 0x1F;
        if (month >= 1 && month <= 12) months |= 1U << month;
        past_1980 = past_1980 || (w >> 9) != 0;
        if (!is_real_date(month, day, (w >> 9) + 1980)) {
          ++bad;
        } else {
          first_year = std::min(first_year, w >> 9);
          last_year = std::max(last_year, w >> 9);
        }
      }
      // Over a few records both byte orders may read as real dates: the
      // year of a real one lies in its high byte and spans the years the
      // board has run, where read the other way round it is the month and
      // day byte halved, spread over a century.
      const unsigned span = last_year >= first_year ? last_year - first_year : 0;
      // The dates of many users fall in many months; bytes that only read
      // like dates fall in few.
      const bool months_vary = filled < 50 || __builtin_popcount(months) >= 6;
      // A year of 1980 in every record is the zero byte above a small
      // number, whose low byte reads as a month and day of the first year
      // a DOS date holds: in no users file are all dates of that year.
      if ((bad < best_bad || (bad == best_bad && span < best_span)) && filled * 4 >= records_ &&
          filled != 0 && values.size() >= 2 && months_vary && past_1980) {
        best_bad = bad;
        best_kind = kind;
        best_span = span;
      }
    }
    if (best_kind == 0) continue;
    add(p, 2, best_kind, Content::DOS_DATE);
    found_.back().fit_permille =
        static_cast<std::uint32_t>((records_ - best_bad) * 1000 / records_);
    ++p;
  }
}

// Two bytes of a day number, low byte first: a day of 1979 to 2078, or
// none, in nearly every record, its low byte taking many values. Found
// before the numbers, which may pair the bytes otherwise.
void Finder::find_day_numbers() {
  for (std::uint32_t p = 0; p + 2 <= n_; ++p) {
    if (!free(p, p + 2) || !varies(p, p + 2)) continue;
    if (distinct_[p] < std::min<std::size_t>(16, records_ / 4)) continue;
    std::uint64_t bad = 0, held = 0;
    std::unordered_set<unsigned> values;
    for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
      const std::uint8_t* v = s_.body(r) + p;
      const unsigned w = v[0] | v[1] << 8;
      if (w == 0) continue;
      ++held;
      if (values.size() < 3) values.insert(w);
      if (w < FIRST_TWO_DIGIT_DAY || w > LAST_TWO_DIGIT_DAY) ++bad;
    }
    if (bad > spare_ || held * 4 < records_ || values.size() < 3) continue;
    add(p, 2, FIELD_WORD, Content::NUMBER);
    ++p;
  }
}

// Two bytes of minutes since midnight, low byte first: 0 to 1439 in nearly
// every record, spread over the day. Found before the numbers, as the day
// numbers are.
void Finder::find_minutes() {
  for (std::uint32_t p = 0; p + 2 <= n_; ++p) {
    if (!free(p, p + 2) || !varies(p, p + 2)) continue;
    if (distinct_[p] < std::min<std::size_t>(16, records_ / 4) || high_[p + 1] >= 6) continue;
    std::uint64_t bad = 0;
    unsigned low = MINUTES_A_DAY, high = 0;
    std::unordered_set<unsigned> values;
    for (std::size_t r = 0; r < records_ && bad <= spare_; ++r) {
      const std::uint8_t* v = s_.body(r) + p;
      const unsigned w = v[0] | v[1] << 8;
      if (w >= MINUTES_A_DAY) {
        ++bad;
        continue;
      }
      if (values.size() < 60) values.insert(w);
      low = std::min(low, w);
      high = std::max(high, w);
    }
    if (bad > spare_ || high < 20 * 60 || low > 4 * 60 ||
        values.size() < std::min<std::size_t>(60, records_ / 4)) {
      continue;
    }
    add(p, 2, FIELD_WORD, Content::NUMBER);
    ++p;
  }
}

}  // namespace field_finder_detail
