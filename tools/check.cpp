// tarnvale-check [--show N] [--map] [--color=WHEN] [--csv] SrcUsers
//
// Tells a sysop, before converting, whether WC40.DES fits the source users
// file: it reads both description files from the current directory with the
// converter's own readers and refusals, walks the source (read only, one
// record at a time) through the converter's own record mapping, and reports
// the fit, the values that look wrong for their kind, the signs of a field a
// byte off, a byte short or of the wrong kind, the security profiles and
// what the conversion will do. Exit status 0 when all fits and looks right,
// 1 when the converter would refuse, 2 when something looks wrong, 64 for a
// command line it cannot use.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "convert/field_kinds.h"
#include "describe/description_lines.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "dos/dos.h"
#include "dos/errors.h"
#include "dos/terminal.h"
#include "dos/wide_console.h"
#include "dosclass/file_object.h"
#include "dosclass/find.h"
#include "dosclass/primitives.h"
#include "file_access.h"
#include "layout_signals.h"
#include "layout_verdict.h"
#include "options.h"
#include "progress.h"
#include "record_fields.h"
#include "records/descriptions.h"
#include "records/record_buffer.h"
#include "records/record_mapper.h"
#include "records/source_walk.h"
#include "text/ascii.h"
#include "tool_support.h"
#include "userrec/user_record.h"

namespace {

constexpr int kExitFine = 0;
constexpr int kExitRefused = 1;
constexpr int kExitDoubtful = 2;

// The profile names listed one by one, the most frequent.
constexpr std::size_t kShownProfiles = 20;
// The bytes of a field shown in hex by --show.
constexpr std::size_t kShownBytes = 32;

void print(const std::string& text) {
  wide_console::write(text);
}

// Where the report goes: standard output, or standard error beside a CSV
// stream, which holds nothing but the figures.
bool to_errors = false;

void say(const std::string& text) {
  if (to_errors) {
    std::fputs(text.c_str(), stderr);
  } else {
    print(text);
  }
}

// The converter's refusal: its message, the reason line where there is one,
// and the verdict.
int refuse(const char* message, const char* reason, const char* verdict) {
  // Built as one string and written through say, so that with --csv a refusal stays out of the
  // figures. The status is returned for main to pass on at once.
  std::string out = std::string(message) + "\n";
  // A null or an empty reason adds no line, so callers can hand over a possibly empty detail
  // without testing it.
  if (reason != nullptr && *reason != '\0') out += std::string("        (") + reason + ")\n";
  say(out + "verdict: " + verdict + "\n");
  return kExitRefused;
}

// A CSV cell that a spreadsheet would take for a formula is made a text.
std::string csv_cell(const std::string& text) {
  // The test for empty text has to come first: strchr also finds the terminating zero, so an empty
  // cell would turn into a lone quote. A kind of -1 becomes '-1.
  if (!text.empty() && std::strchr("=+-@\t\r", text[0]) != nullptr) return "'" + text;
  return text;
}

// ---- What lands ----------------------------------------------------------

void show_record(std::uint64_t number, std::uint64_t at, Skip skip, const Layout& layout,
                 const std::uint8_t* body, const UserRecord& record) {
  std::string out = format("record %" PRIu64 " (body at byte %" PRIu64 "): %s\n", number, at,
                           skip == WRITTEN ? "written" : "skipped, ");
  // The line already ends in a newline, so the name of the skip goes in just before it, after
  // "skipped, ".
  if (skip != WRITTEN) out.insert(out.size() - 1, SKIP_NAMES[skip]);
  for (const RecordField& f : RECORD_FIELDS) {
    std::string source;
    std::string hex;
    // A negative slot marks a value that no FIELD line describes: the security name, taken from
    // its fixed place in the body. It must not be used as an index into layout.fields.
    if (f.slot < 0) {
      source = "bytes 145-154";
      hex = hex_bytes(body + SECURITY_NAME_OFFSET, SECURITY_NAME_SIZE);
    } else {
      const SourceField& s = layout.fields[f.slot];
      source = format("FIELD[%d]", f.slot);
      // Nothing is read for such a field, so its POS is not used to fetch bytes; the text tells a
      // field left out of the description from one that is set to zero.
      if (source_bytes(s.TYPE, s.SIZE) == READS_NOTHING) {
        hex = s.TYPE == FIELD_NONE ? "(not described)" : "(zero)";
      } else {
        const std::uint32_t width = bytes_read(s, body);
        // Only the hex is cut, not the width that is reported: a field of 40 bytes shows its first
        // 32 and then " ... (40 bytes)".
        const std::size_t n = std::min<std::size_t>(width, kShownBytes);
        hex = hex_bytes(body + s.POS, n);
        if (n < width) hex += format(" ... (%u bytes)", static_cast<unsigned>(width));
      }
    }
    out += "  " + padded(source, 14) + padded(f.name, 15) + padded(shown_value(f, record), 32) +
           "  " + hex + "\n";
  }
  // Goes straight to standard output, which is free for it because read_options refuses --show
  // together with --csv.
  print(out);
}

// ---- The report ----------------------------------------------------------

std::string fraction(std::uint64_t part, std::uint64_t whole) {
  // `whole` must not be zero. The caller passes a remainder that is not zero, as part of a
  // record's length.
  const double f = static_cast<double>(part) / static_cast<double>(whole);
  // Rounding must not turn a remainder into none or into a whole record: 1 byte of 400 would print
  // as 0.00 and 399 of 400 as 1.00, so both ends are put in words. 100 of 400 gives 0.25.
  if (f < 0.005) return "under 0.01";
  if (f > 0.995) return "over 0.99";
  return format("%.2f", f);
}

// Wraps a text to lines of at most `width` columns, each after `indent`.
std::string wrapped(const std::string& text, const char* indent, std::size_t width = 78) {
  std::string out;
  std::string line;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(' ', from);
    // The last word has no space after it and runs to the end; `from` then lands one past the end,
    // which stops the loop.
    if (to == std::string::npos) to = text.size();
    const std::string word = text.substr(from, to - from);
    // The 1 is the space before the word. With an indent of 2 and a line of 70 columns, a word of
    // 5 just fits in 78 and a word of 6 starts a new line. A word wider than the whole line is not
    // split: it stands on a line of its own and sticks out.
    if (!line.empty() && columns(indent) + columns(line) + 1 + columns(word) > width) {
      out += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    from = to + 1;
  }
  // Writes the last line, which no further word has pushed out. An empty text gives no line at
  // all, not even the indent.
  if (!line.empty()) out += indent + line + "\n";
  return out;
}

// ---- The command line ----------------------------------------------------

struct Options {
  bool csv = false;
  bool map = false;
  // The number of records to show, counted from the first; 0 shows none.
  std::uint64_t show = 0;
  ColourChoice colour = ColourChoice::Auto;
  // Not const, because main turns the name to upper case in place.
  char* path = nullptr;
};

constexpr const char* kTool = "tarnvale-check";

const char* const kAbout =
    "Tells, before converting, whether WC40.DES fits the source users file: it\n"
    "reads both description files from the current directory as the converter\n"
    "does, walks the source through the converter's own mapping, and reports the\n"
    "fit, the values that look wrong for their kind, the signs of a field a byte\n"
    "off, a byte short or of the wrong kind, the security profiles and what the\n"
    "conversion will do. Exit status 0: it fits and looks right; 1: the converter\n"
    "would refuse; 2: something looks wrong; 64: a wrong option.\n";

// Reads the command line into `o`: nothing when the check goes on, else the
// exit status (after --help, --version or a usage error).
std::optional<int> read_options(int argc, char** argv, Options& o) {
  CommandLine cl(kTool, "[OPTION]... SrcUsers", kAbout,
                 {
                     {"show", "N", "the first N records, as the converter will write them"},
                     {"map", nullptr, "a picture of which field reads each byte of a record"},
                     {"color", "WHEN", "colour the map: auto (on a terminal), always, never"},
                     {"csv", nullptr, "the field figures as CSV (RFC 4180)"},
                 });
  // Each step below may end the run with a status of its own, and the first one that does wins.
  if (std::optional<int> status = cl.parse(argc, argv)) return status;
  if (auto refused = cl.require_operands(1, 1, "one source users file, SrcUsers")) return refused;
  // The CSV holds the field figures alone.
  if (auto refused = cl.refuse_together("show", "csv")) return refused;
  if (auto refused = cl.refuse_together("map", "csv")) return refused;
  // There is an operand to take only because require_operands has passed. main writes through this
  // pointer and uses it after `cl` is gone, so it has to point at writable text that outlives
  // `cl`, as the argv strings do.
  o.path = const_cast<char*>(cl.operands()[0]);
  o.csv = cl.has("csv");
  o.map = cl.has("map");
  if (const char* n = cl.value("show")) {
    // A count larger than the file is no error: the walk ends at the last record anyway.
    const std::optional<std::uint64_t> count = whole_number(n, UINT64_MAX);
    if (!count)
      return cl.usage_error(std::string("--show needs a number of records, not '") + n + "'");
    o.show = *count;
  }
  if (const char* when = cl.value("color")) {
    // Copied into a std::string so that == compares the characters and not the pointers.
    const std::string w = when;
    if (w == "auto") {
      o.colour = ColourChoice::Auto;
    } else if (w == "always") {
      o.colour = ColourChoice::Always;
    } else if (w == "never") {
      o.colour = ColourChoice::Never;
    } else {
      return cl.usage_error("--color takes auto, always or never, not '" + w + "'");
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  dos::prepare_process();
  Options o;
  if (std::optional<int> status = read_options(argc, argv, o)) return *status;
  const bool csv = o.csv;
  // Set before the first refusal can be said, so that even a missing source file leaves standard
  // output empty with --csv.
  to_errors = csv;
  char* path = o.path;

  // The source is named and found as the converter finds it.
  for (char* c = path; *c != '\0'; ++c)
    *c = ascii_upper(*c);
  // 0xFF is the answer for no match. This comes before the descriptions are read, so a missing
  // source is reported even where the descriptions are bad too.
  if (find_first_match(path) == 0xFF) {
    return refuse("Error!  Source Users File Doesn't Exist!", path,
                  "there is no source users file to check");
  }
  Layout layout;
  SecurityTable security;
  // On success this leaves `layout` and `security` filled; everything below relies on both, so a
  // refusal ends the run here.
  if (std::optional<DescriptionRefusal> refused = load_descriptions(layout, security)) {
    return refuse(refused->message.c_str(), refused->detail.c_str(),
                  (std::string("the converter refuses ") + refused->file).c_str());
  }

  const LayoutNumbers& n = layout.numbers;
  // The first term is widened so that the whole sum is done in 64 bits. This is the distance from
  // one record to the next, the record's own header and footer included.
  const std::uint64_t record_length = std::uint64_t{n.RHDR} + n.RSIZE + n.RFTR;
  // Finds what is no regular file, such as a directory or a pipe, before it is opened. The exact
  // reason goes to standard error, the converter's wording to the report.
  if (std::optional<std::string> why = input_refusal(path)) {
    file_error(kTool, path, *why);
    return refuse("Error!  Cannot read the Source Users File!", path,
                  "the source users file cannot be read");
  }
  BufferedFile source(nullptr);
  source.setName(path);
  const bool opened = source.open(path, OPEN_READ | OPEN_DENYNONE) == 0;
  // A failed opening is given the size -1, so that it and a failed size query share the branch
  // below.
  const std::int32_t size = opened ? source.size() : -1;
  if (size < 0) {
    // Comes first in this branch, because the test and the messages below read the recorded error.
    record_last_error();
    // The seek to the end is refused when the end lies past 2 GiB - 1.
    if (opened && last_error.code == dos::ERR_INVALID_FUNCTION) {
      std::fprintf(stderr,
                   "tarnvale-check: %s: 2 GiB or more, larger than the converter can read\n", path);
      return refuse("Error!  Cannot read the Source Users File!", path,
                    "the source users file is 2 GiB or more: the converter reads files of up to "
                    "2147483647 bytes");
    }
    std::fprintf(stderr, "tarnvale-check: %s: %s\n", path, last_error_reason().c_str());
    return refuse("Error!  Cannot read the Source Users File!", path,
                  "the source users file cannot be read");
  }

  std::string report = format(
      "%s: %" PRId32 " bytes, laid out by WC40.DES, levels from WCSEC.DES\n\nFit\n", path, size);
  // The bytes that belong to no record: the file's own header and footer.
  const std::uint64_t ends = std::uint64_t{n.FHDR} + n.FFTR;
  const std::string record_sizes =
      format("%" PRIu64 " bytes (RHDR %u + RSIZE %u + RFTR %u)", record_length, unsigned{n.RHDR},
             unsigned{n.RSIZE}, unsigned{n.RFTR});
  // Must be settled before the records are counted, as there is no room for any. With FHDR 512 and
  // FFTR 128 a file of 600 bytes falls 40 short of 640. The cast is sound because negative sizes
  // have been dealt with above.
  if (static_cast<std::uint64_t>(size) < ends) {
    report +=
        format("  FHDR %u + FFTR %u = %" PRIu64 " bytes, more than the file holds: %" PRIu64
               " bytes missing\n",
               unsigned{n.FHDR}, unsigned{n.FFTR}, ends, ends - static_cast<std::uint64_t>(size));
    say(report +
        "verdict: the converter cannot convert this file: it is shorter than its header and "
        "footer\n");
    return kExitRefused;
  }
  const SourceExtent extent = source_extent(size, n);
  const std::uint64_t records = extent.records;
  const std::uint64_t left_over = extent.left_over;
  report += format("  FHDR %u + %" PRIu64 " records of %s + FFTR %u = %" PRIu64 " bytes\n",
                   unsigned{n.FHDR}, records, record_sizes.c_str(), unsigned{n.FFTR},
                   ends + records * record_length);
  if (left_over == 0) {
    report += format("  fits: %" PRIu64 " records\n", records);
  } else {
    // The remainder is told both ways, since either may point at the wrong size. With records of
    // 200 bytes and 50 left over it reads 0.25 of a record, or 150 bytes missing. A remainder does
    // not stop the check; it becomes a doubt in the verdict.
    report +=
        "  does not fit: " + plural(left_over, "byte", "bytes") + " left over (" +
        fraction(left_over, record_length) + " of a record), or " +
        plural(record_length - left_over, "byte", "bytes") + " missing for one more record\n" +
        "  A remainder is the strongest sign of a wrong layout: the sizes in WC40.DES do not\n"
        "  match this file. The converter ignores the remainder.\n";
  }
  // Printed before the walk, so that the fit stands above the records of --show and is on the
  // screen while a long file is read. With --csv this part is dropped.
  if (!csv) print(report);
  // Emptied so that the later sections, which collect in the same string, do not repeat the fit.
  report.clear();

  // The walk of the converter, record by record, without the destination.
  LayoutAnalysis analysis(layout);
  ProfileCounts profiles(security);
  // The walk works on this memory through a bare pointer, so the vector must live as long as
  // `walk` and must not be resized.
  std::vector<std::uint8_t> buffer(SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE, 0);
  SourceWalk walk(source, n, buffer.data());
  // The file header has to be passed before the first body. If that fails the loop does not run at
  // all, and the fault is reported after it.
  bool read_fault = !walk.read_file_header();
  UserRecord record;
  // One record serves the whole walk: it is filled as the sysop record and prepared for users
  // once, then handed to the mapper for each source record. Moving these calls into the loop would
  // reset it between users.
  fill_sysop_record(record, "");
  prepare_user_records(record);
  RecordMapper mapper(layout, security);
  if (o.show != 0 && records != 0) print("\nRecords, as the converter will write them\n");
  // Nothing else is written while the records are read, unless they are shown.
  Progress progress(kTool, "records", records, o.show == 0 && terminal::error_is_terminal());
  // Counts from 1, as the records are numbered for the reader. Each round reads a body and then
  // its footer, and that order keeps the walk in step with the file.
  for (std::uint64_t r = 1; r <= records && !read_fault; ++r) {
    progress.update(r);
    if (!walk.read_body()) {
      read_fault = true;
      break;
    }
    const Mapped mapped = mapper.map(walk.body(), record);
    // A mapping that fails ends the walk just as a failed read does and leads to the same refusal.
    if (mapped == Mapped::FAILED) {
      read_fault = true;
      break;
    }
    // Skipped records are added too, with a flag that tells them apart. last_skip speaks of the
    // record added last, so it can be asked only after this call.
    analysis.add(walk.body(), record, mapped == Mapped::USER);
    const Skip skip = analysis.last_skip();
    // Only records that will be written count, so the profile table does not mention names that
    // belong to deleted or nameless users alone.
    if (skip == WRITTEN) profiles.count(walk.body(), record.securityLevel);
    if (r <= o.show) {
      // Where the body starts in the file, counted from 0. With FHDR 100, RHDR 4 and records of
      // 210 bytes, the body of record 3 is at 100 + 2 * 210 + 4 = 524.
      show_record(r, std::uint64_t{n.FHDR} + (r - 1) * record_length + n.RHDR, skip, layout,
                  walk.body(), record);
    }
    // Read for skipped records as well, otherwise the next body would start at the wrong byte.
    if (!walk.read_footer()) {
      read_fault = true;
      break;
    }
  }
  // Takes the progress display away before anything else is written, be it the refusal or the
  // report.
  progress.clear();
  // Figures from part of a file are not reported. The fit, and the records of --show up to the
  // fault, may already have been printed.
  if (read_fault) {
    return refuse("Error!  Cannot read the Source Users File!", path,
                  "the source users file cannot be read through");
  }

  const std::vector<Profile> found = profiles.sorted();
  const std::uint64_t lacking = profiles.lacking();
  const std::vector<Finding> findings = analysis.findings();
  const std::uint64_t written = analysis.skipped(WRITTEN);

  if (csv) {
    // The fault columns are named from FAULT_KEYS and filled from by_fault, so the two must keep
    // the same order. Lines end in CR LF, as RFC 4180 has it.
    std::string out = "field,kind,pos,size,bytes,into,records,odd";
    for (const char* key : FAULT_KEYS)
      out += std::string(",") + key;
    out += ",too_wide,first_odd_records\r\n";
    for (const FieldFigures& f : analysis.figures()) {
      const SourceField& s = layout.fields[f.slot];
      const LayoutAnalysis::Bytes b = analysis.field_bytes(f.slot);
      // A field that reads nothing has no byte range worth giving: its bytes cell stays empty here
      // and is a dash in the report.
      const bool reads = source_bytes(s.TYPE, s.SIZE) != READS_NOTHING;
      // The kind is cast to a signed 16-bit number, so it can come out negative and start with a
      // minus; that is why it passes through csv_cell.
      out += format("FIELD[%d],", f.slot) +
             csv_cell(std::to_string(static_cast<std::int16_t>(s.TYPE))) +
             format(",%u,%u,", unsigned{s.POS}, unsigned{s.SIZE}) +
             (reads ? std::to_string(b.end - b.begin) : "") +
             format(",%s,%" PRIu64 ",%" PRIu64, f.into->name, records, f.odd);
      for (std::uint64_t c : f.by_fault)
        out += format(",%" PRIu64, c);
      out += format(",%" PRIu64 ",", f.too_wide);
      // The record numbers share one cell with spaces between them, as in 3 17 42, so that the
      // number of columns does not depend on how many there are.
      for (std::size_t i = 0; i < f.first_count; ++i)
        out += format(i == 0 ? "%" PRIu64 : " %" PRIu64, f.first[i]);
      out += "\r\n";
    }
    // Uses print, not say, which would send the figures to standard error in this mode.
    print(out);
  } else {
    report += format("\nFields, over %s\n", plural(records, "record", "records").c_str());
    report += "  field      kind   pos bytes  into             odd  first odd records\n";
    for (const FieldFigures& f : analysis.figures()) {
      const SourceField& s = layout.fields[f.slot];
      const LayoutAnalysis::Bytes b = analysis.field_bytes(f.slot);
      const bool reads = source_bytes(s.TYPE, s.SIZE) != READS_NOTHING;
      std::string line =
          format("  %-9s %5d %5u %5s  %-14s", format("FIELD[%d]", f.slot).c_str(),
                 static_cast<std::int16_t>(s.TYPE), unsigned{s.POS},
                 reads ? std::to_string(b.end - b.begin).c_str() : "-", f.into->name);
      // Asked before `reads`, so that a field left out of the description is not reported as one
      // set to zero.
      if (s.TYPE == FIELD_NONE) {
        line += "     -  not described: not converted";
      } else if (!reads) {
        line += "     -  zero: converted as zero or blanks";
      } else {
        line += format(" %5" PRIu64, f.odd);
        for (std::size_t i = 0; i < f.first_count; ++i)
          line += format(i == 0 ? "  %" PRIu64 : ", %" PRIu64, f.first[i]);
        // first holds only the earliest odd records; the dots tell that there are more than those
        // listed.
        if (f.odd > f.first_count) line += ", ...";
        std::string reasons;
        // Reasons that never occurred are left out. The first one opens the bracket, the later
        // ones add a comma, and the bracket is closed only if one was opened.
        for (int k = 0; k < FAULT_COUNT; ++k) {
          if (f.by_fault[k] == 0) continue;
          reasons += reasons.empty() ? " (" : ", ";
          reasons += format("%s %" PRIu64, FAULT_NAMES[k], f.by_fault[k]);
        }
        if (!reasons.empty()) line += reasons + ")";
      }
      report += line + "\n";
    }
    // The colour hangs on --color, on NO_COLOR and on what the console can do; wants_colour weighs
    // the three.
    if (o.map)
      report += "\n" + analysis.map(wants_colour(o.colour, std::getenv("NO_COLOR"),
                                                 wide_console::takes_colour()));

    if (!findings.empty()) {
      report += "\nWhat looks wrong\n";
      for (const Finding& f : findings)
        report += wrapped(f.what, "  ") + wrapped(f.look, "    ");
    }
    const std::vector<std::string> information = analysis.information();
    if (!information.empty()) {
      report += "\nInformation, whatever the description says\n";
      for (const std::string& line : information)
        report += wrapped(line, "  ");
    }

    report += "\nSecurity profiles of the users to be written (bytes 145 to 154)\n";
    report += "    users  level  profile\n";
    std::uint64_t unlisted_names = 0, unlisted_users = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const Profile& p = found[i];
      // Names past the first kShownProfiles are only added up: of 25 names, 20 get a line and the
      // other 5 share one line with the sum of their users.
      if (i >= kShownProfiles) {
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
    if (profiles.others() != 0) {
      report += format("  %7" PRIu64 "         further names, more than %u: not looked up\n",
                       profiles.others(), static_cast<unsigned>(ProfileCounts::kRoom));
    }
    // Both are tested because names that were not looked up are users too, though `found` does not
    // hold them.
    if (found.empty() && profiles.others() == 0) report += "        0         (no users)\n";
    if (lacking != 0) {
      report += "  WCSEC.DES lacks " + plural(lacking, "profile name", "profile names") +
                ": their " + plural(profiles.lacking_users(), "user gets", "users get") +
                " level 10\n";
    }

    report += "\nConversion\n";
    report += format("  %s: %" PRIu64 " to be written, %" PRIu64 " skipped",
                     plural(records, "source record", "source records").c_str(), written,
                     records - written);
    // The brackets split up the difference between records read and records written, so they are
    // left out when nothing was skipped.
    if (records != written) {
      report += format(" (NEWUSER %" PRIu64 ", DELETED USER %" PRIu64 ", no name %" PRIu64 ")",
                       analysis.skipped(SKIP_NEWUSER), analysis.skipped(SKIP_DELETED),
                       analysis.skipped(SKIP_NO_NAME));
    }
    report += "\n  the destination will hold the sysop record and " +
              plural(written, "user record", "user records") + "\n\n";
    print(report);
  }

  // The list decides both the wording and the exit status, so the two cannot disagree. It is made
  // in either mode, which gives --csv the same status as the full report.
  const std::vector<std::string> doubts = verdict_doubts(left_over, analysis, findings, profiles);
  std::string verdict;
  if (doubts.empty()) {
    verdict = format("verdict: fits and looks right: %s, %s to be written\n",
                     plural(records, "record", "records").c_str(),
                     plural(written, "user", "users").c_str());
  } else {
    verdict = "verdict: usable, but something looks wrong: ";
    for (std::size_t i = 0; i < doubts.size(); ++i)
      verdict += (i == 0 ? "" : "; ") + doubts[i];
    verdict += "\n";
  }
  // With --csv the verdict goes to standard error, after the figures.
  say(verdict);
  return doubts.empty() ? kExitFine : kExitDoubtful;
}
