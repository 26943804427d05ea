#include "analysis/findings.h"

#include <algorithm>
#include <cstring>

#include "analysis/beside.h"
#include "convert/field_kinds.h"

namespace {

// A field the same for every user, and a character the same in every
// record, are told only once this many records are at hand: a few records
// may share any value by chance.
constexpr std::uint64_t SAME_VALUE_RECORDS = 20;

// How many bytes the same in every record may lie between varying bytes
// that no field reads and the field they are weighed against: a field read
// as too narrow a kind leaves the rest of its bytes unread, and the first of
// them may be the same everywhere (the colon of a time, the high byte of a
// small number).
constexpr std::uint32_t BESIDE_GAP = 3;

constexpr int NONE = ByteReaders::NO_READER;

struct Context {
  const LayoutAnalysis& a;
  ByteReaders readers;

  NamedField named(int slot, Side side = Side::AT) const {
    return {slot, a.field_bytes(slot), side};
  }
  const SourceField& field(int slot) const { return a.layout().fields[slot]; }
};

Finding about(FindingKind kind, std::vector<NamedField> fields) {
  Finding f{};
  f.kind = kind;
  f.fields = std::move(fields);
  return f;
}

void no_user_written(const Context& c, std::vector<Finding>& out) {
  if (c.a.records() != 0 && c.a.written() == 0) {
    out.push_back(about(FindingKind::NO_USER_WRITTEN, {c.named(NAME_SLOT)}));
  }
}

void overlaps(const Context& c, std::vector<Finding>& out) {
  const std::vector<int>& slots = c.readers.slots;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    for (std::size_t j = i + 1; j < slots.size(); ++j) {
      const ByteRange a = c.a.field_bytes(slots[i]);
      const ByteRange b = c.a.field_bytes(slots[j]);
      const std::uint32_t begin = std::max(a.begin, b.begin);
      const std::uint32_t end = std::min(a.end, b.end);
      if (begin >= end) continue;
      const int first = a.begin <= b.begin ? slots[i] : slots[j];
      const int second = first == slots[i] ? slots[j] : slots[i];
      Finding f = about(FindingKind::OVERLAP, {c.named(first), c.named(second)});
      f.bytes = {begin, end};
      out.push_back(f);
    }
  }
}

// The bytes at the POS of a slot described as zero, as far as a value there
// could reach over bytes no field reads: told with that slot.
std::uint32_t zero_reach(const SourceField& f) {
  return f.SIZE != 0 ? f.SIZE : 8;
}

std::vector<bool> claimed_by_zero_fields(const Context& c) {
  const std::vector<int>& reader = c.readers.reader;
  const std::uint32_t n = c.a.body_size();
  std::vector<bool> claimed(n, false);
  for (const FieldFigures& f : c.a.figures()) {
    const SourceField& s = c.field(f.slot);
    if (!is_zero_kind(s.TYPE) || !c.a.pos_given(f.slot)) continue;
    const std::uint32_t reach = zero_reach(s);
    for (std::uint32_t i = s.POS; i < n && i - s.POS < reach && reader[i] == NONE; ++i)
      claimed[i] = true;
  }
  return claimed;
}

std::uint64_t odd_values(const LayoutAnalysis& a, int slot) {
  for (const FieldFigures& f : a.figures()) {
    if (f.slot == slot) return f.odd;
  }
  return 0;
}

// Varying bytes that no field reads, beside a field, that look like part of
// it: the field a byte off, a byte short or read as a narrower kind. Each
// run of bytes no field reads is weighed against the field before it and
// the one after it.
void unread_beside(const Context& c, std::vector<Finding>& out) {
  const std::vector<int>& reader = c.readers.reader;
  const std::uint32_t n = c.a.body_size();
  const std::vector<bool> claimed = claimed_by_zero_fields(c);
  const auto unread = [&](std::uint32_t at) { return reader[at] == NONE && !claimed[at]; };
  const auto field_at = [&](std::uint32_t at) {
    return reader[at] >= 0 && reader[at] < SECURITY_NAME;
  };
  for (std::uint32_t i = 0; i < n;) {
    if (!unread(i)) {
      ++i;
      continue;
    }
    std::uint32_t end = i;
    std::uint32_t first = n, last = 0, varying = 0;
    while (end < n && unread(end)) {
      if (c.a.byte_varies(end)) {
        first = std::min(first, end);
        last = end;
        ++varying;
      }
      ++end;
    }
    const ByteRange run{i, end};
    i = end;
    if (varying == 0) continue;
    // A field within a few bytes the same in every record of the varying
    // ones, before them or after them.
    const int before = run.begin > 0 && first - run.begin <= BESIDE_GAP && field_at(run.begin - 1)
                           ? reader[run.begin - 1]
                           : NONE;
    const int after = run.end < n && run.end - 1 - last <= BESIDE_GAP && field_at(run.end)
                          ? reader[run.end]
                          : NONE;
    // Weighed up to the last varying byte after a field, from the first
    // before one: bytes the same in every record beyond them are no part.
    const bool ends_before =
        before != NONE && looks_part_of(c.a, before, {run.begin, last + 1}, Side::AFTER);
    const bool begins_after =
        after != NONE && looks_part_of(c.a, after, {first, run.end}, Side::BEFORE);
    // Where both could own them, the one whose values look wrong the more.
    const bool take_after =
        begins_after && (!ends_before || odd_values(c.a, after) > odd_values(c.a, before));
    const int slot = take_after ? after : ends_before ? before : NONE;
    const Side side = take_after ? Side::BEFORE : Side::AFTER;
    if (slot == NONE) continue;
    Finding f = about(FindingKind::UNREAD_BESIDE, {c.named(slot, side)});
    f.bytes = {first, last + 1};
    f.count = varying;
    out.push_back(f);
  }
}

// A character that is the same in every record, that no field reads and
// that touches a text: a text a byte late or a byte short leaves its first
// or last character behind when that never changes, as a phone's "(".
void character_beside_text(const Context& c, std::vector<Finding>& out) {
  if (c.a.records() < SAME_VALUE_RECORDS) return;
  const std::uint32_t n = c.a.body_size();
  std::vector<int> ends_before(n, NONE);   // the text that ends right before a byte
  std::vector<int> starts_after(n, NONE);  // the blank-padded text right after it
  for (const FieldFigures& f : c.a.figures()) {
    const SourceField& s = c.field(f.slot);
    if (!c.a.reads_inside(f.slot) || !is_text_kind(s.TYPE)) continue;
    const ByteRange b = c.a.field_bytes(f.slot);
    if (b.end < n) ends_before[b.end] = f.slot;
    if (s.TYPE == FIELD_BLANK_PADDED && b.begin > 0) starts_after[b.begin - 1] = f.slot;
  }
  for (std::uint32_t at = 0; at < n; ++at) {
    const std::uint8_t byte = c.a.first_byte(at);
    if (c.readers.reader[at] != NONE || c.a.byte_varies(at) || byte <= ' ' || byte >= 0x7F) {
      continue;
    }
    std::vector<NamedField> fields;
    if (ends_before[at] != NONE) fields.push_back(c.named(ends_before[at], Side::AFTER));
    if (starts_after[at] != NONE) fields.push_back(c.named(starts_after[at], Side::BEFORE));
    if (fields.empty()) continue;
    Finding f = about(FindingKind::CHARACTER_BESIDE_TEXT, std::move(fields));
    f.bytes = {at, at + 1};
    f.character = byte;
    out.push_back(f);
  }
}

// A whole number is stored low byte first, and its low byte changes before
// any other: one whose low byte never changes while a higher one does starts
// a byte early.
void low_byte_still(const Context& c, std::vector<Finding>& out) {
  if (c.a.records() < SAME_VALUE_RECORDS) return;
  for (const FieldFigures& f : c.a.figures()) {
    if (!c.a.reads_inside(f.slot) || !is_wide_whole_kind(c.field(f.slot).TYPE)) continue;
    const ByteRange b = c.a.field_bytes(f.slot);
    if (c.a.byte_varies(b.begin) || !c.a.varies_within(b.begin + 1, b.end)) continue;
    Finding found = about(FindingKind::LOW_BYTE_STILL, {c.named(f.slot)});
    found.bytes = {b.begin, b.begin + 1};
    out.push_back(found);
  }
}

// A whole number whose every byte is a character in every record is a text:
// the high bytes of real numbers are zero or change.
// Into a text, a number whose bytes after its first are characters or
// blanks in nearly every record of the sample is one too: the first a text's
// length byte.
bool reads_like_text(const Sample& sample, ByteRange b) {
  std::uint64_t like = 0;
  for (std::size_t r = 0; r < sample.count; ++r) {
    const std::uint8_t* p = sample.body(r);
    bool ok = true;
    for (std::uint32_t i = b.begin + 1; ok && i < b.end; ++i)
      ok = p[i] == 0 || (p[i] >= ' ' && p[i] != 0x7F);
    like += ok ? 1 : 0;
  }
  return sample.count != 0 && like * 10 >= sample.count * 9;
}

void text_as_number(const Context& c, std::vector<Finding>& out) {
  if (c.a.records() < SAME_VALUE_RECORDS) return;
  for (const FieldFigures& f : c.a.figures()) {
    const SourceField& s = c.field(f.slot);
    const ByteRange b = c.a.field_bytes(f.slot);
    if (!c.a.reads_inside(f.slot) || !is_wide_whole_kind(s.TYPE) ||
        !c.a.varies_within(b.begin, b.end)) {
      continue;
    }
    const bool into_text = f.step->type == FIELD_BLANK_PADDED;
    if (!f.all_characters && !(into_text && reads_like_text(c.a.sample(), b))) continue;
    Finding found = about(FindingKind::TEXT_AS_NUMBER, {c.named(f.slot)});
    found.type = s.TYPE;
    out.push_back(found);
  }
}

// A date has no place in a number field: it would get the low bits of a day
// number.
void date_into_number(const Context& c, std::vector<Finding>& out) {
  for (const FieldFigures& f : c.a.figures()) {
    const SourceField& s = c.field(f.slot);
    if (!is_date_kind(s.TYPE) || !is_number_type(f.step->type)) continue;
    Finding found = about(FindingKind::DATE_INTO_NUMBER, {c.named(f.slot)});
    found.type = s.TYPE;
    out.push_back(found);
  }
}

void odd_values(const Context& c, std::vector<Finding>& out) {
  for (const FieldFigures& f : c.a.figures()) {
    if (f.odd == 0) continue;
    Finding found = about(FindingKind::ODD_VALUES, {c.named(f.slot)});
    found.values = f.odd;
    found.records = c.a.records();
    found.by_fault = f.by_fault;
    out.push_back(found);
  }
}

void same_for_every_user(const Context& c, std::vector<Finding>& out) {
  if (c.a.written() < SAME_VALUE_RECORDS) return;
  const auto* first = reinterpret_cast<const std::uint8_t*>(&c.a.first_written());
  for (const FieldFigures& f : c.a.figures()) {
    if (f.varies || !c.a.reads_inside(f.slot)) continue;
    Finding found = about(FindingKind::SAME_FOR_EVERY_USER, {c.named(f.slot)});
    found.values = c.a.written();
    const std::uint8_t* value = first + f.step->offset;
    found.value.assign(value, value + f.step->width);
    out.push_back(found);
  }
}

void flag_means_nothing(const Context& c, std::vector<Finding>& out) {
  for (const FieldFigures& f : c.a.figures()) {
    const SourceField& s = c.field(f.slot);
    if ((s.FLAG & 1U) == 0) continue;
    // A number written as text is scaled like any other number.
    const bool number_text = is_text_kind(s.TYPE) && is_number_type(f.step->type);
    if (number_text || (!is_text_kind(s.TYPE) && !is_date_kind(s.TYPE) &&
                        s.TYPE != FIELD_TIME_TEXT && !is_zero_kind(s.TYPE))) {
      continue;
    }
    Finding found = about(FindingKind::FLAG_MEANS_NOTHING, {c.named(f.slot)});
    found.type = s.TYPE;
    out.push_back(found);
  }
}

void zero_on_values(const Context& c, std::vector<Finding>& out) {
  const std::uint32_t n = c.a.body_size();
  for (const FieldFigures& f : c.a.figures()) {
    const SourceField& s = c.field(f.slot);
    if (!is_zero_kind(s.TYPE) || !c.a.pos_given(f.slot) || s.POS >= n) continue;
    const std::uint32_t reach = zero_reach(s);
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t varying = 0;
    for (std::uint32_t i = s.POS; i < n && i - s.POS < reach && c.readers.reader[i] == NONE; ++i) {
      if (!c.a.byte_varies(i)) continue;
      if (varying++ == 0) first = i;
      last = i;
    }
    if (varying == 0) continue;
    Finding found = about(FindingKind::ZERO_ON_VALUES, {c.named(f.slot)});
    found.type = s.TYPE;
    found.bytes = {first, last + 1};
    out.push_back(found);
  }
}

void text_without_size(const Context& c, std::vector<Finding>& out) {
  for (const FieldFigures& f : c.a.figures()) {
    const SourceField& s = c.field(f.slot);
    if (s.TYPE != FIELD_NONE && is_text_kind(s.TYPE) && !reads_bytes(s.TYPE, s.SIZE)) {
      out.push_back(about(FindingKind::TEXT_WITHOUT_SIZE, {c.named(f.slot)}));
    }
  }
}

// The run sets byte191 to 0 before the first user; every other field the
// mapping leaves alone keeps the sysop record's value.
void not_described(const Context& c, std::vector<Finding>& out) {
  Finding found = about(FindingKind::NOT_DESCRIBED, {});
  for (const FieldFigures& f : c.a.figures()) {
    if (c.field(f.slot).TYPE == FIELD_NONE) found.fields.push_back(c.named(f.slot));
  }
  found.count = found.fields.size();
  if (found.count != 0) out.push_back(found);
}

using Detector = void (*)(const Context&, std::vector<Finding>&);

// In the order the findings are told.
constexpr Detector DETECTORS[] = {
    no_user_written, overlaps,          unread_beside, character_beside_text, low_byte_still,
    text_as_number,  date_into_number,  odd_values,    same_for_every_user,   flag_means_nothing,
    zero_on_values,  text_without_size, not_described,
};

}  // namespace

std::vector<int> Finding::slots() const {
  std::vector<int> out;
  for (const NamedField& f : fields) {
    if (f.slot >= 0 && f.slot < SOURCE_FIELD_COUNT) out.push_back(f.slot);
  }
  return out;
}

std::vector<Finding> findings_of(const LayoutAnalysis& analysis) {
  const Context c{analysis, byte_readers(analysis)};
  std::vector<Finding> out;
  for (const Detector detect : DETECTORS)
    detect(c, out);
  return out;
}
