// The walk over a source users file: its file header, then record after
// record the record's header, body and footer, each read into one buffer
// from its start, so that the body lies at the buffer's start while it is
// looked at. The file footer, and any tail too short for a whole record
// before it, are never read.
#pragma once

#include <cstdint>

#include "describe/source_description.h"
#include "dosclass/file_object.h"

// How a source users file of a given size divides by its layout.
struct SourceExtent {
  bool holds_ends = false;      // it is at least as long as its file header and footer
  std::uint32_t records = 0;    // whole records between them
  std::uint32_t left_over = 0;  // bytes after the last whole record, before the footer
};

inline SourceExtent source_extent(std::int32_t size, const LayoutNumbers& n) {
  SourceExtent e;
  const std::int32_t ends = std::int32_t{n.FHDR} + n.FFTR;
  const std::int32_t record = std::int32_t{n.RHDR} + n.RSIZE + n.RFTR;
  e.holds_ends = size >= ends;
  // The layout check refuses a record of no bytes.
  if (!e.holds_ends || record == 0) return e;
  const auto data = static_cast<std::uint32_t>(size - ends);
  e.records = data / static_cast<std::uint32_t>(record);
  e.left_over = data % static_cast<std::uint32_t>(record);
  return e;
}

class SourceWalk {
 public:
  // `buffer` has room for each of the layout's file header, record header,
  // body and footer.
  SourceWalk(BufferedFile& source, const LayoutNumbers& n, std::uint8_t* buffer)
      : source_(source),
        buffer_(buffer),
        file_header_(n.FHDR),
        header_(n.RHDR),
        body_(n.RSIZE),
        footer_(n.RFTR),
        // Each body overwrites what the header before it and the footer of the
        // record before left at the start of the buffer.
        header_covered_(n.RHDR <= n.RSIZE),
        footer_covered_(n.RFTR <= n.RSIZE) {}

  // Each false at a read that delivered fewer bytes than asked.
  bool read_file_header() { return read(file_header_); }
  // The next record's header, then its body at the buffer's start.
  bool read_body() { return pass_over(header_, header_covered_) && read(body_); }
  bool read_footer() { return footer_ == 0 || pass_over(footer_, footer_covered_); }

  const std::uint8_t* body() const { return buffer_; }

 private:
  bool read(std::uint16_t count) {
    return source_.read(buffer_, count) == static_cast<std::int32_t>(count);
  }
  // A record's header or footer that the body read next covers: nothing of it
  // is ever looked at in the buffer, so it is passed over: 33 instructions a
  // record fewer on bench/run's example layout and 63 on layout2, with its
  // header and footer of 6 and 10 bytes (callgrind, as bench/run counts
  // them).
  bool pass_over(std::uint16_t count, bool covered) {
    const std::int32_t got = covered ? source_.skip(count) : source_.read(buffer_, count);
    return got == static_cast<std::int32_t>(count);
  }

  BufferedFile& source_;
  std::uint8_t* buffer_;
  std::uint16_t file_header_, header_, body_, footer_;
  bool header_covered_, footer_covered_;
};
