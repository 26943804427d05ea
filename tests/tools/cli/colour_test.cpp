// When what goes to a terminal is coloured.
#include "cli/colour.h"

#include <gtest/gtest.h>

namespace {

// Colours only where asked, or on a terminal when NO_COLOR does not say no.
TEST(WantsColour, AsAskedOrOnATerminalWithoutNoColor) {
  const struct {
    ColourChoice choice;
    const char* no_color;
    bool terminal;
    bool colour;
  } cases[] = {
      {ColourChoice::AUTO, nullptr, true, true},   {ColourChoice::AUTO, "", true, true},
      {ColourChoice::AUTO, "1", true, false},      {ColourChoice::AUTO, nullptr, false, false},
      {ColourChoice::NEVER, nullptr, true, false}, {ColourChoice::ALWAYS, "1", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wants_colour(c.choice, c.no_color, c.terminal), c.colour)
        << static_cast<int>(c.choice) << " " << (c.no_color ? c.no_color : "unset") << " "
        << c.terminal;
  }
}

TEST(ColourChoice, TheWordsOfColor) {
  EXPECT_EQ(colour_choice("auto"), ColourChoice::AUTO);
  EXPECT_EQ(colour_choice("always"), ColourChoice::ALWAYS);
  EXPECT_EQ(colour_choice("never"), ColourChoice::NEVER);
  EXPECT_EQ(colour_choice("yes"), std::nullopt);
}

}  // namespace
