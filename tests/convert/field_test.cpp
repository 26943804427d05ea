// One field value from every source kind into every destination type.
#include "convert/field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert/dates.h"
#include "convert/mbf.h"
#include "support/whole_numbers.h"

namespace {

using namespace std::string_literals;

// Fills the destination before a conversion, so a byte that is still 0xEE afterwards counts as not
// written. A stray write of this same value would go unseen.
constexpr unsigned char UNTOUCHED = 0xEE;
// Larger than the widest field asked for here, the 40 of the sweep, so that bytes behind a field
// remain to be checked. expect_writes subtracts a field's length from it; an expected field longer
// than 64 bytes would wrap that unsigned difference.
constexpr std::size_t DEST_ROOM = 64;

// Low byte first, made with shifts so that the byte order of the host plays no part: 36524 is
// 0x8EAC and gives AC 8E. The braces build a string of exactly two characters, so a zero byte is
// kept.
std::string le16(std::uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// The low half goes first: 70000 is 0x00011170 and gives 70 11 01 00.
std::string le32(std::uint32_t v) {
  return le16(v & 0xFFFF) + le16(v >> 16);
}

// The bytes come from put_mbf_double, whose output the PackedReal tests hold against written-out
// bytes. A case that expects packed(n) therefore checks which number reaches the packing, not the
// packing itself.
std::string packed(std::int32_t value) {
  mbf_double real;
  put_mbf_double(real, value);
  // The length is given because the form is full of zero bytes, at which a plain C string would
  // end.
  return {reinterpret_cast<const char*>(real.bytes), sizeof real.bytes};
}

// The parentheses choose the constructor that takes a count and a character; braces would be taken
// as a list of characters.
std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

struct Outcome {
  std::int16_t result;
  std::string dest;  // the whole destination room
  std::string console;
};

// The source sits in a heap block of exactly its bytes, so that the address
// sanitizer sees any read past what the kind may read.
std::string convert_quietly(const std::string& src, std::int16_t size, std::uint16_t kind,
                            std::uint8_t flag, std::uint16_t type, std::int16_t width) {
  // The length of src decides how many bytes may be read, so each case must supply all that its
  // kind reads. A plain literal given as src ends at its first zero byte; the s suffix keeps zeros
  // and is needed wherever one belongs to the source.
  const std::vector<unsigned char> source(src.begin(), src.end());
  std::string dest(DEST_ROOM, static_cast<char>(UNTOUCHED));
  // convert_field takes the destination's address, width and type first and the source after them,
  // the reverse of this helper's parameters. EXPECT is used because ASSERT returns without a value
  // and does not compile in a function that returns one.
  EXPECT_EQ(convert_field(dest.data(), width, type, source.data(), size, kind, flag), 0);
  return dest;
}

// The same with the console captured.
Outcome convert(const std::string& src, std::int16_t size, std::uint16_t kind, std::uint8_t flag,
                std::uint16_t type, std::int16_t width) {
  const std::vector<unsigned char> source(src.begin(), src.end());
  std::string dest(DEST_ROOM, static_cast<char>(UNTOUCHED));
  // Only one capture of stdout can be open at a time, and GetCapturedStdout below closes it, so
  // this helper must not be called while a test has its own capture open.
  testing::internal::CaptureStdout();
  const std::int16_t result =
      convert_field(dest.data(), width, type, source.data(), size, kind, flag);
  return {result, dest, testing::internal::GetCapturedStdout()};
}

// The members from src to width stand in the order of convert's parameters. size is signed, so -1
// passes the bits of 65535.
struct Case {
  const char* name;
  std::string src;
  std::int16_t size;
  std::uint16_t kind;
  std::uint8_t flag;
  std::uint16_t type;
  std::int16_t width;
  std::string field;  // what lands at the start of the destination; nothing after it
};

// Compares all 64 bytes, not just the field: "000000" must be followed by 58 bytes of 0xEE. A
// field written too short, such as one without its padding blanks, fails just as one written too
// long does. It also demands result 0 and a silent console, so cases that are refused need their
// own tests.
void expect_writes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Outcome o = convert(c.src, c.size, c.kind, c.flag, c.type, c.width);
    EXPECT_EQ(o.result, 0) << c.name;
    EXPECT_EQ(o.console, "") << c.name;
    EXPECT_EQ(o.dest,
              c.field + std::string(DEST_ROOM - c.field.size(), static_cast<char>(UNTOUCHED)))
        << c.name;
  }
}

// The empty value is not the number 0 put into the type: a text field becomes all blanks rather
// than "0", and dates and times keep their separators. The sources have no bytes at all, as these
// kinds read none. Types 2, 4 and 14 write 1, 2 and 8 bytes although the width passed is 5.
TEST(ConvertField, ZeroKindsWriteTheEmptyValueOfEveryType) {
  expect_writes({
      {"as 9", "", 0, FIELD_ZERO_30, 0, FIELD_BLANK_PADDED, 5, blanks(5)},
      {"as 2", "", 0, FIELD_ZERO_30, 0, FIELD_BYTE, 5, "\0"s},
      {"as 4", "", 0, FIELD_ZERO_30, 0, FIELD_WORD, 5, "\0\0"s},
      {"as 14", "", 0, FIELD_ZERO_30, 1, FIELD_MBF_DOUBLE, 5, std::string(8, '\0')},
      {"as 24", "", 0, FIELD_ZERO_30, 0, FIELD_DATE_MMDDYY, 6, "000000"},
      {"as 25", "", 0, FIELD_ZERO_30, 0, FIELD_DATE_TEXT, 8, "00-00-00"},
      {"as 26", "", 0, FIELD_ZERO_30, 0, FIELD_TIME_HHMM, 4, "0000"},
      {"as 27", "", 0, FIELD_ZERO_30, 0, FIELD_TIME_TEXT, 5, "00:00"},
      {"kind 31 as 27", "", 0, FIELD_ZERO_31, 0, FIELD_TIME_TEXT, 5, "00:00"},
      {"kind 31 as 9", "", 0, FIELD_ZERO_31, 1, FIELD_BLANK_PADDED, 3, blanks(3)},
  });
}

// The same two bytes FF FF are -1 as the signed kind and 65535 as the unsigned one. Type 4 gives
// FF FF for -1 as well, so it takes the text and the packed real to tell the two kinds apart. Type
// 4 keeps only the low half of a larger number: 70000 - 65536 = 4464.
TEST(ConvertField, IntegerSources) {
  // Day 1 is 1 January 1900, so 36524 is the last day of 1999 and 65535 is 5 June 2079. Only 16
  // bits count: 65537 is day 1 again. Minutes are split by division toward zero, so both parts
  // carry the sign: -61 is -1 and -1. The most negative number gives -35791394 hours and -8
  // minutes, and the field keeps just the first characters of that, "-3579" or "-357".
  expect_writes({
      {"byte 200 as text", "\xC8", 0, FIELD_BYTE, 0, FIELD_BLANK_PADDED, 5, "200  "},
      {"byte 200 as 2", "\xC8", 0, FIELD_BYTE, 0, FIELD_BYTE, 0, "\xC8"},
      {"byte 200 as 4", "\xC8", 0, FIELD_BYTE, 0, FIELD_WORD, 0, "\xC8\0"s},
      {"byte 200 as 14", "\xC8", 0, FIELD_BYTE, 0, FIELD_MBF_DOUBLE, 0, packed(200)},
      {"signed FF FF as text", "\xFF\xFF", 0, FIELD_INT16, 0, FIELD_BLANK_PADDED, 5, "-1   "},
      {"signed FF FF as 4", "\xFF\xFF", 0, FIELD_INT16, 0, FIELD_WORD, 0, "\xFF\xFF"},
      {"signed FF FF as 2", "\xFF\xFF", 0, FIELD_INT16, 0, FIELD_BYTE, 0, "\xFF"},
      {"signed FF FF as 14", "\xFF\xFF", 0, FIELD_INT16, 0, FIELD_MBF_DOUBLE, 0, packed(-1)},
      {"unsigned FF FF as text", "\xFF\xFF", 0, FIELD_WORD, 0, FIELD_BLANK_PADDED, 5, "65535"},
      {"unsigned FF FF as 14", "\xFF\xFF", 0, FIELD_WORD, 0, FIELD_MBF_DOUBLE, 0, packed(65535)},
      {"70000 as 4 keeps the low 16 bits", le32(70000), 0, FIELD_INT32, 0, FIELD_WORD, 0,
       le16(4464)},
      {"70000 as text", le32(70000), 0, FIELD_INT32, 0, FIELD_BLANK_PADDED, 6, "70000 "},
      {"most negative as text", le32(0x80000000U), 0, FIELD_INT32, 0, FIELD_BLANK_PADDED, 11,
       "-2147483648"},
      {"most negative as 14", le32(0x80000000U), 0, FIELD_INT32, 0, FIELD_MBF_DOUBLE, 0,
       packed(INT32_MIN)},
      {"most negative as minutes 27", le32(0x80000000U), 0, FIELD_INT32, 0, FIELD_TIME_TEXT, 5,
       "-3579"},
      {"most negative as minutes 26", le32(0x80000000U), 0, FIELD_INT32, 0, FIELD_TIME_HHMM, 4,
       "-357"},
      {"negative minutes", le32(static_cast<std::uint32_t>(-61)), 0, FIELD_INT32, 0,
       FIELD_TIME_TEXT, 5, "-1:-1"},
      {"a day number as 24", le16(36524), 0, FIELD_WORD, 0, FIELD_DATE_MMDDYY, 6, "123199"},
      {"a day number as 25", le16(36524), 0, FIELD_WORD, 0, FIELD_DATE_TEXT, 8, "12-31-99"},
      {"only the low 16 bits are a day number", le32(65537), 0, FIELD_INT32, 0, FIELD_DATE_TEXT, 8,
       "01-01-00"},
      {"-1 is day number 65535", le32(0xFFFFFFFFU), 0, FIELD_INT32, 0, FIELD_DATE_MMDDYY, 6,
       "060579"},
      {"a date cut to a narrow field", le16(36524), 0, FIELD_WORD, 0, FIELD_DATE_TEXT, 6, "12-31-"},
      {"a date padded in a wide field", le16(36524), 0, FIELD_WORD, 0, FIELD_DATE_MMDDYY, 8,
       "123199  "},
      {"text type with width 0 writes nothing", "\x07", 0, FIELD_BYTE, 0, FIELD_BLANK_PADDED, 0,
       ""},
  });
}

// Bit 0 of the flag multiplies by 1024, and a text destination gets the unscaled value. The
// product is cut to 32 bits: 2^21 * 1024 is 2^31, which becomes the most negative number, whose
// low 16 bits are 0. A text source is read both as a real and as an integer, and each is scaled by
// itself: 12.75 * 1024 = 13056 for type 14, but 12 * 1024 = 12288 for type 4.
TEST(ConvertField, ScaleFlagMultipliesNumbersButNotTheText) {
  expect_writes({
      {"3 as 4", le16(3), 0, FIELD_WORD, 1, FIELD_WORD, 0, le16(3072)},
      {"3 as 14", le16(3), 0, FIELD_WORD, 1, FIELD_MBF_DOUBLE, 0, packed(3072)},
      {"3 as text stays 3", le16(3), 0, FIELD_WORD, 1, FIELD_BLANK_PADDED, 3, "3  "},
      {"only bit 0 counts", le16(3), 0, FIELD_WORD, 0xFE, FIELD_WORD, 0, le16(3)},
      {"2^21 wraps to the most negative", le32(1U << 21), 0, FIELD_INT32, 1, FIELD_WORD, 0,
       le16(0)},
      {"2^21 real is 2^31, low 32 bits", le32(1U << 21), 0, FIELD_INT32, 1, FIELD_MBF_DOUBLE, 0,
       packed(INT32_MIN)},
      {"12.75 as 14 scales the real", "12.75", 5, FIELD_BLANK_PADDED, 1, FIELD_MBF_DOUBLE, 0,
       packed(13056)},
      {"12.75 as 4 scales the integer 12", "12.75", 5, FIELD_BLANK_PADDED, 1, FIELD_WORD, 0,
       le16(12288)},
      {"12.75 as text", "12.75", 5, FIELD_BLANK_PADDED, 1, FIELD_BLANK_PADDED, 6, "12.75 "},
  });
}

// The integer and the real reading of one text may differ: "1e3" is 1 for type 4 and 1000 for type
// 14. Both drop a fraction toward zero, so "-3.99" is -3, or 0xFFFD in 16 bits. 4294967301 is 2^32
// + 5 and leaves 5 either way. A real too large for 64 bits gives 0, not a saturated value, and
// "0x10" or "inf", which strtod would accept, give 0 too.
TEST(ConvertField, TextSources) {
  // Some literals are split on purpose. A hexadecimal escape takes in all the hexadecimal digits
  // that follow it, so "\x03" must end before "123"; and "\0" directly followed by "34" would be
  // the single octal escape \034.
  expect_writes({
      {"blank-padded number", "  42  ", 6, FIELD_BLANK_PADDED, 0, FIELD_WORD, 0, le16(42)},
      {"leading blanks stay in the text", "  42  ", 6, FIELD_BLANK_PADDED, 0, FIELD_BLANK_PADDED, 6,
       "  42  "},
      {"no number", "abc", 3, FIELD_BLANK_PADDED, 0, FIELD_WORD, 0, le16(0)},
      {"no number as a real", "abc", 3, FIELD_BLANK_PADDED, 0, FIELD_MBF_DOUBLE, 0, packed(0)},
      {"length-prefixed",
       "\x03"
       "123",
       10, FIELD_LENGTH_PREFIXED, 0, FIELD_BYTE, 0, "\x7B"},
      {"size cuts a length byte",
       "\x05"
       "98765",
       2, FIELD_LENGTH_PREFIXED, 0, FIELD_WORD, 0, le16(98)},
      {"size cuts a padded field", "123456", 3, FIELD_BLANK_PADDED, 0, FIELD_BLANK_PADDED, 6,
       "123   "},
      {"a zero byte ends the number",
       "12\0"
       "34"s,
       5, FIELD_BLANK_PADDED, 0, FIELD_WORD, 0, le16(12)},
      {"integer stops at the exponent", "1e3", 3, FIELD_BLANK_PADDED, 0, FIELD_WORD, 0, le16(1)},
      {"real reads the exponent", "1e3", 3, FIELD_BLANK_PADDED, 0, FIELD_MBF_DOUBLE, 0,
       packed(1000)},
      {"real truncates toward zero", "-3.99", 5, FIELD_BLANK_PADDED, 0, FIELD_MBF_DOUBLE, 0,
       packed(-3)},
      {"negative integer as 4", "-3.99", 5, FIELD_BLANK_PADDED, 0, FIELD_WORD, 0, le16(0xFFFD)},
      {"no hexadecimal reals", "0x10", 4, FIELD_BLANK_PADDED, 0, FIELD_MBF_DOUBLE, 0, packed(0)},
      {"no infinity", "inf", 3, FIELD_BLANK_PADDED, 0, FIELD_MBF_DOUBLE, 0, packed(0)},
      {"overflowing real", "1e5000", 6, FIELD_BLANK_PADDED, 0, FIELD_MBF_DOUBLE, 0, packed(0)},
      {"real beyond 64 bits", "99999999999999999999", 20, FIELD_BLANK_PADDED, 0, FIELD_MBF_DOUBLE,
       0, packed(0)},
      {"real keeps low 32 bits", "4294967301", 10, FIELD_BLANK_PADDED, 0, FIELD_MBF_DOUBLE, 0,
       packed(5)},
      {"integer wraps in 32 bits", "4294967301", 10, FIELD_BLANK_PADDED, 0, FIELD_WORD, 0, le16(5)},
      {"text cut to the field", "ABCDEFGH", 8, FIELD_BLANK_PADDED, 0, FIELD_BLANK_PADDED, 5,
       "ABCDE"},
  });
}

// The real is first cut to a whole number, so -2.5 becomes the text "-2", and a magnitude too
// large for 32 bits becomes 2147483647. The text has six significant digits: 999999 still fits,
// while 1000000 switches to the exponent form. As type 4, 1234567 keeps its low 16 bits, 1234567 -
// 18 * 65536 = 54919.
TEST(ConvertField, PackedRealSources) {
  expect_writes({
      {"1234567 as text", packed(1234567), 0, FIELD_MBF_DOUBLE, 0, FIELD_BLANK_PADDED, 12,
       "1.23457e+06 "},
      {"1234567 as 4", packed(1234567), 0, FIELD_MBF_DOUBLE, 0, FIELD_WORD, 0, le16(54919)},
      {"1234567 as 14", packed(1234567), 0, FIELD_MBF_DOUBLE, 0, FIELD_MBF_DOUBLE, 0,
       packed(1234567)},
      {"2.5 as 4", "\0\0\0\0\0\0\x20\x82"s, 0, FIELD_MBF_DOUBLE, 0, FIELD_WORD, 0, le16(2)},
      {"-2.5 as text", "\0\0\0\0\0\0\xA0\x82"s, 0, FIELD_MBF_DOUBLE, 0, FIELD_BLANK_PADDED, 3,
       "-2 "},
      {"saturated as text", "\0\0\0\0\0\0\0\xFF"s, 0, FIELD_MBF_DOUBLE, 0, FIELD_BLANK_PADDED, 12,
       "2.14748e+09 "},
      {"999999 without exponent", packed(999999), 0, FIELD_MBF_DOUBLE, 0, FIELD_BLANK_PADDED, 7,
       "999999 "},
      {"1000000 with exponent", packed(1000000), 0, FIELD_MBF_DOUBLE, 0, FIELD_BLANK_PADDED, 6,
       "1e+06 "},
      {"scaled", packed(-5), 0, FIELD_MBF_DOUBLE, 1, FIELD_MBF_DOUBLE, 0, packed(-5120)},
  });
}

// Hours are read from the first character and minutes from the fourth, whatever the third is.
// "07.45" is therefore 7 * 60 + 45 = 465, "0100 " is 100 hours and 0 minutes, and in "7:5  " the 5
// belongs to neither part. Minutes above 59 carry over: 99:99 is 6039 minutes, which is 100:39
// before it is cut to the field.
TEST(ConvertField, TimeSources) {
  // The total is cut to 16 bits and read as signed: "99999" is 99999 * 60 + 99 = 6000039, whose
  // low 16 bits are 36263, or -29273. Split again, that is -487 hours and -53 minutes, and the
  // text is made from this value rather than copied from the source.
  expect_writes({
      {"23:59 as 26", "23:59", 0, FIELD_TIME_TEXT, 0, FIELD_TIME_HHMM, 4, "2359"},
      {"23:59 as 27", "23:59", 0, FIELD_TIME_TEXT, 0, FIELD_TIME_TEXT, 5, "23:59"},
      {"23:59 as minutes", "23:59", 0, FIELD_TIME_TEXT, 0, FIELD_WORD, 0, le16(1439)},
      {"99:99 as minutes", "99:99", 0, FIELD_TIME_TEXT, 0, FIELD_WORD, 0, le16(6039)},
      {"99:99 as 27 is cut", "99:99", 0, FIELD_TIME_TEXT, 0, FIELD_TIME_TEXT, 5, "100:3"},
      {"99:99 as 26 is cut", "99:99", 0, FIELD_TIME_TEXT, 0, FIELD_TIME_HHMM, 4, "1003"},
      {"third character not tested", "07.45", 0, FIELD_TIME_TEXT, 0, FIELD_WORD, 0, le16(465)},
      {"a digit there continues the hours", "0100 ", 0, FIELD_TIME_TEXT, 0, FIELD_WORD, 0,
       le16(6000)},
      {"single digits get a zero", "7:5  ", 0, FIELD_TIME_TEXT, 0, FIELD_TIME_TEXT, 5, "07:00"},
      {"16 bits, sign-extended", "99999", 0, FIELD_TIME_TEXT, 0, FIELD_MBF_DOUBLE, 0,
       packed(-29273)},
      {"the text is that of the 16-bit value", "99999", 0, FIELD_TIME_TEXT, 0, FIELD_BLANK_PADDED,
       8, "-487:-53"},
      {"16 bits, sign-extended, as 27", "99999", 0, FIELD_TIME_TEXT, 0, FIELD_TIME_TEXT, 5,
       "-487:"},
      {"negative parts", "-1:-1", 0, FIELD_TIME_TEXT, 0, FIELD_TIME_TEXT, 5, "-1:-1"},
      {"time as text", "23:59", 0, FIELD_TIME_TEXT, 0, FIELD_BLANK_PADDED, 6, "23:59 "},
  });
}

// A DOS date holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in
// bits 0 to 4. 0x1F99 is 15, 12 and 25, thus 25 December 1995, day number 35057. The year passes
// through two digits: 99 stands for 2079, is shown as 79, and counts as 1979 in the day number
// too.
TEST(ConvertField, DateSources) {
  // A source that is no date gives zeros in the form of its destination, "00-00-00" or day 0, and
  // the conversion still returns 0. Month 13 and a leading blank in a date text both end that way.
  // A date text is parsed and written anew, so "3/1/96" comes out as "03-01-96".
  expect_writes({
      {"DOS date as text", "\x99\x1F", 0, FIELD_DOS_DATE, 0, FIELD_BLANK_PADDED, 8, "12-25-95"},
      {"DOS date as 24", "\x99\x1F", 0, FIELD_DOS_DATE, 0, FIELD_DATE_MMDDYY, 6, "122595"},
      {"DOS date as day number", "\x99\x1F", 0, FIELD_DOS_DATE, 0, FIELD_WORD, 0, le16(35057)},
      {"high-byte-first DOS date as 24", "\x1F\x99", 0, FIELD_DOS_DATE_HIGH, 0, FIELD_DATE_MMDDYY,
       6, "122595"},
      {"high-byte-first DOS date as 4", "\x1F\x99", 0, FIELD_DOS_DATE_HIGH, 0, FIELD_WORD, 0,
       le16(35057)},
      {"empty DOS date as 25", "\0\0"s, 0, FIELD_DOS_DATE, 0, FIELD_DATE_TEXT, 8, "00-00-00"},
      {"empty DOS date as 4", "\0\0"s, 0, FIELD_DOS_DATE, 0, FIELD_WORD, 0, le16(0)},
      {"DOS year 2079 reads as 1979", le16(99 << 9 | 1 << 5 | 1), 0, FIELD_DOS_DATE, 0,
       FIELD_DATE_TEXT, 8, "01-01-79"},
      {"DOS year 2079 day number", le16(99 << 9 | 1 << 5 | 1), 0, FIELD_DOS_DATE, 0, FIELD_WORD, 0,
       le16(28855)},
      {"DOS month 13 is no date", le16(13 << 5 | 1), 0, FIELD_DOS_DATE, 0, FIELD_DATE_TEXT, 8,
       "00-00-00"},
      {"DOS day 0 is no date", le16(1 << 5), 0, FIELD_DOS_DATE_HIGH, 0, FIELD_WORD, 0, le16(0)},
      {"date text as day number", "12-25-95\0"s, 0, FIELD_DATE_TEXT, 0, FIELD_WORD, 0, le16(35057)},
      {"date text normalised", "3/1/96\0"s, 0, FIELD_DATE_TEXT, 0, FIELD_DATE_TEXT, 8, "03-01-96"},
      {"date text as 24", "12-25-95\0"s, 0, FIELD_DATE_TEXT, 0, FIELD_DATE_MMDDYY, 6, "122595"},
      {"a SIZE below 8 is not used", "12-25-95\0"s, 2, FIELD_DATE_TEXT, 0, FIELD_BLANK_PADDED, 8,
       "12-25-95"},
      {"digits behind go into the year", "12-25-1995ZZ\0"s, 0, FIELD_DATE_TEXT, 0,
       FIELD_DATE_MMDDYY, 6, "122595"},
      {"a leading blank is no date", " 12-25-95\0"s, 0, FIELD_DATE_TEXT, 0, FIELD_DATE_TEXT, 8,
       "00-00-00"},
      {"scaled day number", "01-02-1900\0"s, 0, FIELD_DATE_TEXT, 1, FIELD_WORD, 0, le16(2048)},
  });
}

// A date text with a SIZE of 8 or more ends there; each source block holds
// exactly the bytes the field may read, so a read past them is caught.
TEST(ConvertField, ADateTextSizedForAWholeDateIsNotReadPastItsField) {
  // With a SIZE below 8 the year runs on through the digits of the time and reads 9910, which is
  // no date. SIZE 8 stops after "99".
  const std::string followed = "12-31-9910:30\0"s;  // a date, then a time
  // Below 8 the SIZE is ignored and the reader goes on until the year ends, within 11 bytes. From
  // 8 up it cuts: SIZE 9 leaves the year "199", which is refused, and SIZE 8 turns "01-02-1900"
  // into "01-02-19", a day in 2019. Its day number 43466 times 1024 leaves 10240 in 16 bits.
  expect_writes({
      {"SIZE 8 as 24", followed, 8, FIELD_DATE_TEXT, 0, FIELD_DATE_MMDDYY, 6, "123199"},
      {"SIZE 8 as 25", followed, 8, FIELD_DATE_TEXT, 0, FIELD_DATE_TEXT, 8, "12-31-99"},
      {"SIZE 8 as text", followed, 8, FIELD_DATE_TEXT, 0, FIELD_BLANK_PADDED, 9, "12-31-99 "},
      {"SIZE 8 as day number", followed, 8, FIELD_DATE_TEXT, 0, FIELD_WORD, 0, le16(36524)},
      {"SIZE 0 runs on into the time", followed, 0, FIELD_DATE_TEXT, 0, FIELD_WORD, 0, le16(0)},
      {"SIZE 7 runs on as well", followed, 7, FIELD_DATE_TEXT, 0, FIELD_DATE_TEXT, 8, "00-00-00"},
      {"no ninth byte is read", "12-31-99"s, 8, FIELD_DATE_TEXT, 0, FIELD_DATE_TEXT, 8, "12-31-99"},
      {"SIZE 10 holds a four-digit year", "12-31-199910"s, 10, FIELD_DATE_TEXT, 0,
       FIELD_DATE_MMDDYY, 6, "123199"},
      {"SIZE 9 cuts a four-digit year to three", "12-31-1999"s, 9, FIELD_DATE_TEXT, 0,
       FIELD_DATE_TEXT, 8, "00-00-00"},
      {"a SIZE past 32767 reads at most 11 bytes", "12-31-1999 "s, -1, FIELD_DATE_TEXT, 0,
       FIELD_DATE_TEXT, 8, "12-31-99"},
      {"scaled, the day number of the sized text", "01-02-1900"s, 8, FIELD_DATE_TEXT, 1, FIELD_WORD,
       0, le16(43466 * 1024 % 65536)},  // 01-02-19 is 2 January 2019
  });
}

// The empty expected field demands that all 64 bytes stay as they were, even with a width of 8. A
// result of 0 thus does not tell a caller that something was written.
TEST(ConvertField, DosDateTypesAreAcceptedAndWriteNothing) {
  expect_writes({
      {"type 28", "\x05", 0, FIELD_BYTE, 0, FIELD_DOS_DATE, 8, ""},
      {"type 29", "\x05", 0, FIELD_BYTE, 1, FIELD_DOS_DATE_HIGH, 8, ""},
  });
}

// Kind 0 returns 0 before the type is looked at, so even 65535, which is refused for other kinds,
// brings no failure and no message here.
TEST(ConvertField, KindZeroTouchesNothingAndLooksAtNoType) {
  testing::internal::CaptureStdout();
  for (std::uint16_t type : {0, 3, 9, 14, 65535}) {
    // Neither side may be touched, so neither needs to exist.
    EXPECT_EQ(convert_field(nullptr, 25, type, nullptr, 25, FIELD_NONE, 1), 0) << type;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ConvertField, InvalidKindEndsTheLineAndReportsItsSigned16BitCode) {
  // Holds codes on both sides of 32767, as the message shows the code as a signed number. The loop
  // below adds 15 to 23.
  std::vector<std::uint16_t> invalid = {1, 5, 7, 10, 11, 12, 13, 32, 40, 255, 32767, 32768, 65535};
  for (std::uint16_t k = 15; k <= 23; ++k)
    invalid.push_back(k);
  for (std::uint16_t kind : invalid) {
    // The source is not read for an unknown kind.
    std::string dest(DEST_ROOM, static_cast<char>(UNTOUCHED));
    testing::internal::CaptureStdout();
    const std::int16_t result =
        convert_field(dest.data(), 5, FIELD_BLANK_PADDED, nullptr, 5, kind, 0);
    // The capture must end before the checks: a failing EXPECT prints to stdout, and its text
    // would vanish into the captured string.
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, -1) << kind;
    // The line break comes first and none follows. The extra blanks after "source" give it the
    // width of "destination", so the codes of both messages line up. Code 32768 is shown as
    // -32768.
    EXPECT_EQ(console, "\nNeed new source      type (" +
                           std::to_string(static_cast<std::int16_t>(kind)) + ")")
        << kind;
    EXPECT_EQ(dest, std::string(DEST_ROOM, static_cast<char>(UNTOUCHED))) << kind;
  }
  EXPECT_EQ(convert("", 0, 65535, 0, FIELD_BLANK_PADDED, 5).console,
            "\nNeed new source      type (-1)");
  // Kind 7 has a name in the table but no role, neither as source nor as destination, so it is
  // refused like an unknown code.
  EXPECT_EQ(convert("", 0, FIELD_NUL_TERMINATED, 0, FIELD_BLANK_PADDED, 5).console,
            "\nNeed new source      type (7)");
}

// Types are judged by their own list: 3, 6, 8, 30 and 31 are good source kinds and still no
// destinations. Type 0 fails here too, although kind 0 is accepted.
TEST(ConvertField, InvalidTypeIsReportedAfterTheSourceStepAndWritesNothing) {
  std::vector<std::uint16_t> invalid = {0, 1, 3, 5, 6, 7, 8, 30, 31, 32, 100, 32768, 65535};
  // 14 is the one valid type between 10 and 23.
  for (std::uint16_t t = 10; t <= 23; ++t) {
    if (t != 14) invalid.push_back(t);
  }
  for (std::uint16_t type : invalid) {
    // One kind for each way of reading a source: integer, text, packed real, date, time, and the
    // zero kind that reads nothing. Not even the last gets past the check of the type.
    for (std::uint16_t kind : {FIELD_BYTE, FIELD_BLANK_PADDED, FIELD_MBF_DOUBLE, FIELD_DATE_TEXT,
                               FIELD_TIME_TEXT, FIELD_ZERO_30}) {
      // Sixteen digits and a zero byte are enough for each of these kinds. The zero is added as a
      // character, since adding the literal "\0" would append nothing.
      const Outcome o = convert(std::string(16, '1') + '\0', 16, kind, 1, type, 5);
      EXPECT_EQ(o.result, -1) << kind << " into " << type;
      EXPECT_EQ(o.console, "\nNeed new destination type (" +
                               std::to_string(static_cast<std::int16_t>(type)) + ")")
          << kind << " into " << type;
      EXPECT_EQ(o.dest, std::string(DEST_ROOM, static_cast<char>(UNTOUCHED)))
          << kind << " into " << type;
    }
  }
  EXPECT_EQ(convert("\x05", 0, FIELD_BYTE, 0, FIELD_INT16, 5).console,
            "\nNeed new destination type (3)");
  EXPECT_EQ(convert("\x05", 0, FIELD_BYTE, 0, 65535, 5).console,
            "\nNeed new destination type (-1)");
}

// The hand-made formatters must give exactly what printf gives for the same
// values: "%ld", "%Lg" of a whole number, and the "%02ld:%02ld" of minutes.
TEST(ConvertField, TextsAreThoseOfTheStandardFormats) {
  // The values are whole numbers of 32 bits, fed in as kind 6 for the integer and minutes forms
  // and packed for the real form.
  const std::vector<std::int32_t> values = whole_number_probes();
  char expected[64];
  for (std::int32_t v : values) {
    // Left-aligned and filled with blanks to 20, just as a blank-padded field of width 20 is. The
    // cast to long is needed because the format demands that type, which need not be the one
    // behind int32_t.
    std::snprintf(expected, sizeof expected, "%-20ld", static_cast<long>(v));
    ASSERT_EQ(convert_quietly(le32(static_cast<std::uint32_t>(v)), 0, FIELD_INT32, 0,
                              FIELD_BLANK_PADDED, 20)
                  .substr(0, 20),
              expected);

    std::snprintf(expected, sizeof expected, "%-20Lg", static_cast<long double>(v));
    ASSERT_EQ(
        convert_quietly(packed(v), 0, FIELD_MBF_DOUBLE, 0, FIELD_BLANK_PADDED, 20).substr(0, 20),
        expected);

    // In C++ the remainder takes the sign of the dividend, and the 02 in the format counts the
    // sign, so -61 gives "-1:-1".
    std::snprintf(expected, sizeof expected, "%02ld:%02ld", static_cast<long>(v / 60),
                  static_cast<long>(v % 60));
    // The time type writes at most five characters of the time even where the width has room for
    // more, then fills with blanks: 6039 minutes are "100:39" and give "100:3" and three blanks.
    // The format yields at least five characters, so exactly three blanks are added.
    std::string time = std::string(expected).substr(0, 5);
    time += blanks(8 - time.size());
    ASSERT_EQ(
        convert_quietly(le32(static_cast<std::uint32_t>(v)), 0, FIELD_INT32, 0, FIELD_TIME_TEXT, 8)
            .substr(0, 8),
        time)
        << v;
  }
}

// Every kind into a spread of types, widths, sizes and flags over extreme and
// random bytes: no crash, no sanitizer report, nothing written past the field,
// and failure exactly for the invalid codes.
TEST(ConvertField, SweepOverAllKindsAndHostileBytes) {
  // A fixed seed yields the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(1);
  // Each pattern has 48 bytes, more than the largest positive size of 40, and lies in its own heap
  // block, so the address sanitizer can see a read past its end.
  std::vector<std::vector<unsigned char>> patterns = {
      std::vector<unsigned char>(48, 0x00), std::vector<unsigned char>(48, 0xFF),
      std::vector<unsigned char>(48, '9'), std::vector<unsigned char>(48, ' '),
      std::vector<unsigned char>(48, 0x80)};
  // Number texts at the limits: exponents far too large and too small, a hexadecimal form, a value
  // just under 2^32 with a fraction, a real without a leading digit, and a mix of time and date.
  for (const char* text : {"  -99999999999999999999999e4931x", "1e-5000", "-0x7fffffff",
                           "4294967295.999", ".e5", "99:99-99-9999"}) {
    std::vector<unsigned char> p(48, 0);
    // Copies no terminator; the zero bytes already in p end the text. A text added to the list
    // must stay shorter than 48 characters.
    std::memcpy(p.data(), text, std::strlen(text));
    patterns.push_back(p);
  }
  for (int i = 0; i < 6; ++i) {
    std::vector<unsigned char> p(48);
    for (unsigned char& b : p)
      b = static_cast<unsigned char>(random());
    patterns.push_back(p);
  }
  std::vector<std::uint16_t> kinds;
  for (std::uint16_t k = 0; k <= 40; ++k)
    kinds.push_back(k);
  kinds.push_back(32768);
  kinds.push_back(65535);
  const std::uint16_t types[] = {0, 2, 3, 4, 7, 9, 14, 24, 25, 26, 27, 28, 29, 30, 65535};
  // The negative widths must behave like 0 for text types, not turn into a huge unsigned count.
  const std::int16_t widths[] = {-32768, -1, 0, 1, 5, 40};
  const std::int16_t sizes[] = {-32768, -1, 0, 1, 7, 40};
  const std::uint8_t flags[] = {0, 1, 0xFE, 0xFF};

  std::vector<unsigned char> dest(DEST_ROOM);
  // The loops make over a million calls, and the refused ones print a message each. Here the
  // messages are collected and dropped; only the results count.
  testing::internal::CaptureStdout();
  for (const auto& pattern : patterns) {
    for (std::uint16_t kind : kinds) {
      for (std::uint16_t type : types) {
        for (std::int16_t width : widths) {
          for (std::int16_t size : sizes) {
            for (std::uint8_t flag : flags) {
              std::fill(dest.begin(), dest.end(), UNTOUCHED);
              const std::int16_t result =
                  convert_field(dest.data(), width, type, pattern.data(), size, kind, flag);
              // Kind 0 stands apart because it succeeds with an invalid type as well. Any other
              // pair needs both codes to be valid.
              const bool ok =
                  kind == FIELD_NONE || (is_source_kind(kind) && is_destination_type(type));
              ASSERT_EQ(result, ok ? 0 : -1) << kind << " into " << type;
              // The limit is at least 8 because a packed real takes 8 bytes whatever the width. A
              // negative width is replaced by 0 before it becomes unsigned. Bytes below the limit
              // are not compared here, so the exact extent of narrow fields rests on
              // expect_writes.
              const std::size_t written = std::max<std::size_t>(8, width > 0 ? width : 0);
              for (std::size_t i = written; i < dest.size(); ++i)
                ASSERT_EQ(dest[i], UNTOUCHED);
            }
          }
        }
      }
    }
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
