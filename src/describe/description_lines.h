// The lines of the two description files.
#pragma once

#include <cstdint>

class BufferedFile;

// Why a description file could not be loaded.
struct LoadFailure {
  enum class Kind : std::uint8_t {
    None,
    Open,            // the file could not be opened
    Header,          // line 1 is not the file's header
    Read,            // reading failed part-way
    LongLine,        // a line does not fit the reader's room
    TooManyEntries,  // more lines than the table holds
  };
  Kind kind = Kind::None;
  std::uint32_t line = 0;   // the line it concerns, the header being line 1
  std::uint16_t limit = 0;  // the most characters a line may hold
};

// Hands out the lines of a description file one by one. A line ends at a CR
// (an LF right after it belongs to it) or at the end of the data, so a last
// line saved without its line end is read like any other; a Ctrl-Z ends the
// data. A line that does not fit the room, or a read that fails, ends the
// lines with a failure: a description read only in part would lay the
// source out wrongly or give users the wrong level.
class DescriptionLines {
 public:
  // `room` counts the terminating NUL: a line may hold room - 1 characters.
  DescriptionLines(BufferedFile& file, std::uint16_t room) : file_(file), room_(room) {}

  // Reads the next line into `line` (room bytes, NUL-terminated). False at
  // the end of the data, or after a failure, which `failure` then holds.
  bool next(char* line);

  std::uint32_t number() const { return number_; }
  const LoadFailure& failure() const { return failure_; }

 private:
  bool fail(LoadFailure::Kind kind);

  BufferedFile& file_;
  std::uint16_t room_;
  std::uint32_t number_ = 0;
  LoadFailure failure_;
};
