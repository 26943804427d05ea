// The bundled example as a test's starting point: both description files and
// a 50-user source made by tarnvale-make-users in a directory, and what the program
// prints around a conversion.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

// The program's arguments for the example: USERS.DAT into NEW.USR.
inline const std::vector<std::string> kExampleArgs = {"users.dat", "new.usr"};
inline const std::string kExamplePassword = "Secret Pass";

// Copies the description files and makes USERS.DAT in `dir`, with no planted
// oddities when `clean`; false when tarnvale-make-users fails.
bool make_example(const TempDir& dir, int users = 50, bool clean = false);

// The three input files and their bytes, to compare after a run.
std::vector<std::pair<std::string, std::string>> example_inputs(const TempDir& dir);

// True when `output` is the banner, progress texts that begin
// `full_progress` (the fault-free run's progress line with its line end),
// and the conversion error for USERS.DAT and NEW.USR.
bool is_conversion_error(const std::string& output, const std::string& full_progress);

// `name` with its ASCII letters in capitals, as the program echoes its
// arguments, or in small letters.
std::string upper_case(std::string name);
std::string lower_case(std::string name);

// True when `part` is no longer than `whole` and begins it.
inline bool is_prefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}
