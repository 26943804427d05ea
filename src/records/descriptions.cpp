#include "records/descriptions.h"

#include "describe/description_lines.h"
#include "dosclass/find.h"
#include "records/layout_check.h"

namespace {

DescriptionRefusal refused(const char* file, const LoadFailure& why) {
  const LoadFailureText text = load_failure_text(why);
  return {file,
          std::string("Error!  ") + file + " is missing or invalid format.",
          why.kind == LoadFailure::Kind::LONG_LINE ? text.reason : std::string(),
          std::string(text.doing) + " " + file + ": " + text.reason,
          why,
          text.reason};
}

}  // namespace

bool path_exists(const char* path) {
  return find_first_match(path) != 0xFF;
}

std::optional<DescriptionRefusal> load_descriptions(Layout& layout, SecurityTable& security,
                                                    DescriptionFileNotes* notes) {
  LoadFailure why;
  if (read_source_description(SOURCE_DESCRIPTION_FILE, layout, &why,
                              notes != nullptr ? &notes->source : nullptr) == -1) {
    return refused(SOURCE_DESCRIPTION_FILE, why);
  }
  char reason[80];
  if (!check_layout(layout, reason, sizeof reason)) {
    return DescriptionRefusal{
        SOURCE_DESCRIPTION_FILE,
        std::string("Error!  ") + SOURCE_DESCRIPTION_FILE + " is missing or invalid format.",
        reason,
        std::string("checking ") + SOURCE_DESCRIPTION_FILE + ": " + reason,
        LoadFailure{},
        reason};
  }
  if (read_security_definitions(SECURITY_DEFINITION_FILE, security, &why,
                                notes != nullptr ? &notes->security : nullptr) == -1) {
    return refused(SECURITY_DEFINITION_FILE, why);
  }
  return std::nullopt;
}
