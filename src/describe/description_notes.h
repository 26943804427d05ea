// What a description file says that its reader does not take as written: a
// line that is no setting, a key it does not know, a slot outside the table,
// a value that is no plain number or that does not fit, a profile line whose
// name is not read where it stands. The readers keep their rules; these notes
// are for a sysop checking the files, with the line each concerns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "describe/source_description.h"

struct DescriptionNote {
  enum class What : std::uint8_t {
    NOT_A_SETTING,     // no key and no "=": passed over
    UNKNOWN_KEY,       // "KEY = value" of a key the reader does not know: passed over
    NO_EQUALS,         // a key without "=": passed over
    SLOT_OUTSIDE,      // FIELD[n] with n outside 0 to 32: passed over
    NOT_A_NUMBER,      // the value holds no digits where it begins: read as 0
    AFTER_DIGITS,      // characters after the value's digits: read without them
    CUT,               // more than the setting holds: its low bits kept
    LEVEL_COLUMNS,     // a profile line whose level runs past column 4
    BLANK_AFTER_NAME,  // a profile name with a blank behind it, which no name matches
    EMPTY_PROFILE,     // an empty line, a profile of level 0 for a blank name
  };
  std::uint32_t line;
  What what;
  std::string text;       // the line as written, without its comment
  std::uint32_t read_as;  // what the reader takes the value for
  // Whether what the converter reads differs from what the line says: a
  // setting lost, or a value changed.
  bool changes() const {
    return what != What::NOT_A_SETTING && what != What::AFTER_DIGITS && what != What::EMPTY_PROFILE;
  }
};

// The line that gave each setting its value, the last that did; 0 for none.
struct SettingLines {
  std::uint32_t numbers[5] = {};                     // FHDR, RHDR, RSIZE, RFTR, FFTR
  std::uint32_t fields[SOURCE_FIELD_COUNT][4] = {};  // POS, SIZE, TYPE, FLAG
};

struct DescriptionNotes {
  std::vector<DescriptionNote> notes;
  SettingLines lines;
};

// Notes on line `number` of a source description, as written (its line end
// gone, NUL-terminated), and the setting it gives.
void note_source_line(const char* line, std::uint32_t number, DescriptionNotes& notes);

// Notes on line `number` of security definitions, as written.
void note_security_line(const char* line, std::uint32_t number, DescriptionNotes& notes);
