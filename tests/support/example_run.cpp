/*
 * Sets up the bundled example in a test's directory and checks the text of a failed conversion.
 * make_example() fills the directory, example_inputs() takes the bytes to compare later, and
 * is_conversion_error() takes the output apart from both ends.
 */
#include "support/example_run.h"

#include <cctype>
#include <filesystem>

#include "support/process.h"

bool make_example(const TempDir& dir, int users, bool clean) {
  const std::string examples = std::string(TARNVALE_SOURCE_DIR) + "/examples/";
  // A failed copy throws; only the maker's exit status leads to a false return.
  for (const char* name : {"WC40.DES", "WCSEC.DES"}) {
    std::filesystem::copy_file(examples + name, dir.file(name),
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::vector<std::string> args = {"--force", dir.file("WC40.DES"), dir.file("USERS.DAT"),
                                   std::to_string(users)};
  if (clean) args.insert(args.begin(), "--clean");
  ProgramRun made = run_program(dir.path(), args, {}, TARNVALE_MAKE_USERS);
  return made.status == 0;
}

std::vector<std::pair<std::string, std::string>> example_inputs(const TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const char* name : {"USERS.DAT", "WC40.DES", "WCSEC.DES"})
    inputs.emplace_back(name, dir.read(name));
  return inputs;
}

bool is_conversion_error(const std::string& output, const std::string& full_progress) {
  static const std::string error =
      "\nError!  Converting Users File!\n        (USERS.DAT)\n        (NEW.USR)\n\n";
  // Keeps banner and error from overlapping and the subtractions below from wrapping around.
  if (output.size() < kBanner.size() + error.size()) return false;
  if (output.compare(0, kBanner.size(), kBanner) != 0) return false;
  if (output.compare(output.size() - error.size(), error.size(), error) != 0) return false;
  // What is left between banner and error may be empty, for a failure before any progress was
  // printed.
  return is_prefix(output.substr(kBanner.size(), output.size() - kBanner.size() - error.size()),
                   full_progress);
}

std::string upper_case(std::string name) {
  // The cast matters because toupper() is undefined for negative values, which a plain char above
  // 127 can have.
  for (char& c : name)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string lower_case(std::string name) {
  for (char& c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}
