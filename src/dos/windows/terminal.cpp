/*
 * Asks the Windows console how wide its window is and whether standard error is one.
 */
#include "dos/terminal.h"

#include <windows.h>

namespace terminal {

unsigned output_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) return 0;
  // Both edges are inclusive: 0 to 79 makes 80.
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? static_cast<unsigned>(width) : 80;
}

bool error_is_terminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace terminal
