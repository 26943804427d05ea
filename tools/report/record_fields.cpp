#include "report/record_fields.h"

#include <cstring>

#include "convert/mbf.h"
#include "report/text.h"

const RecordField* field_fed_by(int slot) {
  for (const RecordField& f : RECORD_FIELDS) {
    if (f.slot == slot) return &f;
  }
  return nullptr;
}

bool is_number(const RecordField& f) {
  return f.shown == Shown::BYTE || f.shown == Shown::WORD || f.shown == Shown::REAL;
}

std::string field_number(const RecordField& f, const std::uint8_t* p) {
  switch (f.shown) {
    case Shown::BYTE:
      return std::to_string(p[0]);
    case Shown::WORD:
      return std::to_string(p[0] | p[1] << 8);
    default: {
      mbf_double real;
      std::memcpy(real.bytes, p, sizeof real.bytes);
      return std::to_string(get_mbf_double(real));
    }
  }
}

std::string shown_value(const RecordField& f, const std::uint8_t* p) {
  if (is_number(f)) return field_number(f, p);
  return "\"" + shown_text(p, f.width, false) + "\"";
}
