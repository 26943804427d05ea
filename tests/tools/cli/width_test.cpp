#include "cli/width.h"

#include <gtest/gtest.h>

namespace {

// The width a terminal or COLUMNS gives, its last two columns left free.
TEST(LineWidth, ComesFromColumnsThenTheTerminal) {
  const struct {
    const char* columns;
    unsigned terminal;
    std::size_t width;
  } cases[] = {
      {nullptr, 0, 78}, {nullptr, 132, 130}, {"100", 0, 98}, {"100", 132, 98}, {"", 132, 130},
      {"wide", 0, 78},  {"-5", 90, 88},      {"12", 0, 38},  {"99999", 0, 78},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns == nullptr ? "unset" : c.columns);
    EXPECT_EQ(line_width(c.columns, c.terminal), c.width);
  }
}

}  // namespace
