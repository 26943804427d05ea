#include "driver/record_mapping.h"

#include <cstring>

#include "convert/field.h"
#include "convert/text_forms.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "driver/source_record.h"
#include "userrec/user_record.h"

namespace {

struct Step {
  int slot;  // -1: the security lookup
  std::uint8_t* dest;
  std::int16_t width;
  std::uint16_t type;
};

template <typename Field>
std::uint8_t* bytes_of(Field& field) {
  return reinterpret_cast<std::uint8_t*>(&field);
}

char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A prefix test over exactly the length of `word`.
bool begins_with_folded(const std::uint8_t* name, const char* word) {
  for (std::size_t i = 0; word[i] != '\0'; ++i) {
    if (fold(static_cast<char>(name[i])) != word[i]) return false;
  }
  return true;
}

// The destination fields are those of the one global record, so the table is
// made once.
struct Mapping {
  Step steps[21];
};

const Mapping& mapping() {
  UserRecord& r = user_record;
  static const Mapping table = {{
      {0, bytes_of(r.userName), 25, 9},
      {1, bytes_of(r.city), 24, 9},
      {2, bytes_of(r.password), 12, 9},
      {3, bytes_of(r.phone1), 13, 9},
      {4, bytes_of(r.phone2), 13, 9},
      {5, bytes_of(r.date87), 6, 24},
      {6, bytes_of(r.time93), 5, 27},
      {17, bytes_of(r.date101), 6, 24},
      {-1, nullptr, 1, 0},
      {19, bytes_of(r.word108), 2, 4},
      {20, bytes_of(r.byte110), 1, 2},
      {21, bytes_of(r.word111), 2, 4},
      {22, bytes_of(r.word113), 2, 4},
      {23, bytes_of(r.real115), 8, 14},
      {24, bytes_of(r.comment1), 30, 9},
      {25, bytes_of(r.comment2), 30, 9},
      {26, bytes_of(r.word183), 2, 4},
      {27, bytes_of(r.date185), 6, 24},
      {28, bytes_of(r.byte191), 1, 2},
      {29, bytes_of(r.real208), 8, 14},
      {30, bytes_of(r.real216), 8, 14},
  }};
  return table;
}

}  // namespace

std::int16_t map_record() {
  UserRecord& r = user_record;
  int sum = 0;
  for (const Step& step : mapping().steps) {
    if (step.slot < 0) {
      sum += lookup_security_level();
      continue;
    }
    const SourceField& field = source_fields[step.slot];
    sum += convert_field(step.dest, step.width, step.type, source_record_buffer + field.POS,
                         static_cast<std::int16_t>(field.SIZE), field.TYPE, field.FLAG);
  }

  // Names that stand for no real user are blanked, so the run skips them.
  const std::uint8_t* name = bytes_of(r.userName);
  if (begins_with_folded(name, "NEWUSER") || begins_with_folded(name, "DELETED USER") ||
      name[0] == 0) {
    copy_text_field(bytes_of(r.userName), 25, 9, reinterpret_cast<const std::uint8_t*>(""), 1, 7);
  }
  return sum == 0 ? 0 : -1;
}
