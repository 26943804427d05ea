// The fields of the record bodies of a users file, told from the bytes of
// many records: where each lies, how many bytes it takes and which source
// kind reads it, with the figures that say what it holds. What it holds
// decides which slot of WC40.DES it feeds; that is chosen elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Record bodies read from a users file, one after another; the security
// name lies at bytes 145 to 154 of each.
struct Sample {
  std::uint32_t body_size = 0;
  std::size_t count = 0;
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* body(std::size_t r) const { return bytes.data() + r * body_size; }
};

enum class Content : std::uint8_t {
  TEXT,         // characters (kind 8 or 9)
  NUMBER_TEXT,  // a whole number written as characters
  NUMBER,       // a whole number (kinds 2, 3, 4, 6) or a packed real (14)
  DATE_TEXT,    // MM-DD-YY (25)
  DOS_DATE,     // a packed DOS date (28, 29)
  DAY_NUMBER,   // a number that is a day number of 1979 to 2078 in every record
  TIME_TEXT,    // HH:MM (27)
  MINUTES,      // a number that could be minutes since midnight in every record
};

// What the values of a text are like, counted over the records where it is
// not empty.
struct TextFigures {
  std::uint64_t filled = 0;    // records where it holds a character
  std::uint64_t distinct = 0;  // different values among those
  std::uint64_t phones = 0;    // (000)000-0000
  std::uint64_t capitals = 0;  // words in capitals: letters A to Z, blanks, ' . -
  std::uint64_t blanks = 0;    // a blank between characters
  std::uint64_t small = 0;     // a small letter
  std::uint64_t digits = 0;    // a digit
  std::uint64_t states = 0;    // a comma and two capitals at the end: "BOSTON, MA"
  std::uint64_t numbers = 0;   // digits alone, with a sign perhaps
  std::uint32_t longest = 0;
  std::uint64_t characters = 0;  // in all values together
};

struct FoundField {
  std::uint16_t pos = 0;
  std::uint16_t size = 0;  // the bytes it takes, its SIZE
  std::uint16_t kind = 0;
  Content content = Content::NUMBER;
  std::uint64_t records = 0;  // in the sample
  std::uint64_t empty = 0;    // records where it holds no value (a text none, a date none)
  // Numbers, day numbers and minutes: the least and largest value read.
  std::int64_t low = 0;
  std::int64_t high = 0;
  std::uint64_t distinct = 0;  // different values (up to the records)
  TextFigures text;
  // A text: the bytes it holds at most, before the zero bytes or blanks that
  // pad it to its end.
  std::uint32_t longest = 0;
  // The share of records (in 1/1000) that fit its form: the length byte and
  // that many characters, digits and separators where a date has them.
  std::uint32_t fit_permille = 1000;
};

// The fields of the sample's bodies, in order of position. The security
// name's bytes belong to none.
std::vector<FoundField> find_fields(const Sample& sample);

// The value of the field in a body, as the converter reads it: its whole
// number, day number or minutes.
std::int64_t field_value(const FoundField& f, const std::uint8_t* body);
