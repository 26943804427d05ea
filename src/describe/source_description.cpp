/*
 * Reads a source description file into a Layout, one "KEY=value" line at a time. DescriptionLines
 * checks the header and delivers the lines; apply_setting normalises each one and stores its
 * value, handing FIELD lines to apply_field_setting. Unknown keys are passed over without failing
 * the read, and a repeated setting keeps its last value. The result is all or nothing: a failure
 * leaves the layout zero.
 */
#include "describe/source_description.h"

#include <cstring>

#include "describe/description_lines.h"
#include "describe/description_notes.h"
#include "dosclass/file_object.h"
#include "text/ascii.h"
#include "text/decimal.h"

Layout source_layout;
// Both references point into source_layout, so they show each new load, which assigns to that
// object in place.
LayoutNumbers& layout_numbers = source_layout.numbers;
SourceField (&source_fields)[SOURCE_FIELD_COUNT] = source_layout.fields;

namespace {

// Sizes the line buffer and is also passed to DescriptionLines, so the two must stay equal.
constexpr std::uint16_t LINE_ROOM = 257;

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Blanks go wherever they stand, a ";" ends the line, letters become capitals.
void normalise(char* line) {
  // Rewriting in place works because `out` never gets ahead of `in`.
  char* out = line;
  for (const char* in = line; *in != '\0' && *in != ';'; ++in) {
    if (*in == ' ') continue;
    *out++ = ascii_upper(*in);
  }
  *out = '\0';
}

void apply_field_setting(Layout& layout, const char* line, std::uint16_t value) {
  const char* open = line + std::strlen("FIELD[");
  // Only the low 16 bits of the index count, taken as signed.
  auto index = static_cast<std::int16_t>(static_cast<std::uint16_t>(decimal_text_value(open)));
  const char* close = std::strchr(open, ']');
  // This check must come before the slot is formed, since the index comes straight from the file.
  if (close == nullptr || index < 0 || index >= SOURCE_FIELD_COUNT) return;
  SourceField& slot = layout.fields[index];
  if (starts_with(close, "].POS=")) {
    slot.POS = value;
  } else if (starts_with(close, "].SIZE=")) {
    slot.SIZE = value;
  } else if (starts_with(close, "].TYPE=")) {
    slot.TYPE = value;
  } else if (starts_with(close, "].FLAG=")) {
    slot.FLAG = static_cast<std::uint8_t>(value & 0xFF);
  }
}

void apply_setting(Layout& layout, char* line) {
  normalise(line);
  const char* equals = std::strchr(line, '=');
  // The 0 for a line without "=" is never stored, because each setting's prefix includes the "=".
  // Larger values keep their low 16 bits: 65537 becomes 1.
  auto value = equals == nullptr
                   ? std::uint16_t{0}
                   : static_cast<std::uint16_t>(
                         static_cast<std::uint32_t>(decimal_text_value(equals + 1)) & 0xFFFF);
  if (line[0] == '\0') return;
  if (starts_with(line, "FHDR=")) {
    layout.numbers.FHDR = value;
  } else if (starts_with(line, "RHDR=")) {
    layout.numbers.RHDR = value;
  } else if (starts_with(line, "RSIZE=")) {
    layout.numbers.RSIZE = value;
  } else if (starts_with(line, "RFTR=")) {
    layout.numbers.RFTR = value;
  } else if (starts_with(line, "FFTR=")) {
    layout.numbers.FFTR = value;
  } else if (starts_with(line, "FIELD[")) {
    apply_field_setting(layout, line, value);
  }
}

}  // namespace

std::int16_t read_source_description(const char* name, Layout& layout, LoadFailure* why,
                                     DescriptionNotes* notes) {
  // Settings the file does not mention therefore stay 0, whatever the caller's layout held before.
  layout = Layout{};

  DescriptionLines lines(LINE_ROOM);
  char line[LINE_ROOM];
  if (lines.open(name, line, [](const char* first) {
        // The header must match exactly, including the case of its letters.
        return std::strcmp(first, SOURCE_DESCRIPTION_HEADER) == 0;
      })) {
    while (lines.next(line)) {
      // Notes come first because apply_setting rewrites `line`, losing the blanks and comment that
      // the notes need to see.
      if (notes != nullptr) note_source_line(line, lines.number(), *notes);
      apply_setting(layout, line);
    }
  }
  // Covers a failed open or header as well as a failure between lines. Notes added before it stay
  // with the caller.
  if (!lines.failed()) return 0;
  if (why != nullptr) {
    *why = lines.failure();
    why->header = SOURCE_DESCRIPTION_HEADER;
  }
  // A description read only in part would lay the source out wrongly.
  layout = Layout{};
  return -1;
}

std::int16_t load_source_description(const char* name, LoadFailure* why) {
  return read_source_description(name, source_layout, why);
}
