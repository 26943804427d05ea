#include "support/process.h"

#ifndef _WIN32

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

ProgramRun run_program(const std::string& directory, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment, const std::string& binary,
                       const ProgramLimits& limits) {
  ProgramRun run;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return run;

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TARNVALE_SYSOP_PASSWORD=", 24) == 0) continue;
    env_strings.emplace_back(*e);
  }
  for (const std::string& e : environment)
    env_strings.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : env_strings)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> arg_strings{binary};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : arg_strings)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  // Standard error goes to a file, so that neither stream can block the other.
  std::FILE* errors = std::tmpfile();
  if (errors == nullptr) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return run;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::dup2(::fileno(errors), 2);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    if (limits.file_size >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(limits.file_size),
                         static_cast<rlim_t>(limits.file_size)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (limits.unprivileged && ::geteuid() == 0) {
      const gid_t nogroup = 65534;
      const uid_t nobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0) {
        ::_exit(126);
      }
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipe_fds[0]);
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    run.status = WEXITSTATUS(wstatus);
  }
  std::rewind(errors);
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, errors)) > 0)
    run.errors.append(buffer, got);
  std::fclose(errors);
  return run;
}

std::string native_line_ends(const std::string& text) {
  return text;
}

#endif
