#include "report/proposal_text.h"

#include <algorithm>

#include "convert/field_kinds.h"
#include "records/record_mapper.h"
#include "report/finding_words.h"
#include "report/record_fields.h"
#include "report/text.h"
#include "text/number_format.h"

namespace {

std::string permille(std::uint64_t p) {
  return percent(p, 1000);
}

const char* destination_name(int slot) {
  const RecordField* f = field_fed_by(slot);
  return f != nullptr ? f->name : "nothing";
}

std::string field_range(const FoundField& f) {
  return bytes_text({f.pos, std::uint32_t{f.pos} + f.size}, " to ");
}

// What the TYPE line says: the share of records in the kind's form, and
// the kind.
std::string type_comment(const FoundField& f) {
  const std::string share = permille(f.fit_permille);
  const std::string range = std::to_string(f.low) + " to " + std::to_string(f.high);
  const std::string kind = field_kind(f.kind).name;
  switch (f.content) {
    case Content::TEXT:
      if (f.kind == FIELD_LENGTH_PREFIXED) {
        return share + " of records hold a length byte and that many characters: " + kind;
      }
      return "characters in " + share + " of records, padded with blanks: " + kind;
    case Content::NUMBER_TEXT:
      return "digits alone in every record that holds any, " + range + ": a number written as " +
             kind;
    case Content::DATE_TEXT:
      return share + " of the records that hold a date read " +
             (f.size >= 10 ? "MM-DD-YYYY" : "MM-DD-YY") + ": a date text";
    case Content::TIME_TEXT:
      return share + " of the records that hold a time read HH:MM: a time text";
    case Content::DOS_DATE:
      return share + " of records hold a real month, day and year in their bits: a " + kind;
    case Content::DAY_NUMBER:
      return "values " + range + ", all day numbers of 1979 to 2078: a date kept as " + kind;
    case Content::MINUTES:
    case Content::NUMBER:
      if (f.kind == FIELD_MBF_DOUBLE) {
        return share + " of records hold a packed real of a whole number (values " + range +
               "): an 8-byte packed real";
      }
      if (f.kind == FIELD_BYTE && f.size == 1 && f.low >= 0x20) {
        return "a character in every record, values " + range + ": read as its code, " + kind;
      }
      return "values " + range +
             (f.size == 1 ? " in one byte: "
                          : " in " + std::to_string(f.size) + " bytes, low byte first: ") +
             kind;
  }
  return {};
}

std::string size_comment(const FoundField& f) {
  switch (f.kind) {
    case FIELD_LENGTH_PREFIXED:
      return "the length byte and up to " + std::to_string(f.longest) + " characters" +
             (f.size > f.longest + 1 ? ", zero bytes behind them up to its end" : "");
    case FIELD_BLANK_PADDED:
      return "up to " + std::to_string(f.text.longest != 0 ? f.text.longest : f.longest) +
             " characters, padded with blanks";
    case FIELD_DATE_TEXT:
      return "read as its first " + std::to_string(f.size) + " bytes and no further";
    default:
      return std::to_string(f.size) + (f.size == 1 ? " byte" : " bytes");
  }
}

// ": the first phone, by position" and its kin: which of `of` fields of one
// kind this is.
std::string by_position(const SlotChoice& c, const char* what, const char* only) {
  if (c.of == 1) return only;
  return std::string(c.which == 0 ? ": the first " : ": the second ") + what + ", by position";
}

std::string choice_reason(const SlotChoice& c, const Proposal& p);

const char* date_role(int slot) {
  return slot == DATE87_SLOT    ? "the last call"
         : slot == DATE101_SLOT ? "the first call"
                                : "the expiry";
}

std::string dates_reason(const SlotChoice& c) {
  const std::string held = "a date in " + permille(c.held_permille) + " of records";
  switch (c.reason) {
    case ChoiceReason::LAST_CALL:
      return held + ", never before the first call: the last call";
    case ChoiceReason::FIRST_CALL:
      return held + ", never after the last call: the first call";
    case ChoiceReason::EXPIRY:
      return held + ", never before the first call: the expiry";
    default:
      return held +
             (c.of > 1 ? ", its order with the others telling nothing: " : ", the only one: ") +
             date_role(c.slot) + (c.of > 1 ? ", by position" : "");
  }
}

std::string dates_why(const SlotChoice& c) {
  return dates_reason(c) +
         (c.maybe_none ? "; too few records hold one to tell it from a date no slot carries" : "");
}

std::string numbers_why(const SlotChoice& c) {
  const std::string what = c.reason == ChoiceReason::COUNTER ? "a counter"
                           : c.reason == ChoiceReason::LARGE_NUMBER
                               ? "a number more than 16 bits hold"
                               : "a number, in a packed real's place";
  return what + (c.every_number ? ", by position: which number is which is not in the bytes"
                                : ", by position and size: which number is which is not in the "
                                  "bytes, and some are missing");
}

// The other fields that could feed a slot, in words.
std::string others_text(const SlotChoice& c, const Proposal& p) {
  if (c.others.empty()) return {};
  std::string text;
  for (std::size_t k = 0; k < c.others.size(); ++k) {
    text += (k == 0                     ? ""
             : k + 1 == c.others.size() ? " or "
                                        : ", ") +
            field_range(p.fields[static_cast<std::size_t>(c.others[k])]);
  }
  return "; " + text + " could feed it as well";
}

// What tells the field for its slot, in words.
std::string choice_why(const SlotChoice& c, const Proposal& p) {
  return choice_reason(c, p) + others_text(c, p);
}

std::string choice_reason(const SlotChoice& c, const Proposal& p) {
  if (c.field < 0) return "not found in the records";
  const FoundField& f = p.fields[static_cast<std::size_t>(c.field)];
  const TextFigures& t = f.text;
  switch (c.reason) {
    case ChoiceReason::NOT_FOUND:
      return "not found in the records";
    case ChoiceReason::PHONE:
      return percent(t.phones, t.filled) + " of the values are phone numbers, (000)000-0000" +
             by_position(c, "phone",
                         "; the only phone: the first phone, unless the board keeps only the "
                         "second");
    case ChoiceReason::CITY:
      return percent(t.states, t.filled) + " end in a comma and a state's two capitals: the city";
    case ChoiceReason::NAME:
      return percent(t.capitals, t.filled) + " are words in capitals, " + grouped(t.distinct) +
             " different in " + grouped(p.read) + " records: the user name";
    case ChoiceReason::PASSWORD:
      return "short (at most " + std::to_string(t.longest) + " characters), no blanks, " +
             percent(t.digits, t.filled) + " with a digit: the password";
    case ChoiceReason::SHORTEST_TEXT:
      return "no short text without blanks in the records: the shortest text left, taken for the "
             "password";
    case ChoiceReason::COMMENT:
      return "free text of up to " + std::to_string(t.longest) + " characters, " +
             percent(t.small, t.filled) + " with small letters" +
             by_position(c, "comment", ": the only comment, taken for the first");
    case ChoiceReason::LAST_CALL:
    case ChoiceReason::FIRST_CALL:
    case ChoiceReason::EXPIRY:
    case ChoiceReason::DATE_BY_POSITION:
      return dates_why(c);
    case ChoiceReason::TIME_TEXT:
      return "the time of the last call";
    case ChoiceReason::MINUTES:
      return "no HH:MM text in the records; a number from " + std::to_string(f.low) + " to " +
             std::to_string(f.high) + " fits minutes since midnight: taken for the time";
    case ChoiceReason::COUNTER:
    case ChoiceReason::LARGE_NUMBER:
    case ChoiceReason::NUMBER:
      return numbers_why(c);
  }
  return {};
}

class Lines {
 public:
  explicit Lines(std::size_t width) : width_(width) {}
  void comment(const std::string& text) { add(";" + (text.empty() ? "" : " " + text), "; "); }
  // A setting with its comment; a `guess` marks it, and says why.
  void setting(const std::string& key, std::uint64_t value, const std::string& why,
               const std::string& guess = {}) {
    std::string s = key + " = " + std::to_string(value);
    std::string line = padded(s, 20) + " ; ";
    // The comment goes on below its own beginning.
    const std::string below = ";" + std::string(line.size() - 1, ' ');
    if (!guess.empty()) {
      line += "GUESS: ";
      out_.guesses.push_back({count_ + 1, s, guess});
    }
    add(line + why, below);
  }
  ProposalText take() { return std::move(out_); }

 private:
  void add(const std::string& line, const std::string& continuation) {
    for (const std::string& part : wrapped(line, width_, continuation)) {
      out_.text += part + "\r\n";
      ++count_;
    }
  }
  std::size_t width_;
  ProposalText out_{std::string(SOURCE_DESCRIPTION_HEADER) + "\r\n", {}};
  std::size_t count_ = 1;
};

void write_field(Lines& out, const SlotChoice& c, const Proposal& p, const std::string& flagged) {
  const int slot = c.slot;
  const std::string at = "FIELD[" + std::to_string(slot) + "].";
  if (c.field < 0) {
    const std::string why = std::string(destination_name(slot)) +
                            " not found in the records: zero or blanks in every user" +
                            others_text(c, p);
    std::string guess = c.guess ? why : std::string();
    if (!flagged.empty()) guess = guess.empty() ? flagged : guess + "; " + flagged;
    out.setting(at + "TYPE", FIELD_ZERO_30, why, guess);
    return;
  }
  const FoundField& f = p.fields[static_cast<std::size_t>(c.field)];
  const std::string why = choice_why(c, p);
  std::string guess = c.guess ? why : std::string();
  if (!flagged.empty()) guess = guess.empty() ? flagged : guess + "; " + flagged;
  const bool mapped = type_fed_by(slot) != FIELD_NONE;
  out.setting(
      at + "POS", f.pos,
      field_range(f) + (mapped ? " into " + std::string(destination_name(slot)) : "") + ": " + why,
      guess);
  out.setting(at + "SIZE", f.size, size_comment(f));
  out.setting(at + "TYPE", f.kind, type_comment(f));
}

// What a stretch of fields no slot takes holds, in words: "2 texts and a
// number".
std::string spare_contents(const SpareRun& r, const Proposal& p) {
  std::size_t texts = 0, dates = 0, numbers = 0;
  for (const int i : r.fields) {
    const Content c = p.fields[static_cast<std::size_t>(i)].content;
    if (c == Content::TEXT) {
      ++texts;
    } else if (c == Content::DATE_TEXT || c == Content::DOS_DATE || c == Content::DAY_NUMBER) {
      ++dates;
    } else {
      ++numbers;
    }
  }
  std::vector<std::string> parts;
  const auto count = [&](std::size_t n, const char* one, const char* many) {
    if (n == 1) parts.push_back(one);
    if (n > 1) parts.push_back(plural(n, many, many));
  };
  count(texts, "a text", "texts");
  count(dates, "a date", "dates");
  count(numbers, "a number", "numbers");
  std::string text;
  for (std::size_t k = 0; k < parts.size(); ++k)
    text += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
  return text;
}

void write_spare(Lines& out, const SpareRun& r, const Proposal& p, const std::string& flagged) {
  const std::string at = "FIELD[" + std::to_string(r.slot) + "].";
  out.setting(at + "POS", r.pos,
              bytes_text({r.pos, r.end}, " to ") + ": " + spare_contents(r, p) +
                  " the conversion does not carry over, described so that " +
                  (r.fields.size() == 1 ? "its" : "their") + " bytes count as known",
              flagged);
  out.setting(at + "SIZE", r.end - r.pos, plural(r.end - r.pos, "byte", "bytes"));
  out.setting(at + "TYPE", FIELD_NONE, "read by nothing");
}

void write_head(Lines& out, const Proposal& p, const char* tool, const std::string& name,
                std::uint64_t size) {
  const Framing& fr = p.framing;
  const LayoutNumbers& n = fr.numbers;
  out.comment("Proposed by " + std::string(tool) + " " + TARNVALE_PROGRAM_VERSION + " for " + name +
              " from " + grouped(p.read) + " of its " + grouped(fr.records) + " records.");
  out.comment("Each line says what was found; lines marked GUESS are what the bytes leave open.");
  out.comment("Check it with tarnvale-check, and change what it could not know.");
  out.comment("");
  out.comment(grouped(size) + " bytes = " + grouped(n.FHDR) + " + " + grouped(fr.records) +
              " records of " + grouped(fr.period) + " + " + grouped(n.FFTR) + ".");
  out.comment(permille(fr.equal_permille) + " of the bytes one record apart are equal, " +
              permille(fr.chance_permille) + " would be by chance" +
              (fr.other_period != 0 ? ", " + permille(fr.other_permille) + " at " +
                                          grouped(fr.other_period) + " bytes, the best other length"
                                    : "") +
              ".");
  std::string profile = permille(fr.profile_permille) + " of records hold a profile name at " +
                        bytes_text(SECURITY_NAME_BYTES, " to ") + " of the body, " +
                        (fr.profile_names > 64 ? std::string("more than 64 names")
                                               : plural(fr.profile_names, "name", "names"));
  if (fr.listed_permille >= 0) {
    profile +=
        ", " + permille(static_cast<std::uint64_t>(fr.listed_permille)) + " listed in WCSEC.DES";
  } else {
    profile += " (no WCSEC.DES here to match them)";
  }
  out.comment(profile + ".");
}

// Why the body may begin elsewhere, or nothing.
std::string body_start_doubt(const Framing& fr) {
  if (fr.listed_permille >= 0 ? fr.listed_permille < 500 : fr.profile_names > 32) {
    return "the profile names do not stand out; the body may begin elsewhere";
  }
  return {};
}

void write_framing(Lines& out, const Framing& fr) {
  const LayoutNumbers& n = fr.numbers;
  const std::string anchor_guess = body_start_doubt(fr);
  // Stretches of a record's length at either end that look like no record.
  const auto unlike = [](std::uint64_t count, const char* joint) {
    return count == 0 ? std::string()
                      : joint + plural(count, "record length", "record lengths") +
                            " that look like no record";
  };
  out.setting("FHDR", n.FHDR,
              "the bytes before the first record" + unlike(fr.unlike_first, ", past "));
  out.setting("RHDR", n.RHDR,
              n.RHDR == 0 ? std::string("no record header: each body follows the one before")
              : fr.header_constant
                  ? std::string("the same bytes before every body: the record header")
                  : std::string("the bytes before every body and after the footer"));
  out.setting("RSIZE", n.RSIZE,
              "the body, its " + bytes_text(SECURITY_NAME_BYTES, " to ") +
                  " the profile names, up to the footer",
              anchor_guess);
  out.setting("RFTR", n.RFTR,
              n.RFTR == 0        ? std::string("no record footer")
              : fr.footer_counts ? std::string("bytes that count the records: the record footer")
                                 : std::string("the record footer"));
  if (fr.cut != 0) {
    const std::string cut = "the file ends " + grouped(fr.cut) + " bytes into a record of " +
                            grouped(fr.period) + ": the last record is cut short, and FFTR " +
                            "passes over what there is of it";
    out.setting("FFTR", n.FFTR, cut, cut);
  } else {
    out.setting("FFTR", n.FFTR,
                "the bytes after the last record" + unlike(fr.unlike_last, ", with "));
  }
}

}  // namespace

std::vector<std::string> wrapped(const std::string& line, std::size_t width,
                                 const std::string& continuation) {
  width = std::min(std::max(width, NARROWEST), WIDEST);
  const std::string head = continuation.size() < width ? continuation : std::string();
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < line.size()) {
    // The first line has the whole width, the others what the
    // continuation leaves.
    const std::string& before = out.empty() ? std::string() : head;
    const std::size_t room = width - before.size();
    if (line.size() - at <= room) {
      out.push_back(before + line.substr(at));
      break;
    }
    // The last blank that keeps the line within its width; a word longer
    // than the line is cut.
    std::size_t cut = at + room;
    while (cut > at + 1 && line[cut] != ' ')
      --cut;
    if (cut <= at + 1) cut = at + room;
    std::size_t end = cut;
    while (end > at && line[end - 1] == ' ')
      --end;
    out.push_back(before + line.substr(at, end - at));
    at = cut;
    while (at < line.size() && line[at] == ' ')
      ++at;
  }
  if (out.empty()) out.push_back(line);
  return out;
}

ProposalText proposal_text(const Proposal& p, const char* tool, const std::string& name,
                           std::uint64_t size, std::size_t width) {
  Lines out(width);
  write_head(out, p, tool, name, size);
  write_framing(out, p.framing);
  // What the layout check points at, by the slots it names.
  std::vector<std::string> flagged(SOURCE_FIELD_COUNT);
  for (const Finding& f : p.judgement.findings) {
    for (const int slot : f.slots()) {
      if (flagged[slot].empty()) flagged[slot] = "the layout check: " + words_of(f).what;
    }
  }
  // Every field lies where it does from the body's first byte: where that
  // is a guess, so is each place of a field.
  if (!body_start_doubt(p.framing).empty()) {
    for (const SlotChoice& c : p.choices.mapped) {
      if (c.field < 0) continue;
      std::string& f = flagged[static_cast<std::size_t>(c.slot)];
      f = (f.empty() ? "" : f + "; ") + "its place counts from a body start that is a guess";
    }
  }
  std::vector<std::pair<int, const void*>> all;
  for (const SlotChoice& c : p.choices.mapped)
    all.emplace_back(c.slot, &c);
  for (const SpareRun& r : p.choices.spare)
    all.emplace_back(r.slot, nullptr);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [slot, choice] : all) {
    out.comment("");
    if (choice != nullptr) {
      write_field(out, *static_cast<const SlotChoice*>(choice), p, flagged[slot]);
      continue;
    }
    for (const SpareRun& r : p.choices.spare) {
      if (r.slot == slot) write_spare(out, r, p, flagged[slot]);
    }
  }
  if (!p.choices.left.empty()) {
    std::string ranges;
    for (std::size_t k = 0; k < p.choices.left.size(); ++k) {
      const SpareRun& r = p.choices.left[k];
      ranges += (k == 0                           ? ""
                 : k + 1 == p.choices.left.size() ? " and "
                                                  : ", ") +
                bytes_text({r.pos, r.end}, " to ");
    }
    out.comment("");
    out.comment(ranges + " hold fields the conversion does not carry over, but no slot is " +
                "left for them");
  }
  out.comment("");
  out.comment(
      "FLAG is never proposed: the bytes do not show a value kept in units of 1024; set "
      "FLAG = 1 where a value counts kilobytes.");
  return out.take();
}

std::string proposal_failure(const Proposal& p) {
  const FramingResult& f = p.framings;
  const std::string shortest = std::to_string(SECURITY_NAME_END);
  switch (p.failure) {
    case ProposalFailure::NONE:
      break;
    case ProposalFailure::SAMPLE_UNREADABLE:
      return "reading record bodies for the sample failed";
    case ProposalFailure::REFUSED:
      return "no usable layout: the converter would refuse the best one found (" +
             p.judgement.refusal + ")";
    case ProposalFailure::NO_FRAMING:
      switch (f.failure) {
        case FramingFailure::NONE:
        case FramingFailure::UNREADABLE:
          return "it cannot be read";
        case FramingFailure::TOO_SHORT:
          return "it is " + std::to_string(f.size) +
                 " bytes long, too short for one record: a record body holds at least " + shortest +
                 " bytes (the security name is " + bytes_text(SECURITY_NAME_BYTES, " to ") + ")";
        case FramingFailure::TOO_SHORT_FOR_TWO:
          return "it is " + std::to_string(f.size) +
                 " bytes long, too short for two records: the record length is told by bytes "
                 "that repeat from one record to the next";
        case FramingFailure::NO_PERIOD:
          return "no record structure: no length of " + shortest + " to " +
                 std::to_string(f.longest) +
                 " bytes makes its bytes repeat from one record to the next";
        case FramingFailure::NO_PROFILE_NAMES:
          return "no record structure: its bytes repeat every " + std::to_string(f.period) +
                 " bytes, but no " + std::to_string(SECURITY_NAME_SIZE) +
                 " bytes at one place of every record read like a profile "
                 "name (the security name at " +
                 bytes_text(SECURITY_NAME_BYTES, " to ") + " of every record body)";
      }
  }
  return {};
}
