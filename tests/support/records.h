// Destination records written out by hand, for comparing whole files.
#pragma once

#include <cstddef>
#include <string>

// Blank-padded text of `width` bytes at `offset`.
inline void put_text(std::string& record, std::size_t offset, std::size_t width,
                     const std::string& text) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  record.replace(offset, width, field);
}

inline void put_bytes(std::string& record, std::size_t offset, const std::string& bytes) {
  record.replace(offset, bytes.size(), bytes);
}

// The sysop record, byte by byte from the record's layout.
inline std::string sysop_record(const std::string& password) {
  std::string r(400, '\0');
  put_text(r, 0, 25, "SYSOP RECORD");
  put_text(r, 25, 24, "CITY, STATE");
  put_text(r, 49, 12, password);
  put_text(r, 61, 13, "(000)000-0000");
  put_text(r, 74, 13, "(000)000-0000");
  put_text(r, 87, 6, "000000");
  put_text(r, 93, 5, "00:00");
  r[98] = 'N';
  r[99] = 'N';
  put_text(r, 101, 6, "000000");
  r[107] = static_cast<char>(255);
  r[110] = 22;
  put_text(r, 123, 30, "COMMENT FIELD 1");
  put_text(r, 153, 30, "COMMENT FIELD 2");
  put_text(r, 185, 6, "000000");
  r[191] = static_cast<char>(255);
  r[224] = 'N';
  return r;
}

// Where two files first differ ("same" when they do not), so that a failed
// comparison of whole files stays readable.
inline std::string first_difference(const std::string& actual, const std::string& expected) {
  std::size_t n = actual.size() < expected.size() ? actual.size() : expected.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (actual[i] != expected[i]) {
      return "byte " + std::to_string(i) + " (record " + std::to_string(i / 400) + ", offset " +
             std::to_string(i % 400) +
             "): " + std::to_string(static_cast<unsigned char>(actual[i])) + " instead of " +
             std::to_string(static_cast<unsigned char>(expected[i]));
    }
  }
  if (actual.size() != expected.size()) {
    return std::to_string(actual.size()) + " bytes instead of " + std::to_string(expected.size());
  }
  return "same";
}

// What every user record holds before the mapping writes it.
inline std::string user_record_base(const std::string& password) {
  std::string r = sysop_record(password);
  put_text(r, 0, 25, "");
  r[107] = 0;
  r[191] = 0;
  return r;
}
