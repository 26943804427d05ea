// Runs the real program in a directory and captures what it prints.
#pragma once

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// What the program prints first in every run, with "\n" line ends.
inline const std::string kBanner =
    "\n"
    "Tarnvale Version 1.0 -> Convert Wildcat 4.x Users File to Drovane\n"
    "Reads a Wildcat 4.x users file laid out by WC40.DES, levels from WCSEC.DES,\n"
    "and writes a new Drovane users file of 400-byte records, the sysop's first.\n"
    "Run it once per board; the source users file is only ever read.\n" +
    std::string(79, '~') + "\n";

// What `--version` writes for `program`, with "\n" line ends: its name and
// version, then the copyright line and the licence of LICENSE.
inline std::string version_text(const std::string& program) {
  const std::string licence = source_file("LICENSE");
  const std::size_t copyright = licence.find("\nCopyright ") + 1;
  return program + " " TARNVALE_VERSION "\n" +
         licence.substr(copyright, licence.find('\n', copyright) + 1 - copyright) +
         "This is free software under the " + licence.substr(0, licence.find('\n')) +
         "; there is NO WARRANTY.\n";
}

struct ProgramRun {
  int status = -1;     // the exit status, or -1 when the program did not exit normally
  std::string output;  // everything written to standard output
  std::string errors;  // everything written to standard error
  int signal = 0;      // the signal that ended it, 0 when it exited
};

// What the child is given besides its arguments and environment.
struct ProgramLimits {
  long long file_size = -1;    // RLIMIT_FSIZE in bytes (SIGXFSZ ignored), -1 for none
  bool unprivileged = false;   // run as nobody when the tests run as root, so permissions bite
  int closed_descriptors = 0;  // bit n set: descriptor n (0 to 2) is closed in the program
  // Standard output is a pipe whose reader has gone, as after `| head -c1`.
  bool output_reader_gone = false;
  // The parent's mask holds SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGIO.
  bool signals_blocked = false;
  // Windows: a console of its own, whose Ctrl-C the test can give.
  bool own_console = false;
};

// Runs `binary` (the tarnvale program unless named) with `args` in `directory`,
// with TARNVALE_SYSOP_PASSWORD removed from the environment and the settings
// of `environment` ("NAME=value") added.
ProgramRun run_program(const std::string& directory, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {},
                       const std::string& binary = TARNVALE_BINARY,
                       const ProgramLimits& limits = {});

// The program started as run_program starts it, running while the test acts.
class StartedProgram {
 public:
  StartedProgram(const std::string& directory, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment = {},
                 const std::string& binary = TARNVALE_BINARY, const ProgramLimits& limits = {});
  ~StartedProgram() { finish(); }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

#ifdef _WIN32
  // Ctrl-C on the console of its own (ProgramLimits::own_console), as its
  // keyboard gives it. False when it could not be given.
  bool interrupt();
  // Ends the process at once, as a failing machine or the task manager does.
  void terminate();
#else
  int pid() const {
    return pid_;
  }
#endif
  // Waits for the end: what it printed and how it ended.
  ProgramRun finish();

 private:
#ifdef _WIN32
  void* process_ = nullptr;
  void* output_ = nullptr;
  void* errors_ = nullptr;
  unsigned long id_ = 0;
#else
  int pid_ = -1;
  int output_ = -1;
  int errors_ = -1;
#endif
  ProgramRun run_;
};

#ifndef _WIN32
// Runs `body` in a forked child with standard output and error captured;
// the status is what `body` returns, unless a signal ended the child.
ProgramRun run_forked(const std::function<int()>& body);
#endif

// `text` with the line ends the program writes on this host: "\n" becomes
// "\r\n" on Windows; a lone "\r" stays as it is.
std::string native_line_ends(const std::string& text);

// Whether `errors` is what a successful run says: `counts` ("tarnvale: 43
// users written to NEW.USR, 7 source records skipped") on a line, then the
// time taken and the rate, which differ from run to run: "tarnvale: the run
// took 0.004 s (12,500 records/s)" under a second, "1.3 s (950,000
// records/s)" from one on.
inline bool is_summary(const std::string& errors, const std::string& counts) {
  static const std::regex time_and_rate(
      R"(\r?\ntarnvale: the run took (0\.[0-9]{3}|[1-9][0-9]*\.[0-9]) s \(([1-9][0-9]{0,2}(,[0-9]{3})*|0) records/s\)\r?\n)");
  return errors.compare(0, counts.size(), counts) == 0 &&
         std::regex_match(errors.substr(counts.size()), time_and_rate);
}
