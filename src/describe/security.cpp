#include "describe/security.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "describe/description_lines.h"
#include "describe/description_notes.h"
#include "dosclass/file_object.h"
#include "text/ascii.h"
#include "text/char_words.h"
#include "text/decimal.h"

SecurityTable security_table{{}, 1};

namespace {

constexpr std::uint16_t LINE_ROOM = 81;
constexpr std::uint8_t UNLISTED_LEVEL = 10;

bool equal_folded(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (ascii_upper(*a) != ascii_upper(*b)) return false;
  }
  return *a == *b;
}

// The profile name starts in the fifth column; shorter lines have none.
const char* profile_name(const char* entry) {
  for (int i = 0; i < 4; ++i) {
    if (entry[i] == '\0') return entry + i;
  }
  return entry + 4;
}

// Removes every `c` at the end of `text`, in place.
char* trim_trailing(char* text, char c) {
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == c)
    text[--length] = '\0';
  return text;
}

std::uint8_t level_of_entry(const char* entry) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(decimal_text_value(entry)) & 0xFF);
}

void clear(SecurityTable& table) {
  std::memset(table.entries, 0, sizeof table.entries);
  table.next = 1;
}

}  // namespace

std::int16_t read_security_definitions(const char* name, SecurityTable& table, LoadFailure* why,
                                       DescriptionNotes* notes) {
  clear(table);
  DescriptionLines lines(LINE_ROOM);
  char line[LINE_ROOM];
  if (lines.open(name, line, [](const char* first) {
        return equal_folded(first, SECURITY_DEFINITION_HEADER);
      })) {
    while (lines.next(line)) {
      if (line[0] == ';') continue;
      if (notes != nullptr) note_security_line(line, lines.number(), *notes);
      // A table that silently dropped definitions would give users the wrong level.
      if (table.next >= SECURITY_ENTRY_COUNT) {
        lines.refuse(LoadFailure::Kind::TOO_MANY_ENTRIES);
        break;
      }
      char* entry = table.entries[table.next++];
      for (int i = 0; i < SECURITY_ENTRY_SIZE - 1 && line[i] != '\0'; ++i)
        entry[i] = ascii_upper(line[i]);
    }
  }
  if (!lines.failed()) return 0;
  if (why != nullptr) {
    *why = lines.failure();
    why->header = SECURITY_DEFINITION_HEADER;
  }
  // Definitions read only in part would give users the wrong level.
  clear(table);
  return -1;
}

std::int16_t load_security_definitions(const char* name, LoadFailure* why) {
  return read_security_definitions(name, security_table, why);
}

std::uint8_t lookup_security_level(const SecurityTable& table, const std::uint8_t* name) {
  char wanted[SECURITY_NAME_SIZE + 2] = {};
  std::memcpy(wanted, name, SECURITY_NAME_SIZE);
  trim_trailing(wanted, ' ');
  const std::uint16_t next = table.next < SECURITY_ENTRY_COUNT ? table.next : SECURITY_ENTRY_COUNT;
  for (std::uint16_t i = 1; i < next; ++i) {
    // The comparison ends within the name's eleven bytes, well inside the entry.
    if (equal_folded(profile_name(table.entries[i]), wanted)) {
      return level_of_entry(table.entries[i]);
    }
  }
  return UNLISTED_LEVEL;
}

namespace {

// A security name as the index compares it, eight characters at a time:
// cut at its first zero byte, trailing blanks dropped, letters folded, zero
// bytes behind its end. Two names are equal exactly when their keys are.
struct NameKey {
  std::uint64_t low;
  std::uint64_t high;  // the ninth and tenth characters
  std::size_t length;
};

NameKey key_of_name(const std::uint8_t* name) {
  static_assert(SECURITY_NAME_SIZE == 10, "the name is read as a word and two bytes");
  const std::uint64_t low = load_word(name);
  const std::uint64_t high = std::uint64_t{name[8]} | (std::uint64_t{name[9]} << 8U);
  // Cut at the first zero byte among the ten, then the trailing blanks.
  const std::size_t zeroLow =
      static_cast<std::size_t>(std::countr_zero(~nonzero_bytes(low) & BYTE_HIGH_BITS)) / 8;
  // The high bit of the byte just past the name: a zero there if none before.
  constexpr std::uint64_t END_OF_NAME = std::uint64_t{0x80} << (8U * (SECURITY_NAME_SIZE - 8));
  const std::size_t zeroHigh = static_cast<std::size_t>(std::countr_zero(
                                   (~nonzero_bytes(high) & BYTE_HIGH_BITS) | END_OF_NAME)) /
                               8;
  const std::size_t cut = zeroLow < 8 ? zeroLow : 8 + zeroHigh;
  const std::uint64_t blanks = EIGHT_BLANKS;
  const std::uint64_t usedLow = nonzero_bytes(low ^ blanks) & first_bytes(cut);
  const std::uint64_t usedHigh = nonzero_bytes(high ^ blanks) & first_bytes(cut > 8 ? cut - 8 : 0);
  const std::size_t length = usedHigh != 0
                                 ? 8 + static_cast<std::size_t>(std::bit_width(usedHigh)) / 8
                                 : static_cast<std::size_t>(std::bit_width(usedLow)) / 8;
  return {fold_word(low) & first_bytes(length),
          fold_word(high) & first_bytes(length > 8 ? length - 8 : 0), length};
}

std::size_t slot_of(std::uint64_t low, std::uint64_t high) {
  // Multiplying spreads every byte of the name into the top bits.
  const std::uint64_t mixed = (low ^ (high * 0x9E3779B97F4A7C15U)) * 0xFF51AFD7ED558CCDU;
  return static_cast<std::size_t>(mixed >> 55U);  // 9 bits: 512 slots
}

}  // namespace

SecurityIndex::SecurityIndex(const SecurityTable& table) : slots_{}, recent_{} {
  static_assert(SLOTS == 512 && SLOTS >= 2 * SECURITY_ENTRY_COUNT);
  const std::uint16_t next = table.next < SECURITY_ENTRY_COUNT ? table.next : SECURITY_ENTRY_COUNT;
  for (std::uint16_t i = 1; i < next; ++i) {
    const char* entry = table.entries[i];
    const char* profile = profile_name(entry);
    // A name has at most ten characters; a longer profile never matches.
    const void* end = std::memchr(profile, 0, SECURITY_NAME_SIZE + 1);
    if (end == nullptr) continue;
    const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - profile);
    // 16 bytes lie in the entry from its profile name on.
    const std::uint64_t low = fold_word(load_word(profile)) & first_bytes(length);
    const std::uint64_t high =
        fold_word(load_word(profile + 8)) & first_bytes(length > 8 ? length - 8 : 0);
    std::size_t at = slot_of(low, high);
    while (slots_[at].used && (slots_[at].low != low || slots_[at].high != high))
      at = (at + 1) % SLOTS;
    // The entry nearer the top of the file gives the level.
    if (!slots_[at].used) {
      slots_[at] = {low, static_cast<std::uint16_t>(high), level_of_entry(entry), true};
    }
  }
}

std::uint8_t SecurityIndex::level(const std::uint8_t* name) const {
  const std::uint64_t low = load_word(name);
  const auto high = static_cast<std::uint16_t>(name[8] | (name[9] << 8U));
  Recent& recent = recent_[slot_of(low, high) % RECENT];
  if (recent.used && recent.low == low && recent.high == high) return recent.level;

  const NameKey key = key_of_name(name);
  std::uint8_t found = UNLISTED_LEVEL;
  for (std::size_t at = slot_of(key.low, key.high); slots_[at].used; at = (at + 1) % SLOTS) {
    if (slots_[at].low == key.low && slots_[at].high == key.high) {
      found = slots_[at].level;
      break;
    }
  }
  recent = {low, high, found, true};
  return found;
}
