// The lines of the two description files.
#pragma once

#include <cstdint>
#include <string>

#include "dosclass/file_object.h"

// Why a description file could not be loaded.
struct LoadFailure {
  enum class Kind : std::uint8_t {
    NONE,
    OPEN,              // the file could not be opened
    HEADER,            // line 1 is not the file's header
    READ,              // reading failed part-way
    LONG_LINE,         // a line does not fit the reader's room
    TOO_MANY_ENTRIES,  // more lines than the table holds
  };
  Kind kind = Kind::NONE;
  std::uint32_t line = 0;   // the line it concerns, the header being line 1
  std::uint16_t limit = 0;  // the most characters a line may hold
  const char* header = "";  // the file's first line, as it must read
};

// A failed load in words: what was being done ("opening", "reading") and
// why ("line 3 is longer than 256 characters"; for a failed open or read,
// the file layer's reason, after the line's number).
struct LoadFailureText {
  const char* doing;
  std::string reason;
};
LoadFailureText load_failure_text(const LoadFailure& why);

// Hands out the lines of a description file one by one. A line ends at CR
// LF, at a CR or at an LF, as DOS, old Macintosh and Linux editors save
// them, or at the end of the data, so a last line saved without its line end
// is read like any other; a Ctrl-Z ends the data, and a UTF-8 byte order
// mark before the first line is passed over. Lines are numbered as an editor
// numbers them, an empty line between two LFs too. A line that does not fit
// the room, or a read that fails, ends the lines with a failure: a
// description read only in part would lay the source out wrongly or give
// users the wrong level.
class DescriptionLines {
 public:
  // `room` counts the terminating NUL: a line may hold room - 1 characters.
  explicit DescriptionLines(std::uint16_t room) : room_(room) {}

  // Opens the file for reading (other programs may share it) and reads its
  // first line into `line`: true when `is_header` takes it.
  bool open(const char* name, char* line, bool (*is_header)(const char* line));
  // Reads the next line into `line` (room bytes, NUL-terminated). False at
  // the end of the data, or after a failure.
  bool next(char* line);
  // Ends the lines with a failure of the reader's own at the current line.
  void refuse(LoadFailure::Kind kind);

  std::uint32_t number() const { return number_; }
  bool failed() const { return failure_.kind != LoadFailure::Kind::NONE; }
  const LoadFailure& failure() const { return failure_; }

 private:
  bool fail(LoadFailure::Kind kind);

  BufferedFile file_;
  std::uint16_t room_;
  std::uint32_t number_ = 0;
  LoadFailure failure_;
};
