// The console's events on Windows: Ctrl-C, Ctrl-Break and a closed console
// window, taken as a POSIX host takes its interrupts.
#pragma once

namespace dos::windows {

// Holds the console's events off while it lives: an event that comes
// meanwhile waits, so the process never ends between the making of a file
// of its own and the mark that has the system remove it.
class ConsoleEventsHeld {
 public:
  ConsoleEventsHeld();
  ~ConsoleEventsHeld();
  ConsoleEventsHeld(const ConsoleEventsHeld&) = delete;
  ConsoleEventsHeld& operator=(const ConsoleEventsHeld&) = delete;
};

}  // namespace dos::windows
