/*
 * Looks for signs that a Layout reads the wrong bytes of a record. The constructor settles once
 * what each slot reads and whether its values could fail to fit. add() then takes the bodies one
 * by one and keeps running figures: the bytes that differ from the first body, the faults of each
 * field and whether written users differ. findings(), information() and map() only read those
 * figures, so they speak for the records added so far. Overlaps, unread bytes and the map all rest
 * on the byte ranges that field_bytes() gives.
 */
#include "layout_signals.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "convert/dates.h"
#include "convert/field.h"
#include "convert/field_kinds.h"
#include "convert/field_steps.h"
#include "convert/mbf.h"
#include "records/record_buffer.h"
#include "text/ascii.h"
#include "text/char_words.h"
#include "tool_support.h"

// Indexed by Fault, as by_fault is, so a new fault needs its entry at the same place here and in
// FAULT_KEYS.
const char* const FAULT_NAMES[FAULT_COUNT] = {"control bytes",
                                              "length byte past the field",
                                              "not a real date",
                                              "not a real time",
                                              "not normalised",
                                              "out of range",
                                              "empty name",
                                              "not MM-DD-YY",
                                              "a time in a date slot",
                                              "a date in a time slot",
                                              "digits right behind the date",
                                              "pushed out by FLAG",
                                              "not a number",
                                              "a day number outside 1979 to 2078",
                                              "minutes past a day"};
const char* const FAULT_KEYS[FAULT_COUNT] = {
    "control_bytes",     "length_past_field", "not_a_date",          "not_a_time",
    "not_normalised",    "out_of_range",      "empty_name",          "not_mm_dd_yy",
    "time_in_date_slot", "date_in_time_slot", "digits_behind_date",  "pushed_out_by_flag",
    "not_a_number",      "day_out_of_range",  "minutes_out_of_range"};
const char* const SKIP_NAMES[SKIP_COUNT] = {"written", "NEWUSER", "DELETED USER", "no name"};

namespace {

// A field the same for every user is told only once this many users are to
// be written: a few users may share any value by chance.
constexpr std::uint64_t SAME_VALUE_USERS = 20;

// How many bytes the same in every record may lie between a varying byte
// that no field reads and the field it is counted beside: a field read as
// too narrow a kind leaves the rest of its bytes unread, and the first of
// them may be the same everywhere (the colon of a time, the high byte of a
// small number).
constexpr std::uint32_t BESIDE_GAP = 3;

// The security name's bytes stand in the slot tables as this index.
constexpr int SECURITY_NAME = SOURCE_FIELD_COUNT;

// `end` is one past the last byte: 145 and 155 give "bytes 145-154".
std::string bytes_text(std::uint32_t begin, std::uint32_t end) {
  if (end == begin + 1) return format("byte %u", static_cast<unsigned>(begin));
  return format("bytes %u-%u", static_cast<unsigned>(begin), static_cast<unsigned>(end - 1));
}

// Faults of one value are gathered as a set of bits, so one value can have several; count_faults()
// takes the set apart again.
constexpr unsigned bit(Fault f) {
  return 1U << f;
}

// Null for a slot that feeds no destination field, so a caller has to test it unless the slot
// comes from a mapping step.
const RecordField* field_fed_by(int slot) {
  for (const RecordField& f : RECORD_FIELDS) {
    if (f.slot == slot) return &f;
  }
  return nullptr;
}

// Null when the mapping does not read the slot, which is how the constructor tells the unmapped
// date texts.
const MappingStep* step_of(int slot) {
  for (const MappingStep& s : MAPPING_STEPS) {
    if (s.slot == slot) return &s;
  }
  return nullptr;
}

// "FIELD[3] phone1", or "FIELD[7]" for a slot that feeds nothing.
std::string slot_name(int slot) {
  if (slot == SECURITY_NAME) return "the security name";
  const RecordField* into = field_fed_by(slot);
  return format("FIELD[%d]", slot) + (into != nullptr ? std::string(" ") + into->name : "");
}

// The kind as the description gives it, with its name.
std::string kind_text(std::uint16_t kind) {
  // The name may be null for a kind without one, and then the number stands alone. The number is
  // shown signed, so 65535 reads as -1.
  const char* name = field_kind(kind).name;
  return format("TYPE %d", static_cast<std::int16_t>(kind)) +
         (name != nullptr ? std::string(" (") + name + ")" : "");
}

// ---- The values that look wrong ------------------------------------------

// Control bytes in a text, the NUL bytes that pad it at its end aside (the
// converter drops its trailing blanks).
bool holds_control_bytes(const std::uint8_t* p, std::size_t n) {
  // Only the tail is dropped. A zero byte with a character somewhere behind it stays in the text
  // and is judged with the rest.
  while (n > 0 && (p[n - 1] == 0 || p[n - 1] == ' '))
    --n;
  for (std::size_t i = 0; i < n; ++i) {
    if (is_control_byte(p[i])) return true;
  }
  return false;
}

// Zero bytes pass whatever `allowed` holds, so an unused field of zero bytes counts like a blank
// one. With n = 0 the answer is true.
bool all_of(const std::uint8_t* p, std::size_t n, const char* allowed) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == 0) continue;
    if (std::strchr(allowed, p[i]) == nullptr) return false;
  }
  return true;
}

// A date text as its reader sees it: as far as the reader can reach, ended
// at SIZE where that ends it, zero behind.
struct DateView {
  // One byte longer than the reader can reach, so the text always ends with a zero byte.
  char text[DATE_TEXT_MOST + 1];
};

// The view starts as all zero and gets only the bytes within reach, so the checks may look at any
// index up to 9 without seeing what lies past SIZE.
DateView date_view(const SourceField& f, const std::uint8_t* p) {
  DateView v{};
  std::memcpy(v.text, p, source_bytes_reached(FIELD_DATE_TEXT, f.SIZE));
  return v;
}

// What looks wrong with a month-day-year text. `field_behind`: the bytes
// right behind its eighth belong to another field.
unsigned date_faults(const SourceField& f, const std::uint8_t* p, bool field_behind) {
  const DateView v = date_view(f, p);
  const char* t = v.text;
  const auto* u = reinterpret_cast<const std::uint8_t*>(t);
  // An empty date is no fault: "00-00-00", "  /  /  " and zero bytes all return here, before the
  // tests that would call them unreal.
  if (t[0] == 0 || all_of(u, 8, " 0-/.")) return 0;  // no date
  unsigned faults = 0;
  const DateParts d = split_date_text(t);
  // The date must exist in the calendar and also have a day number, since 0 stands for no date.
  if (!is_real_date(d.month, d.day, d.year) || day_number_of(d.month, d.day, d.year) == 0) {
    faults |= bit(NOT_A_DATE);
  }
  const auto digit = [u](int i) { return is_digit(u[i]); };
  // Any character may separate the parts except a digit, a zero byte and a colon; the colon is
  // what marks a time.
  const auto separator = [u](int i) { return u[i] != 0 && !is_digit(u[i]) && u[i] != ':'; };
  // Tested before the general form, so that "12:30" is told as a time and not merely as a
  // malformed date. NOT_A_DATE may already be set beside it.
  if (t[2] == ':') {
    faults |= bit(TIME_IN_DATE_SLOT);
  } else if (!digit(0) || !digit(1) || !separator(2) || !digit(3) || !digit(4) || !separator(5) ||
             !digit(6) || !digit(7)) {
    faults |= bit(NOT_MM_DD_YY);
  } else if (digit(8)) {
    // Digits behind a two-digit year: the year of a date written with its
    // century (the reader takes four digits and no more), or something else
    // that it takes into the year.
    const bool century = digit(9) && ((t[6] == '1' && t[7] == '9') || (t[6] == '2' && t[7] == '0'));
    // In "03-15-1994" the bytes 6 and 7 are "19" and two digits follow, so this is a century.
    // "03-15-94" with "12" behind it is not, and the digits would be taken into the year. Without
    // an ending SIZE even a true century counts as a fault when another field is known to begin
    // behind the eighth byte.
    if (!is_sized_date_text(f.SIZE)) {
      if (!century || field_behind) faults |= bit(DIGITS_BEHIND_DATE);
    } else if (!century || f.SIZE < 10) {
      // SIZE ends the text here, so the digits belong to the field itself. A SIZE of 9 cuts
      // "03-15-1994" to "03-15-199", which is neither a two-digit nor a four-digit year.
      faults |= bit(NOT_MM_DD_YY);
    }
  }
  return faults;
}

// A packed DOS date is told by its two-digit year, so one past 2078 comes
// out as a date a century earlier.
constexpr unsigned LAST_DOS_YEAR = 2078 - 1980;

unsigned dos_date_faults(const std::uint8_t* p, bool high_first) {
  // The word holds seven bits of years since 1980, four of month and five of day. 15 March 1994 is
  // 14 * 512 + 3 * 32 + 15 = 7279, or 0x1C6F, stored as 6F 1C with the low byte first.
  const unsigned w = high_first ? (p[0] << 8 | p[1]) : (p[0] | p[1] << 8);
  // Zero stands for no date and is not counted as odd.
  if (w == 0) return 0;
  const bool real = is_real_date((w >> 5) & 0xF, w & 0x1F, (w >> 9) + 1980);
  return real && (w >> 9) <= LAST_DOS_YEAR ? 0 : bit(NOT_A_DATE);
}

unsigned time_faults(const std::uint8_t* p) {
  // Blanks and zero bytes in the five places mean that no time was kept, which is no fault.
  if (all_of(p, 5, " ")) return 0;
  unsigned faults = 0;
  if (p[2] == '-' || p[2] == '/') faults |= bit(DATE_IN_TIME_SLOT);
  // The third byte may be any character but a digit. "12-31-94" therefore reads as hour 12 and
  // minute 31 and gets DATE_IN_TIME_SLOT alone, while "03-75" gets both faults.
  if (!is_digit(p[0]) || !is_digit(p[1]) || is_digit(p[2]) || !is_digit(p[3]) || !is_digit(p[4])) {
    return faults | bit(NOT_A_TIME);
  }
  const unsigned hours = (p[0] - '0') * 10u + (p[1] - '0');
  const unsigned minutes = (p[3] - '0') * 10u + (p[4] - '0');
  return hours < 24 && minutes < 60 ? faults : faults | bit(NOT_A_TIME);
}

// What looks wrong with the value of `field` at `p`, by its kind.
unsigned kind_faults(const SourceField& field, const std::uint8_t* p, bool field_behind) {
  // Judges the source bytes by the source kind alone; what the destination makes of the value is
  // judged in add(). The caller must have made sure that the field lies inside the body.
  switch (field.TYPE) {
    case FIELD_LENGTH_PREFIXED: {
      const std::size_t size = field.SIZE;
      if (size == 0) return 0;
      // SIZE counts the length byte, so a SIZE of 26 allows a length of 25 at most. Returning here
      // also keeps the search for control bytes within the field.
      if (p[0] >= size) return bit(LENGTH_PAST_FIELD);
      return holds_control_bytes(p + 1, p[0]) ? bit(CONTROL_BYTES) : 0;
    }
    case FIELD_BLANK_PADDED:
      return holds_control_bytes(p, field.SIZE) ? bit(CONTROL_BYTES) : 0;
    case FIELD_DATE_TEXT:
      return date_faults(field, p, field_behind);
    case FIELD_TIME_TEXT:
      return time_faults(p);
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
      return dos_date_faults(p, field.TYPE == FIELD_DOS_DATE_HIGH);
    case FIELD_MBF_DOUBLE: {
      const char* why = packed_real_fault(p);
      if (why == nullptr) return 0;
      // The reasons are told apart by their wording, so this text must match the one
      // packed_real_fault() returns; any other reason counts as out of range.
      return std::strcmp(why, "not normalised") == 0 ? bit(NOT_NORMALISED) : bit(OUT_OF_RANGE);
    }
    default:
      return 0;  // whole numbers: every bit pattern is one
  }
}

// Whether a text that a number is read from holds a number and nothing
// else: white space, a sign and digits (for a packed real also a point and
// an exponent), then blanks or zero bytes. No text at all is 0.
bool is_number_text(const std::uint8_t* p, std::size_t n, bool real) {
  // Runs through the text once, with `i` shared by the steps below. "12-31-94" stops behind "12",
  // and the "-" in the tail then makes it no number.
  std::size_t i = 0;
  while (i < n && is_white_space(static_cast<char>(p[i])))
    ++i;
  // Blanks alone, a leading zero byte or an empty text are accepted, because they are read as 0.
  if (i == n || p[i] == 0) return true;
  if (p[i] == '+' || p[i] == '-') ++i;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < n && is_digit(p[i]))
      ++i;
    return i - from;
  };
  std::size_t whole = digits();
  // A point is taken only for a packed real, so "1.5" is a number there, while for a whole number
  // the point fails in the tail.
  if (real && i < n && p[i] == '.') {
    ++i;
    whole += digits();
  }
  // One digit is needed before or after the point: "5." and ".5" pass, but "-" and "." do not.
  if (whole == 0) return false;
  if (real && i < n && (p[i] == 'e' || p[i] == 'E')) {
    ++i;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Blanks and zero bytes may be mixed behind the number; anything else means that the text holds
  // more than a number.
  for (; i < n; ++i) {
    if (p[i] != ' ' && p[i] != 0) return false;
  }
  return true;
}

// The day numbers that a destination's two-digit year gives back: 1 January
// 1979 to 31 December 2078.
constexpr std::uint16_t FIRST_TWO_DIGIT_DAY = 28855;
// The range is a hundred years, so each two-digit year occurs once: 36500 days and 25 leap days
// make 36525, and 28855 + 36525 - 1 = 65379.
constexpr std::uint16_t LAST_TWO_DIGIT_DAY = 65379;
constexpr std::int32_t MINUTES_A_DAY = 24 * 60;

// Whether `value` survives a destination field of type `type`: what is
// written there reads back as it.
bool fits(std::int64_t value, std::uint16_t type) {
  // Both the signed and the unsigned reading of a destination count as fitting. A byte takes -1 as
  // well as 255, and 256 is the first value too high.
  switch (type) {
    case FIELD_BYTE:
      return value >= -128 && value <= 255;
    case FIELD_WORD:
    case FIELD_DATE_MMDDYY:
    case FIELD_DATE_TEXT:
      return value >= -32768 && value <= 65535;
    case FIELD_TIME_HHMM:
    case FIELD_TIME_TEXT:
      // The highest time is 99:59, which is 5999 minutes. Whether it also lies within a day is a
      // separate question, asked in add().
      return value >= 0 && value < 100 * 60;  // two digits of hours
    case FIELD_MBF_DOUBLE:
      return value >= INT32_MIN && value <= INT32_MAX;
    default:
      return true;  // a text takes the unscaled text
  }
}

// The values a source kind can give, before scaling.
struct ValueRange {
  std::int64_t low, high;
};
ValueRange value_range(std::uint16_t kind) {
  // Kinds not named here, texts among them, get the full 32-bit range. That is the cautious
  // answer: it makes the constructor choose the check of each value.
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
      return {INT32_MIN, INT32_MAX};
  }
}

// The value the destination step takes from the field at `p`, before
// scaling: a text into a packed real is read as a real and truncated.
std::int64_t unscaled_value(const SourceField& f, const std::uint8_t* p, std::uint16_t type) {
  const auto size = static_cast<std::int16_t>(f.SIZE);
  // Read as a real first, so that a text such as "1.5e3" keeps its point and exponent until the
  // value is truncated to 1500.
  if (type == FIELD_MBF_DOUBLE &&
      (f.TYPE == FIELD_LENGTH_PREFIXED || f.TYPE == FIELD_BLANK_PADDED)) {
    return field_steps::text_real_truncated(p, size, f.TYPE, false);
  }
  // A zero kind gives 0 whatever lies at its POS, so its bytes are not looked at.
  if (f.TYPE == FIELD_ZERO_30 || f.TYPE == FIELD_ZERO_31) return 0;
  return field_steps::source_integer(p, size, f.TYPE, true);
}

// Whether a field reads any bytes at all.
bool reads_something(const SourceField& f) {
  // Two cases read nothing: a kind that takes no bytes at all and a kind whose size comes out as
  // 0, such as a text without SIZE.
  const std::uint32_t n = source_bytes(f.TYPE, f.SIZE);
  return n != READS_NOTHING && n != 0;
}

bool is_text_kind(std::uint16_t kind) {
  return kind == FIELD_LENGTH_PREFIXED || kind == FIELD_BLANK_PADDED;
}

bool is_zero_kind(std::uint16_t kind) {
  return kind == FIELD_ZERO_30 || kind == FIELD_ZERO_31;
}

// A whole number of more than one byte, stored low byte first.
bool is_wide_whole_kind(std::uint16_t kind) {
  return kind == FIELD_INT16 || kind == FIELD_WORD || kind == FIELD_INT32;
}

// A destination field that holds a number.
bool is_number_type(std::uint16_t type) {
  return type == FIELD_BYTE || type == FIELD_WORD || type == FIELD_MBF_DOUBLE;
}

// How far a value at the POS of a slot described as zero could reach: its
// SIZE, or without one the widest number.
std::uint32_t zero_reach(const SourceField& f) {
  return f.SIZE != 0 ? f.SIZE : 8;
}

// Compares the beginning only, so "NewUser 2" matches "NEWUSER". `word` must be in capitals, and
// `name` must be at least as long as `word`.
bool begins_folded(const std::uint8_t* name, const char* word) {
  for (std::size_t i = 0; word[i] != '\0'; ++i) {
    if (ascii_upper(static_cast<char>(name[i])) != word[i]) return false;
  }
  return true;
}

// What to look at for the most frequent fault of a field.
std::string fault_look(Fault f, int slot) {
  // The text is put behind "Look at " by findings(), so each one begins with the setting and has
  // no full stop.
  const std::string at = format("FIELD[%d]", slot);
  switch (f) {
    case CONTROL_BYTES:
      return at +
             ".POS and TYPE: a text read from the wrong bytes holds bytes no text holds "
             "(TYPE 8 has a length byte first, 9 has none)";
    case LENGTH_PAST_FIELD:
      return at +
             ".POS, TYPE and SIZE: a text read a byte late takes a character as its "
             "length; TYPE 8 has a length byte first and SIZE counts it";
    case NOT_A_DATE:
      return at +
             ".POS and TYPE (25 a date text, 28 and 29 a packed DOS date, low or high byte "
             "first)";
    case NOT_A_TIME:
      return at + ".POS and TYPE (27 an HH:MM text)";
    case NOT_NORMALISED:
    case OUT_OF_RANGE:
      return at + ".POS and TYPE (14 an 8-byte packed real, 6 a 32-bit whole number)";
    case EMPTY_NAME:
      return at + ".POS and TYPE: a name read from the bytes beside it is empty";
    case NOT_MM_DD_YY:
      return at +
             ".POS and TYPE: a date text is two digits each of month, day and year with a "
             "separator between";
    case TIME_IN_DATE_SLOT:
      return at + ".POS and TYPE: these read like times (TYPE 25 is a date text, 27 a time)";
    case DATE_IN_TIME_SLOT:
      return at + ".POS and TYPE: these read like dates (TYPE 27 is a time, 25 a date text)";
    case DIGITS_BEHIND_DATE:
      return at +
             ".SIZE: the digits right behind the date run on into its year; SIZE = 8 ends "
             "the date at its eighth byte";
    case NOT_A_NUMBER:
      return at +
             ".POS and TYPE: a number is read from this text, but the text is not one "
             "(a date text is TYPE 25, a time TYPE 27)";
    case DAY_OUT_OF_RANGE:
      return at +
             ".POS and TYPE: a whole number is taken as a day number here, and these fall "
             "outside what a two-digit year holds (a packed DOS date is TYPE 28 or 29)";
    case MINUTES_OUT_OF_RANGE:
      return at +
             ".POS and TYPE: a number is taken as minutes since midnight here, and these "
             "run past a day (a time text is TYPE 27)";
    case PUSHED_OUT_BY_FLAG:
      return at +
             ".FLAG: these fit the destination as they are, but not once FLAG = 1 has "
             "multiplied them by 1024";
    // FAULT_COUNT is no fault and is listed so that the switch names every enumerator; the bare
    // slot is returned for it.
    case FAULT_COUNT:
      break;
  }
  return at;
}

}  // namespace

std::uint32_t bytes_read(const SourceField& field, const std::uint8_t* body) {
  // The size that kind and SIZE give. Texts and dates may take less of it in a given record, which
  // is why the body is needed below.
  const std::uint32_t fixed = source_bytes(field.TYPE, field.SIZE);
  if (fixed == READS_NOTHING) return 0;
  const std::uint8_t* p = body + field.POS;
  const std::size_t room = field_steps::source_room(static_cast<std::int16_t>(field.SIZE));
  switch (field.TYPE) {
    case FIELD_LENGTH_PREFIXED:
      // The length byte counts as read too, so a length of 10 gives 11 bytes. A length beyond the
      // room is cut to it.
      return room == 0 ? 0 : static_cast<std::uint32_t>(1 + std::min<std::size_t>(p[0], room));
    case FIELD_BLANK_PADDED:
      return static_cast<std::uint32_t>(room);
    case FIELD_DATE_TEXT:
      return static_cast<std::uint32_t>(date_text_taken(date_view(field, p).text));
    default:
      return fixed;
  }
}

std::string shown_value(const RecordField& f, const UserRecord& record) {
  const auto* r = reinterpret_cast<const std::uint8_t*>(&record) + f.offset;
  // Works on the record as raw bytes at the field's offset, so `f` must describe a field of
  // UserRecord.
  switch (f.shown) {
    case Shown::Text:
    case Shown::Password:
    case Shown::Date:
    case Shown::Time:
      return "\"" + shown_text(r, f.width, false) + "\"";
    case Shown::Byte:
      return std::to_string(r[0]);
    case Shown::Word:
      // Put together low byte first: the bytes 10 27 give 0x2710, which is 10000.
      return std::to_string(r[0] | r[1] << 8);
    case Shown::Real: {
      mbf_double real;
      // Copied out because a field inside the record need not be aligned for the type.
      std::memcpy(real.bytes, r, sizeof real.bytes);
      return std::to_string(get_mbf_double(real));
    }
  }
  return {};
}

char slot_letter(int slot) {
  // 'A' to 'Z' stand for slots 0 to 25 and 'a' onwards for 26 and up. More than 52 slots would run
  // past 'z'.
  return static_cast<char>(slot < 26 ? 'A' + slot : 'a' + (slot - 26));
}

LayoutAnalysis::LayoutAnalysis(const Layout& layout)
    : layout_(layout),
      body_size_(layout.numbers.RSIZE),
      first_body_(layout.numbers.RSIZE),
      differs_(layout.numbers.RSIZE) {
  // This loop must be finished before the next one, because covered_by_other() asks inside_ about
  // all the slots.
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const SourceField& f = layout_.fields[slot];
    // A field that reads nothing or runs past RSIZE is marked as outside. add() then leaves its
    // bytes alone and field_bytes() gives it an empty range.
    inside_[slot] =
        reads_something(f) && std::uint32_t{f.POS} + source_bytes(f.TYPE, f.SIZE) <= body_size_;
  }
  for (const MappingStep& step : MAPPING_STEPS) {
    // This step's slot is a marker and has no figures, so the loops over figures_ may use a slot
    // as an index into the layout's fields.
    if (step.slot == SECURITY_LOOKUP) continue;
    FieldFigures f;
    f.slot = step.slot;
    f.step = &step;
    // findings() uses this pointer without a test, so each slot with figures must feed an entry of
    // RECORD_FIELDS.
    f.into = field_fed_by(step.slot);
    const SourceField& s = layout_.fields[step.slot];
    // POS + 8 is the byte right behind "MM-DD-YY". Whether another field owns it decides how
    // date_faults() takes digits found there.
    f.field_behind =
        s.TYPE == FIELD_DATE_TEXT && covered_by_other(step.slot, std::uint32_t{s.POS} + 8);
    const ValueRange range = value_range(s.TYPE);
    // Settled from the ends of the range, so that add() can skip the check for most fields. A
    // 16-bit word into a byte may fail, as 65535 > 255; a byte into a word cannot. With FLAG the
    // check is always made, since the factor may push any value out.
    f.may_not_fit =
        (s.FLAG & 1U) != 0 || !fits(range.low, step.type) || !fits(range.high, step.type);
    figures_.push_back(f);
  }
  // These slots have no figures, yet the bytes they take still matter for overlaps, so their reach
  // is followed separately at the end of add().
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const SourceField& f = layout_.fields[slot];
    if (inside_[slot] && f.TYPE == FIELD_DATE_TEXT && !is_sized_date_text(f.SIZE) &&
        step_of(slot) == nullptr) {
      unmapped_dates_.push_back(slot);
    }
  }
}

bool LayoutAnalysis::covered_by_other(int slot, std::uint32_t at) const {
  // The security name has fixed bytes and no slot, so the loop below would miss it.
  if (at >= SECURITY_NAME_OFFSET && at < SECURITY_NAME_END) return true;
  for (int other = 0; other < SOURCE_FIELD_COUNT; ++other) {
    if (other == slot || !inside_[other]) continue;
    const SourceField& f = layout_.fields[other];
    // A date text whose SIZE does not end it counts with its eight bytes.
    const std::uint32_t n = f.TYPE == FIELD_DATE_TEXT && !is_sized_date_text(f.SIZE)
                                ? 8
                                : source_bytes_reached(f.TYPE, f.SIZE);
    if (at >= f.POS && at < std::uint32_t{f.POS} + n) return true;
  }
  return false;
}

// `odd` counts the value once, however many faults it has, so the numbers in by_fault may add up
// to more than `odd`.
void LayoutAnalysis::count_faults(FieldFigures& f, unsigned faults) {
  if (faults == 0) return;
  for (int k = 0; k < FAULT_COUNT; ++k) {
    if ((faults & (1U << k)) != 0) ++f.by_fault[k];
  }
  ++f.odd;
  // records_ was raised before this call, so the numbers kept here start at 1. Only the first
  // FIRST_RECORDS are kept.
  if (f.first_count < FIRST_RECORDS) f.first[f.first_count++] = records_;
}

// `body` must hold RSIZE bytes and a guard behind them, since a date text that SIZE does not end
// reads on. `mapped` must come from this same body, and `user` is what the mapper said of it.
void LayoutAnalysis::add(const std::uint8_t* body, const UserRecord& mapped, bool user) {
  ++records_;
  if (records_ == 1) {
    // The first body is what all later ones are compared with; for it alone nothing differs yet.
    std::memcpy(first_body_.data(), body, body_size_);
  } else {
    // Eight bytes at a time: this runs over every byte of every record.
    const std::uint8_t* first = first_body_.data();
    std::uint8_t* differs = differs_.data();
    const std::uint32_t n = body_size_;
    std::uint32_t i = 0;
    // The differing bits are only ever added, so a byte that differed once stays marked: 0x41
    // against 0x43 leaves 0x02. XOR and OR work on each byte by itself, so eight at a time gives
    // the same as one at a time.
    for (; i + 8 <= n; i += 8)
      store_word(differs + i,
                 load_word(differs + i) | (load_word(body + i) ^ load_word(first + i)));
    for (; i < n; ++i)
      differs[i] |= static_cast<std::uint8_t>(body[i] ^ first[i]);
  }

  // Why a record that stands for no user is not written.
  bool empty_name = false;
  last_skip_ = WRITTEN;
  if (!user) {
    const SourceField& f = layout_.fields[0];
    std::uint8_t name[sizeof(UserRecord::userName)];
    // Filled with blanks beforehand, so that a FIELD[0] outside the body counts as an empty name.
    std::memset(name, ' ', sizeof name);
    if (inside_[0]) {
      convert_field(name, sizeof name, FIELD_BLANK_PADDED, body + f.POS,
                    static_cast<std::int16_t>(f.SIZE), f.TYPE, f.FLAG);
    }
    if (begins_folded(name, "NEWUSER")) {
      last_skip_ = SKIP_NEWUSER;
    } else if (begins_folded(name, "DELETED USER")) {
      last_skip_ = SKIP_DELETED;
    } else {
      // This takes whatever the mapper did not accept as a user and no word above explains.
      // empty_name is set only when nothing would be shown of the name, and it becomes a fault of
      // slot 0 below.
      last_skip_ = SKIP_NO_NAME;
      empty_name = name[0] == 0 || shown_text(name, sizeof name, true).empty();
    }
  }
  ++skips_[last_skip_];
  const bool written = last_skip_ == WRITTEN;
  // The first written user is kept before the loop below compares with it. It is thus compared
  // with itself once and cannot mark a field as varying.
  if (written && ++written_ == 1) first_written_ = mapped;

  const auto* record = reinterpret_cast<const std::uint8_t*>(&mapped);
  const auto* first = reinterpret_cast<const std::uint8_t*>(&first_written_);
  for (FieldFigures& figures : figures_) {
    const SourceField& f = layout_.fields[figures.slot];
    // Set outside the test of inside_, so a name that lies past the body is still counted as
    // empty.
    unsigned faults = figures.slot == 0 && empty_name ? bit(EMPTY_NAME) : 0;
    if (inside_[figures.slot]) {
      const std::uint8_t* p = body + f.POS;
      faults |= kind_faults(f, p, figures.field_behind);
      const std::uint16_t type = figures.step->type;
      const bool scaled = (f.FLAG & 1U) != 0;
      // Here the converter has to read a number out of a text. A text that goes into a text field
      // may hold anything and is not tested.
      if (is_text_kind(f.TYPE) && type != FIELD_BLANK_PADDED) {
        const field_steps::TextView text =
            field_steps::source_text(p, static_cast<std::int16_t>(f.SIZE), f.TYPE);
        if (!is_number_text(text.start, text.length, type == FIELD_MBF_DOUBLE)) {
          faults |= bit(NOT_A_NUMBER);
        }
      }
      // A number taken as a day number or as minutes.
      const bool day = type == FIELD_DATE_MMDDYY || type == FIELD_DATE_TEXT;
      const bool minutes = type == FIELD_TIME_HHMM || type == FIELD_TIME_TEXT;
      // A date kind into a date field, or a time text into a time field, was already judged by
      // kind_faults(). The rest are plain numbers taken as days or minutes, or values that FLAG
      // has multiplied and so are dates no longer.
      if ((day && (scaled || !field_steps::is_date_kind(f.TYPE))) ||
          (minutes && (scaled || f.TYPE != FIELD_TIME_TEXT))) {
        const std::int64_t value = unscaled_value(f, p, type) * (scaled ? 1024 : 1);
        // Cut to 32 bits here and, for a day, to 16 bits below, so the test sees what is left of
        // the value: 94391 comes out as 28855.
        const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        if (day) {
          const auto number = static_cast<std::uint16_t>(low);
          // Day 0 means no date and passes.
          if (number != 0 && (number < FIRST_TWO_DIGIT_DAY || number > LAST_TWO_DIGIT_DAY)) {
            faults |= bit(DAY_OUT_OF_RANGE);
          }
        } else if (low < 0 || low >= MINUTES_A_DAY) {
          // A full day is 1440 minutes, so 1439 is the last value accepted and 1440 is a fault.
          faults |= bit(MINUTES_OUT_OF_RANGE);
        }
      }
      if (f.TYPE == FIELD_DATE_TEXT && !is_sized_date_text(f.SIZE)) {
        const auto taken = static_cast<std::uint32_t>(date_text_taken(date_view(f, p).text));
        // Only the furthest reach over all records is kept, because one record that reads on is
        // enough for an overlap.
        date_taken_[figures.slot] = std::max(date_taken_[figures.slot], taken);
      }
      if (figures.may_not_fit) {
        const std::int64_t value = unscaled_value(f, p, type);
        // A value too wide by itself is not blamed on FLAG. For a 16-bit field 70000 counts in
        // too_wide, while 100 with FLAG gives 102400 and is the fault PUSHED_OUT_BY_FLAG. The
        // first kind is reported by information() and does not count as odd.
        if (!fits(value, type)) {
          ++figures.too_wide;
        } else if (scaled && !fits(value * 1024, type)) {
          faults |= bit(PUSHED_OUT_BY_FLAG);
        }
      }
      // One byte that is no character settles it for good, and the bytes of this field are not
      // tested again.
      if (figures.all_characters && is_wide_whole_kind(f.TYPE)) {
        const std::uint32_t n = source_bytes(f.TYPE, f.SIZE);
        for (std::uint32_t i = 0; i < n; ++i)
          figures.all_characters = figures.all_characters && is_ascii_text(p[i]);
      }
      // Compares the destination field and not the source bytes, so differences that the mapping
      // drops do not count. Records that are not written are left out, and the test ends with the
      // first difference.
      if (written && !figures.varies) {
        const std::size_t at = figures.step->offset;
        const auto width = static_cast<std::size_t>(figures.step->width);
        figures.varies = std::memcmp(record + at, first + at, width) != 0;
      }
    }
    count_faults(figures, faults);
  }

  // How far each date text whose SIZE does not end it reaches, in the slots
  // the mapping does not read.
  for (const int slot : unmapped_dates_) {
    // The bodies were found large enough for these slots in the constructor, so no test of inside_
    // is needed here.
    const SourceField& f = layout_.fields[slot];
    const auto taken = static_cast<std::uint32_t>(date_text_taken(date_view(f, body + f.POS).text));
    date_taken_[slot] = std::max(date_taken_[slot], taken);
  }
}

// Gives a half-open range, empty for a slot that reads nothing or lies outside the body.
// SECURITY_NAME is accepted as if it were a slot.
LayoutAnalysis::Bytes LayoutAnalysis::field_bytes(int slot) const {
  if (slot == SECURITY_NAME) return {SECURITY_NAME_OFFSET, SECURITY_NAME_END};
  if (slot < 0 || slot >= SOURCE_FIELD_COUNT || !inside_[slot]) return {};
  const SourceField& f = layout_.fields[slot];
  std::uint32_t n = source_bytes_reached(f.TYPE, f.SIZE);
  if (f.TYPE == FIELD_DATE_TEXT && !is_sized_date_text(f.SIZE)) {
    // A date text without an ending SIZE has no fixed length: the furthest reach seen is used, or
    // its eight bytes as long as no record was added.
    n = records_ == 0 ? 8 : date_taken_[slot];
  }
  // Cut at the end of the body, since such a date may read on into the guard. The end is never put
  // before the beginning.
  const std::uint32_t end = std::min(std::uint32_t{f.POS} + n, body_size_);
  return {f.POS, std::max(end, std::uint32_t{f.POS})};
}

bool LayoutAnalysis::byte_varies(std::uint32_t at) const {
  // Offsets past the body give false, so a caller need not test them.
  return at < body_size_ && differs_[at] != 0;
}

// `begin` is included and `end` is not; an empty range gives false.
bool LayoutAnalysis::varies_within(std::uint32_t begin, std::uint32_t end) const {
  for (std::uint32_t i = begin; i < end && i < body_size_; ++i) {
    if (differs_[i] != 0) return true;
  }
  return false;
}

// Builds all findings anew from the figures on each call. `reader` is filled first and shared by
// the checks for overlaps, unread bytes and zero fields, so it must stand before them.
std::vector<Finding> LayoutAnalysis::findings() const {
  std::vector<Finding> out;
  const auto add = [&out](Finding::Kind kind, std::string what, std::string look,
                          std::uint64_t count = 1) {
    out.push_back({kind, std::move(what), std::move(look), count, {}});
  };
  // The slots a finding names, the security name left out.
  const auto naming = [&out](std::initializer_list<int> named) {
    // Works on the finding added last, so it has to follow its add() directly. Markers such as
    // NONE and the security name are dropped, which lets callers pass them without a test.
    for (const int slot : named) {
      if (slot >= 0 && slot < SOURCE_FIELD_COUNT) out.back().slots.push_back(slot);
    }
  };

  if (records_ != 0 && written_ == 0) {
    add(Finding::NO_USER_WRITTEN,
        "No record would be written: every name is empty, NEWUSER or DELETED USER.",
        "Look at FIELD[0].POS, SIZE and TYPE.");
    naming({0});
  }

  // Which slots read each byte: a slot number, SECURITY_NAME, or two.
  constexpr int NONE = -1;
  constexpr int MANY = -2;
  std::vector<int> reader(body_size_, NONE);
  std::vector<int> slots;
  for (int slot = 0; slot <= SECURITY_NAME; ++slot) {
    const Bytes b = field_bytes(slot);
    if (b.begin == b.end) continue;
    slots.push_back(slot);
    // The second field to reach a byte turns it into MANY, and it stays so for a third.
    for (std::uint32_t i = b.begin; i < b.end && i < body_size_; ++i)
      reader[i] = reader[i] == NONE ? slot : MANY;
  }

  // Each pair is taken once, so three fields over the same byte give three findings.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    for (std::size_t j = i + 1; j < slots.size(); ++j) {
      const Bytes a = field_bytes(slots[i]);
      const Bytes b = field_bytes(slots[j]);
      const std::uint32_t begin = std::max(a.begin, b.begin);
      const std::uint32_t end = std::min(a.end, b.end);
      // Ranges that only touch do not overlap: bytes 30-39 and 40-49 have begin = end = 40.
      if (begin >= end) continue;
      // The field that begins earlier is named first, and the lower slot when both begin at the
      // same byte. The advice relies on this order: the second one's POS or the first one's SIZE
      // is suspected.
      const int first = a.begin <= b.begin ? slots[i] : slots[j];
      const int second = first == slots[i] ? slots[j] : slots[i];
      const Bytes fb = field_bytes(first);
      const Bytes sb = field_bytes(second);
      std::string what = slot_name(first) + " (" + bytes_text(fb.begin, fb.end) + ") and " +
                         slot_name(second) + " (" + bytes_text(sb.begin, sb.end) + ") both read " +
                         bytes_text(begin, end) + ".";
      std::string look;
      if (second == SECURITY_NAME) {
        look = format(
            "The security name always lies at bytes 145 to 154: look at FIELD[%d].POS, SIZE and "
            "TYPE.",
            first);
      } else if (first == SECURITY_NAME) {
        look = format("The security name always lies at bytes 145 to 154: look at FIELD[%d].POS.",
                      second);
      } else {
        look = format(
            "Look at FIELD[%d].POS and FIELD[%d].SIZE and TYPE: a field that starts a byte early, "
            "or one that ends a byte late or is read as a wider kind, runs into the next.",
            second, first);
      }
      add(Finding::OVERLAP, what, look);
      naming({first, second});
    }
  }

  // The bytes at the POS of a slot described as zero, as far as a value
  // there could reach over bytes no field reads: told with that slot.
  std::vector<bool> claimed(body_size_, false);
  for (const FieldFigures& f : figures_) {
    const SourceField& s = layout_.fields[f.slot];
    if (!is_zero_kind(s.TYPE)) continue;
    const std::uint32_t reach = zero_reach(s);
    // Stops at the first byte that a field reads, since a value kept here could not go on through
    // another field. Claimed bytes are left out below, so they are not reported twice.
    for (std::uint32_t i = s.POS; i < body_size_ && i - s.POS < reach && reader[i] == NONE; ++i)
      claimed[i] = true;
  }

  // Varying bytes that no field reads, beside a field.
  const auto field_at = [&](std::uint32_t at) {
    return reader[at] >= 0 && reader[at] < SECURITY_NAME;
  };
  std::vector<int> beside(body_size_, NONE);
  std::vector<bool> before(body_size_, false);
  for (std::uint32_t i = 0; i < body_size_; ++i) {
    // Only bytes that no field reads, that vary and that no zero field claims are of interest
    // here.
    if (reader[i] != NONE || differs_[i] == 0 || claimed[i]) continue;
    // Goes back at most four bytes, which leaves up to three unread ones between. With byte 40 the
    // last one read, byte 44 is still beside the field and byte 45 is not. The nearest byte read
    // decides alone: if it belongs to the security name or to several fields, the search ends
    // without a field.
    for (std::uint32_t k = 1; k <= BESIDE_GAP + 1 && k <= i; ++k) {
      if (reader[i - k] == NONE) continue;
      if (field_at(i - k)) beside[i] = reader[i - k];
      break;
    }
    // A field in front wins, because one read as too narrow a kind leaves bytes behind it. Only
    // without one is a field further on considered.
    if (beside[i] != NONE) continue;
    for (std::uint32_t k = 1; k <= BESIDE_GAP + 1 && i + k < body_size_; ++k) {
      if (reader[i + k] == NONE) continue;
      if (field_at(i + k)) {
        beside[i] = reader[i + k];
        before[i] = true;
      }
      break;
    }
  }
  for (std::uint32_t i = 0; i < body_size_;) {
    if (beside[i] == NONE) {
      ++i;
      continue;
    }
    // Neighbouring bytes with the same field and the same side become one finding.
    std::uint32_t end = i + 1;
    while (end < body_size_ && beside[end] == beside[i] && before[end] == before[i])
      ++end;
    const int slot = beside[i];
    const Bytes b = field_bytes(slot);
    // The count is in bytes and not in findings, so verdict_parts() can speak of unread bytes.
    std::uint32_t varying = 0;
    for (std::uint32_t k = i; k < end; ++k)
      varying += differs_[k] != 0 ? 1 : 0;
    const std::string bytes = bytes_text(i, end);
    std::string what =
        std::string(1, ascii_upper(bytes[0])) + bytes.substr(1) +
        (end == i + 1 ? " varies" : " vary") + " from record to record, but no field reads " +
        (end == i + 1 ? "it" : "them") + "; " + (end == i + 1 ? "it lies" : "they lie") + " just " +
        (before[i] ? "before " : "after ") + slot_name(slot) + " (" + bytes_text(b.begin, b.end) +
        ").";
    std::string look = format(
        "Look at FIELD[%d].POS, SIZE and TYPE: a field a byte off, a byte short or read as a "
        "narrower kind leaves such bytes.",
        slot);
    add(Finding::UNREAD_BESIDE, what, look, varying);
    naming({slot});
    i = end;
  }

  // A character that is the same in every record, that no field reads and
  // that touches a text: a text a byte late or a byte short leaves its first
  // or last character behind when that never changes, as a phone's "(".
  if (records_ >= SAME_VALUE_USERS) {
    std::vector<int> ends_before(body_size_, NONE);   // the text that ends right before a byte
    std::vector<int> starts_after(body_size_, NONE);  // the blank-padded text right after it
    for (const FieldFigures& f : figures_) {
      // Both kinds of text can lose a last character, so ends_before takes either. Only a
      // blank-padded one begins with a character; one with a length byte has that in front, so a
      // character before it says nothing.
      const SourceField& s = layout_.fields[f.slot];
      if (!inside_[f.slot] || !is_text_kind(s.TYPE)) continue;
      const Bytes b = field_bytes(f.slot);
      if (b.end < body_size_) ends_before[b.end] = f.slot;
      if (s.TYPE == FIELD_BLANK_PADDED && b.begin > 0) starts_after[b.begin - 1] = f.slot;
    }
    for (std::uint32_t at = 0; at < body_size_; ++at) {
      // Only bytes 0x21 to 0x7E count: a blank or zero byte beside a text is ordinary padding. As
      // the byte never differs, the first body's value holds for all records.
      if (reader[at] != NONE || differs_[at] != 0 || first_body_[at] <= ' ' ||
          first_body_[at] >= 0x7F) {
        continue;
      }
      const int after = ends_before[at];
      const int before = starts_after[at];
      if (after == NONE && before == NONE) continue;
      std::string where;
      std::string look = "Look at ";
      if (after != NONE) {
        const Bytes b = field_bytes(after);
        where += "just after " + slot_name(after) + " (" + bytes_text(b.begin, b.end) + ")";
        look += format("FIELD[%d].SIZE", after);
      }
      if (before != NONE) {
        const Bytes b = field_bytes(before);
        where += std::string(where.empty() ? "" : " and ") + "just before " + slot_name(before) +
                 " (" + bytes_text(b.begin, b.end) + ")";
        look += format("%sFIELD[%d].POS", after != NONE ? " and " : "", before);
      }
      const char shown[2] = {static_cast<char>(first_body_[at]), '\0'};
      add(Finding::CHARACTER_BESIDE_TEXT,
          format("Byte %u is \"%s\" in every record, but no field reads it; it lies ",
                 static_cast<unsigned>(at), shown) +
              where + ".",
          look +
              ": a text a byte short or a byte late leaves a character that never changes "
              "unread.");
      // One of the two may be NONE here, which naming() drops.
      naming({after, before});
    }
  }

  // A whole number is stored low byte first, and its low byte changes
  // before any other: one whose low byte never changes while a higher one
  // does starts a byte early.
  if (records_ >= SAME_VALUE_USERS) {
    for (const FieldFigures& f : figures_) {
      const SourceField& s = layout_.fields[f.slot];
      if (!inside_[f.slot] || !is_wide_whole_kind(s.TYPE)) continue;
      const Bytes b = field_bytes(f.slot);
      // Take a 16-bit field at byte 49 whose number really lies at byte 50: byte 49 stays the same
      // and byte 50 changes. A field in which nothing changes is not reported here.
      if (differs_[b.begin] != 0 || !varies_within(b.begin + 1, b.end)) continue;
      add(Finding::LOW_BYTE_STILL,
          slot_name(f.slot) + format(": its low byte (byte %u) is the same in every record while "
                                     "a higher one changes.",
                                     static_cast<unsigned>(b.begin)),
          format("Look at FIELD[%d].POS: a whole number is stored low byte first, so one whose "
                 "low byte never changes likely starts a byte early.",
                 f.slot));
      naming({f.slot});
    }
  }

  // A whole number whose every byte is a character in every record is a
  // text: the high bytes of real numbers are zero or change.
  if (records_ >= SAME_VALUE_USERS) {
    for (const FieldFigures& f : figures_) {
      const SourceField& s = layout_.fields[f.slot];
      const Bytes b = field_bytes(f.slot);
      // The text "12" read as a 16-bit number is 0x3231, or 12849, which looks like any other
      // value. The bytes must vary too, as a constant proves nothing.
      if (!inside_[f.slot] || !f.all_characters || !is_wide_whole_kind(s.TYPE) ||
          !varies_within(b.begin, b.end)) {
        continue;
      }
      add(Finding::TEXT_AS_NUMBER,
          slot_name(f.slot) + " is read as " + kind_text(s.TYPE) +
              ", but every byte of it is a character in every record: it reads like a text.",
          format("Look at FIELD[%d].TYPE (9 a blank-padded text, 8 one with a length byte "
                 "first), SIZE and POS.",
                 f.slot));
      naming({f.slot});
    }
  }

  // A date has no place in a number field: it would get the low bits of a
  // day number.
  for (const FieldFigures& f : figures_) {
    const SourceField& s = layout_.fields[f.slot];
    // Day number 28855 put into a byte would leave 28855 - 112 * 256 = 183, which means nothing as
    // a number.
    if (!field_steps::is_date_kind(s.TYPE) || !is_number_type(f.step->type)) continue;
    add(Finding::DATE_INTO_NUMBER,
        slot_name(f.slot) + " is a number field, but " + kind_text(s.TYPE) +
            " reads a date: the field would get the low bits of a day number.",
        format("Look at FIELD[%d].TYPE (2 a byte, 3 and 4 16-bit, 6 32-bit whole numbers, 14 a "
               "packed real) and POS.",
               f.slot));
    naming({f.slot});
  }

  for (const FieldFigures& f : figures_) {
    if (f.odd == 0) continue;
    std::string why;
    int most = 0;
    for (int k = 0; k < FAULT_COUNT; ++k) {
      if (f.by_fault[k] == 0) continue;
      // Picks the fault whose advice is given. On equal counts the earlier one in the list stays,
      // while the text in `why` names all of them.
      if (f.by_fault[k] > f.by_fault[most]) most = k;
      why += why.empty() ? "" : ", ";
      why += format("%s %" PRIu64, FAULT_NAMES[k], f.by_fault[k]);
    }
    add(Finding::ODD_VALUES,
        slot_name(f.slot) + ": " + std::to_string(f.odd) + " of " +
            plural(records_, "value", "values") + (f.odd == 1 ? " looks" : " look") + " wrong (" +
            why + ").",
        "Look at " + fault_look(static_cast<Fault>(most), f.slot) + ".");
    naming({f.slot});
  }

  if (written_ >= SAME_VALUE_USERS) {
    for (const FieldFigures& f : figures_) {
      // A field outside the body never had its values compared, so its unset `varies` is no
      // evidence.
      if (f.varies || !inside_[f.slot]) continue;
      const bool telling = f.into->shown == Shown::Text || f.into->shown == Shown::Password;
      std::string value = shown_value(*f.into, first_written_);
      // A password is not written into the report. Only the empty one is shown, since it tells
      // that the field reads blanks.
      if (f.into->shown == Shown::Password && value != "\"\"") value.clear();
      std::string what = slot_name(f.slot) + " is the same for all " + std::to_string(written_) +
                         " users to be written" + (value.empty() ? "" : ": " + value) + ".";
      std::string look =
          telling ? format(
                        "A %s that no user differs in is read from the wrong bytes: look at "
                        "FIELD[%d].POS, SIZE and TYPE.",
                        f.slot == 0 ? "name" : "text", f.slot)
                  : format(
                        "If the board really gives every user the same value this is "
                        "fine; otherwise look at FIELD[%d].POS, TYPE and FLAG.",
                        f.slot);
      add(Finding::SAME_FOR_EVERY_USER, what, look);
      naming({f.slot});
    }
  }

  for (const FieldFigures& f : figures_) {
    const SourceField& s = layout_.fields[f.slot];
    if ((s.FLAG & 1U) == 0) continue;
    // A number written as text is scaled like any other number.
    const bool number_text = is_text_kind(s.TYPE) && is_number_type(f.step->type);
    // The kinds for which FLAG has a use are passed over: whole numbers, packed reals and a text
    // that feeds a number field. Dates, times, zero kinds and texts into any other field remain.
    if (number_text || (!is_text_kind(s.TYPE) && !field_steps::is_date_kind(s.TYPE) &&
                        s.TYPE != FIELD_TIME_TEXT && !is_zero_kind(s.TYPE))) {
      continue;
    }
    add(Finding::FLAG_MEANS_NOTHING,
        slot_name(f.slot) + " has FLAG = 1 on " + kind_text(s.TYPE) +
            ": FLAG multiplies whole numbers by 1024, which a text, date or time has no use for.",
        format("Look at FIELD[%d].FLAG and TYPE.", f.slot));
    naming({f.slot});
  }

  for (const FieldFigures& f : figures_) {
    const SourceField& s = layout_.fields[f.slot];
    if (!is_zero_kind(s.TYPE) || s.POS >= body_size_) continue;
    const std::uint32_t reach = zero_reach(s);
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t varying = 0;
    // Walks the same bytes as the loop that filled `claimed`, with the same stop; the two must
    // stay alike, or a byte would be told twice or not at all.
    for (std::uint32_t i = s.POS; i < body_size_ && i - s.POS < reach && reader[i] == NONE; ++i) {
      if (differs_[i] == 0) continue;
      if (varying++ == 0) first = i;
      last = i;
    }
    if (varying == 0) continue;
    const bool one = first == last;
    // The range runs from the first to the last varying byte, so constant bytes between them are
    // included in it.
    add(Finding::ZERO_ON_VALUES,
        slot_name(f.slot) +
            format(" is described as zero (TYPE %u), but at its POS ", unsigned{s.TYPE}) +
            bytes_text(first, last + 1) + (one ? " varies" : " vary") +
            " from record to record and no other field reads " + (one ? "it." : "them."),
        format("If the board keeps this value there, give FIELD[%d] its kind; if it has no such "
               "field, leave POS out.",
               f.slot));
    naming({f.slot});
  }

  // The run sets byte191 to 0 before the first user; every other field the
  // mapping leaves alone keeps the sysop record's value.
  const int zeroed = slot_feeding(offsetof(UserRecord, byte191));
  std::string kept;
  std::uint64_t kept_count = 0;
  std::vector<int> kept_slots;
  bool zero_byte = false;
  for (const FieldFigures& f : figures_) {
    const SourceField& s = layout_.fields[f.slot];
    if (s.TYPE == FIELD_NONE) {
      // This slot is told apart because its value without a description is 0 and not the sysop
      // record's.
      if (f.slot == zeroed) {
        zero_byte = true;
      } else {
        kept +=
            (kept.empty() ? "" : ", ") + std::string(f.into->name) + format(" (FIELD[%d])", f.slot);
        ++kept_count;
      }
      kept_slots.push_back(f.slot);
    } else if (is_text_kind(s.TYPE) && !reads_something(s)) {
      // Such a text does have a kind, so it gets blanks and not the sysop record's value. It is
      // therefore reported by itself, outside the joined list below.
      add(Finding::NOT_DESCRIBED,
          slot_name(f.slot) +
              " is a text with no SIZE: it reads nothing, and every user gets "
              "blanks.",
          format("Give FIELD[%d].SIZE, or TYPE = 30 for blanks on purpose.", f.slot));
      naming({f.slot});
    }
  }
  if (kept_count != 0 || zero_byte) {
    std::string what = "Not described: ";
    if (kept_count != 0) {
      what +=
          kept + (kept_count == 1 ? " keeps" : " keep") + " the sysop record's value in every user";
    }
    if (zero_byte) {
      what += std::string(kept_count != 0 ? ", and " : "") +
              format("byte191 (FIELD[%d]) is 0 in every user", zeroed);
    }
    // One finding stands for all these slots, so its count is the number of fields: three kept
    // ones and byte191 give 4.
    add(Finding::NOT_DESCRIBED, what + ".",
        "Describe each with TYPE = 30 or 31 when the board has no such field, which gives zero "
        "or blanks; otherwise give its POS, SIZE and TYPE.",
        kept_count + (zero_byte ? 1 : 0));
    // The list was gathered in the loop, so it is set as a whole here and naming() is not used.
    out.back().slots = kept_slots;
  }
  return out;
}

// Sums the counts by kind and words each sum that is not zero, in a fixed order whatever the order
// of the findings. ODD_VALUES gets no part here.
std::vector<std::string> LayoutAnalysis::verdict_parts(const std::vector<Finding>& findings) {
  std::uint64_t counts[Finding::KIND_COUNT] = {};
  for (const Finding& f : findings)
    counts[f.kind] += f.count;
  std::vector<std::string> out;
  const auto say = [&](Finding::Kind k, const char* one, const char* many) {
    if (counts[k] != 0) out.push_back(plural(counts[k], one, many));
  };
  // Said without a number, as it concerns the file as a whole.
  if (counts[Finding::NO_USER_WRITTEN] != 0) out.push_back("no user to be written");
  say(Finding::OVERLAP, "overlap", "overlaps");
  say(Finding::UNREAD_BESIDE, "unread byte beside a field", "unread bytes beside fields");
  say(Finding::CHARACTER_BESIDE_TEXT, "unread character beside a text",
      "unread characters beside texts");
  say(Finding::LOW_BYTE_STILL, "whole number whose low byte never changes",
      "whole numbers whose low byte never changes");
  say(Finding::TEXT_AS_NUMBER, "text read as a number", "texts read as numbers");
  say(Finding::DATE_INTO_NUMBER, "date in a number field", "dates in number fields");
  say(Finding::SAME_FOR_EVERY_USER, "field the same for every user",
      "fields the same for every user");
  say(Finding::FLAG_MEANS_NOTHING, "FLAG that means nothing", "FLAGs that mean nothing");
  say(Finding::ZERO_ON_VALUES, "zero field over varying bytes", "zero fields over varying bytes");
  say(Finding::NOT_DESCRIBED, "field not described", "fields not described");
  return out;
}

// Tells what is no fault of the layout: values that the destination cannot hold even before FLAG
// is applied, counted by add() in too_wide.
std::vector<std::string> LayoutAnalysis::information() const {
  std::vector<std::string> out;
  for (const FieldFigures& f : figures_) {
    if (f.too_wide == 0) continue;
    const std::uint16_t type = f.step->type;
    // The widths follow the cases of fits(), so a type added there needs its wording here.
    const char* room = type == FIELD_BYTE ? "its 8 bits"
                       : type == FIELD_WORD || type == FIELD_DATE_MMDDYY || type == FIELD_DATE_TEXT
                           ? "its 16 bits"
                       : type == FIELD_TIME_HHMM || type == FIELD_TIME_TEXT ? "two digits of hours"
                                                                            : "32 bits";
    out.push_back(slot_name(f.slot) + ": " + std::to_string(f.too_wide) + " of " +
                  plural(records_, "value is", "values are") + " too wide for " + room +
                  " even without FLAG; the converter keeps what fits, as the destination field "
                  "allows no more.");
  }
  return out;
}

// Draws a mark for each byte of the body and then lists the slots behind the letters. Without
// `colour` the text holds no escape sequences.
std::string LayoutAnalysis::map(bool colour) const {
  constexpr int NONE = -1;
  constexpr int MANY = -2;
  // Filled in the same way as in findings(), so a '#' lies just where an overlap is reported.
  std::vector<int> reader(body_size_, NONE);
  for (int slot = 0; slot <= SECURITY_NAME; ++slot) {
    const Bytes b = field_bytes(slot);
    for (std::uint32_t i = b.begin; i < b.end && i < body_size_; ++i)
      reader[i] = reader[i] == NONE ? slot : MANY;
  }
  // The colours of the letters, one a slot in turn; the marks have their own.
  static const char* const kLetterColours[] = {"32", "34", "35", "36", "33",
                                               "92", "94", "95", "96", "93"};
  // Returns the mark and sets `paint` to its colour code. MANY and NONE are negative and have to
  // be dealt with before r is used as an index at the end.
  const auto mark_of = [&](std::uint32_t i, const char*& paint) {
    const int r = reader[i];
    if (r == MANY) {
      paint = "1;97;41";
      return '#';
    }
    if (r == SECURITY_NAME) {
      paint = "7";
      return 's';
    }
    if (r == NONE) {
      paint = differs_[i] != 0 ? "1;30;103" : "2";
      return differs_[i] != 0 ? '?' : '.';
    }
    // Ten colours repeat, so slots 3 and 13 share one and only the letter tells them apart.
    paint = kLetterColours[r % 10];
    return slot_letter(r);
  };

  std::string out = format("Map of the record body, RSIZE %u, 32 bytes a row\n",
                           static_cast<unsigned>(body_size_));
  for (std::uint32_t row = 0; row < body_size_; row += 32) {
    out += format("  %6u  ", static_cast<unsigned>(row));
    const char* painted = nullptr;
    for (std::uint32_t i = row; i < row + 32 && i < body_size_; ++i) {
      const char* paint = nullptr;
      const char mark = mark_of(i, paint);
      // A new sequence is written only where the colour changes. The pointers are compared and not
      // the texts, which at worst repeats a sequence. The old colour is reset first, so that bold
      // or a background does not carry over.
      if (colour && paint != painted) {
        if (painted != nullptr) out += "\x1b[0m";
        out += std::string("\x1b[") + paint + "m";
        painted = paint;
      }
      out.push_back(mark);
    }
    // Each row ends with a reset, and `painted` starts anew with the next row, so a row can be
    // shown by itself.
    if (colour && painted != nullptr) out += "\x1b[0m";
    out += "\n";
  }
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const Bytes b = field_bytes(slot);
    // Slots that read nothing or lie outside the body have no letter on the map and are left out
    // of the list too.
    if (b.begin == b.end) continue;
    const SourceField& f = layout_.fields[slot];
    const RecordField* into = field_fed_by(slot);
    out += format("  %c  %-10s kind %-3d %-16s %s\n", slot_letter(slot),
                  format("FIELD[%d]", slot).c_str(), static_cast<std::int16_t>(f.TYPE),
                  bytes_text(b.begin, b.end).c_str(),
                  into != nullptr ? into->name : "(not carried over)");
  }
  out += "  s  bytes 145-154, the security name\n";
  out +=
      "  #  read by two fields   ?  read by none, varies   .  read by none, the same in every "
      "record\n";
  return out;
}
