// What the converter and the layout check make sure of before either reads
// the source, refused with the same words: that the source exists, and the
// two description files, WC40.DES and WCSEC.DES, from the current directory,
// the source description read and its layout checked, then the security
// definitions read.
#pragma once

#include <optional>
#include <string>

#include "describe/description_notes.h"
#include "describe/security.h"
#include "describe/source_description.h"

inline constexpr char SOURCE_MISSING_MESSAGE[] = "Error!  Source Users File Doesn't Exist!";

// Whether a path names anything, as a directory search finds it: a file, a
// directory, a hidden or system file, any match of wildcards.
bool path_exists(const char* path);

inline constexpr char SOURCE_DESCRIPTION_FILE[] = "WC40.DES";
inline constexpr char SECURITY_DEFINITION_FILE[] = "WCSEC.DES";

struct DescriptionRefusal {
  const char* file;        // the file refused
  std::string message;     // the console's "Error!  WC40.DES is missing or invalid format."
  std::string detail;      // the reason under it, or nothing
  std::string diagnostic;  // what was done to the file and why, for standard error
  LoadFailure failure;     // why it could not be read; NONE for a layout refused
  std::string reason;      // the reason alone: the file layer's, or the layout's
};

// What each file says that its reader does not take as written.
struct DescriptionFileNotes {
  DescriptionNotes source;
  DescriptionNotes security;
};

// Loads both into `layout` and `security`; the refusal when either cannot be
// used, the first one that fails. `notes`, when given, gets the notes on the
// lines read up to then.
std::optional<DescriptionRefusal> load_descriptions(Layout& layout, SecurityTable& security,
                                                    DescriptionFileNotes* notes = nullptr);
