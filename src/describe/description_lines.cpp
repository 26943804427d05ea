#include "describe/description_lines.h"

#include "dosclass/file_object.h"
#include "dosclass/primitives.h"

namespace {

bool reached_end(const FileBuffer& stream) {
  return (stream.flags & FileBuffer::FLAG_EOF) != 0;
}

}  // namespace

bool DescriptionLines::fail(LoadFailure::Kind kind) {
  failure_.kind = kind;
  failure_.line = number_;
  failure_.limit = static_cast<std::uint16_t>(room_ - 1);
  return false;
}

void DescriptionLines::refuse(LoadFailure::Kind kind) {
  fail(kind);
}

bool DescriptionLines::open(const char* name, char* line, bool (*is_header)(const char* line)) {
  file_.setName(name);
  if (file_.open(name, OPEN_READ | OPEN_DENYNONE) != 0) return fail(LoadFailure::Kind::OPEN);
  if (!next(line)) {
    // An empty file has no header line.
    if (!failed()) number_ = 1;
    return failed() ? false : fail(LoadFailure::Kind::HEADER);
  }
  return is_header(line) ? true : fail(LoadFailure::Kind::HEADER);
}

bool DescriptionLines::next(char* line) {
  if (failed()) return false;
  const FileBuffer& stream = file_.stream();
  const std::int32_t start = stream.position;
  const std::int16_t result = file_.readTextLine(line, room_);
  if (result == 0) {
    ++number_;
    return true;
  }
  if (result == -1) {
    if (!reached_end(stream)) {
      ++number_;
      return fail(LoadFailure::Kind::READ);
    }
    // The data may end right behind a line's last character, at the end of a
    // block: the reader then has the line but no line end to show for it.
    if (stream.position == start) return false;
    ++number_;
    return true;
  }
  // Either the room is full or the data ended without a line end: only what
  // follows tells which.
  ++number_;
  char rest[2];
  const std::int32_t after = stream.position;
  if (file_.readTextLine(rest, sizeof rest) == -1) {
    if (!reached_end(stream)) return fail(LoadFailure::Kind::READ);
    if (stream.position == after) return true;
  }
  return fail(LoadFailure::Kind::LONG_LINE);
}

LoadFailureText load_failure_text(const LoadFailure& why) {
  const std::string line = "line " + std::to_string(why.line);
  switch (why.kind) {
    case LoadFailure::Kind::NONE:
      break;
    case LoadFailure::Kind::OPEN:
      return {"opening", last_error_reason()};
    case LoadFailure::Kind::HEADER:
      return {"reading", std::string("line 1 is not \"") + why.header + "\""};
    case LoadFailure::Kind::READ:
      return {"reading", line + ": " + last_error_reason()};
    case LoadFailure::Kind::LONG_LINE:
      return {"reading", line + " is longer than " + std::to_string(why.limit) + " characters"};
    case LoadFailure::Kind::TOO_MANY_ENTRIES:
      return {"reading", line + " is one definition more than the table holds"};
  }
  return {"reading", "it cannot be read"};
}
