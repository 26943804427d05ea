/*
 * Boils the results of a layout check down to one Doubts value and counts how many doubts it
 * raises. doubts_of fills it from the figures, findings and profile counts; record_in_header,
 * record_in_footer and description_lines keep their defaults there.
 */
#include "analysis/verdict.h"

std::size_t Doubts::parts() const {
  std::size_t n = (no_record ? 1 : 0) + (description_lines != 0 ? 1 : 0) +
                  (left_over != 0 ? 1 : 0) + (record_in_header ? 1 : 0) +
                  (record_in_footer ? 1 : 0) + (odd_values != 0 ? 1 : 0);
  for (const DoubtGroup& g : DOUBT_GROUPS)
    n += group_count(*this, g) != 0 ? 1 : 0;
  return n + (lacking_profiles != 0 ? 1 : 0) + (too_many_profiles ? 1 : 0);
}

Doubts doubts_of(std::uint64_t left_over, const LayoutAnalysis& analysis,
                 const std::vector<Finding>& findings, const ProfileCounts& profiles) {
  Doubts d;
  d.left_over = left_over;
  // Nothing to convert tells nothing of the layout either.
  d.no_record = analysis.records() == 0;
  for (const FieldFigures& f : analysis.figures()) {
    d.odd_values += f.odd;
    if (f.odd != 0) ++d.odd_fields;
    // Nine records in ten or more: with 200 records 180 odd values are enough (1800 >= 1800), 179
    // are not.
    if (analysis.records() >= FEW_RECORDS && f.odd * 10 >= analysis.records() * 9) {
      ++d.wrong_fields;
    }
  }
  for (const Finding& f : findings)
    d.counts[static_cast<int>(f.kind)] += f.count;
  d.lacking_profiles = profiles.lacking();
  d.too_many_profiles = profiles.others() != 0;
  return d;
}
