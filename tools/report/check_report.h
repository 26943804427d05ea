// The sections of tarnvale-check's report, each made from what the records
// said: the fit, the records as the converter will write them, the fields,
// the signs of something wrong, the security profiles, the conversion, and
// the verdict.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/findings.h"
#include "analysis/information.h"
#include "analysis/layout_analysis.h"
#include "analysis/profiles.h"
#include "analysis/verdict.h"
#include "describe/source_description.h"
#include "records/record_mapper.h"
#include "records/source_walk.h"
#include "userrec/user_record.h"

// The converter's refusal: its message, the reason under it when there is
// one, and the verdict.
std::string refusal_text(const std::string& message, const std::string& reason,
                         const std::string& verdict);

// The report's head and the fit of the layout to a file of `size` bytes;
// for a file shorter than its header and footer, with the verdict.
std::string fit_section(const char* path, std::int32_t size, const LayoutNumbers& n,
                        const SourceExtent& extent);

// One record as the converter will write it, beside the bytes each field
// reads. `number` counts from 1; `at` is where its body lies in the file.
// The password is masked unless `show_passwords`.
std::string shown_record(std::uint64_t number, std::uint64_t at, Mapped verdict,
                         const Layout& layout, const std::uint8_t* body, const UserRecord& record,
                         bool show_passwords);

// The field figures as CSV, one row a field.
std::string figures_csv(const LayoutAnalysis& analysis);

// The fields' table, what looks wrong and the information whatever the
// description says.
std::string fields_section(const LayoutAnalysis& analysis);
std::string findings_section(const std::vector<Finding>& findings);
std::string information_section(const std::vector<Information>& information);
// The lines of the description files not read as written, each as
// "FILE:LINE: what the converter makes of it".
std::string notes_section(const std::vector<std::string>& notes);

// What the file header ends with, or the footer begins with, where it reads
// as a record: nothing where neither does.
std::string file_ends_section(bool header, bool footer, const LayoutNumbers& n);

// The security profiles of the users to be written, and what the
// conversion will do.
std::string profiles_section(const ProfileCounts& profiles);
std::string conversion_section(const LayoutAnalysis& analysis);

// "verdict: ..." with its line end.
std::string verdict_line(const Doubts& doubts, const LayoutAnalysis& analysis);
