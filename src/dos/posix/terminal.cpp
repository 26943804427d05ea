#include "dos/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace terminal {

unsigned output_columns() {
  if (::isatty(1) == 0) return 0;
  struct winsize size {};
  // A terminal that does not say how wide it is gets the width of most.
  if (::ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

bool error_is_terminal() {
  return ::isatty(2) != 0;
}

}  // namespace terminal
