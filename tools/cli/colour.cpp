/*
 * Turns the word given to --color into a choice and settles whether to colour, where an outright
 * always or never overrides NO_COLOR and the terminal.
 */
#include "cli/colour.h"

std::optional<ColourChoice> colour_choice(std::string_view word) {
  if (word == "auto") return ColourChoice::AUTO;
  if (word == "always") return ColourChoice::ALWAYS;
  if (word == "never") return ColourChoice::NEVER;
  return std::nullopt;
}

bool wants_colour(ColourChoice choice, const char* no_color, bool terminal) {
  if (choice != ColourChoice::AUTO) return choice == ColourChoice::ALWAYS;
  return terminal && (no_color == nullptr || *no_color == '\0');
}
