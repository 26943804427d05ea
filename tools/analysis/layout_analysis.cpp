#include "analysis/layout_analysis.h"

#include <algorithm>
#include <cstring>

#include "convert/field_kinds.h"
#include "convert/field_steps.h"
#include "records/record_buffer.h"
#include "text/ascii.h"
#include "text/char_words.h"

std::uint32_t bytes_read(const SourceField& field, const std::uint8_t* body) {
  const std::uint32_t fixed = source_bytes(field.TYPE, field.SIZE);
  if (fixed == READS_NOTHING) return 0;
  const std::uint8_t* p = body + field.POS;
  const std::size_t room = field_steps::source_room(static_cast<std::int16_t>(field.SIZE));
  switch (field.TYPE) {
    case FIELD_LENGTH_PREFIXED:
      return room == 0 ? 0 : static_cast<std::uint32_t>(1 + std::min<std::size_t>(p[0], room));
    case FIELD_BLANK_PADDED:
      return static_cast<std::uint32_t>(room);
    case FIELD_DATE_TEXT:
      return date_text_reach(field, p);
    default:
      return fixed;
  }
}

LayoutAnalysis::LayoutAnalysis(const Layout& layout)
    : layout_(layout),
      body_size_(layout.numbers.RSIZE),
      first_body_(layout.numbers.RSIZE),
      differs_(layout.numbers.RSIZE) {
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const SourceField& f = layout_.fields[slot];
    inside_[slot] = reads_bytes(f.TYPE, f.SIZE) &&
                    std::uint32_t{f.POS} + source_bytes(f.TYPE, f.SIZE) <= body_size_;
  }
  for (const MappingStep& step : MAPPING_STEPS) {
    if (step.slot == SECURITY_LOOKUP) continue;
    FieldFigures f;
    f.slot = step.slot;
    f.step = &step;
    const SourceField& s = layout_.fields[step.slot];
    f.field_behind =
        s.TYPE == FIELD_DATE_TEXT && covered_by_other(step.slot, std::uint32_t{s.POS} + 8);
    const ValueRange range = value_range(s.TYPE);
    f.may_not_fit =
        (s.FLAG & 1U) != 0 || !fits_type(range.low, step.type) || !fits_type(range.high, step.type);
    f.kind_can_fault = kind_can_fault(s.TYPE);
    f.type_can_fault = type_can_fault(s, step.type);
    f.reads_on = s.TYPE == FIELD_DATE_TEXT && !is_sized_date_text(s.SIZE);
    f.wide_whole = is_wide_whole_kind(s.TYPE);
    if (inside_[step.slot] &&
        (f.kind_can_fault || f.type_can_fault || f.reads_on || f.may_not_fit || f.wide_whole)) {
      looked_at_.push_back(figures_.size());
    }
    figures_.push_back(f);
  }
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const SourceField& f = layout_.fields[slot];
    if (inside_[slot] && f.TYPE == FIELD_DATE_TEXT && !is_sized_date_text(f.SIZE) &&
        type_fed_by(slot) == FIELD_NONE) {
      unmapped_dates_.push_back(slot);
    }
  }
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot)
    pos_given_[slot] = layout_.fields[slot].POS != 0;

  // A slot that feeds nothing, described with no kind but a size: bytes the
  // sysop knows and no slot carries.
  for (const int slot : SPARE_SLOTS) {
    const SourceField& f = layout_.fields[slot];
    known_[slot] =
        f.TYPE == FIELD_NONE && f.SIZE != 0 && std::uint32_t{f.POS} + f.SIZE <= body_size_;
  }
}

void LayoutAnalysis::given(const SettingLines& lines) {
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot)
    pos_given_[slot] = lines.fields[slot][0] != 0;
}

void LayoutAnalysis::expect(std::uint64_t records) {
  sample_step_ = std::max<std::uint64_t>(1, (records + SAMPLE_RECORDS - 1) / SAMPLE_RECORDS);
}

void LayoutAnalysis::keep_in_sample(const std::uint8_t* body) {
  if ((records_ - 1) % sample_step_ != 0 || sample_.count == SAMPLE_RECORDS) return;
  if (sample_.count == 0) {
    sample_.body_size = body_size_;
    // The guard behind the last body, as behind the source record buffer.
    sample_.bytes.assign(SAMPLE_RECORDS * std::size_t{body_size_} + SOURCE_RECORD_GUARD_SIZE, 0);
  }
  std::memcpy(sample_.bytes.data() + sample_.count * body_size_, body, body_size_);
  ++sample_.count;
}

bool LayoutAnalysis::covered_by_other(int slot, std::uint32_t at) const {
  if (at >= SECURITY_NAME_OFFSET && at < SECURITY_NAME_END) return true;
  for (int other = 0; other < SOURCE_FIELD_COUNT; ++other) {
    if (other == slot || !inside_[other]) continue;
    const SourceField& f = layout_.fields[other];
    // A date text whose SIZE does not end it counts with its eight bytes.
    const std::uint32_t n = f.TYPE == FIELD_DATE_TEXT && !is_sized_date_text(f.SIZE)
                                ? 8
                                : source_bytes_reached(f.TYPE, f.SIZE);
    if (at >= f.POS && at < std::uint32_t{f.POS} + n) return true;
  }
  return false;
}

void LayoutAnalysis::count_faults(FieldFigures& f, Faults faults, std::uint64_t number) {
  for (int k = 0; k < FAULT_COUNT; ++k) {
    if ((faults & bit(static_cast<Fault>(k))) != 0) ++f.by_fault[k];
  }
  ++f.odd;
  if (f.first_count < FIRST_RECORDS) f.first[f.first_count++] = number;
}

void LayoutAnalysis::compare_with_first(const std::uint8_t* body) {
  if (records_ == 1) {
    std::memcpy(first_body_.data(), body, body_size_);
    return;
  }
  // Sixteen or eight bytes at a time: this runs over every byte of every
  // record.
  const std::uint8_t* first = first_body_.data();
  std::uint8_t* differs = differs_.data();
  const std::uint32_t n = body_size_;
  std::uint32_t i = 0;
#if defined(__GNUC__)
  // Loads and stores of any alignment, that may alias the bytes.
  using Bytes = unsigned char __attribute__((vector_size(16), aligned(1), may_alias));
  for (; i + 16 <= n; i += 16) {
    *reinterpret_cast<Bytes*>(differs + i) |=
        *reinterpret_cast<const Bytes*>(body + i) ^ *reinterpret_cast<const Bytes*>(first + i);
  }
#endif
  for (; i + 8 <= n; i += 8)
    store_word(differs + i, load_word(differs + i) | (load_word(body + i) ^ load_word(first + i)));
  for (; i < n; ++i)
    differs[i] |= static_cast<std::uint8_t>(body[i] ^ first[i]);
}

void LayoutAnalysis::add(const std::uint8_t* body, const UserRecord& mapped, Mapped verdict) {
  if (verdict == Mapped::USER) note_written(mapped);
  add_record(body, verdict);
  // Only the fields whose values can say anything: one that reads no bytes,
  // or a whole number that fits its destination whatever it holds, is left
  // as it was made.
  for (const std::size_t i : looked_at_)
    figure(figures_[i], body, records_);
}

void LayoutAnalysis::note_written(const UserRecord& mapped) {
  if (!have_written_) {
    first_written_ = mapped;
    have_written_ = true;
    return;
  }
  if (all_vary_) return;
  const auto* record = reinterpret_cast<const std::uint8_t*>(&mapped);
  const auto* first = reinterpret_cast<const std::uint8_t*>(&first_written_);
  all_vary_ = true;
  for (FieldFigures& f : figures_) {
    if (f.varies || !inside_[f.slot]) continue;
    const std::size_t at = f.step->offset;
    f.varies = std::memcmp(record + at, first + at, static_cast<std::size_t>(f.step->width)) != 0;
    all_vary_ = all_vary_ && f.varies;
  }
}

void LayoutAnalysis::add_record(const std::uint8_t* body, Mapped verdict) {
  ++records_;
  compare_with_first(body);
  ++verdicts_[static_cast<int>(verdict)];
  keep_in_sample(body);

  // How far each date text whose SIZE does not end it reaches, in the slots
  // the mapping does not read.
  for (const int slot : unmapped_dates_) {
    const SourceField& f = layout_.fields[slot];
    date_taken_[slot] = std::max(date_taken_[slot], date_text_reach(f, body + f.POS));
  }
}

TARNVALE_ALWAYS_INLINE void LayoutAnalysis::figure(FieldFigures& figures, const std::uint8_t* body,
                                                   std::uint64_t number) {
  const SourceField& f = layout_.fields[figures.slot];
  Faults faults = 0;
  {
    const std::uint8_t* p = body + f.POS;
    const std::uint16_t type = figures.step->type;
    if (figures.kind_can_fault) faults |= kind_faults(f, p, figures.field_behind);
    if (figures.type_can_fault) faults |= type_faults(f, p, type);
    if (figures.reads_on) figures.date_taken = std::max(figures.date_taken, date_text_reach(f, p));
    if (figures.may_not_fit) {
      const std::int64_t value = unscaled_value(f, p, type);
      if (!fits_type(value, type)) {
        ++figures.too_wide;
      } else if ((f.FLAG & 1U) != 0 && !fits_type(value * 1024, type)) {
        faults |= bit(Fault::PUSHED_OUT_BY_FLAG);
      }
    }
    if (figures.wide_whole && figures.all_characters) {
      const std::uint32_t n = source_bytes(f.TYPE, f.SIZE);
      for (std::uint32_t i = 0; i < n; ++i)
        figures.all_characters = figures.all_characters && is_ascii_text(p[i]);
    }
  }
  if (faults != 0) count_faults(figures, faults, number);
}

ByteRange LayoutAnalysis::field_bytes(int slot) const {
  if (slot == SECURITY_NAME) return SECURITY_NAME_BYTES;
  if (slot < 0 || slot >= SOURCE_FIELD_COUNT) return {};
  const SourceField& f = layout_.fields[slot];
  if (known_[slot]) return {f.POS, std::uint32_t{f.POS} + f.SIZE};
  if (!inside_[slot]) return {};
  std::uint32_t n = source_bytes_reached(f.TYPE, f.SIZE);
  if (f.TYPE == FIELD_DATE_TEXT && !is_sized_date_text(f.SIZE)) {
    n = date_taken_[slot];
    for (const FieldFigures& figures : figures_) {
      if (figures.slot == slot) n = figures.date_taken;
    }
    if (records_ == 0) n = 8;
  }
  const std::uint32_t end = std::min(std::uint32_t{f.POS} + n, body_size_);
  return {f.POS, std::max(end, std::uint32_t{f.POS})};
}

bool LayoutAnalysis::varies_within(std::uint32_t begin, std::uint32_t end) const {
  for (std::uint32_t i = begin; i < end && i < body_size_; ++i) {
    if (differs_[i] != 0) return true;
  }
  return false;
}

ByteReaders byte_readers(const LayoutAnalysis& analysis) {
  ByteReaders r;
  r.reader.assign(analysis.body_size(), ByteReaders::NO_READER);
  for (int slot = 0; slot <= SECURITY_NAME; ++slot) {
    const ByteRange b = analysis.field_bytes(slot);
    if (b.begin == b.end) continue;
    r.slots.push_back(slot);
    for (std::uint32_t i = b.begin; i < b.end && i < analysis.body_size(); ++i) {
      r.reader[i] = r.reader[i] == ByteReaders::NO_READER ? slot : ByteReaders::MANY_READERS;
    }
  }
  return r;
}
