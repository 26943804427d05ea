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

#include "convert/mbf.h"
#include "dos/dos.h"
#include "dos/terminal.h"
#include "dos/wide_console.h"
#include "dosclass/primitives.h"
#include "file_access.h"
#include "options.h"
#include "progress.h"
#include "record_fields.h"
#include "text/cp437.h"
#include "tool_support.h"
#include "userrec/user_record.h"

namespace {

constexpr const char* kTool = "tarnvale-list";
constexpr std::size_t kRecordSize = sizeof(UserRecord);
constexpr const char* kMask = "********";
constexpr std::size_t kFieldCount = sizeof RECORD_FIELDS / sizeof RECORD_FIELDS[0];

enum class Format { Table, Csv, Json };

struct Options {
  Format format = Format::Table;
  bool raw = false;
  bool show_passwords = false;
  std::vector<const RecordField*> fields;  // shown, in this order
  std::optional<std::string> find;         // code page 437, letters folded
  std::uint64_t first = 0;
  // Stands for no upper limit; main compares it with the record count before adding 1, so it
  // cannot wrap.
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
  // The console is flushed even when the write failed, and the result is true only if both
  // succeeded. The buffer is emptied either way, so text that could not be written is not tried
  // again by the next flush or by the destructor.
  bool flush() {
    bool ok = raw_ ? wide_console::write_bytes(buffer_) : wide_console::write(buffer_);
    buffer_.clear();
    return wide_console::flush() && ok;
  }

 private:
  bool raw_;
  std::string buffer_;
};

// The table's columns: the field's width, or wider for its header and for
// what a number can show.
std::size_t column_width(const RecordField& f) {
  std::size_t width = 0;
  switch (f.shown) {
    case Shown::Text:
    case Shown::Password:
      width = f.width;
      break;
    case Shown::Date:
      width = 8;  // MM-DD-YY
      break;
    case Shown::Time:
      width = 5;
      break;
    case Shown::Byte:
      width = 3;
      break;
    case Shown::Word:
      width = 5;
      break;
    case Shown::Real:
      width = 11;
      break;
  }
  // The label's length is a lower bound for the width. header() relies on this when it subtracts
  // the label's length from the width: a smaller width would wrap the unsigned difference.
  const std::size_t header = std::strlen(f.label);
  return header > width ? header : width;
}

bool is_number(const RecordField& f) {
  return f.shown == Shown::Byte || f.shown == Shown::Word || f.shown == Shown::Real;
}

// Callers come here only for fields that is_number accepts, so the default case is Shown::Real.
std::string number_of(const RecordField& f, const std::uint8_t* p) {
  switch (f.shown) {
    case Shown::Byte:
      return std::to_string(p[0]);
    case Shown::Word:
      // The low byte comes first: the bytes 0x2C 0x01 give 0x2C + 0x100 = 300.
      return std::to_string(p[0] | p[1] << 8);
    default: {
      mbf_double real;
      std::memcpy(real.bytes, p, sizeof real.bytes);
      return std::to_string(get_mbf_double(real));
    }
  }
}

// The bytes a text field shows: the password masked, a date with its dashes.
std::string text_bytes(const RecordField& f, const std::uint8_t* p, const Options& o) {
  std::string t(reinterpret_cast<const char*>(p), f.width);
  while (!t.empty() && t.back() == ' ')
    t.pop_back();
  // The mask has the same length for each password, so it does not tell how long the password is.
  // A field of blanks only was trimmed to nothing above and stays empty, so a missing password can
  // still be told from a hidden one.
  if (f.shown == Shown::Password && !o.show_passwords && !t.empty()) return kMask;
  // "010295" becomes "01-02-95". A date that is not six characters long once its trailing blanks
  // are gone is shown as it stands, which leaves an odd value visible.
  if (f.shown == Shown::Date && t.size() == 6) {
    t = t.substr(0, 2) + "-" + t.substr(2, 2) + "-" + t.substr(4, 2);
  }
  return t;
}

std::string shown(const std::string& bytes, bool raw) {
  return shown_text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), raw);
}

// A CSV cell. One that a spreadsheet would take for a formula gets a leading
// quote mark, which it shows as text.
std::string csv_field(std::string text) {
  // The mark goes in before the test for quoting, so a cell can get both: =1,2 becomes '=1,2 and
  // then, because of the comma, "'=1,2".
  if (!text.empty() && std::strchr("=+-@\t\r", text[0]) != nullptr) text.insert(0, "'");
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // A quote mark inside a quoted cell is written twice, as RFC 4180 wants it.
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

// A JSON string of the bytes: code page 437 as its characters, or with
// `raw` each byte as the character of its own number; control characters,
// the quote and the backslash escaped.
std::string json_string(const std::string& bytes, bool raw) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char b : bytes) {
    if (b == '"' || b == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(b));
    } else if (is_control_byte(b) || (raw && b >= 0x80)) {
      out += "\\u00";
      out.push_back(digits[b >> 4]);
      out.push_back(digits[b & 0xF]);
    } else {
      append_utf8(out, unicode_from_cp437(b));
    }
  }
  return out + "\"";
}

// Whether the field holds what its kind allows.
bool looks_wrong(const RecordField& f, const std::uint8_t* p) {
  // Byte and Word fields end in the default case: any bit pattern is a valid number there, so they
  // can never look wrong.
  switch (f.shown) {
    case Shown::Text:
    case Shown::Password:
      for (std::size_t i = 0; i < f.width; ++i) {
        if (is_control_byte(p[i])) return true;
      }
      return false;
    case Shown::Date:
      return !is_six_digit_date(p);
    case Shown::Time:
      return !is_hh_mm(p);
    case Shown::Real:
      return packed_real_fault(p) != nullptr;
    default:
      return false;
  }
}

bool has_empty_name(const std::uint8_t* record) {
  // The first entry of RECORD_FIELDS has to be the user's name: this function, name_contains and
  // fit_to all take it by its index, not by its key.
  const RecordField& name = RECORD_FIELDS[0];
  // A NUL in the first byte makes the name empty whatever stands behind it. Otherwise the name is
  // empty when its shown text comes out with no characters.
  return record[name.offset] == 0 || shown_text(record + name.offset, name.width, true).empty();
}

// Stops at the first field that looks wrong, so main counts records and not fields: a record with
// three odd fields adds one.
bool has_odd_field(const std::uint8_t* record) {
  for (const RecordField& f : RECORD_FIELDS) {
    if (looks_wrong(f, record + f.offset)) return true;
  }
  return false;
}

// Code page 437 letters with a capital of their own, small then capital.
constexpr unsigned char kCasePairs[][2] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                           {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

unsigned char folded(unsigned char b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 'a' + 'A');
  for (const auto& pair : kCasePairs) {
    if (b == pair[0]) return pair[1];
  }
  // A byte without a pair stays as it is. Code page 437 has à (0x85) but no capital for it, so
  // that letter matches only itself.
  return b;
}

std::string folded(std::string text) {
  for (char& c : text)
    c = static_cast<char>(folded(static_cast<unsigned char>(c)));
  return text;
}

// `wanted` must already be folded, as read_options leaves it, since only the name is folded here.
// The search covers the full width of the field, padding included, and an empty `wanted` is found
// in every record.
bool name_contains(const std::uint8_t* record, const std::string& wanted) {
  const RecordField& name = RECORD_FIELDS[0];
  const std::string text =
      folded(std::string(reinterpret_cast<const char*>(record + name.offset), name.width));
  return text.find(wanted) != std::string::npos;
}

std::string header(const Options& o) {
  std::string line;
  switch (o.format) {
    case Format::Table:
      line = "   #";
      for (const RecordField* f : o.fields) {
        const std::size_t w = column_width(*f);
        line += "  ";
        // Labels of number columns are set to the right and the others to the left, as row() sets
        // the values below them.
        line += is_number(*f) ? std::string(w - std::strlen(f->label), ' ') + f->label
                              : padded(f->label, w);
      }
      while (!line.empty() && line.back() == ' ')
        line.pop_back();
      return line + "\n";
    case Format::Csv:
      line = "record";
      for (const RecordField* f : o.fields)
        line += std::string(",") + f->key;
      return line + "\r\n";
    case Format::Json:
      return {};
  }
  return {};
}

std::string row(std::uint64_t number, const std::uint8_t* record, const Options& o) {
  std::string line;
  switch (o.format) {
    case Format::Table: {
      line = std::to_string(number);
      // Record numbers are filled up to four places, the width that header() gives "#" and fit_to
      // counts for it. A longer number is not cut: record 10000 moves its row one column to the
      // right.
      line.insert(0, line.size() < 4 ? 4 - line.size() : 0, ' ');
      for (const RecordField* f : o.fields) {
        const std::uint8_t* p = record + f->offset;
        const std::size_t w = column_width(*f);
        line += "  ";
        if (is_number(*f)) {
          const std::string n = number_of(*f, p);
          line += std::string(n.size() < w ? w - n.size() : 0, ' ') + n;
        } else {
          const std::string t = shown(text_bytes(*f, p, o), o.raw);
          // Raw bytes take a column each; UTF-8 takes one a character.
          const std::size_t taken = o.raw ? t.size() : columns(t);
          line += t + std::string(taken < w ? w - taken : 0, ' ');
        }
      }
      // The padding of the last column is dropped, so a row ends with its last visible character,
      // as the header line does.
      while (!line.empty() && line.back() == ' ')
        line.pop_back();
      return line + "\n";
    }
    case Format::Csv:
      line = std::to_string(number);
      for (const RecordField* f : o.fields) {
        const std::uint8_t* p = record + f->offset;
        line += ",";
        line += csv_field(is_number(*f) ? number_of(*f, p) : shown(text_bytes(*f, p, o), o.raw));
      }
      return line + "\r\n";
    case Format::Json:
      line = "{\"record\":" + std::to_string(number);
      for (const RecordField* f : o.fields) {
        const std::uint8_t* p = record + f->offset;
        line += ",\"" + std::string(f->key) + "\":";
        // Numbers go in bare, as JSON numbers; texts, dates and times become strings.
        line += is_number(*f) ? number_of(*f, p) : json_string(text_bytes(*f, p, o), o.raw);
      }
      return line + "}\n";
  }
  return {};
}

// Whether `name` is the field's CSV and JSON key or its table header, either
// without regard to case.
bool names_field(const std::string& name, const RecordField& f) {
  auto same = [](const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (folded(static_cast<unsigned char>(a[i])) != folded(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  };
  return same(name, f.key) || same(name, f.label);
}

std::optional<int> chosen_fields(const CommandLine& cl, const char* list, Options& o) {
  std::string known;
  for (const RecordField& f : RECORD_FIELDS)
    known += std::string(known.empty() ? "" : ",") + f.key;
  std::string rest(list);
  for (;;) {
    // Each round takes the piece before the next comma. With "name,city" the first round takes
    // "name" and leaves "city"; the second finds no comma, takes all of the rest and returns.
    const std::size_t comma = rest.find(',');
    const std::string name = rest.substr(0, comma);
    const RecordField* found = nullptr;
    for (const RecordField& f : RECORD_FIELDS) {
      if (names_field(name, f)) found = &f;
    }
    if (found == nullptr) {
      return cl.usage_error("--fields: no field is named \"" + name + "\"; the fields are " +
                            known);
    }
    // The fields are compared, not the words typed, so naming one field once by its key and once
    // by its table header also counts as twice.
    for (const RecordField* f : o.fields) {
      if (f == found) return cl.usage_error("--fields: \"" + name + "\" is named twice");
    }
    o.fields.push_back(found);
    if (comma == std::string::npos) return std::nullopt;
    rest = rest.substr(comma + 1);
  }
}

std::optional<int> chosen_records(const CommandLine& cl, const char* range, Options& o) {
  const std::string text(range);
  const std::size_t dash = text.find('-');
  // Without a dash both ends are the whole text, so "7" gives 7 to 7. "7-" leaves `last` empty,
  // and b is then set to the highest number, whatever whole_number made of the empty text. "5-3"
  // is refused because A lies above B.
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
  // Makes main's closing line say how many of the file's records were listed, even when the range
  // covers them all.
  o.ranged = true;
  return std::nullopt;
}

// The table on a terminal: the name first, then the fields a sysop looks at
// most, then whatever else fits the width, shown in record order.
void fit_to(unsigned width, Options& o) {
  static const char* const kFirst[] = {"name",    "city",     "security_level",
                                       "date_87", "date_101", "date_185"};
  // `order` holds the fields by how much they matter: those of kFirst, then the others in record
  // order. It decides only which fields get room, not where they are shown.
  std::vector<const RecordField*> order;
  for (const char* key : kFirst) {
    for (const RecordField& f : RECORD_FIELDS) {
      if (std::strcmp(f.key, key) == 0) order.push_back(&f);
    }
  }
  for (const RecordField& f : RECORD_FIELDS) {
    bool listed = false;
    for (const RecordField* g : order)
      listed = listed || g == &f;
    if (!listed) order.push_back(&f);
  }
  bool chosen[kFieldCount] = {};
  std::size_t used = 4;  // the record number
  for (const RecordField* f : order) {
    const std::size_t w = 2 + column_width(*f);
    // The name is taken even when it is too wide. A field that does not fit is passed over, and a
    // narrower one further on may still get in. At width 40, a name column of 25 brings `used` to
    // 4 + 27 = 31; a column of 20 would need 53 and is left out, while one of 5 brings it to 38.
    if (f == &RECORD_FIELDS[0] || used + w <= width) {
      // The subtraction gives the field's index, which holds because `order` contains only
      // pointers into RECORD_FIELDS.
      chosen[f - RECORD_FIELDS] = true;
      used += w;
    }
  }
  o.fields.clear();
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (chosen[i]) o.fields.push_back(&RECORD_FIELDS[i]);
  }
}

const char* const kAbout =
    "Shows a Drovane users file as the board will: one row per 400-byte record,\n"
    "the sysop record first as record 0, texts in the board's own characters. On\n"
    "a terminal the table shows the fields that fit its width. Exit status 0: every\n"
    "record listed looks right; 1: the file cannot be listed; 2: a record listed\n"
    "has an empty name or a field that looks wrong; 64: a wrong option.\n";

// A value returned is the exit status with which main ends at once; nullopt means that `o` is
// filled in and the listing can go on.
std::optional<int> read_options(int argc, char** argv, Options& o) {
  CommandLine cl(kTool, "[OPTION]... DestUsers", kAbout,
                 {
                     {"csv", nullptr, "CSV (RFC 4180), a header row first"},
                     {"json", nullptr, "JSON Lines, one object a record"},
                     {"raw", nullptr, "the texts' bytes as they are, not as UTF-8"},
                     {"show-passwords", nullptr, "show the passwords, not ********"},
                     {"wide", nullptr, "every field, whatever the terminal's width"},
                     {"fields", "LIST", "these fields, in this order: name,city,..."},
                     {"find", "TEXT", "only records whose name holds TEXT, in any case"},
                     {"records", "A-B", "only records A to B (A alone, or A- to the end)"},
                 });
  if (std::optional<int> status = cl.parse(argc, argv)) return status;
  if (auto refused = cl.refuse_together("csv", "json")) return refused;
  // "wide" only lifts the fitting to the terminal's width, which CSV, JSON and a chosen list of
  // fields never go through, so it is refused beside them.
  if (auto refused = cl.refuse_together("wide", "csv")) return refused;
  if (auto refused = cl.refuse_together("wide", "json")) return refused;
  if (auto refused = cl.refuse_together("wide", "fields")) return refused;
  if (auto refused = cl.require_operands(1, 1, "one users file, DestUsers")) return refused;
  o.path = cl.operands()[0];
  o.raw = cl.has("raw");
  o.show_passwords = cl.has("show-passwords");
  if (cl.has("csv")) o.format = Format::Csv;
  if (cl.has("json")) o.format = Format::Json;
  if (const char* list = cl.value("fields")) {
    if (auto refused = chosen_fields(cl, list, o)) return refused;
  } else {
    for (const RecordField& f : RECORD_FIELDS)
      o.fields.push_back(&f);
    // The fitting is for a table with a known width. When the width is 0, every field stays in the
    // list.
    const unsigned width = terminal::output_columns();
    if (o.format == Format::Table && width != 0 && !cl.has("wide")) fit_to(width, o);
  }
  if (const char* text = cl.value("find")) {
    // Typed as UTF-8; bytes that are none are taken as they are.
    std::string bytes;
    if (cp437_from_utf8(text, bytes) == Cp437Text::NotUnicode) bytes = text;
    // Folded once here, since name_contains folds only the record's side of the comparison.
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
  if (!open_input(file, o.path, reason)) return file_error(kTool, o.path, reason);
  const std::int32_t size = file.size();
  // This has to come before the division below: kRecordSize is unsigned, so a negative size would
  // be converted to a huge positive number there.
  if (size < 0) return file_error(kTool, o.path, size_failure(o.path));
  // A file that is no whole number of records is no users file of the
  // board, and nothing of it is listed.
  if (size % kRecordSize != 0) {
    return file_error(kTool, o.path,
                      "it is " + std::to_string(size) + " bytes long, not a whole number of " +
                          std::to_string(kRecordSize) + "-byte records");
  }
  // Zero passes the test for whole records, so it needs one of its own. It also guarantees at
  // least one record, without which `records - 1` in the closing line would wrap.
  if (size == 0) {
    return file_error(kTool, o.path, "it is empty; a users file holds the sysop record first");
  }
  const std::uint64_t records = static_cast<std::uint64_t>(size) / kRecordSize;
  const std::uint64_t first = o.first;
  // `end` is one past the last record to list. Of 10 records, 3-5 gives 3 to 6 and 3- gives 3 to
  // 10. A range that starts behind the file, such as 12-15, gives an end of 10 below its first
  // record, so nothing is read and the listing has no rows.
  const std::uint64_t end = o.last < records ? o.last + 1 : records;

  // Created only after the file has passed its checks, so a refused file leaves no header on
  // standard output.
  Output out(o.raw);
  out.add(header(o));
  // Progress is meant to be seen only when standard error is a terminal and the listing goes
  // elsewhere; on the same screen the two would run into each other.
  const bool seen = terminal::error_is_terminal() && terminal::output_columns() == 0;
  Progress progress(kTool, "records", end > first ? end - first : 0, seen);
  std::uint64_t listed = 0, empty_names = 0, odd = 0;
  // Testing first < end before the seek also keeps the offset in range: `first` is then a record
  // of the file, so first * kRecordSize is less than the file's size, which fits 32 bits. A number
  // typed far beyond the end never reaches the multiplication.
  if (first < end &&
      file.seek(static_cast<std::int32_t>(first * kRecordSize), SEEK_FROM_START) < 0) {
    progress.clear();
    return file_error(kTool, o.path, "reading it: " + last_error_reason());
  }
  std::uint8_t record[kRecordSize];
  for (std::uint64_t number = first; number < end; ++number) {
    progress.update(number - first);
    if (file.read(record, kRecordSize) != static_cast<std::int32_t>(kRecordSize)) {
      progress.clear();
      // Writes out the rows gathered so far before the error is reported. Left to the destructor
      // of `out`, they would follow the message.
      out.flush();
      return file_error(kTool, o.path,
                        "reading record " + std::to_string(number) + ": " +
                            (last_error.code == CODE_SHORT_READ
                                 ? std::string("the file ended early; it was shortened meanwhile")
                                 : last_error_reason()));
    }
    // A record passed over here is not counted either, so its faults change neither the closing
    // line nor the exit status.
    if (o.find && !name_contains(record, *o.find)) continue;
    out.add(row(number, record, o));
    ++listed;
    const bool empty = has_empty_name(record);
    const bool wrong = has_odd_field(record);
    // A record can add to both counts. That does no harm to the exit status, which only asks
    // whether their sum is zero.
    empty_names += empty ? 1 : 0;
    odd += wrong ? 1 : 0;
  }
  progress.clear();

  std::string count;
  if (o.find || o.ranged) {
    count = std::to_string(listed) + " of " + plural(records, "record", "records") + " listed";
  } else {
    // Without --find or --records each record was listed, so the file's own total serves. One of
    // them is the sysop's: a file of 400 bytes holds 1 record and 0 users.
    count = plural(records, "record", "records") + " (the sysop record and " +
            plural(records - 1, "user", "users") + ")";
  }
  count += ": " + std::to_string(empty_names) + " with an empty name, " + std::to_string(odd) +
           " with an odd field\n";
  // The count belongs to the table a person reads. With CSV and JSON it goes to standard error, so
  // that standard output holds nothing but data for the program that reads it.
  if (o.format == Format::Table) {
    out.add("\n" + count);
  } else {
    std::fputs(count.c_str(), stderr);
  }
  // A failure of this last write takes precedence over status 2, because the listing is then
  // incomplete whatever its records look like.
  if (!out.flush()) return 1;
  return empty_names + odd != 0 ? 2 : 0;
}
