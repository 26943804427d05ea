// How the reports write what they say: a number in words, a text of the
// board as a terminal shows it, a byte range, a cell of CSV or a string of
// JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/layout_analysis.h"

// printf into a string, of up to 511 characters.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));

// "1 record", "2 records".
std::string plural(std::uint64_t n, const char* one, const char* many);

// "42 %" of `part` in `whole`: 100 % only when it is all, 0 % of nothing.
std::string percent(std::uint64_t part, std::uint64_t whole);

// The `count` bytes at `bytes` without their trailing blanks, shown as the
// board shows them: code page 437 in UTF-8, a control byte as \xNN. With
// `raw`, the bytes as they are.
std::string shown_text(const std::uint8_t* bytes, std::size_t count, bool raw);

// The columns a UTF-8 text takes on a terminal: one a character.
std::size_t columns(std::string_view utf8);

// `text` padded with blanks to `width` columns (nothing is cut).
std::string padded(std::string_view text, std::size_t width);

// The columns a line of a report may take: 78 unless set, so that an
// 80-column terminal never wraps one.
std::size_t report_width();
void set_report_width(std::size_t width);

// A text wrapped to lines of at most `width` columns (the report's width
// for 0), each after `indent`.
std::string wrapped(const std::string& text, const char* indent, std::size_t width = 0);
// The same, the first line after `first` and the others after `rest`.
std::string hanging(const std::string& text, const char* first, const char* rest,
                    std::size_t width = 0);

// The bytes in hexadecimal, two digits each, one blank between.
std::string hex_bytes(const std::uint8_t* bytes, std::size_t count);

// "byte 20", or "bytes 20-30" with `to` "-", "bytes 20 to 30" with " to ".
std::string bytes_text(ByteRange bytes, const char* to = "-");

// One cell of CSV (RFC 4180): quoted where it holds a comma, a quote or a
// line end; one that a spreadsheet would take for a formula (=, +, -, @, a
// tab or a CR first) gets a leading ' so that it shows as text.
std::string csv_cell(std::string text);

// A JSON string of the bytes: code page 437 as its characters, or with
// `raw` each byte as the character of its own number; control characters,
// the quote and the backslash escaped.
std::string json_string(const std::string& bytes, bool raw);
