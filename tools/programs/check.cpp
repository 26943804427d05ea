// tarnvale-check [--show N] [--map] [--color=WHEN] [--csv] SrcUsers
//
// Tells a sysop, before converting, whether WC40.DES fits the source users
// file: it reads both description files from the current directory with the
// converter's own readers and refusals, walks the source (read only, one
// record at a time) through the converter's own record mapping, and reports
// the fit, the values that look wrong for their kind, the signs of a field a
// byte off, a byte short or of the wrong kind, the security profiles and
// what the conversion will do.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/findings.h"
#include "analysis/record_judge.h"
#include "analysis/verdict.h"
#include "cli/colour.h"
#include "cli/exit_status.h"
#include "cli/file_access.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/width.h"
#include "dos/dos.h"
#include "dos/errors.h"
#include "dos/terminal.h"
#include "dos/wide_console.h"
#include "dosclass/file_object.h"
#include "dosclass/primitives.h"
#include "records/descriptions.h"
#include "records/record_buffer.h"
#include "records/source_walk.h"
#include "report/check_report.h"
#include "report/field_map.h"
#include "report/note_words.h"
#include "report/text.h"
#include "text/ascii.h"

namespace {

constexpr const char* TOOL = "tarnvale-check";

const char* const ABOUT =
    "Tells, before converting, whether WC40.DES fits the source users file: it\n"
    "reads both description files from the current directory as the converter\n"
    "does, walks the source through the converter's own mapping, and reports the\n"
    "fit, the values that look wrong for their kind, the signs of a field a byte\n"
    "off, a byte short or of the wrong kind, the security profiles and what the\n"
    "conversion will do. Exit status 0: it fits and looks right; 1: the converter\n"
    "would refuse; 2: something looks wrong; 64: a wrong option.\n";

struct Options {
  bool csv = false;
  bool map = false;
  std::uint64_t show = 0;
  bool show_passwords = false;
  ColourChoice colour = ColourChoice::AUTO;
  std::string path;
};

// Nothing when the check goes on, else the exit status (after --help,
// --version or a usage error).
std::optional<int> read_options(int argc, char** argv, Options& o) {
  CommandLine cl(TOOL, "[OPTION]... SrcUsers", ABOUT,
                 {
                     {"show", "N", "the first N records, as the converter will write them"},
                     {"show-passwords", nullptr, "with --show: the passwords, not ********"},
                     {"map", nullptr, "a picture of which field reads each byte of a record"},
                     {"color", "WHEN", "colour the map: auto (on a terminal), always, never"},
                     {"csv", nullptr, "the field figures as CSV (RFC 4180)"},
                 });
  if (std::optional<int> status = cl.parse(argc, argv)) return status;
  if (auto refused = cl.require_operands(1, 1, "one source users file, SrcUsers")) return refused;
  // The CSV holds the field figures alone.
  if (auto refused = cl.refuse_together("show", "csv")) return refused;
  if (auto refused = cl.refuse_together("map", "csv")) return refused;
  o.path = cl.operands()[0];
  o.csv = cl.has("csv");
  o.map = cl.has("map");
  o.show_passwords = cl.has("show-passwords");
  if (const char* n = cl.value("show")) {
    const std::optional<std::uint64_t> count = whole_number(n, UINT64_MAX);
    if (!count)
      return cl.usage_error(std::string("--show needs a number of records, not '") + n + "'");
    o.show = *count;
  }
  if (const char* when = cl.value("color")) {
    const std::optional<ColourChoice> choice = colour_choice(when);
    if (!choice) {
      return cl.usage_error(std::string("--color takes auto, always or never, not '") + when + "'");
    }
    o.colour = *choice;
  }
  return std::nullopt;
}

// The report goes to standard output; beside a CSV stream, which holds
// nothing but the figures, to standard error.
class Report {
 public:
  explicit Report(bool csv) : csv_(csv) {}
  bool csv() const { return csv_; }
  void print(const std::string& text) const { wide_console::write(text); }
  void say(const std::string& text) const {
    if (csv_) {
      std::fputs(text.c_str(), stderr);
    } else {
      print(text);
    }
  }
  int refuse(const std::string& message, const std::string& reason,
             const std::string& verdict) const {
    say(refusal_text(message, reason, verdict));
    return STATUS_FAILED;
  }

 private:
  bool csv_;
};

std::string current_directory() {
  std::error_code failed;
  const std::filesystem::path here = std::filesystem::current_path(failed);
  return failed ? std::string(".") : here.string();
}

constexpr const char* CANNOT_READ = "Error!  Cannot read the Source Users File!";

// Opens the source as the converter does and measures it: its size, or
// nothing after the refusal.
std::optional<std::int32_t> open_source(BufferedFile& source, const char* path, const Report& out) {
  if (std::optional<std::string> why = input_refusal(path)) {
    file_error(TOOL, path, *why);
    out.refuse(CANNOT_READ, path, "the source users file cannot be read");
    return std::nullopt;
  }
  source.setName(path);
  const bool opened = source.open(path, OPEN_READ | OPEN_DENYNONE) == 0;
  const std::int32_t size = opened ? source.size() : -1;
  if (size >= 0) return size;
  record_last_error();
  // The seek to the end is refused when the end lies past 2 GiB - 1.
  if (opened && last_error.code == dos::ERR_INVALID_FUNCTION) {
    file_error(TOOL, path, "2 GiB or more, larger than the converter can read");
    out.refuse(CANNOT_READ, path,
               "the source users file is 2 GiB or more: the converter reads files of up to "
               "2147483647 bytes");
  } else {
    file_error(TOOL, path, last_error_reason());
    out.refuse(CANNOT_READ, path, "the source users file cannot be read");
  }
  return std::nullopt;
}

// The walk of the converter, record by record, without the destination:
// false when a record cannot be read through or mapped.
// Whether the file's header ends in, or its footer begins with, what reads
// as a record.
struct FileEnds {
  bool header = false;
  bool footer = false;
};

// Whether the record's length of bytes at `record` reads as a user's record
// whose profile WCSEC.DES names.
bool reads_as_record(const std::uint8_t* record, const LayoutNumbers& n, RecordJudge& judge) {
  std::vector<std::uint8_t> body(std::size_t{n.RSIZE} + SOURCE_RECORD_GUARD_SIZE, 0);
  std::copy(record + n.RHDR, record + n.RHDR + n.RSIZE, body.begin());
  return judge.reads_as_user(body.data());
}

bool judge_records(BufferedFile& source, const Layout& layout, const SourceExtent& extent,
                   const Options& o, RecordJudge& judge, FileEnds& ends) {
  const std::uint64_t show = o.show;
  const LayoutNumbers& n = layout.numbers;
  std::vector<std::uint8_t> buffer(SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE, 0);
  SourceWalk walk(source, n, buffer.data());
  const bool header_read = walk.read_file_header();
  if (show != 0 && extent.records != 0) {
    wide_console::write("\nRecords, as the converter will write them\n");
  }
  if (!header_read) return false;
  const std::uint32_t record_length = std::uint32_t{n.RHDR} + n.RSIZE + n.RFTR;
  // A header long enough to end in a record may have taken in the first.
  ends.header = n.FHDR >= record_length &&
                reads_as_record(buffer.data() + (n.FHDR - record_length), n, judge);
  judge.expect(extent.records);
  // Nothing else is written while the records are read, unless they are shown.
  Progress progress(TOOL, "records", extent.records, show == 0 && terminal::error_is_terminal());
  for (std::uint64_t r = 1; r <= extent.records; ++r) {
    progress.update(r);
    if (!walk.read_body()) return false;
    const Mapped verdict = judge.add(walk.body());
    if (verdict == Mapped::FAILED) return false;
    if (r <= show) {
      wide_console::write(shown_record(r, n.FHDR + (r - 1) * record_length + n.RHDR, verdict,
                                       layout, walk.body(), judge.record(), o.show_passwords));
    }
    if (!walk.read_footer()) return false;
  }
  // What lies behind the last record, read only where a record fits in it.
  if (extent.left_over + std::uint32_t{n.FFTR} >= record_length && record_length != 0) {
    std::vector<std::uint8_t> tail(record_length);
    ends.footer = source.read(tail.data(), static_cast<std::uint16_t>(record_length)) ==
                      static_cast<std::int32_t>(record_length) &&
                  reads_as_record(tail.data(), n, judge);
  }
  return true;
}

// The line of WC40.DES that set what a refused layout's reason names first:
// a field's POS or TYPE, or one of the five numbers; 0 for none.
std::uint32_t line_of_reason(const std::string& reason, const SettingLines& lines) {
  if (reason.rfind("FIELD[", 0) == 0) {
    const int slot = std::atoi(reason.c_str() + std::strlen("FIELD["));
    if (slot < 0 || slot >= SOURCE_FIELD_COUNT) return 0;
    const bool type = reason.find("].TYPE") != std::string::npos;
    return lines.fields[slot][type ? 2 : 0];
  }
  static const char* const KEYS[] = {"FHDR", "RHDR", "RSIZE", "RFTR", "FFTR"};
  // "RHDR + RSIZE + RFTR is 0": the record's body first.
  if (reason.find("RSIZE") != std::string::npos) return lines.numbers[2];
  for (std::size_t k = 0; k < std::size(KEYS); ++k) {
    if (reason.rfind(KEYS[k], 0) == 0) return lines.numbers[k];
  }
  return 0;
}

// Why a description file is refused, for standard error: "FILE[:LINE]:
// reason", then where the check looked and what to do.
void say_refused(const DescriptionRefusal& refused, const SettingLines& lines,
                 const std::string& source) {
  using Kind = LoadFailure::Kind;
  const LoadFailure& why = refused.failure;
  const bool layout = refused.file == std::string(SOURCE_DESCRIPTION_FILE);
  std::string at = refused.file;
  std::string reason = refused.reason;
  switch (why.kind) {
    case Kind::NONE:
      if (const std::uint32_t line = line_of_reason(refused.reason, lines)) {
        at += ":" + std::to_string(line);
      }
      break;
    case Kind::OPEN:
      reason = "cannot be opened: " + refused.reason;
      break;
    case Kind::HEADER:
      at += ":1";
      reason = std::string("the first line is not \"") + why.header + "\", as it must be";
      break;
    case Kind::READ:
      at += ":" + std::to_string(why.line);
      reason = "cannot be read: " + refused.reason.substr(refused.reason.find(": ") + 2);
      break;
    case Kind::LONG_LINE:
      at += ":" + std::to_string(why.line);
      reason = "the line is longer than " + std::to_string(why.limit) + " characters";
      break;
    case Kind::TOO_MANY_ENTRIES:
      at += ":" + std::to_string(why.line);
      reason = "one definition more than the table holds";
      break;
  }
  file_error(TOOL, at.c_str(), reason);
  std::string what;
  if (why.kind == Kind::OPEN) {
    what = "the check reads " + std::string(refused.file) + " from the current directory, " +
           current_directory() + "; ";
    what += layout ? "make one with 'tarnvale-describe " + source + " -o WC40.DES'"
                   : "copy the example WCSEC.DES of the package here and set its levels";
  } else {
    what = layout ? "see wc40.des(5); 'tarnvale-describe " + source +
                        " -o NEW.DES' proposes a description to compare"
                  : "see wcsec.des(5), or start from the example WCSEC.DES of the package";
  }
  std::fputs((std::string(TOOL) + ": " + what + "\n").c_str(), stderr);
}

// The lines of the description files not read as written, on standard
// error, as the sysop may see nothing else.
void say_notes(const DescriptionFileNotes& notes) {
  for (const std::string& line : notes_words(notes.source, notes.security))
    std::fputs((std::string(TOOL) + ": " + line + "\n").c_str(), stderr);
}

// Everything after the fit: the figures or the report's sections.
void report_on(const RecordJudge& judge, const std::vector<Finding>& findings,
               const DescriptionFileNotes& notes, const FileEnds& ends, const Options& o,
               const Report& out) {
  const LayoutAnalysis& a = judge.analysis();
  if (o.csv) {
    say_notes(notes);
    out.print(figures_csv(a));
    return;
  }
  std::string report = file_ends_section(ends.header, ends.footer, a.layout().numbers) +
                       notes_section(notes_words(notes.source, notes.security));
  report += fields_section(a);
  if (o.map) {
    report += "\n" + field_map(a, wants_colour(o.colour, std::getenv("NO_COLOR"),
                                               wide_console::takes_colour()));
  }
  report += findings_section(findings) + information_section(information_of(a, findings)) +
            profiles_section(judge.profiles()) + conversion_section(a);
  out.print(report);
}

}  // namespace

int main(int argc, char** argv) {
  dos::prepare_process();
  Options o;
  if (std::optional<int> status = read_options(argc, argv, o)) return *status;
  set_report_width(report_columns());
  const Report out(o.csv);

  // The source is named and found as the converter finds it.
  std::string path = o.path;
  ascii_upper_in_place(path.data());
  if (!path_exists(path.c_str())) {
    file_error(TOOL, o.path.c_str(), "no file or directory has this name, in any case");
    return out.refuse(SOURCE_MISSING_MESSAGE, path, "there is no source users file to check");
  }
  Layout layout;
  SecurityTable security;
  DescriptionFileNotes notes;
  if (std::optional<DescriptionRefusal> refused = load_descriptions(layout, security, &notes)) {
    say_notes(notes);
    say_refused(*refused, notes.source.lines, o.path);
    return out.refuse(refused->message, refused->detail,
                      std::string("the converter refuses ") + refused->file);
  }
  BufferedFile source(nullptr);
  const std::optional<std::int32_t> size = open_source(source, path.c_str(), out);
  if (!size) return STATUS_FAILED;
  const SourceExtent extent = source_extent(*size, layout.numbers);
  const std::string fit = fit_section(path.c_str(), *size, layout.numbers, extent);
  if (!extent.holds_ends) {
    out.say(fit);
    return STATUS_FAILED;
  }
  if (!o.csv) out.print(fit);

  // What tells the source as it was when opened from the source at the end.
  dos::FileStamp at_start;
  const bool stamped = !dos::services().stamp(source.stream().handle, at_start).carry;
  RecordJudge judge(layout, security);
  judge.given(notes.source.lines);
  FileEnds ends;
  if (!judge_records(source, layout, extent, o, judge, ends)) {
    record_last_error();
    // A read short of the size measured at the start: the file was cut.
    const bool cut = last_error.code == 0 || last_error.code == CODE_SHORT_READ;
    file_error(TOOL, o.path.c_str(),
               cut ? "the file ended early; it was shortened while the check read it"
                   : last_error_reason());
    return out.refuse(CANNOT_READ, path, "the source users file cannot be read through");
  }
  dos::FileStamp at_end;
  if (stamped &&
      (dos::services().stamp(source.stream().handle, at_end).carry || at_end != at_start)) {
    file_error(TOOL, o.path.c_str(),
               "it changed while the check read it; run again while no other program has it open");
    return out.refuse(CANNOT_READ, path, "the source users file changed while the check read it");
  }
  const std::vector<Finding> findings = findings_of(judge.analysis());
  report_on(judge, findings, notes, ends, o, out);
  Doubts doubts = doubts_of(extent.left_over, judge.analysis(), findings, judge.profiles());
  doubts.description_lines = notes_changing(notes.source, notes.security);
  doubts.record_in_header = ends.header;
  doubts.record_in_footer = ends.footer;
  out.say(verdict_line(doubts, judge.analysis()));
  return doubts.clean() ? STATUS_FINE : STATUS_DOUBTFUL;
}
