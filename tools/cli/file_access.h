// How the tools reach their files, with the converter's promises: paths are
// found by its DOS rules ("\" separates as "/" does, case does not matter, a
// name that two entries share apart from case names neither); inputs are
// opened for reading only, and only when they are regular files; outputs are
// written into a file of the tool's own and named only when whole, never
// through an entry at the name. Errors are "TOOL: FILE: reason" lines on
// standard error, so that no CSV or JSON stream on standard output holds one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/exit_status.h"
#include "describe/description_lines.h"
#include "dosclass/file_object.h"

// Writes "TOOL: FILE: reason" to standard error; returns STATUS_FAILED.
int file_error(const char* tool, const char* file, const std::string& reason);

// Why `path` cannot be a tool's input (it names nothing, a directory, a device,
// a pipe), or nothing when it is a regular file.
std::optional<std::string> input_refusal(const char* path);

// Opens a regular file for reading only, beside other readers. False, with
// the reason, when it is no regular file or cannot be opened.
bool open_input(BufferedFile& file, const char* path, std::string& reason);

// The size of an input the file layer could not measure: past its 2 GiB, or
// the layer's own reason.
std::string size_failure(const char* path);

// Whether two paths name the same file, as the converter's rules find them.
bool same_file(const char* a, const char* b);

// Why a description file was refused: "line 3 is longer than 256
// characters", "it cannot be opened: ...".
std::string load_failure_reason(const LoadFailure& why);

// A file that appears at its name whole or not at all: written into a file of
// the tool's own beside the name, committed, and only then named. Unless it
// may replace, it refuses a name that any entry has (a file, a directory, a
// link, dangling or not, in any case); when it may, it replaces only a file or
// a link (the link itself, never what it points to).
class NewOutput {
 public:
  // False, with the reason, when the name is refused or the file cannot be
  // made. `replacing` is set when something was at the name.
  bool begin(const char* path, bool may_replace, std::string& reason);
  BufferedFile& file() { return file_; }
  // Writes out, commits and names the file; false with the reason, and
  // nothing at the name that was not there before, when any of it fails.
  bool finish(std::string& reason);
  bool replaced() const { return replaced_; }

 private:
  std::optional<std::string> refusal() const;

  BufferedFile file_;
  const char* path_ = nullptr;
  bool may_replace_ = false;
  bool replaced_ = false;
};
