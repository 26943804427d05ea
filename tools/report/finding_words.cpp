#include "report/finding_words.h"

#include <cinttypes>
#include <cstdint>

#include "convert/field_kinds.h"
#include "fields/field_finder.h"
#include "report/record_fields.h"
#include "report/text.h"
#include "text/ascii.h"

const char* const FAULT_NAMES[FAULT_COUNT] = {"control bytes",
                                              "length byte past the field",
                                              "not a real date",
                                              "not a real time",
                                              "not normalised",
                                              "out of range",
                                              "not MM-DD-YY",
                                              "a time in a date slot",
                                              "a date in a time slot",
                                              "digits right behind the date",
                                              "pushed out by FLAG",
                                              "not a number",
                                              "a day number outside 1979 to 2078",
                                              "minutes past a day"};
const char* const FAULT_KEYS[FAULT_COUNT] = {
    "control_bytes",     "length_past_field",   "not_a_date",         "not_a_time",
    "not_normalised",    "out_of_range",        "not_mm_dd_yy",       "time_in_date_slot",
    "date_in_time_slot", "digits_behind_date",  "pushed_out_by_flag", "not_a_number",
    "day_out_of_range",  "minutes_out_of_range"};

namespace {

// "bytes 145 to 154".
std::string security_name_bytes() {
  return bytes_text(SECURITY_NAME_BYTES, " to ");
}

std::string field_key(int slot, const char* key) {
  return format("FIELD[%d].%s", slot, key);
}

// What to look at for each fault of a field, after its FIELD[n].
const char* const FAULT_LOOKS[FAULT_COUNT] = {
    ".POS and TYPE: a text read from the wrong bytes holds bytes no text holds (TYPE 8 has a "
    "length byte first, 9 has none)",
    ".POS, TYPE and SIZE: a text read a byte late takes a character as its length; TYPE 8 has a "
    "length byte first and SIZE counts it",
    ".POS and TYPE (25 a date text, 28 and 29 a packed DOS date, low or high byte first)",
    ".POS and TYPE (27 an HH:MM text)",
    ".POS and TYPE (14 an 8-byte packed real, 6 a 32-bit whole number)",
    ".POS and TYPE (14 an 8-byte packed real, 6 a 32-bit whole number)",
    ".POS and TYPE: a date text is two digits each of month, day and year with a separator "
    "between",
    ".POS and TYPE: these read like times (TYPE 25 is a date text, 27 a time)",
    ".POS and TYPE: these read like dates (TYPE 27 is a time, 25 a date text)",
    ".SIZE: the digits right behind the date run on into its year; SIZE = 8 ends the date at its "
    "eighth byte",
    ".FLAG: these fit the destination as they are, but not once FLAG = 1 has multiplied them by "
    "1024",
    ".POS and TYPE: a number is read from this text, but the text is not one (a date text is "
    "TYPE 25, a time TYPE 27)",
    ".POS and TYPE: a whole number is taken as a day number here, and these fall outside what a "
    "two-digit year holds (a packed DOS date is TYPE 28 or 29)",
    ".POS and TYPE: a number is taken as minutes since midnight here, and these run past a day (a "
    "time text is TYPE 27)",
};

// "FIELD[3] phone1 (bytes 20-32)".
std::string named(const NamedField& f) {
  return slot_name(f.slot) + " (" + bytes_text(f.bytes) + ")";
}

FindingWords overlap(const Finding& f) {
  const NamedField& first = f.fields[0];
  const NamedField& second = f.fields[1];
  FindingWords w;
  w.what = named(first) + " and " + named(second) + " both read " + bytes_text(f.bytes) + ".";
  const std::string always = "The security name always lies at " + security_name_bytes();
  if (second.slot == SECURITY_NAME) {
    w.look = always + ": look at " + field_key(first.slot, "POS") + ", SIZE and TYPE.";
  } else if (first.slot == SECURITY_NAME) {
    w.look = always + ": look at " + field_key(second.slot, "POS") + ".";
  } else {
    w.look = format(
        "Look at FIELD[%d].POS and FIELD[%d].SIZE and TYPE: a field that starts a byte early, "
        "or one that ends a byte late or is read as a wider kind, runs into the next.",
        second.slot, first.slot);
  }
  return w;
}

FindingWords unread_beside(const Finding& f) {
  const NamedField& beside = f.fields[0];
  const bool one = f.bytes.end == f.bytes.begin + 1;
  const std::string bytes = bytes_text(f.bytes);
  FindingWords w;
  w.what = std::string(1, ascii_upper(bytes[0])) + bytes.substr(1) + (one ? " varies" : " vary") +
           " from record to record, but no field reads " + (one ? "it" : "them") + "; " +
           (one ? "it lies" : "they lie") + " just " +
           (beside.side == Side::BEFORE ? "before " : "after ") + named(beside) + ".";
  w.look = format(
      "Look at FIELD[%d].POS, SIZE and TYPE: a field a byte off, a byte short or read as a "
      "narrower kind leaves such bytes.",
      beside.slot);
  return w;
}

FindingWords character_beside_text(const Finding& f) {
  std::string where;
  std::string look = "Look at ";
  for (const NamedField& n : f.fields) {
    const bool after = n.side == Side::AFTER;
    where += std::string(where.empty() ? "" : " and ") + (after ? "just after " : "just before ") +
             named(n);
    look +=
        std::string(&n == &f.fields[0] ? "" : " and ") + field_key(n.slot, after ? "SIZE" : "POS");
  }
  const char shown[2] = {static_cast<char>(f.character), '\0'};
  return {format("Byte %u is \"%s\" in every record, but no field reads it; it lies ",
                 static_cast<unsigned>(f.bytes.begin), shown) +
              where + ".",
          look +
              ": a text a byte short or a byte late leaves a character that never changes "
              "unread."};
}

FindingWords odd_values(const Finding& f) {
  const int slot = f.fields[0].slot;
  std::string why;
  int most = 0;
  for (int k = 0; k < FAULT_COUNT; ++k) {
    if (f.by_fault[k] == 0) continue;
    if (f.by_fault[k] > f.by_fault[most]) most = k;
    why += why.empty() ? "" : ", ";
    why += format("%s %" PRIu64, FAULT_NAMES[k], f.by_fault[k]);
  }
  return {slot_name(slot) + ": " + std::to_string(f.values) + " of " +
              plural(f.records, "value", "values") + (f.values == 1 ? " looks" : " look") +
              " wrong (" + why + ").",
          format("Look at FIELD[%d]", slot) + FAULT_LOOKS[most] + "."};
}

FindingWords same_for_every_user(const Finding& f) {
  const int slot = f.fields[0].slot;
  const RecordField& into = *field_fed_by(slot);
  const bool telling = into.shown == Shown::TEXT || into.shown == Shown::PASSWORD;
  std::string value = shown_value(into, f.value.data());
  if (into.shown == Shown::PASSWORD && value != "\"\"") value.clear();
  FindingWords w;
  w.what = slot_name(slot) + " is the same for all " + std::to_string(f.values) +
           " users to be written" + (value.empty() ? "" : ": " + value) + ".";
  w.look = telling ? format(
                         "A %s that no user differs in is read from the wrong bytes: look at "
                         "FIELD[%d].POS, SIZE and TYPE.",
                         slot == NAME_SLOT ? "name" : "text", slot)
                   : format(
                         "If the board really gives every user the same value this is fine; "
                         "otherwise look at FIELD[%d].POS, TYPE and FLAG.",
                         slot);
  return w;
}

FindingWords zero_on_values(const Finding& f) {
  const int slot = f.fields[0].slot;
  const bool one = f.bytes.end == f.bytes.begin + 1;
  return {slot_name(slot) + format(" is described as zero (TYPE %u), but at its POS ", f.type) +
              bytes_text(f.bytes) + (one ? " varies" : " vary") +
              " from record to record and no other field reads " + (one ? "it." : "them."),
          format("If the board keeps this value there, give FIELD[%d] its kind; if it has no "
                 "such field, leave POS out.",
                 slot)};
}

FindingWords not_described(const Finding& f) {
  std::string kept;
  std::uint64_t kept_count = 0;
  bool zero_byte = false;
  for (const NamedField& n : f.fields) {
    if (n.slot == BYTE191_SLOT) {
      zero_byte = true;
      continue;
    }
    kept += (kept.empty() ? "" : ", ") + std::string(field_fed_by(n.slot)->name) +
            format(" (FIELD[%d])", n.slot);
    ++kept_count;
  }
  std::string what = "Not described: ";
  if (kept_count != 0) {
    what +=
        kept + (kept_count == 1 ? " keeps" : " keep") + " the sysop record's value in every user";
  }
  if (zero_byte) {
    what += std::string(kept_count != 0 ? ", and " : "") +
            format("byte191 (FIELD[%d]) is 0 in every user", BYTE191_SLOT);
  }
  return {what + ".",
          "Describe each with TYPE = 30 or 31 when the board has no such field, which gives zero "
          "or blanks; otherwise give its POS, SIZE and TYPE."};
}

}  // namespace

const char* verdict_name(Mapped verdict) {
  static const char* const NAMES[] = {"written", "NEWUSER", "DELETED USER", "no name", "no name"};
  return NAMES[static_cast<int>(verdict)];
}

std::string slot_name(int slot) {
  if (slot == SECURITY_NAME) return "the security name";
  const RecordField* into = field_fed_by(slot);
  return format("FIELD[%d]", slot) + (into != nullptr ? std::string(" ") + into->name : "");
}

std::string kind_text(std::uint16_t kind) {
  const char* name = field_kind(kind).name;
  return format("TYPE %d", static_cast<std::int16_t>(kind)) +
         (name != nullptr ? std::string(" (") + name + ")" : "");
}

FindingWords words_of(const Finding& f) {
  const int slot = f.fields.empty() ? 0 : f.fields[0].slot;
  switch (f.kind) {
    case FindingKind::NO_USER_WRITTEN:
      return {"No record would be written: every name is empty, NEWUSER or DELETED USER.",
              "Look at FIELD[0].POS, SIZE and TYPE."};
    case FindingKind::OVERLAP:
      return overlap(f);
    case FindingKind::UNREAD_BESIDE:
      return unread_beside(f);
    case FindingKind::CHARACTER_BESIDE_TEXT:
      return character_beside_text(f);
    case FindingKind::LOW_BYTE_STILL:
      return {slot_name(slot) +
                  format(": its low byte (byte %u) is the same in every record while a higher "
                         "one changes.",
                         static_cast<unsigned>(f.bytes.begin)),
              format("Look at FIELD[%d].POS: a whole number is stored low byte first, so one "
                     "whose low byte never changes likely starts a byte early.",
                     slot)};
    case FindingKind::TEXT_AS_NUMBER:
      return {slot_name(slot) + " is read as " + kind_text(f.type) +
                  ", but every byte of it is a character in every record: it reads like a text.",
              format("Look at FIELD[%d].TYPE (9 a blank-padded text, 8 one with a length byte "
                     "first), SIZE and POS.",
                     slot)};
    case FindingKind::DATE_INTO_NUMBER:
      return {slot_name(slot) + " is a number field, but " + kind_text(f.type) +
                  " reads a date: the field would get the low bits of a day number.",
              format("Look at FIELD[%d].TYPE (2 a byte, 3 and 4 16-bit, 6 32-bit whole numbers, "
                     "14 a packed real) and POS.",
                     slot)};
    case FindingKind::ODD_VALUES:
      return odd_values(f);
    case FindingKind::SAME_FOR_EVERY_USER:
      return same_for_every_user(f);
    case FindingKind::FLAG_MEANS_NOTHING:
      return {slot_name(slot) + " has FLAG = 1 on " + kind_text(f.type) +
                  ": FLAG multiplies whole numbers by 1024, which a text, date or time has no "
                  "use for.",
              format("Look at FIELD[%d].FLAG and TYPE.", slot)};
    case FindingKind::ZERO_ON_VALUES:
      return zero_on_values(f);
    case FindingKind::TEXT_WITHOUT_SIZE:
      return {slot_name(slot) +
                  " is a text with no SIZE: it reads nothing, and every user gets blanks.",
              format("Give FIELD[%d].SIZE, or TYPE = 30 for blanks on purpose.", slot)};
    case FindingKind::NOT_DESCRIBED:
      return not_described(f);
  }
  return {};
}

std::vector<std::string> doubt_words(const Doubts& d) {
  struct Words {
    FindingKind kind;
    const char* one;
    const char* many;
  };
  static const Words DOUBT_WORDS[] = {
      {FindingKind::NO_USER_WRITTEN, "no user to be written", "no user to be written"},
      {FindingKind::OVERLAP, "overlap", "overlaps"},
      {FindingKind::UNREAD_BESIDE, "unread byte beside a field", "unread bytes beside fields"},
      {FindingKind::CHARACTER_BESIDE_TEXT, "unread character beside a text",
       "unread characters beside texts"},
      {FindingKind::LOW_BYTE_STILL, "whole number whose low byte never changes",
       "whole numbers whose low byte never changes"},
      {FindingKind::TEXT_AS_NUMBER, "text read as a number", "texts read as numbers"},
      {FindingKind::DATE_INTO_NUMBER, "date in a number field", "dates in number fields"},
      {FindingKind::SAME_FOR_EVERY_USER, "field the same for every user",
       "fields the same for every user"},
      {FindingKind::FLAG_MEANS_NOTHING, "FLAG that means nothing", "FLAGs that mean nothing"},
      {FindingKind::ZERO_ON_VALUES, "zero field over varying bytes",
       "zero fields over varying bytes"},
      {FindingKind::NOT_DESCRIBED, "field not described", "fields not described"},
  };
  std::vector<std::string> out;
  if (d.description_lines != 0) {
    out.push_back(plural(d.description_lines, "description line", "description lines") +
                  " not read as written");
  }
  if (d.left_over != 0) out.push_back("a remainder of " + plural(d.left_over, "byte", "bytes"));
  if (d.record_in_header) out.push_back("a record in the file header");
  if (d.record_in_footer) out.push_back("a record in the file footer");
  if (d.odd_values != 0) {
    out.push_back(plural(d.odd_values, "odd value", "odd values") + " in " +
                  plural(d.odd_fields, "field", "fields"));
  }
  for (const DoubtGroup& g : DOUBT_GROUPS) {
    const std::uint64_t n = group_count(d, g);
    if (n == 0) continue;
    for (const Words& w : DOUBT_WORDS) {
      if (w.kind != g.kind) continue;
      out.push_back(g.kind == FindingKind::NO_USER_WRITTEN ? std::string(w.one)
                                                           : plural(n, w.one, w.many));
    }
  }
  if (d.lacking_profiles != 0) {
    out.push_back("WCSEC.DES lacks " + plural(d.lacking_profiles, "profile name", "profile names"));
  }
  if (d.too_many_profiles) out.push_back("too many profile names");
  return out;
}

std::string verdict_words(const Doubts& doubts) {
  if (doubts.clean()) return "fits and looks right";
  const std::vector<std::string> words = doubt_words(doubts);
  std::string verdict = doubts.no_record      ? "nothing to convert: the file holds no record"
                        : doubts.wrong_fields ? "WC40.DES looks wrong for this file: " +
                                                    plural(doubts.wrong_fields, "field", "fields") +
                                                    " wrong in nearly every record"
                                              : "usable, but something looks wrong";
  for (std::size_t i = 0; i < words.size(); ++i)
    verdict += (i == 0 && !doubts.no_record && doubts.wrong_fields == 0 ? ": " : "; ") + words[i];
  return verdict;
}

namespace {

// What a found field looks like, for one and for more than one.
struct Looks {
  const char* one;
  const char* many;
};

Looks looks_of(const FoundField& f) {
  switch (f.content) {
    case Content::TEXT:
      return f.kind == FIELD_LENGTH_PREFIXED
                 ? Looks{"a length-prefixed text", "length-prefixed texts"}
                 : Looks{"a text", "texts"};
    case Content::NUMBER_TEXT:
      return {"a number written as text", "numbers written as text"};
    case Content::DATE_TEXT:
      return {"a date text", "date texts"};
    case Content::DOS_DATE:
      return {"a packed DOS date", "packed DOS dates"};
    case Content::DAY_NUMBER:
      return {"a date kept as a day number", "dates kept as day numbers"};
    case Content::TIME_TEXT:
      return {"a time text", "time texts"};
    case Content::MINUTES:
      return {"minutes since midnight", "counts of minutes since midnight"};
    case Content::NUMBER:
      break;
  }
  switch (f.kind) {
    case FIELD_BYTE:
      if (f.low >= 0x21 && f.high < 0x7F) return {"a one-letter code", "one-letter codes"};
      return f.distinct <= 8 ? Looks{"a byte of a few values (option bits)",
                                     "bytes of a few values (option bits)"}
                             : Looks{"a byte", "bytes"};
    case FIELD_MBF_DOUBLE:
      return {"a packed real", "packed reals"};
    case FIELD_INT32:
      return {"a 32-bit number", "32-bit numbers"};
    default:
      return {"a 16-bit number", "16-bit numbers"};
  }
}

// The fields found, those that look alike and follow each other told
// together, the first few of them.
std::string looks_list(const std::vector<FoundField>& found) {
  constexpr std::size_t MOST = 4;
  std::vector<std::string> groups;
  for (std::size_t k = 0; k < found.size();) {
    const Looks looks = looks_of(found[k]);
    std::size_t end = k + 1;
    while (end < found.size() && looks_of(found[end]).one == looks.one)
      ++end;
    groups.push_back(end - k == 1 ? std::string(looks.one)
                                  : std::to_string(end - k) + " " + looks.many);
    k = end;
  }
  std::string out;
  const std::size_t told = std::min(groups.size(), MOST);
  for (std::size_t k = 0; k < told; ++k) {
    out += (k == 0 ? "" : k + 1 == told && told == groups.size() ? " and " : ", ") + groups[k];
  }
  if (told < groups.size()) out += " and more";
  return out;
}

}  // namespace

std::string looks_like(const FoundField& f) {
  return looks_of(f).one;
}

std::vector<std::string> information_words(const std::vector<Information>& information) {
  std::vector<std::string> out;
  bool unread = false;
  for (const Information& i : information) {
    if (i.kind == Information::Kind::TOO_WIDE) {
      const std::uint16_t type = type_fed_by(i.slot);
      const char* room = type == FIELD_BYTE                                ? "its 8 bits"
                         : type == FIELD_WORD || type == FIELD_DATE_MMDDYY ? "its 16 bits"
                         : type == FIELD_TIME_TEXT                         ? "two digits of hours"
                                                                           : "32 bits";
      out.push_back(slot_name(i.slot) + ": " + std::to_string(i.values) + " of " +
                    plural(i.records, "value is", "values are") + " too wide for " + room +
                    " even without FLAG; the converter keeps what fits, as the destination field "
                    "allows no more.");
      continue;
    }
    unread = true;
    const std::string bytes = bytes_text(i.bytes, " to ");
    std::string line = std::string(1, ascii_upper(bytes[0])) + bytes.substr(1);
    if (i.looks_like.empty()) {
      const bool one = i.bytes.end == i.bytes.begin + 1;
      out.push_back(line + (one ? " varies" : " vary") +
                    " from record to record, but no slot reads " + (one ? "it." : "them."));
      continue;
    }
    line += (i.bytes.end == i.bytes.begin + 1 ? " looks like " : " look like ") +
            looks_list(i.looks_like);
    out.push_back(line + " that no slot reads.");
  }
  if (unread) {
    out.push_back(
        "Bytes the board keeps but no slot carries are marked as known in a slot that feeds "
        "nothing (FIELD[7] to FIELD[16], FIELD[18], FIELD[31], FIELD[32]): TYPE = 0, its POS and "
        "its SIZE.");
  }
  return out;
}
