/*
 * Settles the line length of reports: a usable COLUMNS goes before the terminal's width, and the
 * result is never below 38.
 */
#include "cli/width.h"

#include <cstdlib>

#include "cli/options.h"
#include "dos/terminal.h"

namespace {

constexpr std::size_t NARROWEST = 40;
constexpr std::size_t WIDEST = 1000;
constexpr std::size_t DEFAULT_COLUMNS = 80;

}  // namespace

std::size_t line_width(const char* columns, unsigned terminal) {
  std::size_t width = terminal != 0 ? terminal : DEFAULT_COLUMNS;
  if (columns != nullptr && *columns != '\0') {
    // A COLUMNS that is no number or is over 1000 is ignored; 10 is accepted, then raised to 40.
    if (const std::optional<std::uint64_t> n = whole_number(columns, WIDEST)) width = *n;
  }
  if (width < NARROWEST) width = NARROWEST;
  return width - 2;
}

std::size_t report_columns() {
  return line_width(std::getenv("COLUMNS"), terminal::output_columns());
}
