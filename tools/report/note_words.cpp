#include "report/note_words.h"

#include "records/descriptions.h"

namespace {

// What comes before the "=", as written.
std::string key_of(const std::string& text) {
  std::string key = text.substr(0, text.find('='));
  while (!key.empty() && key.back() == ' ')
    key.pop_back();
  const std::size_t first = key.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : key.substr(first);
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

std::string note_words(const char* file, const DescriptionNote& note) {
  using W = DescriptionNote::What;
  const std::string at = std::string(file) + ":" + std::to_string(note.line) + ": ";
  const std::string key = key_of(note.text);
  const std::string read = key + " = " + std::to_string(note.read_as);
  switch (note.what) {
    case W::NOT_A_SETTING:
      return at + quoted(note.text) + " is no setting; the converter passes it over.";
    case W::UNKNOWN_KEY:
      return at + key + " is no key the converter knows; it passes the line over.";
    case W::NO_EQUALS:
      return at + quoted(note.text) + " has no \"=\"; the converter passes it over.";
    case W::SLOT_OUTSIDE:
      return at + key +
             " names no slot (FIELD[0] to FIELD[32]); the converter passes the line "
             "over.";
    case W::NOT_A_NUMBER:
      return at + quoted(note.text) + " is read as " + read +
             ": a value is read as decimal digits alone, blanks passed over.";
    case W::AFTER_DIGITS:
      return at + quoted(note.text) + " is read as " + read +
             ", what follows the digits passed over.";
    case W::CUT:
      return at + quoted(note.text) + " is read as " + read + ": the converter keeps the low " +
             (note.read_as <= 0xFF && key.find("FLAG") != std::string::npos ? "8" : "16") +
             " bits.";
    case W::LEVEL_COLUMNS:
      return at + quoted(note.text) +
             " is not read as written: the level stands in columns 1 to 4 and the profile name "
             "from column 5.";
    case W::BLANK_AFTER_NAME:
      return at + quoted(note.text) +
             ": the blank after the profile name is kept, so no user's profile matches it.";
    case W::EMPTY_PROFILE:
      return at + "an empty line is read as a profile of level 0 with no name.";
  }
  return at + quoted(note.text);
}

std::vector<std::string> notes_words(const DescriptionNotes& source,
                                     const DescriptionNotes& security) {
  std::vector<std::string> out;
  for (const DescriptionNote& n : source.notes)
    out.push_back(note_words(SOURCE_DESCRIPTION_FILE, n));
  for (const DescriptionNote& n : security.notes)
    out.push_back(note_words(SECURITY_DEFINITION_FILE, n));
  return out;
}

std::size_t notes_changing(const DescriptionNotes& source, const DescriptionNotes& security) {
  std::size_t n = 0;
  for (const DescriptionNotes* notes : {&source, &security}) {
    for (const DescriptionNote& note : notes->notes)
      n += note.changes() ? 1 : 0;
  }
  return n;
}
