// tarnvale-list [OPTION]... DestUsers
//
// Shows a Drovane users file the way the board will: one row per 400-byte
// record, its texts in their own characters (code page 437 written as UTF-8,
// a control byte as \xNN), as a table, as CSV or as JSON Lines. Passwords
// are masked unless asked for. It ends with a count of the records, of those
// with an empty name and of those with a field that looks wrong.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/file_access.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "dos/dos.h"
#include "dos/terminal.h"
#include "dos/wide_console.h"
#include "dosclass/primitives.h"
#include "report/listing.h"
#include "report/record_fields.h"
#include "report/text.h"
#include "text/cp437.h"
#include "text/number_format.h"
#include "userrec/user_record.h"

namespace {

constexpr const char* TOOL = "tarnvale-list";
constexpr std::size_t RECORD_SIZE = sizeof(UserRecord);

struct Options {
  ListingForm form;
  std::optional<std::string> find;  // code page 437, letters folded
  std::uint64_t first = 0;
  std::uint64_t last = UINT64_MAX;
  bool ranged = false;
  const char* path = nullptr;
};

// Everything for standard output goes through one buffer, written out in
// large pieces.
class Output {
 public:
  explicit Output(bool raw) : raw_(raw) {}
  ~Output() { flush(); }
  void add(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= 65536) flush();
  }
  bool flush() {
    bool ok = raw_ ? wide_console::write_bytes(buffer_) : wide_console::write(buffer_);
    buffer_.clear();
    return wide_console::flush() && ok;
  }

 private:
  bool raw_;
  std::string buffer_;
};

// The fields' names, "userName,city,...", for the help and for a name that
// is none of them.
std::string field_names(const char* between) {
  std::string names;
  for (const RecordField& f : RECORD_FIELDS)
    names += (names.empty() ? "" : between) + std::string(f.name);
  return names;
}

std::optional<int> chosen_fields(const CommandLine& cl, const char* list, Options& o) {
  std::string rest(list);
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string name = rest.substr(0, comma);
    const RecordField* found = nullptr;
    for (const RecordField& f : RECORD_FIELDS) {
      if (names_field(name, f)) found = &f;
    }
    if (found == nullptr) {
      return cl.usage_error("--fields: no field is named \"" + name + "\"; the fields are " +
                            field_names(","));
    }
    for (const RecordField* f : o.form.fields) {
      if (f == found) return cl.usage_error("--fields: \"" + name + "\" is named twice");
    }
    o.form.fields.push_back(found);
    if (comma == std::string::npos) return std::nullopt;
    rest = rest.substr(comma + 1);
  }
}

// Why a range that begins past the last record lists nothing: "records 500
// to 600 lie past its end; it holds 201 records (0 to 200)".
std::string past_the_end(const Options& o, std::uint64_t records) {
  std::string range;
  if (o.first == o.last) {
    range = "record " + std::to_string(o.first) + " lies";
  } else if (o.last == UINT64_MAX) {
    range = "records from " + std::to_string(o.first) + " on lie";
  } else {
    range = "records " + std::to_string(o.first) + " to " + std::to_string(o.last) + " lie";
  }
  return range + " past its end; it holds " + counted(records, "record", "records") + " (" +
         (records == 1 ? "0" : "0 to " + std::to_string(records - 1)) + ")";
}

std::optional<int> chosen_records(const CommandLine& cl, const char* range, Options& o) {
  const std::string text(range);
  const std::size_t dash = text.find('-');
  const std::string first = text.substr(0, dash);
  const std::string last = dash == std::string::npos ? first : text.substr(dash + 1);
  const std::optional<std::uint64_t> a = whole_number(first.c_str(), UINT64_MAX);
  std::optional<std::uint64_t> b = whole_number(last.c_str(), UINT64_MAX);
  if (dash != std::string::npos && last.empty()) b = UINT64_MAX;
  if (!a || !b || *a > *b) {
    return cl.usage_error(std::string("--records ") + range +
                          ": give A-B, A or A-, record numbers as listed (0 is the sysop's), "
                          "A not above B");
  }
  o.first = *a;
  o.last = *b;
  o.ranged = true;
  return std::nullopt;
}

const char* const ABOUT =
    "Shows a Drovane users file as the board will: one row per 400-byte record,\n"
    "the sysop record first as record 0, texts in the board's own characters. On\n"
    "a terminal the table shows the fields that fit its width. Exit status 0: every\n"
    "record listed looks right; 1: the file cannot be listed, or holds none of the\n"
    "records asked for; 2: a record listed has an empty name or a field that looks\n"
    "wrong; 64: a wrong option.\n";

std::optional<int> read_options(int argc, char** argv, Options& o) {
  // Every field by the one name the table, CSV, JSON and --fields give it.
  const std::string about =
      ABOUT + std::string("\nThe fields, so named in every format and by --fields:\n") +
      wrapped(field_names(", "), "  ", 77);
  CommandLine cl(TOOL, "[OPTION]... DestUsers", about.c_str(),
                 {
                     {"csv", nullptr, "CSV (RFC 4180), a header row first"},
                     {"json", nullptr, "JSON Lines, one object a record"},
                     {"raw", nullptr, "the texts' bytes as they are, not as UTF-8"},
                     {"show-passwords", nullptr, "show the passwords, not ********"},
                     {"wide", nullptr, "every field, whatever the terminal's width"},
                     {"fields", "LIST", "these fields, in this order: userName,city,..."},
                     {"find", "TEXT", "only records whose name holds TEXT, in any case"},
                     {"records", "A-B", "only records A to B (A alone, or A- to the end)"},
                 });
  if (std::optional<int> status = cl.parse(argc, argv)) return status;
  if (auto refused = cl.refuse_together("csv", "json")) return refused;
  if (auto refused = cl.refuse_together("wide", "csv")) return refused;
  if (auto refused = cl.refuse_together("wide", "json")) return refused;
  if (auto refused = cl.refuse_together("wide", "fields")) return refused;
  if (auto refused = cl.require_operands(1, 1, "one users file, DestUsers")) return refused;
  o.path = cl.operands()[0];
  o.form.raw = cl.has("raw");
  o.form.show_passwords = cl.has("show-passwords");
  if (cl.has("csv")) o.form.format = ListingFormat::CSV;
  if (cl.has("json")) o.form.format = ListingFormat::JSON;
  if (const char* list = cl.value("fields")) {
    if (auto refused = chosen_fields(cl, list, o)) return refused;
  } else {
    for (const RecordField& f : RECORD_FIELDS)
      o.form.fields.push_back(&f);
    const unsigned width = terminal::output_columns();
    if (o.form.format == ListingFormat::TABLE && width != 0 && !cl.has("wide"))
      fit_to(width, o.form);
  }
  if (const char* text = cl.value("find")) {
    // Typed as UTF-8; bytes that are none are taken as they are.
    std::string bytes;
    if (cp437_from_utf8(text, bytes) == Cp437Text::NOT_UNICODE) bytes = text;
    o.find = folded(bytes);
  }
  if (const char* range = cl.value("records")) {
    if (auto refused = chosen_records(cl, range, o)) return refused;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  dos::prepare_process();
  Options o;
  if (std::optional<int> status = read_options(argc, argv, o)) return *status;

  BufferedFile file(nullptr);
  std::string reason;
  if (!open_input(file, o.path, reason)) return file_error(TOOL, o.path, reason);
  const std::int32_t size = file.size();
  if (size < 0) return file_error(TOOL, o.path, size_failure(o.path));
  // A file that is no whole number of records is no users file of the
  // board, and nothing of it is listed.
  if (size % RECORD_SIZE != 0) {
    return file_error(TOOL, o.path,
                      "it is " + counted(static_cast<std::uint64_t>(size), "byte", "bytes") +
                          " long, not a whole number of " + std::to_string(RECORD_SIZE) +
                          "-byte records");
  }
  if (size == 0) {
    return file_error(TOOL, o.path, "it is empty; a users file holds the sysop record first");
  }
  const std::uint64_t records = static_cast<std::uint64_t>(size) / RECORD_SIZE;
  // Asked for records the file does not hold, an empty listing would look
  // like a file without them; one that ends past the end lists what there is.
  if (o.first >= records) return file_error(TOOL, o.path, past_the_end(o, records));
  const std::uint64_t first = o.first;
  const std::uint64_t end = o.last < records ? o.last + 1 : records;

  Output out(o.form.raw);
  out.add(header(o.form));
  const bool seen = terminal::error_is_terminal() && terminal::output_columns() == 0;
  Progress progress(TOOL, "records", end > first ? end - first : 0, seen);
  std::uint64_t listed = 0, empty_names = 0, odd = 0;
  if (first < end &&
      file.seek(static_cast<std::int32_t>(first * RECORD_SIZE), SEEK_FROM_START) < 0) {
    progress.clear();
    return file_error(TOOL, o.path, "reading it: " + last_error_reason());
  }
  std::uint8_t record[RECORD_SIZE];
  for (std::uint64_t number = first; number < end; ++number) {
    progress.update(number - first);
    if (file.read(record, RECORD_SIZE) != static_cast<std::int32_t>(RECORD_SIZE)) {
      progress.clear();
      out.flush();
      return file_error(TOOL, o.path,
                        "reading record " + std::to_string(number) + ": " +
                            (last_error.code == CODE_SHORT_READ
                                 ? std::string("the file ended early; it was shortened meanwhile")
                                 : last_error_reason()));
    }
    if (o.find && !name_contains(record, *o.find)) continue;
    out.add(row(number, record, o.form));
    ++listed;
    const bool empty = has_empty_name(record);
    const bool wrong = has_odd_field(record);
    empty_names += empty ? 1 : 0;
    odd += wrong ? 1 : 0;
  }
  progress.clear();

  std::string count;
  if (o.find || o.ranged) {
    count = grouped(listed) + " of " + counted(records, "record", "records") + " listed";
  } else {
    count = counted(records, "record", "records") + " (the sysop record and " +
            counted(records - 1, "user", "users") + ")";
  }
  count +=
      ": " + grouped(empty_names) + " with an empty name, " + grouped(odd) + " with an odd field";
  if (o.form.format != ListingFormat::TABLE) {
    std::fputs((count + "\n").c_str(), stderr);
  } else if (const unsigned width = terminal::output_columns();
             width != 0 && count.size() >= width) {
    // Wider than the terminal's line leaves free, the totals go under what
    // they count.
    const std::size_t colon = count.find(": ");
    out.add("\n" + count.substr(0, colon + 1) + "\n" + count.substr(colon + 2) + "\n");
  } else {
    out.add("\n" + count + "\n");
  }
  if (!out.flush()) return STATUS_FAILED;
  return empty_names + odd != 0 ? STATUS_DOUBTFUL : STATUS_FINE;
}
