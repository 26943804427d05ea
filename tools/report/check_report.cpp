/*
 * Turns the figures gathered from a users file into the text of the check report, a CSV table and
 * a view of single records. The functions build and return strings and keep no state between
 * calls, so the caller decides which sections appear and in what order. Sections with nothing to
 * tell come back empty, so they can be joined without a test. Layout figures come from
 * LayoutAnalysis, while line breaks follow report_width(), so the same data can wrap differently.
 * Two paths carry a verdict of their own, a refusal and a file too short for its ends; the others
 * leave it to verdict_line.
 */
#include "report/check_report.h"

#include <algorithm>
#include <cinttypes>

#include "convert/field_kinds.h"
#include "report/finding_words.h"
#include "report/record_fields.h"
#include "report/text.h"
#include "text/number_format.h"

namespace {

// The profile names listed one by one, the most frequent.
constexpr std::size_t SHOWN_PROFILES = 20;
// The bytes of a field shown in hex by --show.
constexpr std::size_t SHOWN_BYTES = 32;

// The share to two decimals, but never rounded to 0.00 or 1.00, which would read as nothing or as
// a whole record: 3 of 1000 gives "under 0.01", 50 of 200 gives "0.25". `whole` must not be 0.
std::string fraction(std::uint64_t part, std::uint64_t whole) {
  const double f = static_cast<double>(part) / static_cast<double>(whole);
  if (f < 0.005) return "under 0.01";
  if (f > 0.995) return "over 0.99";
  return format("%.2f", f);
}

// "(blank)" for an empty name, else the name as the board shows it.
std::string profile_text(const ProfileName& n) {
  // A name that fills all its bytes has no closing zero, so the bound is tested before the byte is
  // read.
  std::size_t length = 0;
  while (length < SECURITY_NAME_SIZE && n.bytes[length] != 0)
    ++length;
  return length == 0 ? "(blank)" : shown_text(n.bytes, length, false);
}

// What the bytes a field reads look like in --show.
std::string read_bytes(const SourceField& s, const std::uint8_t* body) {
  // Kinds that read nothing are settled here, before any width is asked for or a byte of the body
  // touched.
  if (source_bytes(s.TYPE, s.SIZE) == READS_NOTHING) {
    return s.TYPE == FIELD_NONE ? "(not described)" : "(zero)";
  }
  // The width is taken from this record's body as well as the description, so it can differ
  // between records.
  const std::uint32_t width = bytes_read(s, body);
  const std::size_t n = std::min<std::size_t>(width, SHOWN_BYTES);
  std::string hex = hex_bytes(body + s.POS, n);
  // The full width is told only when bytes were held back: a field of 40 shows 32 of them, then "
  // ... (40 bytes)".
  if (n < width) hex += format(" ... (%u bytes)", static_cast<unsigned>(width));
  return hex;
}

// Joins the faults that occurred, with `first` before the opening one and `then` before the
// others. Called with " (" and ", " it gives the shape " (A 3, B 2": the closing bracket is left
// to the caller, and no faults give an empty string.
std::string fault_list(const FieldFigures& f, const char* first, const char* then) {
  std::string reasons;
  for (int k = 0; k < FAULT_COUNT; ++k) {
    if (f.by_fault[k] == 0) continue;
    reasons += reasons.empty() ? first : then;
    reasons += format("%s %" PRIu64, FAULT_NAMES[k], f.by_fault[k]);
  }
  return reasons;
}

std::string field_row(const LayoutAnalysis& a, const FieldFigures& f) {
  const SourceField& s = a.layout().fields[f.slot];
  const ByteRange b = a.field_bytes(f.slot);
  const bool reads = source_bytes(s.TYPE, s.SIZE) != READS_NOTHING;
  // The strings made inside this call live until the whole expression ends, which is what keeps
  // their c_str() pointers good; moving one into an earlier statement without naming the string
  // would leave it dangling.
  std::string line =
      format("  %-9s %5d %5u %5s  %-14s", format("FIELD[%d]", f.slot).c_str(),
             static_cast<std::int16_t>(s.TYPE), unsigned{s.POS},
             reads ? std::to_string(b.end - b.begin).c_str() : "-", field_fed_by(f.slot)->name);
  // The order of these three tests matters: a field not described, or known but carried nowhere,
  // must get its own words before the general test for kinds that read nothing.
  if (s.TYPE == FIELD_NONE) return line + "     -  not described\n";
  if (a.known(f.slot)) return line + "     -  known, carried nowhere\n";
  if (!reads) return line + "     -  converted as zero\n";
  line += format(" %5" PRIu64, f.odd);
  std::string first;
  for (std::size_t i = 0; i < f.first_count; ++i)
    first += format(i == 0 ? "%" PRIu64 : ", %" PRIu64, f.first[i]);
  // Only the first few record numbers are kept, so the dots tell that the odd count is larger than
  // the list.
  if (f.odd > f.first_count) first += ", ...";
  const std::string reasons = fault_list(f, " (", ", ");
  // Without record numbers the reasons are dropped too, so the bracket fault_list leaves open is
  // never printed unclosed.
  if (first.empty()) return line + "\n";
  // Past the report's width the reasons go on under the column.
  return hanging(first + (reasons.empty() ? "" : reasons + ")"), (line + "  ").c_str(),
                 std::string(line.size() + 4, ' ').c_str());
}

}  // namespace

std::string refusal_text(const std::string& message, const std::string& reason,
                         const std::string& verdict) {
  // The reason is indented under the message and left out when empty; the verdict line is always
  // there.
  std::string out = message + "\n";
  if (!reason.empty()) out += "        (" + reason + ")\n";
  return out + "verdict: " + verdict + "\n";
}

std::string fit_section(const char* path, std::int32_t size, const LayoutNumbers& n,
                        const SourceExtent& extent) {
  std::string report =
      hanging(std::string(path) + ": " + plural(static_cast<std::uint64_t>(size), "byte", "bytes") +
                  ", laid out by WC40.DES, levels from WCSEC.DES",
              "", "  ") +
      "\nFit\n";
  // Widening the first term makes the whole sum 64 bits wide, as the products and differences
  // below need.
  const std::uint64_t record_length = std::uint64_t{n.RHDR} + n.RSIZE + n.RFTR;
  const std::uint64_t ends = std::uint64_t{n.FHDR} + n.FFTR;
  // The subtraction below counts on holds_ends being false only when header and footer exceed the
  // size; otherwise the unsigned difference would wrap. This text ends with its own verdict.
  if (!extent.holds_ends) {
    return report +
           format("  FHDR %u + FFTR %u = %" PRIu64 " bytes, more than the file holds: %" PRIu64
                  " bytes missing\n",
                  unsigned{n.FHDR}, unsigned{n.FFTR}, ends,
                  ends - static_cast<std::uint64_t>(size)) +
           "verdict: the converter cannot convert this file: it is shorter than its header and "
           "footer\n";
  }
  const std::uint64_t records = extent.records;
  const std::uint64_t left_over = extent.left_over;
  const std::string record_sizes =
      format("%" PRIu64 " bytes (RHDR %u + RSIZE %u + RFTR %u)", record_length, unsigned{n.RHDR},
             unsigned{n.RSIZE}, unsigned{n.RFTR});
  const std::string parts =
      format("  FHDR %u + %s of %s + FFTR %u", unsigned{n.FHDR},
             plural(records, "record", "records").c_str(), record_sizes.c_str(), unsigned{n.FFTR});
  // What header, footer and whole records account for, without the remainder: FHDR 100, FFTR 10
  // and 3 records of 200 give 710 bytes, even if the file holds 760.
  const std::string total = "= " + plural(ends + records * record_length, "byte", "bytes");
  // The 1 is the blank between the two parts; if they do not fit on one line, the total goes on
  // the next.
  report += columns(parts) + 1 + columns(total) <= report_width() ? parts + " " + total + "\n"
                                                                  : parts + "\n    " + total + "\n";
  if (left_over == 0) return report + "  fits: " + plural(records, "record", "records") + "\n";
  // With records of 200 bytes and 50 left over, this says 0.25 of a record, or 150 bytes missing.
  // The cut-short reading supposes that the bytes set aside as footer are record data as well:
  // with FFTR 10 the file ends 60 bytes into a record. It is offered only while that sum stays
  // below a record's length, so FFTR 150 would leave it out.
  return report +
         hanging("does not fit: " + plural(left_over, "byte", "bytes") + " left over (" +
                     fraction(left_over, record_length) + " of a record), or " +
                     plural(record_length - left_over, "byte", "bytes") +
                     " missing for one more record",
                 "  ", "    ") +
         wrapped(
             "A remainder is the strongest sign of a wrong layout: the sizes in WC40.DES do "
             "not match this file. The converter ignores the remainder.",
             "  ") +
         (left_over + std::uint64_t{n.FFTR} < record_length
              ? wrapped(format("Or the file was cut short, as a copy that stopped is: without "
                               "its footer it ends %" PRIu64 " bytes into a record of %" PRIu64 ".",
                               std::uint64_t{left_over} + n.FFTR, record_length),
                        "  ")
              : std::string());
}

std::string shown_record(std::uint64_t number, std::uint64_t at, Mapped verdict,
                         const Layout& layout, const std::uint8_t* body, const UserRecord& record,
                         bool show_passwords) {
  std::string out =
      format("record %" PRIu64 " (body at byte %" PRIu64 "): ", number, at) +
      (verdict == Mapped::USER ? "written" : std::string("skipped, ") + verdict_name(verdict)) +
      "\n";
  // RECORD_FIELDS gives places as byte offsets into the finished record, so it is walked as bytes.
  const auto* fields = reinterpret_cast<const std::uint8_t*>(&record);
  for (const RecordField& f : RECORD_FIELDS) {
    std::string source;
    std::string hex;
    // A negative slot marks the value that no FIELD entry feeds: its source is the security name
    // at a fixed place in the body.
    if (f.slot < 0) {
      source = bytes_text(SECURITY_NAME_BYTES);
      hex = hex_bytes(body + SECURITY_NAME_OFFSET, SECURITY_NAME_SIZE);
    } else {
      source = format("FIELD[%d]", f.slot);
      hex = read_bytes(layout.fields[f.slot], body);
    }
    // The value comes from the converted record and the hex from the source body, so a wrong
    // position shows as the two disagreeing.
    std::string value = shown_value(f, fields + f.offset);
    if (f.shown == Shown::PASSWORD && !show_passwords) {
      // Its length and its bytes tell too much of it.
      value = "********";
      hex = "********";
    }
    const std::string line = "  " + padded(source, 14) + padded(f.name, 15) + value;
    // The column where the hex starts: indent 2, source 14, name 15 and 20 for the value, 51 in
    // all.
    constexpr std::size_t BYTES_AT = 2 + 14 + 15 + 20;
    // A long value pushes the hex to the right, hence the larger of the two widths. With a short
    // value, 11 characters of hex need 51 + 2 + 11 = 64 columns.
    if (std::max(columns(line), BYTES_AT) + 2 + hex.size() <= report_width()) {
      out += padded(line, BYTES_AT) + "  " + hex + "\n";
    } else {
      // The bytes under the value, where they do not fit beside it.
      out += line + "\n" + wrapped(hex, "      ");
    }
  }
  return out;
}

std::string figures_csv(const LayoutAnalysis& a) {
  // The header and the rows below are built apart, so a column added to one must be added to the
  // other at the same place. The fault columns take their order from FAULT_KEYS, which must match
  // by_fault.
  std::string out = "field,kind,pos,size,bytes,into,records,odd";
  for (const char* key : FAULT_KEYS)
    out += std::string(",") + key;
  out += ",too_wide,first_odd_records\r\n";
  for (const FieldFigures& f : a.figures()) {
    const SourceField& s = a.layout().fields[f.slot];
    const ByteRange b = a.field_bytes(f.slot);
    const bool reads = source_bytes(s.TYPE, s.SIZE) != READS_NOTHING;
    // The kind is printed signed, so 65535 appears as -1. The bytes cell stays empty, not 0, for a
    // kind that reads nothing.
    out += format("FIELD[%d],", f.slot) +
           csv_cell(std::to_string(static_cast<std::int16_t>(s.TYPE))) +
           format(",%u,%u,", unsigned{s.POS}, unsigned{s.SIZE}) +
           (reads ? std::to_string(b.end - b.begin) : "") +
           format(",%s,%" PRIu64 ",%" PRIu64, field_fed_by(f.slot)->name, a.records(), f.odd);
    for (std::uint64_t c : f.by_fault)
      out += format(",%" PRIu64, c);
    out += format(",%" PRIu64 ",", f.too_wide);
    // Blanks part the record numbers, since a comma would split them over several cells.
    for (std::size_t i = 0; i < f.first_count; ++i)
      out += format(i == 0 ? "%" PRIu64 : " %" PRIu64, f.first[i]);
    out += "\r\n";
  }
  return out;
}

std::string fields_section(const LayoutAnalysis& a) {
  std::string report =
      format("\nFields, over %s\n", plural(a.records(), "record", "records").c_str());
  // The headings are spaced by hand to stand over the widths in field_row's format; change both
  // together.
  report += "  field      kind   pos bytes  into             odd  first odd records\n";
  for (const FieldFigures& f : a.figures())
    report += field_row(a, f);
  return report;
}

std::string findings_section(const std::vector<Finding>& findings) {
  if (findings.empty()) return {};
  std::string report = "\nWhat looks wrong\n";
  for (const Finding& f : findings) {
    const FindingWords w = words_of(f);
    report += wrapped(w.what, "  ") + wrapped(w.look, "    ");
  }
  return report;
}

std::string information_section(const std::vector<Information>& found) {
  const std::vector<std::string> information = information_words(found);
  // The test is on the lines made, not on the items found, so the heading never stands over
  // nothing.
  if (information.empty()) return {};
  std::string report = "\nInformation, whatever the description says\n";
  for (const std::string& line : information)
    report += wrapped(line, "  ");
  return report;
}

std::string file_ends_section(bool header, bool footer, const LayoutNumbers& n) {
  if (!header && !footer) return {};
  // A whole record's length, header and footer included, as that is how much FHDR would be too
  // long by if it had swallowed the first record.
  const unsigned length = unsigned{n.RHDR} + n.RSIZE + n.RFTR;
  std::string report = "\nThe file's header and footer\n";
  if (header) {
    report += wrapped(format("The last %u bytes of the file header (FHDR %u) read as a user's "
                             "record, its profile one WCSEC.DES names: the header may hold the "
                             "first record, which the converter then never writes.",
                             length, unsigned{n.FHDR}),
                      "  ") +
              wrapped("Look at FHDR: it may be a record's length too long.", "    ");
  }
  if (footer) {
    report += wrapped(format("The %u bytes after the last record read as a user's record, its "
                             "profile one WCSEC.DES names: the footer or the remainder may hold "
                             "a record, which the converter then never writes.",
                             length),
                      "  ") +
              wrapped("Look at FFTR and the record's sizes.", "    ");
  }
  return report;
}

std::string notes_section(const std::vector<std::string>& notes) {
  if (notes.empty()) return {};
  std::string report = "\nDescription lines not read as written\n";
  for (const std::string& line : notes)
    report += wrapped(line, "  ");
  return report;
}

std::string profiles_section(const ProfileCounts& profiles) {
  std::string report = "\nSecurity profiles of the users to be written (" +
                       bytes_text(SECURITY_NAME_BYTES, " to ") + ")\n";
  report += "    users  level  profile\n";
  const std::vector<Profile> found = profiles.sorted();
  std::uint64_t unlisted_names = 0, unlisted_users = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Profile& p = found[i];
    // Names past the shown ones are still added up, so no users drop out of the table: 25 names
    // give 20 rows and one line for the other 5.
    if (i >= SHOWN_PROFILES) {
      ++unlisted_names;
      unlisted_users += p.users;
      continue;
    }
    report += format("  %7" PRIu64 "  %5u  ", p.users, unsigned{p.level}) +
              (p.listed ? profile_text(p.name)
                        : padded(profile_text(p.name), 10) + "  not in WCSEC.DES") +
              "\n";
  }
  if (unlisted_names != 0) {
    report += format("  %7" PRIu64 "         in %" PRIu64 " further names\n", unlisted_users,
                     unlisted_names);
  }
  // These were counted after the table of names was full, so they are kept apart from the unlisted
  // names above, which have a name and a level.
  if (profiles.others() != 0) {
    report += format("  %7" PRIu64 "         further names, more than %u: not looked up\n",
                     profiles.others(), static_cast<unsigned>(ProfileCounts::ROOM));
  }
  // Both must be empty: users counted only among the others are users all the same.
  if (found.empty() && profiles.others() == 0) report += "        0         (no users)\n";
  // The pronoun follows the number of names and the verb the number of users: one name held by 3
  // people gives "its 3 users get".
  if (profiles.lacking() != 0) {
    report += "  WCSEC.DES lacks " + plural(profiles.lacking(), "profile name", "profile names") +
              (profiles.lacking() == 1 ? ": its " : ": their ") +
              plural(profiles.lacking_users(), "user gets", "users get") + " level 10\n";
  }
  return report;
}

std::string conversion_section(const LayoutAnalysis& a) {
  const std::uint64_t records = a.records();
  const std::uint64_t written = a.written();
  std::string line = plural(records, "source record", "source records") + ": " + grouped(written) +
                     " to be written, " + grouped(records - written) + " skipped";
  line = "  " + line;
  // The reasons are given only when something was skipped, and each is shown even at 0.
  if (records != written) {
    const std::string which = "(NEWUSER " + grouped(a.counted(Mapped::NEWUSER)) +
                              ", DELETED USER " + grouped(a.counted(Mapped::DELETED_USER)) +
                              ", no name " + grouped(a.counted(Mapped::NO_NAME)) + ")";
    // The break is chosen by the width of both parts together with the blank between them, so the
    // bracketed reasons are moved down whole.
    line += (columns(line) + 1 + columns(which) <= report_width() ? " " : "\n    ") + which;
  }
  return "\nConversion\n" + line + "\n" + "  the destination will hold the sysop record and " +
         plural(written, "user record", "user records") + "\n\n";
}

std::string verdict_line(const Doubts& doubts, const LayoutAnalysis& a) {
  std::string verdict = "verdict: " + verdict_words(doubts);
  // The counts are added only to a verdict without doubts; otherwise the words for the doubts
  // stand alone.
  if (doubts.clean()) {
    verdict += ": " + plural(a.records(), "record", "records") + ", " +
               plural(a.written(), "user", "users") + " to be written";
  }
  return hanging(verdict, "", "  ");
}
