// Runs the program's entry logic inside the test process, in a directory,
// with what it prints to standard output captured.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

// The globals are reset first; TARNVALE_SYSOP_PASSWORD is set to `password`
// for the run and restored afterwards.
ProgramRun run_in_process(const std::string& directory, std::vector<std::string> args,
                          const char* password);
