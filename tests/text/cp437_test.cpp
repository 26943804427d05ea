/*
 * Checks the conversions between code page 437 bytes and Unicode, first for single characters in
 * both directions, then for whole UTF-8 and UTF-16 texts. A text conversion answers CONVERTED,
 * UNMAPPABLE or NOT_UNICODE, and the tests hold it to leaving the output string alone unless it
 * converted. The last test joins append_utf8 and cp437_from_utf8 in a round trip over the upper
 * 128 bytes.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Cp437, EveryByteStandsForOneCharacterAndBack) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = unicode_from_cp437(static_cast<std::uint8_t>(byte));
    // insert() reports false for a character already seen, so two bytes may not share one.
    EXPECT_TRUE(seen.insert(c).second) << "byte " << byte;
    EXPECT_EQ(cp437_from_unicode(c), byte);
  }
}

TEST(Cp437, LettersBoxesAndSymbols) {
  const struct {
    std::uint8_t byte;
    char32_t c;
  } cases[] = {{'A', U'A'},  {0x80, U'Ç'}, {0x81, U'ü'}, {0x9E, U'₧'},     {0xB0, U'░'},
               {0xC4, U'─'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'},     {0xE6, U'µ'},
               {0xEA, U'Ω'}, {0xFD, U'²'}, {0xFE, U'■'}, {0xFF, U'\u00A0'}};
  for (const auto& c : cases) {
    EXPECT_EQ(unicode_from_cp437(c.byte), c.c) << int{c.byte};
  }
  // Real characters that the code page lacks give -1, a value no byte can have.
  EXPECT_EQ(cp437_from_unicode(U'€'), -1);
  EXPECT_EQ(cp437_from_unicode(U'ő'), -1);
}

TEST(Cp437, Utf8Text) {
  const struct {
    const char* text;
    Cp437Text result;
    const char* bytes;
  } cases[] = {
      {"plain", Cp437Text::CONVERTED, "plain"},
      {"", Cp437Text::CONVERTED, ""},
      {"Grüße½", Cp437Text::CONVERTED,
       "Gr\x81\xE1"
       "e\xAB"},
      {"╔═╗", Cp437Text::CONVERTED, "\xC9\xCD\xBB"},
      {"1€", Cp437Text::UNMAPPABLE, nullptr},
      {"😀", Cp437Text::UNMAPPABLE, nullptr},
      {"\xFC", Cp437Text::NOT_UNICODE, nullptr},              // a lone code page byte
      {"\xC3", Cp437Text::NOT_UNICODE, nullptr},              // cut short
      {"\xC0\x80", Cp437Text::NOT_UNICODE, nullptr},          // overlong NUL
      {"\xE0\x80\xAF", Cp437Text::NOT_UNICODE, nullptr},      // overlong slash
      {"\xED\xA0\x80", Cp437Text::NOT_UNICODE, nullptr},      // a surrogate
      {"\xF4\x90\x80\x80", Cp437Text::NOT_UNICODE, nullptr},  // past 10FFFFh
      {"€\xFF", Cp437Text::NOT_UNICODE, nullptr},             // no Unicode, whatever came first
  };
  for (const auto& c : cases) {
    // A null `bytes` in the table means that this marker must survive the failed call.
    std::string out = "untouched";
    EXPECT_EQ(cp437_from_utf8(c.text, out), c.result) << c.text;
    EXPECT_EQ(out, c.bytes != nullptr ? c.bytes : "untouched") << c.text;
  }
}

TEST(Cp437, Utf16Text) {
  std::string out;
  EXPECT_EQ(cp437_from_utf16(u"Ça va", out), Cp437Text::CONVERTED);
  EXPECT_EQ(out,
            "\x80"
            "a va");
  out = "untouched";
  EXPECT_EQ(cp437_from_utf16(u"\U0001F600", out), Cp437Text::UNMAPPABLE);
  // Half a surrogate pair alone, the high one and then the low one, is not Unicode; the complete
  // pair above is, and merely has no byte.
  EXPECT_EQ(cp437_from_utf16(std::u16string(1, char16_t{0xD800}), out), Cp437Text::NOT_UNICODE);
  EXPECT_EQ(cp437_from_utf16(std::u16string(1, char16_t{0xDC00}), out), Cp437Text::NOT_UNICODE);
  EXPECT_EQ(out, "untouched");
}

TEST(Cp437, Utf8OfEveryByte) {
  std::string text;
  for (int byte = 0x80; byte < 256; ++byte) {
    append_utf8(text, unicode_from_cp437(static_cast<std::uint8_t>(byte)));
  }
  std::string back;
  ASSERT_EQ(cp437_from_utf8(text, back), Cp437Text::CONVERTED);
  // One byte for each character, however many UTF-8 bytes it took, so back[0] answers for 80h.
  ASSERT_EQ(back.size(), 128u);
  for (int byte = 0x80; byte < 256; ++byte) {
    EXPECT_EQ(static_cast<std::uint8_t>(back[byte - 0x80]), byte);
  }
  // No code page character needs four UTF-8 bytes, so that length is tried separately.
  std::string four;
  append_utf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

}  // namespace
