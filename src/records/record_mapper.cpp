#include "records/record_mapper.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "convert/field.h"
#include "convert/field_steps.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "records/record_buffer.h"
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
void RecordMapper::prepare_step(const Layout& layout) {
  constexpr MappingStep step = MAPPING_STEPS[I];
  if constexpr (step.slot != SECURITY_LOOKUP) {
    const SourceField& field = layout.fields[step.slot];
    const FieldSource source{nullptr, static_cast<std::int16_t>(field.SIZE), field.TYPE,
                             field.FLAG};
    steps_[I] = {step_conversion<step.type, step.width>(source), source, field.POS, false};
    if constexpr (step.type == FIELD_BYTE || step.type == FIELD_WORD) {
      steps_[I].copies = copies_bytes(step.type, field);
    }
    if (!is_source_kind(field.TYPE) && field.TYPE != FIELD_NONE) steps_may_fail_ = true;
  }
}

template <std::size_t... I>
void RecordMapper::prepare_steps(const Layout& layout, std::index_sequence<I...>) {
  (prepare_step<I>(layout), ...);
}

RecordMapper::RecordMapper(const Layout& layout, const SecurityTable& table)
    : steps_{}, security_(table) {
  prepare_steps(layout, std::make_index_sequence<MAPPING_STEP_COUNT>{});
}

void RecordMapper::point_at(const std::uint8_t* body) {
  body_ = body;
  for (const MappingStep& step : MAPPING_STEPS) {
    if (step.slot == SECURITY_LOOKUP) continue;
    Prepared& p = steps_[&step - MAPPING_STEPS];
    // A kind that reads nothing may give any position; the layout check keeps
    // every field that reads inside the body, so only those point into it.
    p.source.src = p.pos <= SOURCE_RECORD_BUFFER_SIZE ? body + p.pos : nullptr;
  }
}

// One step of the table. Each step is its own call site, so the conversion
// it calls is always the same one there and the processor foresees it.
template <std::size_t I>
TARNVALE_ALWAYS_INLINE int RecordMapper::run_step(std::uint8_t* record) const {
  constexpr MappingStep step = MAPPING_STEPS[I];
  if constexpr (step.slot == SECURITY_LOOKUP) {
    record[step.offset] = security_.level(body_ + SECURITY_NAME_OFFSET);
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
int RecordMapper::run_steps(std::uint8_t* record, std::index_sequence<I...>) const {
  int sum = 0;
  ((sum += run_step<I>(record)), ...);
  return sum;
}

int RecordMapper::convert_all(std::uint8_t* record) const {
  return run_steps(record, std::make_index_sequence<MAPPING_STEP_COUNT>{});
}

// No step of these can fail, so what they return is not added up.
template <std::size_t... I>
void RecordMapper::run_rest(std::uint8_t* record, std::index_sequence<I...>) const {
  (run_step<I + 1>(record), ...);
}

void RecordMapper::convert_rest(std::uint8_t* record) const {
  run_rest(record, std::make_index_sequence<MAPPING_STEP_COUNT - 1>{});
}
