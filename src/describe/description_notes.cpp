/*
 * Compares what each line of a description file says with what its reader makes of it, and records
 * the differences as notes without affecting the reading. A source line loses its comment, its
 * normalised key picks the setting, and note_value judges the text behind the "=". These steps
 * repeat the parsing of apply_setting, so a rule changed there has to change here too. Security
 * lines are judged by column instead, with nothing cut off. Both entry points append to the
 * caller's DescriptionNotes and never clear it.
 */
#include "describe/description_notes.h"

#include <cstring>

#include "text/ascii.h"
#include "text/decimal.h"

namespace {

// A key's position here is its index in SettingLines::numbers, so the two orders must agree.
constexpr const char* NUMBER_KEYS[] = {"FHDR", "RHDR", "RSIZE", "RFTR", "FFTR"};
// The position is the second index of SettingLines::fields. FLAG must also stay fourth, because k
// == 3 selects its one-byte limit.
constexpr const char* FIELD_KEYS[] = {"POS", "SIZE", "TYPE", "FLAG"};

bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The line without its comment, and the same as the reader reads it: no
// blanks, capitals.
std::string without_comment(const char* line) {
  const char* end = std::strchr(line, ';');
  std::string out = end == nullptr ? std::string(line) : std::string(line, end);
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
    out.pop_back();
  return out;
}

std::string normalised(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Tabs stay, as they do in the reader: a tab before "FHDR=5" remains in the key, which then
    // matches no setting.
    if (c != ' ') out.push_back(ascii_upper(c));
  }
  return out;
}

void add(DescriptionNotes& notes, std::uint32_t number, DescriptionNote::What what,
         const std::string& text, std::uint32_t read_as = 0) {
  notes.notes.push_back({number, what, text, read_as});
}

// The value after the "=" of `written`, as the reader reads it, and what
// about it differs from a plain number that fits `most`.
void note_value(const std::string& written, std::uint32_t number, std::uint32_t most,
                DescriptionNotes& notes) {
  const std::string value = written.substr(written.find('=') + 1);
  // `most` is all ones in binary, so it serves as both limit and mask: FLAG=300 is read as 300 &
  // 0xFF = 44.
  const auto read =
      static_cast<std::uint32_t>(decimal_text_value(normalised(value).c_str())) & most;
  std::size_t i = value.find_first_not_of(' ');
  if (i == std::string::npos || !(is_ascii_digit(value[i]) || value[i] == '+' || value[i] == '-')) {
    add(notes, number, DescriptionNote::What::NOT_A_NUMBER, written, read);
    return;
  }
  const bool negative = value[i] == '-';
  if (value[i] == '+' || negative) ++i;
  const std::size_t digits = i;
  std::uint64_t whole = 0;
  while (i < value.size() && is_ascii_digit(value[i])) {
    // Growth stops once the number passes `most`, so a long run of digits cannot overflow: with
    // 65535 as the limit, `whole` never exceeds 655359.
    whole = whole > most ? whole : whole * 10 + static_cast<std::uint64_t>(value[i] - '0');
    ++i;
  }
  const std::string rest = value.substr(i);
  if (i == digits) {
    add(notes, number, DescriptionNote::What::NOT_A_NUMBER, written, read);
  } else if (!rest.empty()) {
    // Read otherwise than written, as "0x100" (0) or "83 84" (8384), or
    // with characters behind it, as "512abc" (512).
    const bool other = rest.find_first_not_of(" 0123456789") == std::string::npos ||
                       rest[0] == 'x' || rest[0] == 'X';
    add(notes, number,
        other ? DescriptionNote::What::NOT_A_NUMBER : DescriptionNote::What::AFTER_DIGITS, written,
        read);
  } else if (whole > most || (negative && whole != 0)) {
    // A minus sign wraps round under the mask, so "-1" is read as 65535 and noted, while "-0" is
    // still 0 and gets no note.
    add(notes, number, DescriptionNote::What::CUT, written, read);
  }
}

}  // namespace

void note_source_line(const char* line, std::uint32_t number, DescriptionNotes& notes) {
  const std::string written = without_comment(line);
  const std::string key = normalised(written);
  if (key.empty()) return;
  for (std::size_t k = 0; k < std::size(NUMBER_KEYS); ++k) {
    if (!starts_with(key, NUMBER_KEYS[k])) continue;
    if (key.size() > std::strlen(NUMBER_KEYS[k]) && key[std::strlen(NUMBER_KEYS[k])] == '=') {
      note_value(written, number, 0xFFFF, notes);
      // A later line for the same setting overwrites this, just as its value replaces the earlier
      // one in the reader.
      notes.lines.numbers[k] = number;
      return;
    }
  }
  if (starts_with(key, "FIELD[")) {
    // The index is narrowed exactly as in apply_field_setting, so both settle on the same slot.
    const auto index = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(decimal_text_value(key.c_str() + std::strlen("FIELD["))));
    const std::size_t close = key.find(']');
    if (close != std::string::npos && (index < 0 || index >= SOURCE_FIELD_COUNT)) {
      add(notes, number, DescriptionNote::What::SLOT_OUTSIDE, written);
      return;
    }
    for (std::size_t k = 0; close != std::string::npos && k < std::size(FIELD_KEYS); ++k) {
      const std::string after = std::string("].") + FIELD_KEYS[k];
      if (key.compare(close, after.size(), after) != 0) continue;
      if (key.size() > close + after.size() && key[close + after.size()] == '=') {
        note_value(written, number, k == 3 ? 0xFF : 0xFFFF, notes);
        // `index` is within the table here: the loop runs only when a "]" was found, and in that
        // case an outside index has already returned.
        notes.lines.fields[index][k] = number;
      } else {
        add(notes, number, DescriptionNote::What::NO_EQUALS, written);
      }
      return;
    }
  }
  // Catches a number key whose "=" is missing, such as "RSIZE 100". "RSIZEX=5" has one and falls
  // through to UNKNOWN_KEY.
  for (const char* k : NUMBER_KEYS) {
    if (starts_with(key, k) && key.find('=') == std::string::npos) {
      add(notes, number, DescriptionNote::What::NO_EQUALS, written);
      return;
    }
  }
  add(notes, number,
      key.find('=') != std::string::npos ? DescriptionNote::What::UNKNOWN_KEY
                                         : DescriptionNote::What::NOT_A_SETTING,
      written);
}

void note_security_line(const char* line, std::uint32_t number, DescriptionNotes& notes) {
  if (line[0] == ';') return;
  const std::string text(line);
  if (text.empty()) {
    add(notes, number, DescriptionNote::What::EMPTY_PROFILE, text);
    return;
  }
  // The level in columns 1 to 4, the name from column 5.
  for (std::size_t i = 0; i < 4 && i < text.size(); ++i) {
    // In "10Sysop" the S stands in column 3, so the name would be read from its third letter on.
    if (text[i] != ' ' && !is_ascii_digit(text[i])) {
      add(notes, number, DescriptionNote::What::LEVEL_COLUMNS, text);
      return;
    }
  }
  // lookup_security_level trims trailing blanks from the name it seeks but not from the stored
  // profile, so the two could not be equal.
  if (text.size() > 4 && text.back() == ' ') {
    add(notes, number, DescriptionNote::What::BLANK_AFTER_NAME, text);
  }
}
