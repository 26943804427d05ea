#include "driver/record_mapping.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include "convert/field.h"
#include "convert/text_forms.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "driver/source_record.h"
#include "text/ascii.h"
#include "userrec/user_record.h"

namespace {

constexpr std::size_t STEP_COUNT = std::size(MAPPING_STEPS);

// A field of fixed size receives exactly what its type writes.
constexpr bool widths_fit() {
  for (const MappingStep& step : MAPPING_STEPS) {
    if (step.slot == SECURITY_LOOKUP) continue;
    const std::uint8_t writes = field_kind(step.type).writes;
    if (writes != BY_FIELD_SIZE && writes != step.width) return false;
  }
  return true;
}
static_assert(widths_fit());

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
  constexpr MappingStep step = MAPPING_STEPS[I];
  if constexpr (step.slot == SECURITY_LOOKUP) {
    user_record.securityLevel =
        lookup_security_level(security_table, source_record_buffer + SECURITY_NAME_OFFSET);
    return 0;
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
  const std::uint8_t* name = r.userName;
  if (begins_with_folded(name, "NEWUSER") || begins_with_folded(name, "DELETED USER") ||
      name[0] == 0) {
    copy_text_field(r.userName, sizeof r.userName, FIELD_BLANK_PADDED, "", 1, FIELD_NUL_TERMINATED);
  }
  return sum == 0 ? 0 : -1;
}
