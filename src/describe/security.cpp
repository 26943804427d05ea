#include "describe/security.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "describe/description_lines.h"
#include "dosclass/file_object.h"
#include "text/ascii.h"
#include "text/char_words.h"
#include "text/decimal.h"

SecurityTable security_table{{}, 1};

namespace {

constexpr char kHeader[] = "Security Definition File";
constexpr std::uint16_t kLineRoom = 81;
constexpr std::uint8_t kUnlistedLevel = 10;

bool equal_folded(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (ascii_upper(*a) != ascii_upper(*b)) return false;
  }
  return *a == *b;
}

// The lookup compares eight characters at a time: the security name of every
// record is held against every entry, and byte loops would make the
// processor guess at each character.
constexpr std::uint64_t ONES = 0x0101010101010101U;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080U;
constexpr std::uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7FU;

// The high bit of every byte that is not zero.
std::uint64_t nonzero_bytes(std::uint64_t x) {
  return (((x & LOW_BITS) + LOW_BITS) | x) & HIGH_BITS;
}

// ascii_upper() of each of eight bytes.
std::uint64_t fold_word(std::uint64_t x) {
  const std::uint64_t low = x & LOW_BITS;
  const std::uint64_t fromA = low + (0x80U - 'a') * ONES;
  const std::uint64_t pastZ = low + (0x80U - 'z' - 1U) * ONES;
  const std::uint64_t small = fromA & ~pastZ & ~x & HIGH_BITS;
  return x - (small >> 2U);
}

// The profile name starts in the fifth column; shorter lines have none.
const char* profile_name(const char* entry) {
  for (int i = 0; i < 4; ++i) {
    if (entry[i] == '\0') return entry + i;
  }
  return entry + 4;
}

}  // namespace

std::int16_t load_security_definitions(const char* name, LoadFailure* why) {
  DescriptionLines lines(kLineRoom);
  char line[kLineRoom];
  if (lines.open(name, line, [](const char* first) { return equal_folded(first, kHeader); })) {
    while (lines.next(line)) {
      if (line[0] == ';') continue;
      // A table that silently dropped definitions would give users the wrong level.
      if (security_table.next >= SECURITY_ENTRY_COUNT) {
        lines.refuse(LoadFailure::Kind::TooManyEntries);
        break;
      }
      char* entry = security_table.entries[security_table.next++];
      std::memset(entry, 0, SECURITY_ENTRY_SIZE);
      for (int i = 0; i < SECURITY_ENTRY_SIZE - 1 && line[i] != '\0'; ++i)
        entry[i] = ascii_upper(line[i]);
    }
  }
  if (!lines.failed()) return 0;
  if (why != nullptr) *why = lines.failure();
  return -1;
}

std::uint8_t lookup_security_level(const SecurityTable& table, const std::uint8_t* name) {
  static_assert(SECURITY_NAME_SIZE == 10, "the name is read as a word and two bytes");
  const std::uint64_t low = load_word(name);
  const std::uint64_t high = std::uint64_t{name[8]} | (std::uint64_t{name[9]} << 8U);
  // Cut at the first zero byte among the ten, then the trailing blanks.
  const std::size_t zeroLow =
      static_cast<std::size_t>(std::countr_zero(~nonzero_bytes(low) & HIGH_BITS)) / 8;
  // The high bit of the byte just past the name: a zero there if none before.
  constexpr std::uint64_t END_OF_NAME = std::uint64_t{0x80} << (8U * (SECURITY_NAME_SIZE - 8));
  const std::size_t zeroHigh =
      static_cast<std::size_t>(std::countr_zero((~nonzero_bytes(high) & HIGH_BITS) | END_OF_NAME)) /
      8;
  const std::size_t cut = zeroLow < 8 ? zeroLow : 8 + zeroHigh;
  const std::uint64_t blanks = ONES * ' ';
  const std::uint64_t usedLow = nonzero_bytes(low ^ blanks) & first_bytes(cut);
  const std::uint64_t usedHigh = nonzero_bytes(high ^ blanks) & first_bytes(cut > 8 ? cut - 8 : 0);
  const std::size_t length = usedHigh != 0
                                 ? 8 + static_cast<std::size_t>(std::bit_width(usedHigh)) / 8
                                 : static_cast<std::size_t>(std::bit_width(usedLow)) / 8;

  // The folded name with its terminator, and the bytes an entry must match:
  // the name's and the terminator behind it.
  const std::uint64_t nameLow = fold_word(low) & first_bytes(length);
  const std::uint64_t nameHigh = fold_word(high) & first_bytes(length > 8 ? length - 8 : 0);
  const std::uint64_t comparedLow = first_bytes(length + 1);
  const std::uint64_t comparedHigh = first_bytes(length + 1 > 8 ? length + 1 - 8 : 0);

  for (std::uint16_t i = 1; i < table.next; ++i) {
    const char* entry = table.entries[i];
    // A profile name starts at most 4 bytes in, so 16 bytes lie in the entry.
    const char* profile = profile_name(entry);
    const std::uint64_t differ = ((fold_word(load_word(profile)) ^ nameLow) & comparedLow) |
                                 ((fold_word(load_word(profile + 8)) ^ nameHigh) & comparedHigh);
    if (differ == 0) {
      return static_cast<std::uint8_t>(static_cast<std::uint32_t>(decimal_text_value(entry)) &
                                       0xFF);
    }
  }
  return kUnlistedLevel;
}
