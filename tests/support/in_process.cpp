/*
 * Runs the program's entry point inside the test process and returns its status with all it wrote
 * to standard output and error. The guards swap the password variable, the working directory and
 * the two descriptors for the length of the call and put them back in their destructors, also when
 * the call throws. These belong to the whole process, so two runs must not overlap.
 */
#include "support/in_process.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "driver/command_line.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

// A file of its own that goes when closed. The C runtime's tmpfile() on
// Windows makes its files in the root of the drive under names that test
// processes running side by side choose alike.
std::FILE* scratch_file() {
#ifdef _WIN32
  char folder[MAX_PATH], name[MAX_PATH];
  if (::GetTempPathA(sizeof folder, folder) == 0 ||
      ::GetTempFileNameA(folder, "cap", 0, name) == 0) {
    return nullptr;
  }
  // The "D" mode deletes the file when it is closed.
  return std::fopen(name, "w+bD");
#else
  return std::tmpfile();
#endif
}

// Standard output (or error) goes to a file while it lives.
class CapturedStdout {
 public:
  // Both streams are flushed before the switch, so text buffered earlier still goes to the old
  // target and not into the capture.
  explicit CapturedStdout(int fd = 1) : fd_(fd) {
    stream_ = scratch_file();
    if (stream_ == nullptr) throw std::runtime_error("no scratch file for the capture");
    file_ = ::fileno(stream_);
    std::fflush(stdout);
    std::fflush(stderr);
    saved_ = ::dup(fd_);
    ::dup2(file_, fd_);
  }
  ~CapturedStdout() {
    restore();
    if (stream_ != nullptr) std::fclose(stream_);
  }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  // Restoring first pushes the last buffered text into the file. The rewind is needed because
  // writing left the shared offset at the end. Clearing stream_ keeps the destructor from closing
  // it twice.
  std::string finish() {
    restore();
    std::string text;
    char buffer[4096];
    ::lseek(file_, 0, SEEK_SET);
    for (int n; (n = static_cast<int>(::read(file_, buffer, sizeof buffer))) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    std::fclose(stream_);
    stream_ = nullptr;
    file_ = -1;
    return text;
  }

 private:
  // Does its work once; saved_ is -1 afterwards, so the destructor may call it again after
  // finish().
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
  }
  int fd_;
  std::FILE* stream_ = nullptr;
  int file_ = -1;
  int saved_ = -1;
};

void set_variable(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

void unset_variable(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");  // an empty value removes it
#else
  ::unsetenv(name);
#endif
}

// A null value means the variable is absent during the run, which differs from an empty password.
class ScopedPassword {
 public:
  explicit ScopedPassword(const char* value) {
    // Copied into a string, since changing the variable can invalidate the pointer getenv()
    // returned.
    if (const char* old = std::getenv(kName)) previous_ = old;
    if (value != nullptr) {
      set_variable(kName, value);
    } else {
      unset_variable(kName);
    }
  }
  ~ScopedPassword() {
    if (previous_) {
      set_variable(kName, previous_->c_str());
    } else {
      unset_variable(kName);
    }
  }
  ScopedPassword(const ScopedPassword&) = delete;
  ScopedPassword& operator=(const ScopedPassword&) = delete;

 private:
  static constexpr const char* kName = "TARNVALE_SYSOP_PASSWORD";
  std::optional<std::string> previous_;
};

}  // namespace

ProgramRun run_in_process(const std::string& directory, std::vector<std::string> args,
                          const char* password) {
  reset_program_state();
  ScopedPassword env(password);
  ScopedWorkingDirectory cwd(directory);
  args.insert(args.begin(), "tarnvale");
  // Points into the strings of `args`, which must not change from here on; the closing null is
  // what C programs expect after the last argument.
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  ProgramRun run;
  CapturedStdout captured;
  CapturedStdout captured_errors(2);
  run.status = run_tarnvale(static_cast<int>(args.size()), argv.data());
  run.output = captured.finish();
  run.errors = captured_errors.finish();
  return run;
}
