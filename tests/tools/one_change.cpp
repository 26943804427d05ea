#include "tools/one_change.h"

#include <algorithm>
#include <cstdint>

#include "convert/field_kinds.h"
#include "records/record_mapper.h"

namespace {

// Every valid source kind, in code order: a kind's neighbours are the ones
// beside it here.
const std::vector<std::uint16_t> KINDS = {0, 2, 3, 4, 6, 8, 9, 14, 25, 27, 28, 29, 30, 31};

// FLAG scales a whole number by 1024; a packed real holds the values of a
// tarnvale-make-users file either way, and kilobytes and bytes look alike.
const char* const UNIT_NOT_IN_BYTES =
    "FLAG flipped on a number into a packed real: the value fits either way, and its unit "
    "(kilobytes or bytes, minutes or 1024ths) is not in its bytes";

// A slot converted as zero claims no bytes unless its POS is given, and a
// field at 0 may be described without one: its bytes are then the board's
// own, as any field that no slot reads.
const char* const ZERO_AT_START =
    "a kind converted as zero on a field at 0, whose POS the description may leave out: its "
    "bytes read then as a field no slot carries";

}  // namespace

std::vector<Variant> variants_of(const LayoutNumbers& n,
                                 const SourceField (&fields)[SOURCE_FIELD_COUNT], bool every_kind) {
  std::vector<Variant> out;
  const auto value = [](int v) { return std::to_string(static_cast<std::uint16_t>(v)); };
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const SourceField& f = fields[slot];
    if (f.TYPE == FIELD_NONE) continue;
    const std::string at = "FIELD[" + std::to_string(slot) + "].";
    out.push_back({at + "POS+1", {at + "POS=" + value(f.POS + 1)}, true});
    out.push_back({at + "POS-1", {at + "POS=" + value(f.POS - 1)}, true});
    const auto own = std::find(KINDS.begin(), KINDS.end(), f.TYPE);
    for (auto k = KINDS.begin(); k != KINDS.end(); ++k) {
      if (k == own) continue;
      const bool beside = own != KINDS.end() && (k + 1 == own || k == own + 1);
      if (!beside && !every_kind) continue;
      out.push_back(
          {at + "TYPE " + std::to_string(f.TYPE) + "->" + std::to_string(*k),
           {at + "TYPE=" + std::to_string(*k)},
           beside,
           f.POS == 0 && (*k == FIELD_ZERO_30 || *k == FIELD_ZERO_31) ? ZERO_AT_START : nullptr});
    }
    out.push_back({at + "SIZE-1", {at + "SIZE=" + value(f.SIZE - 1)}, true});
    const MappingStep* step = nullptr;
    for (const MappingStep& s : MAPPING_STEPS) {
      if (s.slot == slot) step = &s;
    }
    const bool number_kind = f.TYPE != FIELD_DATE_TEXT && f.TYPE != FIELD_TIME_TEXT &&
                             f.TYPE != FIELD_DOS_DATE && f.TYPE != FIELD_DOS_DATE_HIGH;
    out.push_back({at + "FLAG flipped",
                   {at + "FLAG=" + std::to_string((f.FLAG ^ 1U) & 0xFFU)},
                   true,
                   step != nullptr && step->type == FIELD_MBF_DOUBLE && number_kind
                       ? UNIT_NOT_IN_BYTES
                       : nullptr});
  }
  out.push_back(
      {"FHDR+1 FFTR-1", {"FHDR=" + value(n.FHDR + 1), "FFTR=" + value(n.FFTR - 1)}, true});
  out.push_back(
      {"FHDR-1 FFTR+1", {"FHDR=" + value(n.FHDR - 1), "FFTR=" + value(n.FFTR + 1)}, true});
  out.push_back(
      {"RHDR and RFTR swapped", {"RHDR=" + value(n.RFTR), "RFTR=" + value(n.RHDR)}, true});
  out.push_back(
      {"RSIZE+1 RFTR-1", {"RSIZE=" + value(n.RSIZE + 1), "RFTR=" + value(n.RFTR - 1)}, true});
  out.push_back(
      {"RSIZE-1 RFTR+1", {"RSIZE=" + value(n.RSIZE - 1), "RFTR=" + value(n.RFTR + 1)}, true});
  return out;
}
