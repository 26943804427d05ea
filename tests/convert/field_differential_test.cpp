// The field conversion, in general and as chosen for one kind, type and width, and
// the text copy produce only what their destination needs. Here each is held
// against a plain implementation that does every step: the three-way scratch with
// printf formats and a zeroed working copy, over many random fields: every
// byte of the destination and every console byte agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "convert/dates.h"
#include "convert/field.h"
#include "convert/field_steps.h"
#include "convert/mbf.h"
#include "convert/real_text.h"
#include "convert/text_forms.h"
#include "text/decimal.h"

namespace reference {

// The text copy step by step: working copy zeroed, length by the source
// form, cut to size and 255, trailing blanks dropped, written by the
// destination form.
void copy_text(unsigned char* dest, int width, int destForm, const unsigned char* src, int size,
               int srcForm) {
  unsigned char work[257] = {};
  int n = 0;
  const unsigned char* start = src;
  const int limit = std::max(size, 0);
  if (limit > 0) {
    if (srcForm == 7) {
      while (n < limit && n < 255 && src[n] != 0)
        ++n;
    } else if (srcForm == 8) {
      n = src[0];
      start = src + 1;
    } else if (srcForm == 9) {
      n = size;
    }
  }
  n = std::min({n, limit, 255});
  std::memcpy(work + 1, start, static_cast<std::size_t>(n));
  while (n > 0 && work[n] == ' ')
    work[n--] = 0;
  if (width < 1) return;
  if (destForm == 7 || destForm == 8) {
    n = std::min(n, width - 1);
    std::memset(dest, 0, static_cast<std::size_t>(width));
    if (destForm == 7) {
      std::memcpy(dest, work + 1, static_cast<std::size_t>(n));
    } else {
      dest[0] = static_cast<unsigned char>(n);
      std::memcpy(dest + 1, work + 1, static_cast<std::size_t>(n));
    }
  } else if (destForm == 9) {
    n = std::min(n, width);
    std::memset(dest, ' ', static_cast<std::size_t>(width));
    std::memcpy(dest, work + 1, static_cast<std::size_t>(n));
  }
}

struct Scratch {
  std::int32_t integer = 0;
  long double real = 0.0L;
  unsigned char text[257] = {};

  void set(const char* chars) {
    std::memset(text, 0, sizeof text);
    const std::size_t n = std::strlen(chars);
    text[0] = static_cast<unsigned char>(n);
    std::memcpy(text + 1, chars, n);
  }
  const char* chars() const { return reinterpret_cast<const char*>(text + 1); }
};

void set_date(Scratch& s, std::uint16_t day) {
  s.integer = day;
  s.real = s.integer;
  s.set(day_number_to_date(day));
}

std::string minutes_text(std::int32_t m, const char* format) {
  char out[32];
  std::snprintf(out, sizeof out, format, static_cast<long>(m / 60), static_cast<long>(m % 60));
  return out;
}

void put_text(unsigned char* dest, int width, Scratch& s, const std::string& text) {
  s.set(text.c_str());
  copy_text(dest, width, 9, s.text, 257, 8);
}

// All of the value, three ways, then whichever the type reads.
std::int16_t convert(unsigned char* dest, int width, int type, const unsigned char* src, int size,
                     int kind, int flag, std::string& console) {
  if (kind == 0) return 0;
  Scratch s;
  char buffer[64];
  switch (kind) {
    case 2:
    case 3:
    case 4:
    case 6: {
      if (kind == 2) s.integer = src[0];
      if (kind == 3) s.integer = static_cast<std::int16_t>(src[0] | src[1] << 8);
      if (kind == 4) s.integer = src[0] | src[1] << 8;
      if (kind == 6) {
        s.integer = static_cast<std::int32_t>(src[0] | src[1] << 8 | src[2] << 16 |
                                              static_cast<std::uint32_t>(src[3]) << 24);
      }
      s.real = s.integer;
      std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(s.integer));
      s.set(buffer);
      break;
    }
    case 8:
    case 9:
      copy_text(s.text, 257, 8, src, size, kind);
      s.integer = decimal_text_value(s.chars());
      s.real = real_text_value(s.chars());
      break;
    case 14: {
      mbf_double packed;
      std::memcpy(packed.bytes, src, 8);
      s.integer = get_mbf_double(packed);
      s.real = s.integer;
      std::snprintf(buffer, sizeof buffer, "%Lg", s.real);
      s.set(buffer);
      break;
    }
    case 25: {
      // A SIZE of 8 or more, as the unsigned number the table holds, ends
      // the text there.
      const auto chars = reinterpret_cast<const char*>(src);
      const auto sized = static_cast<std::uint16_t>(size);
      const std::string text = sized >= 8
                                   ? std::string(chars, std::find(chars, chars + sized, '\0'))
                                   : std::string(chars);
      set_date(s, date_to_day_number(text.c_str()));
      break;
    }
    case 27: {
      char chars[6] = {};
      std::memcpy(chars, src, 5);
      const auto value =
          static_cast<std::int16_t>(decimal_text_value(chars) * 60 + decimal_text_value(chars + 3));
      s.integer = value;
      s.real = s.integer;
      s.set(minutes_text(s.integer, "%02ld:%02ld").c_str());
      break;
    }
    case 28:
    case 29: {
      const unsigned w = kind == 28 ? src[0] | src[1] << 8 : src[1] | src[0] << 8;
      std::snprintf(buffer, sizeof buffer, "%02ld-%02ld-%02ld", static_cast<long>((w >> 5) & 15),
                    static_cast<long>(w & 31), static_cast<long>(((w >> 9) + 1980) % 100));
      set_date(s, date_to_day_number(buffer));
      break;
    }
    case 30:
    case 31:
      break;
    default:
      console +=
          "\nNeed new source      type (" + std::to_string(static_cast<std::int16_t>(kind)) + ")";
      return -1;
  }
  if (flag & 1) {
    s.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.integer) * 1024U);
    s.real *= 1024.0F;
  }
  const std::string date = day_number_to_date(static_cast<std::uint16_t>(s.integer));
  switch (type) {
    case 2:
      dest[0] = static_cast<unsigned char>(s.integer);
      break;
    case 4:
      dest[0] = static_cast<unsigned char>(s.integer);
      dest[1] = static_cast<unsigned char>(s.integer >> 8);
      break;
    case 9:
      copy_text(dest, width, 9, s.text, 257, 8);
      break;
    case 14: {
      mbf_double packed;
      put_mbf_double(packed, truncate_real(s.real));
      put_mbf_double(packed, get_mbf_double(packed));
      std::memcpy(dest, packed.bytes, 8);
      break;
    }
    case 24:
      put_text(dest, width, s, date.substr(0, 2) + date.substr(3, 2) + date.substr(6, 2));
      break;
    case 25:
      put_text(dest, width, s, date);
      break;
    case 26:
      put_text(dest, width, s, minutes_text(s.integer, "%02ld%02ld").substr(0, 4));
      break;
    case 27:
      put_text(dest, width, s, minutes_text(s.integer, "%02ld:%02ld").substr(0, 5));
      break;
    case 28:
    case 29:
      break;
    default:
      console +=
          "\nNeed new destination type (" + std::to_string(static_cast<std::int16_t>(type)) + ")";
      return -1;
  }
  return 0;
}

}  // namespace reference

namespace {

constexpr std::size_t SOURCE_ROOM = 48;
constexpr std::size_t DEST_ROOM = 64;
constexpr unsigned char UNTOUCHED = 0xEE;

// Source bytes that the text, date and time readers find something in: digits
// with signs, points, exponents, separators, blanks and zero bytes between
// them, or packed reals of every size, or anything at all.
std::vector<unsigned char> random_source(std::mt19937& random) {
  static const char alphabet[] = "0123456789012345678901234567890123456789 \t  +-.e:/-E";
  std::vector<unsigned char> bytes(SOURCE_ROOM);
  switch (random() % 5) {
    case 4: {
      // A packed whole number, as the fields of a real users file hold them.
      mbf_double packed;
      put_mbf_double(packed, static_cast<std::int32_t>(random()) >> (random() % 32));
      std::memcpy(bytes.data(), packed.bytes, sizeof packed.bytes);
      break;
    }
    case 0:
    case 1:
      for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(alphabet[random() % (sizeof alphabet - 1)]);
      break;
    case 2:
      for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
      bytes[7] = static_cast<unsigned char>(120 + random() % 48);  // around 2^0 to 2^38
      break;
    default:
      for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
      break;
  }
  // A length byte small enough to lie inside the field now and then.
  if (random() % 2 == 0) bytes[0] = static_cast<unsigned char>(random() % 40);
  if (random() % 4 == 0) bytes[random() % SOURCE_ROOM] = 0;
  // The date reader runs to the end of its text.
  bytes.back() = 0;
  return bytes;
}

TEST(FieldDifferential, EveryDestinationByteAndMessageAgreesWithTheThreeWayScratch) {
  std::mt19937 random(20240611);
  const std::uint16_t kinds[] = {0,  2,  3,  4,  6, 8, 9,  14, 25, 27,
                                 28, 29, 30, 31, 1, 7, 13, 24, 32, 65535};
  const std::uint16_t types[] = {2, 4, 9, 14, 24, 25, 26, 27, 28, 29, 0, 3, 8, 30, 65535};
  std::vector<unsigned char> expected(DEST_ROOM);
  std::vector<unsigned char> actual(DEST_ROOM);
  std::int16_t expectedResult = 0;
  std::int16_t result = 0;
  std::string expectedConsole;
  std::string failed;  // the first field on which they differ
  // One capture for the whole run: the messages pile up in the same order.
  testing::internal::CaptureStdout();
  for (int i = 0; i < 300000 && failed.empty(); ++i) {
    const std::vector<unsigned char> src = random_source(random);
    const std::uint16_t kind = kinds[random() % std::size(kinds)];
    const std::uint16_t type = types[random() % std::size(types)];
    const auto width = static_cast<std::int16_t>(static_cast<int>(random() % 44) - 3);
    const auto size = static_cast<std::int16_t>(static_cast<int>(random() % 52) - 4);
    const auto flag = static_cast<std::uint8_t>(random());

    std::fill(expected.begin(), expected.end(), UNTOUCHED);
    std::fill(actual.begin(), actual.end(), UNTOUCHED);
    std::string messages;
    expectedResult =
        reference::convert(expected.data(), width, type, src.data(), size, kind, flag, messages);
    expectedConsole += messages;
    result = convert_field(actual.data(), width, type, src.data(), size, kind, flag);
    if (result != expectedResult || actual != expected) {
      failed = "kind " + std::to_string(kind) + " type " + std::to_string(type) + " width " +
               std::to_string(width) + " size " + std::to_string(size) + " flag " +
               std::to_string(flag) + " source " + std::string(src.begin(), src.begin() + 24);
    }
  }
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, expectedResult) << failed;
  EXPECT_EQ(actual, expected) << failed;
  EXPECT_EQ(console, expectedConsole);
}

// The conversion chosen for one kind, type and width against the reference,
// over random fields of every kind.
template <std::uint16_t Type, std::int16_t Width>
void expect_step_agrees(std::mt19937& random) {
  const std::uint16_t kinds[] = {0, 2, 3, 4, 6, 8, 9, 14, 25, 27, 28, 29, 30, 31, 1, 7, 24, 40};
  std::vector<unsigned char> expected(DEST_ROOM);
  std::vector<unsigned char> actual(DEST_ROOM);
  std::string expectedConsole;
  std::string failed;  // the first field on which they differ
  // One capture for all fields: the messages pile up in the same order.
  testing::internal::CaptureStdout();
  for (int i = 0; i < 20000 && failed.empty(); ++i) {
    const std::vector<unsigned char> src = random_source(random);
    const std::uint16_t kind = kinds[random() % std::size(kinds)];
    const auto size = static_cast<std::int16_t>(static_cast<int>(random() % 52) - 4);
    const auto flag = static_cast<std::uint8_t>(random());
    std::fill(expected.begin(), expected.end(), UNTOUCHED);
    std::fill(actual.begin(), actual.end(), UNTOUCHED);
    const std::int16_t expectedResult = reference::convert(expected.data(), Width, Type, src.data(),
                                                           size, kind, flag, expectedConsole);
    const FieldSource source{src.data(), size, kind, flag};
    const std::int16_t result = step_conversion<Type, Width>(source)(actual.data(), source);
    if (result != expectedResult || actual != expected) {
      failed = "kind " + std::to_string(kind) + " size " + std::to_string(size) + " flag " +
               std::to_string(flag) + " source " + std::string(src.begin(), src.begin() + 24);
    }
  }
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(failed, "") << "type " << Type << " width " << Width;
  EXPECT_EQ(console, expectedConsole) << "type " << Type << " width " << Width;
}

// Every two-digit date and time of the common shapes, with the sizes and
// flags that change how they are read, through the conversion chosen for the
// mapping's types and against the reference: the common cases have ways of
// their own, which random bytes seldom meet.
template <std::uint16_t Type, std::int16_t Width>
void expect_two_digit_texts_agree(std::uint16_t kind, std::string& failed) {
  std::vector<unsigned char> expected(DEST_ROOM);
  std::vector<unsigned char> actual(DEST_ROOM);
  std::vector<unsigned char> src(SOURCE_ROOM, 0);
  std::string console;
  const auto digits = [&](std::size_t at, unsigned value) {
    src[at] = static_cast<unsigned char>('0' + value / 10);
    src[at + 1] = static_cast<unsigned char>('0' + value % 10);
  };
  for (unsigned first = 0; first < 26; ++first) {
    for (unsigned second = 0; second < 62; ++second) {
      for (unsigned year : {0U, 3U, 4U, 78U, 79U, 96U, 99U}) {
        for (const char* separators : {"--", "//", "-:", "  "}) {
          for (std::int16_t size : {0, 5, 8, 9}) {
            for (std::uint8_t flag : {0, 1}) {
              std::fill(src.begin(), src.end(), 0);
              digits(0, first);
              src[2] = static_cast<unsigned char>(separators[0]);
              digits(3, second);
              if (kind == FIELD_DATE_TEXT) {
                src[5] = static_cast<unsigned char>(separators[1]);
                digits(6, year);
                // A digit behind the year makes it longer, unless SIZE ends it.
                if (year == 96) src[8] = '1';
              }
              std::fill(expected.begin(), expected.end(), UNTOUCHED);
              std::fill(actual.begin(), actual.end(), UNTOUCHED);
              reference::convert(expected.data(), Width, Type, src.data(), size, kind, flag,
                                 console);
              const FieldSource source{src.data(), size, kind, flag};
              step_conversion<Type, Width>(source)(actual.data(), source);
              if (actual != expected && failed.empty()) {
                failed = std::string(src.begin(), src.begin() + 9) + " size " +
                         std::to_string(size) + " flag " + std::to_string(flag) + " type " +
                         std::to_string(Type);
              }
            }
          }
        }
        if (kind != FIELD_DATE_TEXT) break;
      }
    }
  }
}

TEST(FieldDifferential, TwoDigitDatesAndTimesAgreeWithTheThreeWayScratch) {
  std::string failed;
  expect_two_digit_texts_agree<FIELD_DATE_MMDDYY, 6>(FIELD_DATE_TEXT, failed);
  expect_two_digit_texts_agree<FIELD_DATE_TEXT, 8>(FIELD_DATE_TEXT, failed);
  expect_two_digit_texts_agree<FIELD_TIME_TEXT, 5>(FIELD_TIME_TEXT, failed);
  expect_two_digit_texts_agree<FIELD_DATE_MMDDYY, 6>(FIELD_TIME_TEXT, failed);
  EXPECT_EQ(failed, "");
}

TEST(FieldDifferential, ConversionsChosenForATypeAndWidthAgreeWithTheThreeWayScratch) {
  std::mt19937 random(5);
  expect_step_agrees<FIELD_BLANK_PADDED, 1>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 5>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 8>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 12>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 13>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 15>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 16>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 24>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 25>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 30>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 32>(random);
  expect_step_agrees<FIELD_BLANK_PADDED, 33>(random);
  expect_step_agrees<FIELD_DATE_MMDDYY, 6>(random);
  expect_step_agrees<FIELD_DATE_MMDDYY, 9>(random);
  expect_step_agrees<FIELD_DATE_TEXT, 8>(random);
  expect_step_agrees<FIELD_DATE_TEXT, 3>(random);
  expect_step_agrees<FIELD_TIME_HHMM, 4>(random);
  expect_step_agrees<FIELD_TIME_TEXT, 5>(random);
  expect_step_agrees<FIELD_TIME_TEXT, 7>(random);
  expect_step_agrees<FIELD_BYTE, 1>(random);
  expect_step_agrees<FIELD_WORD, 2>(random);
  expect_step_agrees<FIELD_MBF_DOUBLE, 8>(random);
  expect_step_agrees<FIELD_DOS_DATE, 8>(random);
  expect_step_agrees<FIELD_DOS_DATE_HIGH, 2>(random);
}

TEST(FieldDifferential, TextCopiesAgreeWithTheZeroedWorkingCopy) {
  std::mt19937 random(99);
  static const char alphabet[] = "AB   \0x";
  constexpr std::size_t ROOM = 320;
  for (int i = 0; i < 200000; ++i) {
    // One area for both sides, so that they overlap as often as not.
    std::vector<unsigned char> area(ROOM);
    for (unsigned char& b : area)
      b = static_cast<unsigned char>(alphabet[random() % (sizeof alphabet - 1)]);
    if (random() % 2 == 0) area[random() % 40] = static_cast<unsigned char>(random());
    const std::size_t srcAt = random() % 40;
    const std::size_t destAt = random() % 40;
    const bool longText = random() % 8 == 0;
    const auto size =
        static_cast<std::int16_t>(static_cast<int>(random() % (longText ? 280 : 48)) - 2);
    const auto width =
        static_cast<std::int16_t>(static_cast<int>(random() % (longText ? 270 : 44)) - 2);
    const auto srcForm = static_cast<std::uint16_t>(6 + random() % 5);
    const auto destForm = static_cast<std::uint16_t>(6 + random() % 5);

    std::vector<unsigned char> expected = area;
    // The reference reads its source into the working copy before it writes.
    const std::vector<unsigned char> source = area;
    reference::copy_text(expected.data() + destAt, width, destForm, source.data() + srcAt, size,
                         srcForm);
    copy_text_field(area.data() + destAt, width, destForm, area.data() + srcAt, size, srcForm);
    ASSERT_EQ(area, expected) << "form " << srcForm << " into " << destForm << " size " << size
                              << " width " << width << " from " << srcAt << " to " << destAt;
  }
}

}  // namespace
