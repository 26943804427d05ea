#include "describe/security.h"

#include <cstring>

#include "convert/decimal.h"
#include "dosclass/file_object.h"
#include "driver/source_record.h"
#include "userrec/user_record.h"

SecurityTable security_table{{}, 1};

namespace {

constexpr char kHeader[] = "Security Definition File";
constexpr std::uint16_t kLineRoom = 81;
constexpr std::size_t kSecurityNameOffset = 145;
constexpr std::size_t kSecurityNameLength = 10;
constexpr std::uint8_t kUnlistedLevel = 10;

char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_folded(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
  }
  return *a == *b;
}

// `text` (NUL-terminated) against the `length` folded characters of `name`,
// which hold no zero byte.
bool equal_folded_name(const char* text, const char* name, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (fold(text[i]) != name[i]) return false;
  }
  return text[length] == '\0';
}

// The profile name starts in the fifth column; shorter lines have none.
const char* profile_name(const char* entry) {
  for (int i = 0; i < 4; ++i) {
    if (entry[i] == '\0') return entry + i;
  }
  return entry + 4;
}

}  // namespace

char* trim_trailing(char* text, char c) {
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == c)
    text[--n] = '\0';
  return text;
}

std::int16_t load_security_definitions(const char* name) {
  BufferedFile file(nullptr);
  file.setName(name);
  file.closeIfOpen();
  if (file.open(name, OPEN_READ | OPEN_DENYNONE) != 0) return -1;

  char line[kLineRoom];
  if (file.readLine(line, kLineRoom) != 0 || !equal_folded(line, kHeader)) return -1;
  while (file.readLine(line, kLineRoom) == 0) {
    if (line[0] == ';') continue;
    // A table that silently dropped definitions would give users the wrong level.
    if (security_table.next >= SECURITY_ENTRY_COUNT) return -1;
    char* entry = security_table.entries[security_table.next++];
    std::memset(entry, 0, SECURITY_ENTRY_SIZE);
    for (int i = 0; i < SECURITY_ENTRY_SIZE - 1 && line[i] != '\0'; ++i)
      entry[i] = fold(line[i]);
  }
  return 0;
}

std::int16_t lookup_security_level() {
  // The name is cut at a zero byte, loses its trailing blanks and is folded
  // once, not again for every entry it is compared with.
  const auto* field = source_record_buffer + kSecurityNameOffset;
  const void* nul = std::memchr(field, 0, kSecurityNameLength);
  std::size_t length =
      nul == nullptr ? kSecurityNameLength
                     : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field);
  while (length > 0 && field[length - 1] == ' ')
    --length;
  char name[kSecurityNameLength];
  for (std::size_t i = 0; i < length; ++i)
    name[i] = fold(static_cast<char>(field[i]));

  for (std::uint16_t i = 1; i < security_table.next; ++i) {
    const char* entry = security_table.entries[i];
    if (equal_folded_name(profile_name(entry), name, length)) {
      user_record.securityLevel =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(decimal_text_value(entry)) & 0xFF);
      return 0;
    }
  }
  user_record.securityLevel = kUnlistedLevel;
  return 0;
}
