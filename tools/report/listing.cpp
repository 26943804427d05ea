#include "report/listing.h"

#include <cstring>

#include "convert/dates.h"
#include "convert/mbf.h"
#include "report/text.h"
#include "text/ascii.h"

namespace {

constexpr const char* MASK = "********";
constexpr std::size_t FIELD_COUNT = sizeof RECORD_FIELDS / sizeof RECORD_FIELDS[0];

// The bytes a text field shows: the password masked, a date with its dashes.
std::string text_bytes(const RecordField& f, const std::uint8_t* p, const ListingForm& o) {
  std::string t(reinterpret_cast<const char*>(p), f.width);
  while (!t.empty() && t.back() == ' ')
    t.pop_back();
  if (f.shown == Shown::PASSWORD && !o.show_passwords && !t.empty()) return MASK;
  if (f.shown == Shown::DATE && t.size() == 6) {
    t = t.substr(0, 2) + "-" + t.substr(2, 2) + "-" + t.substr(4, 2);
  }
  return t;
}

std::string shown(const std::string& bytes, bool raw) {
  return shown_text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), raw);
}

// Whether the field holds what its kind allows.
bool looks_wrong(const RecordField& f, const std::uint8_t* p) {
  switch (f.shown) {
    case Shown::TEXT:
    case Shown::PASSWORD:
      for (std::size_t i = 0; i < f.width; ++i) {
        if (is_control_byte(p[i])) return true;
      }
      return false;
    case Shown::DATE:
      return !is_six_digit_date(p);
    case Shown::TIME:
      return !(is_time_of_day(p) && p[2] == ':');
    case Shown::REAL:
      return packed_real_fault(p) != PackedRealFault::NONE;
    default:
      return false;
  }
}

// Code page 437 letters with a capital of their own, small then capital.
constexpr unsigned char CASE_PAIRS[][2] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                           {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

unsigned char folded(unsigned char b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 'a' + 'A');
  for (const auto& pair : CASE_PAIRS) {
    if (b == pair[0]) return pair[1];
  }
  return b;
}

}  // namespace

std::size_t column_width(const RecordField& f) {
  // What a value of each kind shows at most: a text its field's width, a date
  // MM-DD-YY.
  static const std::size_t SHOWN[] = {0, 0, 8, 5, 3, 5, 11};
  const bool text = f.shown == Shown::TEXT || f.shown == Shown::PASSWORD;
  const std::size_t width = text ? f.width : SHOWN[static_cast<int>(f.shown)];
  const std::size_t header = std::strlen(f.name);
  return header > width ? header : width;
}

bool has_empty_name(const std::uint8_t* record) {
  const RecordField& name = RECORD_FIELDS[0];
  return record[name.offset] == 0 || shown_text(record + name.offset, name.width, true).empty();
}

bool has_odd_field(const std::uint8_t* record) {
  for (const RecordField& f : RECORD_FIELDS) {
    if (looks_wrong(f, record + f.offset)) return true;
  }
  return false;
}

std::string folded(std::string text) {
  for (char& c : text)
    c = static_cast<char>(folded(static_cast<unsigned char>(c)));
  return text;
}

bool name_contains(const std::uint8_t* record, const std::string& wanted) {
  const RecordField& name = RECORD_FIELDS[0];
  const std::string text =
      folded(std::string(reinterpret_cast<const char*>(record + name.offset), name.width));
  return text.find(wanted) != std::string::npos;
}

std::string header(const ListingForm& o) {
  std::string line;
  switch (o.format) {
    case ListingFormat::TABLE:
      line = "   #";
      for (const RecordField* f : o.fields) {
        const std::size_t w = column_width(*f);
        line += "  ";
        line += is_number(*f) ? std::string(w - std::strlen(f->name), ' ') + f->name
                              : padded(f->name, w);
      }
      while (!line.empty() && line.back() == ' ')
        line.pop_back();
      return line + "\n";
    case ListingFormat::CSV:
      line = "record";
      for (const RecordField* f : o.fields)
        line += std::string(",") + f->name;
      return line + "\r\n";
    case ListingFormat::JSON:
      return {};
  }
  return {};
}

std::string row(std::uint64_t number, const std::uint8_t* record, const ListingForm& o) {
  std::string line;
  switch (o.format) {
    case ListingFormat::TABLE: {
      line = std::to_string(number);
      line.insert(0, line.size() < 4 ? 4 - line.size() : 0, ' ');
      for (const RecordField* f : o.fields) {
        const std::uint8_t* p = record + f->offset;
        const std::size_t w = column_width(*f);
        line += "  ";
        if (is_number(*f)) {
          const std::string n = field_number(*f, p);
          line += std::string(n.size() < w ? w - n.size() : 0, ' ') + n;
        } else {
          const std::string t = shown(text_bytes(*f, p, o), o.raw);
          // Raw bytes take a column each; UTF-8 takes one a character.
          const std::size_t taken = o.raw ? t.size() : columns(t);
          line += t + std::string(taken < w ? w - taken : 0, ' ');
        }
      }
      while (!line.empty() && line.back() == ' ')
        line.pop_back();
      return line + "\n";
    }
    case ListingFormat::CSV:
      line = std::to_string(number);
      for (const RecordField* f : o.fields) {
        const std::uint8_t* p = record + f->offset;
        line += ",";
        line += csv_cell(is_number(*f) ? field_number(*f, p) : shown(text_bytes(*f, p, o), o.raw));
      }
      return line + "\r\n";
    case ListingFormat::JSON:
      line = "{\"record\":" + std::to_string(number);
      for (const RecordField* f : o.fields) {
        const std::uint8_t* p = record + f->offset;
        line += ",\"" + std::string(f->name) + "\":";
        line += is_number(*f) ? field_number(*f, p) : json_string(text_bytes(*f, p, o), o.raw);
      }
      return line + "}\n";
  }
  return {};
}

bool names_field(const std::string& name, const RecordField& f) {
  if (name.size() != std::strlen(f.name)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (folded(static_cast<unsigned char>(name[i])) !=
        folded(static_cast<unsigned char>(f.name[i]))) {
      return false;
    }
  }
  return true;
}

void fit_to(unsigned width, ListingForm& o) {
  static const char* const FIRST[] = {"userName", "city",    "securityLevel",
                                      "date87",   "date101", "date185"};
  std::vector<const RecordField*> order;
  for (const char* name : FIRST) {
    for (const RecordField& f : RECORD_FIELDS) {
      if (std::strcmp(f.name, name) == 0) order.push_back(&f);
    }
  }
  for (const RecordField& f : RECORD_FIELDS) {
    bool listed = false;
    for (const RecordField* g : order)
      listed = listed || g == &f;
    if (!listed) order.push_back(&f);
  }
  bool chosen[FIELD_COUNT] = {};
  std::size_t used = 4;  // the record number
  for (const RecordField* f : order) {
    const std::size_t w = 2 + column_width(*f);
    // A row that fills the last column wraps on many terminals, the Windows
    // console's among them.
    if (f == &RECORD_FIELDS[0] || used + w < width) {
      chosen[f - RECORD_FIELDS] = true;
      used += w;
    }
  }
  o.fields.clear();
  for (std::size_t i = 0; i < FIELD_COUNT; ++i) {
    if (chosen[i]) o.fields.push_back(&RECORD_FIELDS[i]);
  }
}
