// list-users [--raw] [--csv | --json] [--show-passwords] DestUsers
//
// Shows a Drovane users file the way the board will: one row per 400-byte
// record, its texts in their own characters (code page 437 written as UTF-8,
// a control byte as \xNN), as a table, as CSV or as JSON Lines. Passwords
// are masked unless asked for. It ends with a count of the records, of those
// with an empty name and of those with a field that looks wrong.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "convert/mbf.h"
#include "dos/wide_console.h"
#include "record_fields.h"
#include "text/cp437.h"
#include "tool_support.h"
#include "userrec/user_record.h"

namespace {

constexpr std::size_t kRecordSize = sizeof(UserRecord);
constexpr const char* kMask = "********";

enum class Format { Table, Csv, Json };

struct Options {
  Format format = Format::Table;
  bool raw = false;
  bool show_passwords = false;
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
  const std::size_t header = std::strlen(f.label);
  return header > width ? header : width;
}

bool right_aligned(const RecordField& f) {
  return f.shown == Shown::Byte || f.shown == Shown::Word || f.shown == Shown::Real;
}

std::string number_of(const RecordField& f, const std::uint8_t* p) {
  switch (f.shown) {
    case Shown::Byte:
      return std::to_string(p[0]);
    case Shown::Word:
      return std::to_string(p[0] | p[1] << 8);
    default: {
      mbf_double real;
      std::memcpy(real.bytes, p, sizeof real.bytes);
      return std::to_string(get_mbf_double(real));
    }
  }
}

bool is_number(const RecordField& f) {
  return f.shown == Shown::Byte || f.shown == Shown::Word || f.shown == Shown::Real;
}

// The bytes a text field shows: the password masked, a date with its dashes.
std::string text_bytes(const RecordField& f, const std::uint8_t* p, const Options& o) {
  std::string t(reinterpret_cast<const char*>(p), f.width);
  while (!t.empty() && t.back() == ' ')
    t.pop_back();
  if (f.shown == Shown::Password && !o.show_passwords && !t.empty()) return kMask;
  if (f.shown == Shown::Date && t.size() == 6) {
    t = t.substr(0, 2) + "-" + t.substr(2, 2) + "-" + t.substr(4, 2);
  }
  return t;
}

std::string shown(const std::string& bytes, bool raw) {
  return shown_text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), raw);
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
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

std::string header(const Options& o) {
  std::string line;
  switch (o.format) {
    case Format::Table:
      line = "   #";
      for (const RecordField& f : RECORD_FIELDS) {
        const std::size_t w = column_width(f);
        line += "  ";
        line += right_aligned(f) ? std::string(w - std::strlen(f.label), ' ') + f.label
                                 : padded(f.label, w);
      }
      while (!line.empty() && line.back() == ' ')
        line.pop_back();
      return line + "\n";
    case Format::Csv:
      line = "record";
      for (const RecordField& f : RECORD_FIELDS)
        line += std::string(",") + f.key;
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
      line.insert(0, line.size() < 4 ? 4 - line.size() : 0, ' ');
      for (const RecordField& f : RECORD_FIELDS) {
        const std::uint8_t* p = record + f.offset;
        const std::size_t w = column_width(f);
        line += "  ";
        if (is_number(f)) {
          const std::string n = number_of(f, p);
          line += std::string(n.size() < w ? w - n.size() : 0, ' ') + n;
        } else {
          const std::string t = shown(text_bytes(f, p, o), o.raw);
          // Raw bytes take a column each; UTF-8 takes one a character.
          const std::size_t taken = o.raw ? t.size() : columns(t);
          line += t + std::string(taken < w ? w - taken : 0, ' ');
        }
      }
      while (!line.empty() && line.back() == ' ')
        line.pop_back();
      return line + "\n";
    }
    case Format::Csv:
      line = std::to_string(number);
      for (const RecordField& f : RECORD_FIELDS) {
        const std::uint8_t* p = record + f.offset;
        line += ",";
        line += is_number(f) ? number_of(f, p) : csv_field(shown(text_bytes(f, p, o), o.raw));
      }
      return line + "\r\n";
    case Format::Json:
      line = "{\"record\":" + std::to_string(number);
      for (const RecordField& f : RECORD_FIELDS) {
        const std::uint8_t* p = record + f.offset;
        line += ",\"" + std::string(f.key) + "\":";
        line += is_number(f) ? number_of(f, p) : json_string(text_bytes(f, p, o), o.raw);
      }
      return line + "}\n";
  }
  return {};
}

int usage() {
  std::fputs("Usage:  list-users [--raw] [--csv | --json] [--show-passwords] DestUsers\n", stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--show-passwords") == 0) {
      o.show_passwords = true;
    } else if (std::strcmp(a, "--raw") == 0) {
      o.raw = true;
    } else if (std::strcmp(a, "--csv") == 0 && o.format == Format::Table) {
      o.format = Format::Csv;
    } else if (std::strcmp(a, "--json") == 0 && o.format == Format::Table) {
      o.format = Format::Json;
    } else if (o.path == nullptr && a[0] != '-') {
      o.path = a;
    } else {
      return usage();
    }
  }
  if (o.path == nullptr) return usage();

  Output out(o.raw);
  std::FILE* file = std::fopen(o.path, "rb");
  if (file == nullptr) {
    out.add(std::string("Error!  Cannot open ") + o.path + "\n");
    return 1;
  }
  // The length first: a file that is no whole number of records is no users
  // file of the board, and nothing of it is listed.
  std::uint64_t length = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    length = end < 0 ? 0 : static_cast<std::uint64_t>(end);
  }
  std::rewind(file);
  if (length % kRecordSize != 0) {
    std::fclose(file);
    out.add(std::string("Error!  ") + o.path + " is " + std::to_string(length) +
            " bytes long, not a whole number of " + std::to_string(kRecordSize) +
            "-byte records.\n");
    return 1;
  }

  out.add(header(o));
  std::uint64_t records = 0, empty_names = 0, odd = 0;
  std::uint8_t record[kRecordSize];
  while (std::fread(record, 1, kRecordSize, file) == kRecordSize) {
    out.add(row(records, record, o));
    ++records;
    const RecordField& name = RECORD_FIELDS[0];
    if (record[name.offset] == 0 || shown_text(record + name.offset, name.width, true).empty()) {
      ++empty_names;
    }
    for (const RecordField& f : RECORD_FIELDS) {
      if (looks_wrong(f, record + f.offset)) {
        ++odd;
        break;
      }
    }
  }
  const bool read_failed = std::ferror(file) != 0 || records * kRecordSize != length;
  std::fclose(file);
  if (read_failed) {
    out.add(std::string("Error!  Cannot read ") + o.path + "\n");
    return 1;
  }

  std::string count = plural(records, "record", "records");
  if (records != 0) count += " (the sysop record and " + plural(records - 1, "user", "users") + ")";
  count += ": " + std::to_string(empty_names) + " with an empty name, " + std::to_string(odd) +
           " with an odd field\n";
  if (o.format == Format::Table) {
    out.add("\n" + count);
  } else {
    std::fputs(count.c_str(), stderr);
  }
  return out.flush() ? 0 : 1;
}
