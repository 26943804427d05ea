// The program's entry logic.
#pragma once

// Runs the whole program on its arguments (argv[0] is the program name);
// the arguments are upper-cased in place. Returns the exit status, 0 or 1.
int run_tarnvale(int argc, char** argv);
