// Whether what goes to a terminal is coloured.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class ColourChoice : std::uint8_t { AUTO, ALWAYS, NEVER };

// `--color`'s value: auto, always or never.
std::optional<ColourChoice> colour_choice(std::string_view word);

// `always` and `never` as asked, otherwise only on a terminal that takes
// colours and when NO_COLOR (given as `no_color`, nullptr when unset) is
// unset or empty.
bool wants_colour(ColourChoice choice, const char* no_color, bool terminal);
