/*
 * Proposes a source description for a users file and judges it before handing it out. For the
 * framings it weighs, propose_layout() reads a spread of record bodies, finds fields in them,
 * gives those to slots, builds a Layout and runs the converter's mapping over the same bodies.
 * Each step reads what the one before stored in a Candidate, so their order is fixed. better()
 * decides which Candidate is kept, and that one alone is written as text by compose(). The Lines
 * buffer counts its lines as it grows, so a guess can be reported by its line number.
 */
#include "layout_proposal.h"

#include <algorithm>
#include <cstring>

#include "convert/field_kinds.h"
#include "describe/source_description.h"
#include "field_finder.h"
#include "layout_verdict.h"
#include "record_fields.h"
#include "record_framing.h"
#include "records/layout_check.h"
#include "records/record_buffer.h"
#include "records/record_mapper.h"
#include "slot_choice.h"
#include "tool_support.h"
#include "userrec/user_record.h"

namespace {

constexpr const char* kTool = "tarnvale-describe";
// The guard behind the sample's last body, as behind the source record
// buffer: a date text whose SIZE does not end it reads on.
constexpr std::size_t SAMPLE_GUARD = 16;

// Tenths of a percent are dropped, never rounded up: 57 per mille gives 5 % and 999 gives 99 %.
std::string percent(std::uint64_t permille) {
  // 100 % only when it is all.
  const std::uint64_t p = permille >= 1000 ? 100 : std::min<std::uint64_t>(permille / 10, 99);
  return std::to_string(p) + " %";
}

// The count is the least of three: the records in the file, the records asked for (0 is taken as
// 1) and the bodies that SAMPLE_BYTES holds. With bodies of 500 bytes 64 MiB holds 134217, so the
// default of 5000 decides there.
Sample read_sample(SourceBytes& source, const Framing& f, const ProposalInput& in,
                   bool& read_fault) {
  Sample s;
  s.body_size = f.numbers.RSIZE;
  std::uint64_t count = std::min<std::uint64_t>(f.records, std::max<std::uint64_t>(in.most, 1));
  count = std::min<std::uint64_t>(count, std::max<std::uint64_t>(1, SAMPLE_BYTES / s.body_size));
  s.count = static_cast<std::size_t>(count);
  s.bytes.assign(s.count * s.body_size + SAMPLE_GUARD, 0);
  for (std::size_t i = 0; i < s.count; ++i) {
    // Called before the read with the bodies already done, so the last call says count - 1 and not
    // count.
    if (in.progress) in.progress(i, s.count);
    // Spread over the file: the i-th of `count` equal parts.
    const std::uint64_t record = count == f.records ? i : i * f.records / count;
    // A body lies behind the file header, the records before it and its own record header: FHDR
    // 128, period 520, RHDR 4 and record 12 give 128 + 6240 + 4 = 6372. With 5000 taken of 20000
    // records, i = 3 reads record 12.
    const std::uint64_t at = std::uint64_t{f.numbers.FHDR} + record * f.period + f.numbers.RHDR;
    // On a failed read the count is cut to the bodies read whole, and the flag tells the caller,
    // who then gives up the whole proposal.
    if (!source.read(at, s.bytes.data() + i * s.body_size, s.body_size)) {
      read_fault = true;
      s.count = i;
      break;
    }
  }
  return s;
}

// With a refusal set, findings and doubts stay empty, so an empty doubts list means something only
// when refusal is empty too.
struct Judgement {
  std::string refusal;  // the converter's, when it refuses the layout
  std::vector<Finding> findings;
  std::vector<std::string> doubts;
};

// The layout check over the sample: the layout loaded as the converter's,
// each body mapped by the converter's own mapping.
Judgement judge(const Layout& layout, const SecurityTable& security, const Sample& sample) {
  Judgement j;
  char reason[80];
  // This comes before the mapper is built and any body copied, so the mapping below only meets a
  // layout that the converter's own check accepts.
  if (!check_layout(layout, reason, sizeof reason)) {
    j.refusal = reason;
    return j;
  }
  LayoutAnalysis analysis(layout);
  ProfileCounts profiles(security);
  // One record serves for all bodies. It is filled with the sysop record's values first, because a
  // destination that the layout leaves undescribed keeps what stood there before the mapping.
  UserRecord record;
  fill_sysop_record(record, "");
  prepare_user_records(record);
  RecordMapper mapper(layout, security);
  // Each body alone, with the guard behind it that a record read has.
  std::vector<std::uint8_t> buffer(SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE, 0);
  for (std::size_t r = 0; r < sample.count; ++r) {
    // All bodies have the same size, so each covers the one before it completely and the zero
    // bytes behind them stay zero.
    std::memcpy(buffer.data(), sample.body(r), sample.body_size);
    const Mapped mapped = mapper.map(buffer.data(), record);
    // One record that fails is enough to refuse the layout, and the figures gathered so far are
    // dropped.
    if (mapped == Mapped::FAILED) {
      j.refusal = "a record cannot be mapped";
      return j;
    }
    analysis.add(buffer.data(), record, mapped == Mapped::USER);
    // last_skip() speaks of the record just added, so this must follow analysis.add(). Profiles
    // are counted only for users that would be written.
    if (analysis.last_skip() == WRITTEN) profiles.count(buffer.data(), record.securityLevel);
  }
  j.findings = analysis.findings();
  j.doubts = verdict_doubts(0, analysis, j.findings, profiles);
  return j;
}

// A choice whose field is negative found nothing in the records and becomes a zero field.
// Otherwise the field number indexes `fields`, so both must come from the same find_fields() run.
Layout layout_of(const Framing& framing, const std::vector<FoundField>& fields,
                 const SlotChoices& choices) {
  Layout l;
  l.numbers = framing.numbers;
  const auto put = [&](const SlotChoice& c) {
    SourceField& s = l.fields[c.slot];
    if (c.field < 0) {
      s.TYPE = FIELD_ZERO_30;
      return;
    }
    const FoundField& f = fields[static_cast<std::size_t>(c.field)];
    s.POS = f.pos;
    s.SIZE = f.size;
    s.TYPE = f.kind;
  };
  for (const SlotChoice& c : choices.mapped)
    put(c);
  for (const SlotChoice& c : choices.spare)
    put(c);
  return l;
}

const char* destination_name(int slot) {
  // The first entry fed by the slot gives the name; a slot that feeds no destination field falls
  // through to "nothing".
  for (const RecordField& f : RECORD_FIELDS) {
    if (f.slot == slot) return f.name;
  }
  return "nothing";
}

// `end` is one past the last byte: 145 and 155 give "bytes 145 to 154", 7 and 8 give "byte 7".
std::string bytes_text(std::uint32_t begin, std::uint32_t end) {
  if (end == begin + 1) return "byte " + std::to_string(begin);
  return "bytes " + std::to_string(begin) + " to " + std::to_string(end - 1);
}

// What the TYPE line says: the share of records in the kind's form, and
// the kind.
std::string type_comment(const FoundField& f) {
  const std::string share = percent(f.fit_permille);
  const std::string range = std::to_string(f.low) + " to " + std::to_string(f.high);
  switch (f.content) {
    case Content::Text:
      if (f.kind == FIELD_LENGTH_PREFIXED) {
        return share + " of records hold a length byte and that many characters: " +
               field_kind(f.kind).name;
      }
      return "characters in " + share +
             " of records, padded with blanks: " + field_kind(f.kind).name;
    case Content::NumberText:
      return "digits alone in every record that holds any, " + range + ": a number written as " +
             field_kind(f.kind).name;
    case Content::DateText:
      // Only a date field of ten bytes or more has room for a year with its century, so the size
      // alone decides which form is named.
      return share + " of the records that hold a date read " +
             (f.size >= 10 ? "MM-DD-YYYY" : "MM-DD-YY") + ": a date text";
    case Content::TimeText:
      return share + " of the records that hold a time read HH:MM: a time text";
    case Content::DosDate:
      return share + " of records hold a real month, day and year in their bits: a " +
             field_kind(f.kind).name;
    case Content::DayNumber:
      return "values " + range + ", all day numbers of 1979 to 2078: a date kept as " +
             field_kind(f.kind).name;
    case Content::Minutes:
    case Content::Number:
      if (f.kind == FIELD_MBF_DOUBLE) {
        return share + " of records hold a packed real of a whole number (values " + range +
               "): an 8-byte packed real";
      }
      // A byte whose lowest value is 0x20 or more could be a letter code as well as a count, so it
      // is worded as a character. A low of 3 goes on to the plain number text below.
      if (f.kind == FIELD_BYTE && f.size == 1 && f.low >= 0x20) {
        return "a character in every record, values " + range + ": read as its code, " +
               std::string(field_kind(f.kind).name);
      }
      return "values " + range +
             (f.size == 1 ? " in one byte: "
                          : " in " + std::to_string(f.size) + " bytes, low byte first: ") +
             field_kind(f.kind).name;
  }
  return {};
}

std::string size_comment(const FoundField& f) {
  switch (f.kind) {
    case FIELD_LENGTH_PREFIXED:
      // The zero bytes are mentioned only when the field is longer than its longest text needs:
      // size 26 with a longest of 20 has 26 > 21, but size 21 has none left over.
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

// Gathers the description's text. A setting is written as "KEY = value", padded to 20 characters,
// with its comment behind a semicolon.
class Lines {
 public:
  void comment(const std::string& text) { add(";" + (text.empty() ? "" : " " + text)); }
  // A setting with its comment; a `guess` marks it, and says why.
  void setting(const std::string& key, std::uint64_t value, const std::string& why,
               const std::string& guess = {}) {
    std::string s = key + " = " + std::to_string(value);
    std::string line = padded(s, 20) + " ; ";
    if (!guess.empty()) {
      line += "GUESS: ";
      guesses_.push_back({count_ + 1, s, guess});
    }
    add(line + why);
  }
  std::string text() const { return text_; }
  const std::vector<Proposal::Guess>& guesses() const { return guesses_; }

 private:
  void add(std::string line) {
    // A line of WC40.DES holds 256 characters.
    if (line.size() > 256) line.resize(256);
    text_ += line + "\r\n";
    ++count_;
  }
  std::string text_ = "Tarnvale Source Description File\r\n";
  std::size_t count_ = 1;
  std::vector<Proposal::Guess> guesses_;
};

// One framing with all that follows from it. `choices` refers to `fields` by index, so the two
// have to be moved and kept together.
struct Candidate {
  Framing framing;
  Sample sample;
  std::vector<FoundField> fields;
  SlotChoices choices;
  Layout layout;
  Judgement judgement;
  std::size_t guesses = 0;
};

void write_field(Lines& out, int slot, const SlotChoice& c, const Candidate& k,
                 const std::string& flagged) {
  const std::string at = "FIELD[" + std::to_string(slot) + "].";
  // A slot that no mapping step reads still gets its lines, but its comment names no destination.
  const bool mapped = std::any_of(std::begin(MAPPING_STEPS), std::end(MAPPING_STEPS),
                                  [slot](const MappingStep& s) { return s.slot == slot; });
  if (c.field < 0) {
    out.setting(at + "TYPE", FIELD_ZERO_30,
                std::string(destination_name(slot)) +
                    " not found in the records: zero or blanks in every user",
                flagged);
    return;
  }
  const FoundField& f = k.fields[static_cast<std::size_t>(c.field)];
  std::string guess = c.guess ? c.why : std::string();
  // The reason from the slot choice and the one from the layout check are joined by "; ". Either
  // alone is enough to mark the line GUESS, and a flagged slot is marked even when its choice was
  // certain.
  if (!flagged.empty()) guess = guess.empty() ? flagged : guess + "; " + flagged;
  const std::string where = bytes_text(f.pos, f.pos + f.size);
  out.setting(at + "POS", f.pos,
              where + (mapped ? " into " + std::string(destination_name(slot)) : "") + ": " + c.why,
              guess);
  out.setting(at + "SIZE", f.size, size_comment(f));
  out.setting(at + "TYPE", f.kind, type_comment(f));
}

// Writes the heading comments, the framing numbers and then the fields in slot order. `guesses` is
// replaced by those of this text, so their line numbers fit the returned string only.
std::string compose(const Candidate& k, const ProposalInput& in, std::uint64_t size,
                    std::vector<Proposal::Guess>& guesses) {
  Lines out;
  const Framing& fr = k.framing;
  const LayoutNumbers& n = fr.numbers;
  out.comment("Proposed by " + std::string(kTool) + " " + TARNVALE_PROGRAM_VERSION + " for " +
              in.name + " from " + grouped(k.sample.count) + " of its " + grouped(fr.records) +
              " records.");
  out.comment("Each line says what was found; lines marked GUESS are what the bytes leave open.");
  out.comment("Check it with tarnvale-check, and change what it could not know. FLAG = 1 (a value");
  out.comment("kept in units of 1024, as kilobytes for bytes) is never in the bytes: add it where");
  out.comment("the board keeps such a value.");
  out.comment("");
  out.comment(grouped(size) + " bytes = " + grouped(n.FHDR) + " + " + grouped(fr.records) +
              " records of " + grouped(fr.period) + " + " + grouped(n.FFTR) + ".");
  out.comment(percent(fr.equal_permille) + " of the bytes one record apart are equal, " +
              percent(fr.chance_permille) + " would be by chance" +
              (fr.other_period != 0 ? ", " + percent(fr.other_permille) + " at " +
                                          grouped(fr.other_period) + " bytes, the best other length"
                                    : "") +
              ".");
  std::string profile = percent(fr.profile_permille) + " of records hold a profile name at " +
                        "bytes 145 to 154 of the body, " +
                        (fr.profile_names > 64 ? std::string("more than 64 names")
                                               : plural(fr.profile_names, "name", "names"));
  // A negative share means there was no WCSEC.DES to match against; it must be tested before the
  // cast to an unsigned type.
  if (fr.listed_permille >= 0) {
    profile +=
        ", " + percent(static_cast<std::uint64_t>(fr.listed_permille)) + " listed in WCSEC.DES";
  } else {
    profile += " (no WCSEC.DES here to match them)";
  }
  out.comment(profile + ".");
  std::string anchor_guess;
  // With a WCSEC.DES fewer than half of the names being listed makes RSIZE a guess; without one,
  // more than 32 different names does. An empty reason leaves the line unmarked.
  if (fr.listed_permille >= 0 ? fr.listed_permille < 500 : fr.profile_names > 32) {
    anchor_guess = "the profile names do not stand out; the body may begin elsewhere";
  }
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
              "the body, its bytes 145 to 154 the profile names, up to the footer", anchor_guess);
  out.setting("RFTR", n.RFTR,
              n.RFTR == 0        ? std::string("no record footer")
              : fr.footer_counts ? std::string("bytes that count the records: the record footer")
                                 : std::string("the record footer"));
  out.setting("FFTR", n.FFTR,
              "the bytes after the last record" + unlike(fr.unlike_last, ", with "));

  // What the layout check points at, by the slots it names.
  std::vector<std::string> flagged(SOURCE_FIELD_COUNT);
  for (const Finding& f : k.judgement.findings) {
    for (const int slot : f.slots) {
      // The first finding that names a slot gives its reason; later ones do not replace it. Slots
      // index this table directly, so a finding may only name slots below SOURCE_FIELD_COUNT.
      if (flagged[slot].empty()) flagged[slot] = "the layout check: " + f.what;
    }
  }
  std::vector<const SlotChoice*> all;
  for (const SlotChoice& c : k.choices.mapped)
    all.push_back(&c);
  for (const SlotChoice& c : k.choices.spare)
    all.push_back(&c);
  // Mapped and spare choices come in two lists, so they are merged by slot number here. The
  // pointers lead into `k`, which stays unchanged meanwhile.
  std::sort(all.begin(), all.end(),
            [](const SlotChoice* a, const SlotChoice* b) { return a->slot < b->slot; });
  for (const SlotChoice* c : all) {
    out.comment("");
    write_field(out, c->slot, *c, k, flagged[c->slot]);
  }
  // Fields without a slot are told as comments only, so they have no effect on the layout.
  for (const int i : k.choices.left) {
    const FoundField& f = k.fields[static_cast<std::size_t>(i)];
    out.comment("");
    out.comment(bytes_text(f.pos, f.pos + f.size) +
                " vary from record to record, but no slot is left for them");
  }
  guesses = out.guesses();
  return out.text();
}

// Better: not refused, then fewer doubts, then fewer guesses.
bool better(const Candidate& a, const Candidate& b) {
  const bool ar = !a.judgement.refusal.empty();
  const bool br = !b.judgement.refusal.empty();
  // When just one is refused the other wins, whatever its doubts and guesses. A full tie gives
  // false, so the framing met first stays.
  if (ar != br) return !ar;
  if (a.judgement.doubts.size() != b.judgement.doubts.size()) {
    return a.judgement.doubts.size() < b.judgement.doubts.size();
  }
  return a.guesses < b.guesses;
}

}  // namespace

Proposal propose_layout(SourceBytes& source, const ProposalInput& input) {
  Proposal out;
  const FramingResult framings = find_framings(source, input.security);
  // Without WCSEC.DES every profile name is one it lacks.
  SecurityTable none{};
  none.next = 1;
  const SecurityTable& security = input.security != nullptr ? *input.security : none;
  if (framings.candidates.empty()) {
    out.failure = framings.failure;
    return out;
  }
  bool have = false;
  Candidate best;
  // Framings that read much less like records than the likeliest are not
  // weighed against it.
  std::uint64_t likeliest = 0;
  for (const Framing& framing : framings.candidates) {
    // Widened before the product, which is then compared after a further multiplication.
    const std::uint64_t likeness = std::uint64_t{framing.repeat_permille} * framing.anchor_score;
    likeliest = std::max(likeliest, likeness);
    // Skips a framing below 80 % of the highest likeness met so far: with 900000 as the highest,
    // 700000 is skipped, as 7000000 < 7200000. The first framing is always weighed, since `have`
    // is still false.
    if (have && likeness * 10 < likeliest * 8) continue;
    Candidate k;
    k.framing = framing;
    bool read_fault = false;
    k.sample = read_sample(source, framing, input, read_fault);
    if (read_fault) {
      out.failure = "reading record bodies for the sample failed";
      return out;
    }
    k.fields = find_fields(k.sample);
    k.choices = choose_slots(k.fields, k.sample);
    k.layout = layout_of(framing, k.fields, k.choices);
    k.judgement = judge(k.layout, security, k.sample);
    // Guesses in spare slots are not counted, as those feed no destination and should not decide
    // between framings.
    for (const SlotChoice& c : k.choices.mapped)
      k.guesses += c.guess ? 1 : 0;
    if (!have || better(k, best)) {
      best = std::move(k);
      have = true;
    }
    // Nothing can beat a candidate without refusal, doubts or guesses, so the remaining framings
    // need not be read.
    if (best.judgement.refusal.empty() && best.judgement.doubts.empty() && best.guesses == 0) {
      break;
    }
  }
  // better() puts any layout that is not refused first, so a refusal here means that all the
  // weighed ones were refused.
  if (!best.judgement.refusal.empty()) {
    out.failure = "no usable layout: the converter would refuse the best one found (" +
                  best.judgement.refusal + ")";
    return out;
  }
  out.found = true;
  out.layout = best.layout;
  out.records = best.framing.records;
  out.read = best.sample.count;
  out.doubts = best.judgement.doubts;
  out.text = compose(best, input, source.size(), out.guesses);
  return out;
}
