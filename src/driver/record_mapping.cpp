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
  std::uint8_t* dest;
  int slot;  // -1: the security lookup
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

}  // namespace

std::int16_t map_record() {
  UserRecord& r = user_record;
  const Step steps[] = {
      {bytes_of(r.userName), 0, 25, 9},
      {bytes_of(r.city), 1, 24, 9},
      {bytes_of(r.password), 2, 12, 9},
      {bytes_of(r.phone1), 3, 13, 9},
      {bytes_of(r.phone2), 4, 13, 9},
      {bytes_of(r.date87), 5, 6, 24},
      {bytes_of(r.time93), 6, 5, 27},
      {bytes_of(r.date101), 17, 6, 24},
      {nullptr, -1, 1, 0},
      {bytes_of(r.word108), 19, 2, 4},
      {bytes_of(r.byte110), 20, 1, 2},
      {bytes_of(r.word111), 21, 2, 4},
      {bytes_of(r.word113), 22, 2, 4},
      {bytes_of(r.real115), 23, 8, 14},
      {bytes_of(r.comment1), 24, 30, 9},
      {bytes_of(r.comment2), 25, 30, 9},
      {bytes_of(r.word183), 26, 2, 4},
      {bytes_of(r.date185), 27, 6, 24},
      {bytes_of(r.byte191), 28, 1, 2},
      {bytes_of(r.real208), 29, 8, 14},
      {bytes_of(r.real216), 30, 8, 14},
  };
  int sum = 0;
  for (const Step& step : steps) {
    if (step.slot < 0) {
      sum += lookup_security_level();
      continue;
    }
    const SourceField& field = source_fields[step.slot];
    // A kind that reads nothing may give any position; the layout check keeps
    // every field that reads inside the body, so only those point into it.
    const std::uint8_t* at =
        field.POS <= SOURCE_RECORD_BUFFER_SIZE ? source_record_buffer + field.POS : nullptr;
    sum += convert_field(step.dest, step.width, step.type, at,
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
