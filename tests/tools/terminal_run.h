// Runs a tool with its standard streams on a terminal of a chosen width, the
// way a sysop at a console runs it, and captures what it writes there.
#pragma once
#ifndef _WIN32

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/process.h"

inline ProgramRun run_on_terminal(const std::string& directory,
                                  const std::vector<std::string>& args, const std::string& binary,
                                  unsigned short columns) {
  std::vector<std::string> words{binary};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  // Raw, so that the bytes arrive as the program wrote them.
  struct termios mode {};
  ::cfmakeraw(&mode);
  struct winsize size {};
  size.ws_col = columns;
  size.ws_row = 24;
  int terminal = -1;
  ProgramRun run;
  const pid_t pid = ::forkpty(&terminal, nullptr, &mode, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // EIO once the program has closed its side
    }
  }
  ::close(terminal);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

#endif
