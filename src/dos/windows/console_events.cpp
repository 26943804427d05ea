#include "dos/windows/console_events.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "dos/dos.h"

namespace dos {

namespace {

// The handler runs on a thread of its own, beside the program's.
SRWLOCK events_lock = SRWLOCK_INIT;
char interrupt_note[2048];
std::size_t interrupt_note_length = 0;
std::atomic<bool> line_open{false};
bool interrupts_held = false;

void write_all(DWORD which, const char* text, std::size_t length) {
  HANDLE h = ::GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  while (length > 0) {
    DWORD n = 0;
    if (!::WriteFile(h, text, static_cast<DWORD>(length), &n, nullptr) || n == 0) return;
    text += n;
    length -= n;
  }
}

// The signal each event stands for, as a POSIX shell would number it:
// SIGINT, SIGBREAK, SIGHUP.
int signal_of(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return 2;
    case CTRL_BREAK_EVENT:
      return 21;
    case CTRL_CLOSE_EVENT:
      return 1;
    default:
      return 0;
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  const int signal_number = signal_of(event);
  if (signal_number == 0) return FALSE;
  ::AcquireSRWLockExclusive(&events_lock);
  if (interrupts_held) {
    ::ReleaseSRWLockExclusive(&events_lock);
    // A closed window ends the process once this returns: the run gets the
    // time the system allows to finish first.
    if (event == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
    return TRUE;
  }
  if (line_open.load()) write_all(STD_OUTPUT_HANDLE, "\r\n", 2);
  write_all(STD_ERROR_HANDLE, interrupt_note, interrupt_note_length);
  // The files of the stand-in's own not yet named are marked to go when the
  // process ends; the lock stays taken, so nothing starts anew meanwhile.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(128 + signal_number));
  return TRUE;
}

}  // namespace

namespace windows {

ConsoleEventsHeld::ConsoleEventsHeld() {
  ::AcquireSRWLockExclusive(&events_lock);
}

ConsoleEventsHeld::~ConsoleEventsHeld() {
  ::ReleaseSRWLockExclusive(&events_lock);
}

}  // namespace windows

// The system hands every process its standard handles and knows no signal
// masks; a pipe whose reader has gone fails the write and ends nothing.
void prepare_process() {
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
  // The C runtime leaves standard output unbuffered where it leads to a
  // character device, a console or the null device, and each progress text
  // was then a call of the system of its own: 100,000 records took 14 s more
  // under wine with it on /dev/null than on a pipe. Whole buffers instead:
  // every line end and every progress shown flushes it.
  static char buffer[65536];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

// Kept with Windows line ends, as the console's own lines are written.
void set_interrupt_note(const char* note) {
  windows::ConsoleEventsHeld held;
  interrupt_note_length = 0;
  if (note == nullptr) return;
  for (const char* p = note; *p != '\0' && interrupt_note_length + 2 <= sizeof interrupt_note;
       ++p) {
    if (*p == '\n') interrupt_note[interrupt_note_length++] = '\r';
    interrupt_note[interrupt_note_length++] = *p;
  }
}

void set_console_line_open(bool open) {
  line_open.store(open);
}

void hold_interrupts() {
  windows::ConsoleEventsHeld held;
  interrupts_held = true;
}

}  // namespace dos
