// Whether the standard streams lead to a terminal, and how wide it is: a
// table fitted to the screen, and progress shown only where a person sees
// it.
#pragma once

namespace terminal {

// The columns of the terminal standard output writes to; 0 when it writes to
// no terminal (a file, a pipe).
unsigned output_columns();

// Whether standard error leads to a terminal.
bool error_is_terminal();

}  // namespace terminal
