// What keeps the layout check's verdict from "fits and looks right": the
// remainder the fit leaves, the odd values, the signs that something looks
// wrong and the profile names the security definitions lack. The check says
// it to the sysop; a proposed description is judged by it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/findings.h"
#include "analysis/layout_analysis.h"
#include "analysis/profiles.h"

struct Doubts {
  bool no_record = false;       // the file holds not one whole record
  std::uint64_t left_over = 0;  // bytes after the last whole record
  // The file header ends, or the footer begins, with what reads as a record.
  bool record_in_header = false;
  bool record_in_footer = false;
  std::uint64_t odd_values = 0;
  std::uint64_t odd_fields = 0;
  // Fields whose values look wrong in nearly every record: the description
  // is wrong, not the odd record.
  std::uint64_t wrong_fields = 0;
  // What the findings of each kind count, added up.
  std::array<std::uint64_t, FINDING_KINDS> counts{};
  std::uint64_t lacking_profiles = 0;  // names WCSEC.DES lacks
  bool too_many_profiles = false;      // more names than are looked up
  // Lines of the description files that change what the converter reads
  // from what they say.
  std::uint64_t description_lines = 0;

  std::uint64_t count(FindingKind kind) const { return counts[static_cast<int>(kind)]; }
  // How many doubts the verdict names; none for a clean one.
  std::size_t parts() const;
  bool clean() const { return parts() == 0; }
};

// The findings of each kind that the verdict names together, in its order.
struct DoubtGroup {
  FindingKind kind;
  FindingKind also;  // counted with it, or `kind` again
};
inline constexpr DoubtGroup DOUBT_GROUPS[] = {
    {FindingKind::NO_USER_WRITTEN, FindingKind::NO_USER_WRITTEN},
    {FindingKind::OVERLAP, FindingKind::OVERLAP},
    {FindingKind::UNREAD_BESIDE, FindingKind::UNREAD_BESIDE},
    {FindingKind::CHARACTER_BESIDE_TEXT, FindingKind::CHARACTER_BESIDE_TEXT},
    {FindingKind::LOW_BYTE_STILL, FindingKind::LOW_BYTE_STILL},
    {FindingKind::TEXT_AS_NUMBER, FindingKind::TEXT_AS_NUMBER},
    {FindingKind::DATE_INTO_NUMBER, FindingKind::DATE_INTO_NUMBER},
    {FindingKind::SAME_FOR_EVERY_USER, FindingKind::SAME_FOR_EVERY_USER},
    {FindingKind::FLAG_MEANS_NOTHING, FindingKind::FLAG_MEANS_NOTHING},
    {FindingKind::ZERO_ON_VALUES, FindingKind::ZERO_ON_VALUES},
    {FindingKind::NOT_DESCRIBED, FindingKind::TEXT_WITHOUT_SIZE},
};

inline std::uint64_t group_count(const Doubts& d, const DoubtGroup& g) {
  return d.count(g.kind) + (g.also != g.kind ? d.count(g.also) : 0);
}

Doubts doubts_of(std::uint64_t left_over, const LayoutAnalysis& analysis,
                 const std::vector<Finding>& findings, const ProfileCounts& profiles);
