// Moving texts between the NUL-terminated, length-prefixed and blank-padded
// forms.
#include "convert/text_forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Fills the destination before each copy. No expected field contains this byte, so a byte the copy
// failed to write inside the field also shows up as a mismatch.
constexpr unsigned char UNTOUCHED = 0xEE;
// Must exceed the widest field in the table, which is 300, so that some guard bytes remain behind
// it.
constexpr std::size_t FIELD_ROOM = 320;

// In the form numbers 7 is NUL-terminated text, 8 is text behind a length byte and 9 is text
// padded with blanks. Other numbers in the table are there to be unknown.
struct Case {
  const char* name;
  std::string source;  // exactly the bytes the copy may read
  // The most text bytes to take from the source. For form 8 the length byte is not counted, so
  // "\x05HELLO" goes with size 5 although it occupies six bytes. Zero or a negative size makes the
  // text empty.
  std::int16_t size;
  std::uint16_t srcForm;
  std::uint16_t destForm;
  // The whole destination field, including the NUL of form 7 or the length byte of form 8. At zero
  // or below nothing may be written.
  std::int16_t width;
  // Empty when the copy must leave the destination alone, in which case the guard check covers the
  // whole buffer.
  std::string field;  // the bytes expected from the start of the destination
};

// The source lives in a heap block of exactly its bytes, so a read past it is
// caught by the address sanitizer; the destination is checked for writes past
// the expected field.
std::string copy(const Case& c) {
  const std::vector<unsigned char> source(c.source.begin(), c.source.end());
  std::vector<unsigned char> dest(FIELD_ROOM, UNTOUCHED);
  copy_text_field(dest.data(), c.width, c.destForm, source.data(), c.size, c.srcForm);
  // The check begins just behind the expected field and stops at the first stray byte, so one
  // overrun gives one message.
  for (std::size_t i = c.field.size(); i < dest.size(); ++i) {
    if (dest[i] != UNTOUCHED) {
      ADD_FAILURE() << c.name << ": byte " << i << " written";
      break;
    }
  }
  // Only the expected length is returned, since the loop has already judged the rest.
  return {dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(c.field.size())};
}

std::string repeat(char c, std::size_t n) {
  return std::string(n, c);
}

// Each row fixes the outcome of several limits together. With "ABC   " from form 9 to form 9 at
// width 4, the three trailing blanks are dropped and one is put back as padding, giving "ABC ".
// Into form 8 at width 10 the same source gives the length byte 3, the three letters and six zero
// bytes.
TEST(CopyTextField, CutsDropsTrailingBlanksAndPadsForEveryFormPair) {
  const std::string abc = "ABC   ";
  // The block is 301 bytes long, while its row passes size 400. The copy must therefore stop at
  // the NUL or at the limit of 255 characters, not at the size.
  const std::string letters300 = repeat('x', 300) + '\0';
  // Literals with zero bytes inside need the s suffix, or the string would end at the first zero.
  // A literal is split after a hexadecimal escape when the next letter is itself a hexadecimal
  // digit, because "\x04AB" would be read as one escape.
  const std::vector<Case> cases = {
      {"literal into a name field", "SYSOP RECORD\0"s, 13, 7, 9, 25,
       "SYSOP RECORD" + repeat(' ', 13)},
      {"empty literal blanks the field", "\0"s, 1, 7, 9, 25, repeat(' ', 25)},
      {"7 to 7", "AB  \0"s, 5, 7, 7, 6, "AB\0\0\0\0"s},
      {"7 to 8", "HELLO\0"s, 6, 7, 8, 7, "\x05HELLO\0"s},
      {"8 to 7", "\x05HELLO"s, 5, 8, 7, 8, "HELLO\0\0\0"s},
      {"8 to 8 drops trailing blanks",
       "\x04"
       "AB  "s,
       4, 8, 8, 6,
       "\x02"
       "AB\0\0\0"s},
      {"8 to 9", "\x03XYZ"s, 3, 8, 9, 5, "XYZ  "},
      {"9 to 7", abc, 6, 9, 7, 10, "ABC" + repeat('\0', 7)},
      {"9 to 8", abc, 6, 9, 8, 10,
       "\x03"
       "ABC" +
           repeat('\0', 6)},
      {"9 to 9", abc, 6, 9, 9, 4, "ABC "},
      {"only blanks is the empty text", "    ", 4, 9, 8, 3, "\0\0\0"s},
      {"leading blanks stay", "  X", 3, 9, 9, 5, "  X  "},
      {"a tab is not a blank", "A\t", 2, 9, 7, 4, "A\t\0\0"s},
      {"size bounds a length byte", "\x28" + repeat('a', 26), 26, 8, 8, 50,
       "\x1A" + repeat('a', 26) + repeat('\0', 23)},
      {"size bounds a terminated text", "ABC", 3, 7, 9, 5, "ABC  "},
      {"size bounds a length byte read past its field",
       "\x0A"
       "ABC",
       3, 8, 9, 5, "ABC  "},
      {"255 characters at most", letters300, 400, 7, 9, 300, repeat('x', 255) + repeat(' ', 45)},
      {"255 from a form 9 source too", repeat('y', 300), 300, 9, 8, 300,
       "\xFF" + repeat('y', 255) + repeat('\0', 44)},
      {"form 7 holds width - 1", "ABCDEF\0"s, 7, 7, 7, 4, "ABC\0"s},
      {"form 8 holds width - 1", "ABCDEF\0"s, 7, 7, 8, 4,
       "\x03"
       "ABC"s},
      {"form 9 is cut without terminator", "ABCDEF\0"s, 7, 7, 9, 4, "ABCD"},
      {"width 1 as form 7", "ABC", 3, 9, 7, 1, "\0"s},
      {"width 1 as form 8", "ABC", 3, 9, 8, 1, "\0"s},
      {"width 1 as form 9", "ABC", 3, 9, 9, 1, "A"},
      {"zero bytes inside, into form 9", "A\0\0B  "s, 6, 9, 9, 6, "A\0\0B  "s},
      {"zero bytes inside, into form 7", "A\0\0B  "s, 6, 9, 7, 6, "A\0\0B\0\0"s},
      {"zero bytes inside, into form 8", "A\0\0B  "s, 6, 9, 8, 6,
       "\x04"
       "A\0\0B\0"s},
      {"zero bytes inside a form 8 source",
       "\x03"
       "A\0B"s,
       3, 8, 9, 4, "A\0B "s},
      {"unknown source form into 7", "ABC", 3, 5, 7, 3, "\0\0\0"s},
      {"unknown source form into 8", "ABC", 3, 10, 8, 3, "\0\0\0"s},
      {"unknown source form into 9", "ABC", 3, 65535, 9, 3, "   "},
      {"negative size into 9", "ABC", -1, 9, 9, 3, "   "},
      {"negative size into 8",
       "\x03"
       "ABC",
       -32768, 8, 8, 3, "\0\0\0"s},
      {"size 0 reads nothing", "\x03", 0, 8, 9, 2, "  "},
      {"unknown destination form", "ABC", 3, 9, 6, 3, ""},
      {"width 0 as form 7", "ABC", 3, 9, 7, 0, ""},
      {"width 0 as form 8", "ABC", 3, 9, 8, 0, ""},
      {"width 0 as form 9", "ABC", 3, 9, 9, 0, ""},
      {"negative width", "ABC", 3, 9, 9, -5, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(copy(c), c.field) << c.name;
}

// The length byte gives five characters, "AB" and three blanks, and the trailing blanks are
// dropped. The text then moves one byte down over its own length byte, so the copy must not lose
// the length or a letter by writing too early. Six blanks fill the field to its width of 8.
TEST(CopyTextField, DestinationMayBeItsOwnSource) {
  unsigned char field[8] = {'\x05', 'A', 'B', ' ', ' ', ' ', 0, 0};
  copy_text_field(field, 8, FIELD_BLANK_PADDED, field, 8, FIELD_LENGTH_PREFIXED);
  EXPECT_EQ(std::string(field, field + 8), "AB      ");
}

}  // namespace
