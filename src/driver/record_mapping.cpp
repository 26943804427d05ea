#include "driver/record_mapping.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "convert/field.h"
#include "convert/field_steps.h"
#include "convert/text_forms.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "driver/source_record.h"
#include "text/char_words.h"
#include "userrec/user_record.h"

namespace {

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
// map_user converts the name first, on its own.
static_assert(MAPPING_STEPS[0].offset == offsetof(UserRecord, userName));

// An integer field whose value, unscaled, is its own bytes from the first
// on, written as a byte or a word: the field's first bytes, without a call of
// the conversion. 35 instructions a record fewer on bench/run's example
// layout (six such fields) and 21 on layout2 (four) (callgrind, as bench/run
// counts them).
bool copies_bytes(std::uint16_t type, const SourceField& field) {
  if ((field.FLAG & 1U) != 0) return false;
  switch (field.TYPE) {
    case FIELD_BYTE:
      return type == FIELD_BYTE;
    case FIELD_INT16:
    case FIELD_WORD:
    case FIELD_INT32:
      return true;
    default:
      return false;
  }
}

}  // namespace

template <std::size_t I>
void RecordMapper::prepare_step() {
  constexpr MappingStep step = MAPPING_STEPS[I];
  if constexpr (step.slot != SECURITY_LOOKUP) {
    const SourceField& field = source_fields[step.slot];
    // A kind that reads nothing may give any position; the layout check keeps
    // every field that reads inside the body, so only those point into it.
    const FieldSource source{
        field.POS <= SOURCE_RECORD_BUFFER_SIZE ? source_record_buffer + field.POS : nullptr,
        static_cast<std::int16_t>(field.SIZE), field.TYPE, field.FLAG};
    steps_[I] = {step_conversion<step.type, step.width>(source), source, false};
    if constexpr (step.type == FIELD_BYTE || step.type == FIELD_WORD) {
      steps_[I].copies = copies_bytes(step.type, field);
    }
    if (!is_source_kind(field.TYPE) && field.TYPE != FIELD_NONE) steps_may_fail_ = true;
  }
}

template <std::size_t... I>
void RecordMapper::prepare_steps(std::index_sequence<I...>) {
  (prepare_step<I>(), ...);
}

RecordMapper::RecordMapper() : steps_{}, security_(security_table) {
  prepare_steps(std::make_index_sequence<MAPPING_STEP_COUNT>{});
}

// One step of the table. Each step is its own call site, so the conversion
// it calls is always the same one there and the processor foresees it.
template <std::size_t I>
int RecordMapper::run_step() const {
  constexpr MappingStep step = MAPPING_STEPS[I];
  auto* record = reinterpret_cast<std::uint8_t*>(&user_record);
  if constexpr (step.slot == SECURITY_LOOKUP) {
    record[step.offset] = security_.level(source_record_buffer + SECURITY_NAME_OFFSET);
    return 0;
  } else {
    const Prepared& p = steps_[I];
    if constexpr (step.type == FIELD_BYTE || step.type == FIELD_WORD) {
      if (p.copies) {
        std::memcpy(record + step.offset, p.source.src, step.width);
        return 0;
      }
    }
    return p.convert(record + step.offset, p.source);
  }
}

// The steps in the order of the table, each to the end whatever the others
// returned.
template <std::size_t... I>
int RecordMapper::run_steps(std::index_sequence<I...>) const {
  int sum = 0;
  ((sum += run_step<I>()), ...);
  return sum;
}

int RecordMapper::convert_all() const {
  return run_steps(std::make_index_sequence<MAPPING_STEP_COUNT>{});
}

// No step of these can fail, so what they return is not added up.
template <std::size_t... I>
void RecordMapper::run_rest(std::index_sequence<I...>) const {
  (run_step<I + 1>(), ...);
}

void RecordMapper::convert_rest() const {
  run_rest(std::make_index_sequence<MAPPING_STEP_COUNT - 1>{});
}

std::int16_t map_record() {
  return RecordMapper().map() == Mapped::FAILED ? -1 : 0;
}
