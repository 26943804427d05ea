#include "analysis/information.h"

#include "convert/field_kinds.h"

namespace {

// The runs of varying bytes that no field reads and no finding is about,
// each from its first varying byte to its last.
std::vector<ByteRange> unread_runs(const LayoutAnalysis& a, const std::vector<Finding>& findings) {
  const ByteReaders readers = byte_readers(a);
  const std::uint32_t n = a.body_size();
  std::vector<bool> told(n, false);
  for (const Finding& f : findings) {
    if (f.kind != FindingKind::UNREAD_BESIDE && f.kind != FindingKind::ZERO_ON_VALUES) continue;
    for (std::uint32_t i = f.bytes.begin; i < f.bytes.end && i < n; ++i)
      told[i] = true;
  }
  // A zero field's bytes are told with it.
  for (const FieldFigures& f : a.figures()) {
    const SourceField& s = a.layout().fields[f.slot];
    if (!is_zero_kind(s.TYPE) || !a.pos_given(f.slot)) continue;
    const std::uint32_t reach = s.SIZE != 0 ? s.SIZE : 8;
    for (std::uint32_t i = s.POS; i < n && i - s.POS < reach; ++i)
      told[i] = true;
  }
  std::vector<ByteRange> runs;
  for (std::uint32_t i = 0; i < n;) {
    if (readers.reader[i] != ByteReaders::NO_READER || told[i]) {
      ++i;
      continue;
    }
    std::uint32_t end = i;
    std::uint32_t first = n, last = 0;
    while (end < n && readers.reader[end] == ByteReaders::NO_READER && !told[end]) {
      if (a.byte_varies(end)) {
        first = std::min(first, end);
        last = end;
      }
      ++end;
    }
    if (first < n) runs.push_back({first, last + 1});
    i = end;
  }
  return runs;
}

}  // namespace

std::vector<Information> information_of(const LayoutAnalysis& a,
                                        const std::vector<Finding>& findings) {
  std::vector<Information> out;
  for (const FieldFigures& f : a.figures()) {
    if (f.too_wide == 0) continue;
    Information i{};
    i.kind = Information::Kind::TOO_WIDE;
    i.slot = f.slot;
    i.values = f.too_wide;
    i.records = a.records();
    out.push_back(i);
  }
  const std::vector<ByteRange> runs = unread_runs(a, findings);
  if (runs.empty() || a.sample().count < FEW_RECORDS) return out;
  const std::vector<FoundField> found = find_fields(a.sample());
  for (const ByteRange& run : runs) {
    Information i{};
    i.kind = Information::Kind::UNREAD;
    i.bytes = run;
    for (const FoundField& f : found) {
      if (f.pos < run.end && std::uint32_t{f.pos} + f.size > run.begin) i.looks_like.push_back(f);
    }
    out.push_back(i);
  }
  return out;
}
