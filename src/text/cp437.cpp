#include "text/cp437.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

// 80h to FFh in order.
constexpr std::array<char16_t, 128> UPPER_HALF = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// Appends the code page 437 bytes of `chars` (a run of decoded characters
// handed over one at a time by `next`) to a scratch text, so that `out` is
// only changed when the whole text converts.
template <typename Next>
Cp437Text convert(Next next, std::string& out) {
  std::string converted;
  bool unmappable = false;
  for (;;) {
    char32_t c;
    int step = next(c);
    if (step < 0) return Cp437Text::NOT_UNICODE;
    if (step == 0) break;
    const int byte = cp437_from_unicode(c);
    if (byte < 0) {
      unmappable = true;
    } else {
      converted.push_back(static_cast<char>(byte));
    }
  }
  // A text that is not Unicode at all is reported as such even when a
  // character before its fault had no byte.
  if (unmappable) return Cp437Text::UNMAPPABLE;
  out = std::move(converted);
  return Cp437Text::CONVERTED;
}

}  // namespace

char32_t unicode_from_cp437(std::uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : char32_t{UPPER_HALF[byte - 0x80u]};
}

int cp437_from_unicode(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (std::size_t i = 0; i < UPPER_HALF.size(); ++i) {
    if (UPPER_HALF[i] == c) return static_cast<int>(0x80u + i);
  }
  return -1;
}

// The value's size picks one to four bytes; the first carries the top bits and each later one six
// more. For example, 2591h becomes E2h 96h 91h.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0u | (c >> 6)));
    out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0u | (c >> 12)));
    out.push_back(static_cast<char>(0x80u | ((c >> 6) & 0x3Fu)));
    out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
  } else {
    out.push_back(static_cast<char>(0xF0u | (c >> 18)));
    out.push_back(static_cast<char>(0x80u | ((c >> 12) & 0x3Fu)));
    out.push_back(static_cast<char>(0x80u | ((c >> 6) & 0x3Fu)));
    out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
  }
}

Cp437Text cp437_from_utf8(std::string_view text, std::string& out) {
  std::size_t i = 0;
  auto next = [&](char32_t& c) -> int {
    if (i == text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t least;
    if (lead < 0x80) {
      c = lead;
      ++i;
      // C0h and C1h could begin only overlong forms, and leads from F5h on only values past
      // 10FFFFh. Together with stray continuation bytes they fall through to the refusal below.
      return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, least = 0x80, c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, least = 0x800, c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, least = 0x10000, c = lead & 0x07u;
    } else {
      return -1;
    }
    // This has to come before the loop, which reads up to `length` bytes from `i` without looking
    // at the end again.
    if (text.size() - i < length) return -1;
    for (std::size_t k = 1; k < length; ++k) {
      const auto more = static_cast<unsigned char>(text[i + k]);
      if ((more & 0xC0u) != 0x80u) return -1;
      c = (c << 6) | (more & 0x3Fu);
    }
    // The lead alone doesn't rule out every bad form: E0h 80h 80h decodes to 0, below its least
    // value of 800h, and EDh A0h 80h decodes to the surrogate D800h.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    i += length;
    return 1;
  };
  return convert(next, out);
}

Cp437Text cp437_from_utf16(std::u16string_view text, std::string& out) {
  std::size_t i = 0;
  auto next = [&](char32_t& c) -> int {
    if (i == text.size()) return 0;
    const char16_t unit = text[i++];
    if (unit < 0xD800 || unit > 0xDFFF) {
      c = unit;
      return 1;
    }
    // A low surrogate can't come first, and a high one needs a unit after it.
    if (unit > 0xDBFF || i == text.size()) return -1;
    const char16_t low = text[i++];
    if (low < 0xDC00 || low > 0xDFFF) return -1;
    // Each half gives ten bits above 10000h: D83Dh DE00h gives 10000h + F400h + 200h = 1F600h.
    c = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
    return 1;
  };
  return convert(next, out);
}
