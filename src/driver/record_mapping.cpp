#include "driver/record_mapping.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "convert/ascii.h"
#include "convert/field.h"
#include "convert/text_forms.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "driver/source_record.h"
#include "userrec/user_record.h"

namespace {

struct Step {
  std::size_t offset;  // of the destination field in the user record
  int slot;            // -1: the security lookup
  std::int16_t width;
  std::uint16_t type;
};

constexpr Step STEPS[] = {
    {offsetof(UserRecord, userName), 0, 25, 9},      {offsetof(UserRecord, city), 1, 24, 9},
    {offsetof(UserRecord, password), 2, 12, 9},      {offsetof(UserRecord, phone1), 3, 13, 9},
    {offsetof(UserRecord, phone2), 4, 13, 9},        {offsetof(UserRecord, date87), 5, 6, 24},
    {offsetof(UserRecord, time93), 6, 5, 27},        {offsetof(UserRecord, date101), 17, 6, 24},
    {offsetof(UserRecord, securityLevel), -1, 1, 0}, {offsetof(UserRecord, word108), 19, 2, 4},
    {offsetof(UserRecord, byte110), 20, 1, 2},       {offsetof(UserRecord, word111), 21, 2, 4},
    {offsetof(UserRecord, word113), 22, 2, 4},       {offsetof(UserRecord, real115), 23, 8, 14},
    {offsetof(UserRecord, comment1), 24, 30, 9},     {offsetof(UserRecord, comment2), 25, 30, 9},
    {offsetof(UserRecord, word183), 26, 2, 4},       {offsetof(UserRecord, date185), 27, 6, 24},
    {offsetof(UserRecord, byte191), 28, 1, 2},       {offsetof(UserRecord, real208), 29, 8, 14},
    {offsetof(UserRecord, real216), 30, 8, 14},
};
constexpr std::size_t STEP_COUNT = sizeof STEPS / sizeof STEPS[0];

// The conversion each step uses, chosen again whenever the kind of its source
// field changes (a new source description).
struct Chosen {
  std::uint16_t kind;
  FieldConversion convert;
};
Chosen chosen[STEP_COUNT];

// One step of the table. Each step is its own call site, so the conversion
// it calls is always the same one there and the processor foresees it.
template <std::size_t I>
int run_step() {
  constexpr Step step = STEPS[I];
  if constexpr (step.slot < 0) {
    return lookup_security_level();
  } else {
    const SourceField& field = source_fields[step.slot];
    Chosen& c = chosen[I];
    if (c.convert == nullptr || c.kind != field.TYPE) {
      c = {field.TYPE, field_conversion(step.type, field.TYPE)};
    }
    // A kind that reads nothing may give any position; the layout check keeps
    // every field that reads inside the body, so only those point into it.
    const std::uint8_t* at =
        field.POS <= SOURCE_RECORD_BUFFER_SIZE ? source_record_buffer + field.POS : nullptr;
    return c.convert(reinterpret_cast<std::uint8_t*>(&user_record) + step.offset, step.width,
                     step.type, at, static_cast<std::int16_t>(field.SIZE), field.TYPE, field.FLAG);
  }
}

// The steps in the order of the table, each to the end whatever the others
// returned.
template <std::size_t... I>
int run_steps(std::index_sequence<I...>) {
  int sum = 0;
  ((sum += run_step<I>()), ...);
  return sum;
}

template <typename Field>
std::uint8_t* bytes_of(Field& field) {
  return reinterpret_cast<std::uint8_t*>(&field);
}

// A prefix test over exactly the length of `word`.
bool begins_with_folded(const std::uint8_t* name, const char* word) {
  for (std::size_t i = 0; word[i] != '\0'; ++i) {
    if (ascii_upper(static_cast<char>(name[i])) != word[i]) return false;
  }
  return true;
}

}  // namespace

std::int16_t map_record() {
  UserRecord& r = user_record;
  const int sum = run_steps(std::make_index_sequence<STEP_COUNT>{});

  // Names that stand for no real user are blanked, so the run skips them.
  const std::uint8_t* name = bytes_of(r.userName);
  if (begins_with_folded(name, "NEWUSER") || begins_with_folded(name, "DELETED USER") ||
      name[0] == 0) {
    copy_text_field(bytes_of(r.userName), 25, 9, reinterpret_cast<const std::uint8_t*>(""), 1, 7);
  }
  return sum == 0 ? 0 : -1;
}
