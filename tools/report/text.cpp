#include "report/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "text/ascii.h"
#include "text/cp437.h"
#include "text/number_format.h"

std::string format(const char* f, ...) {
  char buffer[512];
  va_list args;
  va_start(args, f);
  std::vsnprintf(buffer, sizeof buffer, f, args);
  va_end(args);
  return buffer;
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return counted(n, one, many);
}

std::string percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return "0 %";
  if (part >= whole) return "100 %";
  return std::to_string(std::min<std::uint64_t>(part * 100 / whole, 99)) + " %";
}

std::string shown_text(const std::uint8_t* bytes, std::size_t count, bool raw) {
  while (count > 0 && bytes[count - 1] == ' ')
    --count;
  if (raw) return std::string(reinterpret_cast<const char*>(bytes), count);
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (is_control_byte(b)) {
      out += "\\x" + hex_byte(b);
    } else {
      append_utf8(out, unicode_from_cp437(b));
    }
  }
  return out;
}

std::size_t columns(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  for (std::size_t n = columns(text); n < width; ++n)
    out.push_back(' ');
  return out;
}

namespace {

std::size_t width_of_reports = 78;

}  // namespace

std::size_t report_width() {
  return width_of_reports;
}

void set_report_width(std::size_t width) {
  width_of_reports = width;
}

std::string wrapped(const std::string& text, const char* indent, std::size_t width) {
  return hanging(text, indent, indent, width);
}

std::string hanging(const std::string& text, const char* first, const char* rest,
                    std::size_t width) {
  if (width == 0) width = width_of_reports;
  std::string out;
  std::string line;
  const char* indent = first;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(' ', from);
    if (to == std::string::npos) to = text.size();
    const std::string word = text.substr(from, to - from);
    if (!line.empty() && columns(indent) + columns(line) + 1 + columns(word) > width) {
      out += indent + line + "\n";
      line.clear();
      indent = rest;
    }
    line += (line.empty() ? "" : " ") + word;
    from = to + 1;
  }
  if (!line.empty()) out += indent + line + "\n";
  return out;
}

std::string hex_bytes(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out.push_back(' ');
    out += hex_byte(bytes[i]);
  }
  return out;
}

std::string bytes_text(ByteRange bytes, const char* to) {
  if (bytes.end == bytes.begin + 1) return "byte " + std::to_string(bytes.begin);
  return "bytes " + std::to_string(bytes.begin) + to + std::to_string(bytes.end - 1);
}

std::string csv_cell(std::string text) {
  if (!text.empty() && std::strchr("=+-@\t\r", text[0]) != nullptr) text.insert(0, "'");
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

std::string json_string(const std::string& bytes, bool raw) {
  std::string out = "\"";
  for (unsigned char b : bytes) {
    if (b == '"' || b == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(b));
    } else if (is_control_byte(b) || (raw && b >= 0x80)) {
      out += "\\u00" + hex_byte(b);
    } else {
      append_utf8(out, unicode_from_cp437(b));
    }
  }
  return out + "\"";
}
