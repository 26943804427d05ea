/*
 * Runs a program, or a function in a forked copy of the test process, and gathers its standard
 * output, standard error and exit status or signal. StartedProgram's constructor prepares
 * everything, forks and returns with the child running; finish() reads both pipes to their end and
 * only then waits for it. The parent must close its copies of the write ends, or those reads would
 * never end.
 */
#include "support/process.h"

#ifndef _WIN32

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

extern char** environ;

namespace {

std::string read_to_end(int fd) {
  std::string text;
  char buffer[4096];
  // Ends when no process holds the write end any more. An interrupted read is tried again; another
  // error ends the text with what has arrived. The descriptor is closed here, so callers must not
  // use it again.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

StartedProgram::StartedProgram(const std::string& directory, const std::vector<std::string>& args,
                               const std::vector<std::string>& environment,
                               const std::string& binary, const ProgramLimits& limits) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return;

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    // The program sees a password only when `environment` gives one, not the one the tests were
    // started with.
    if (std::strncmp(*e, "TARNVALE_SYSOP_PASSWORD=", 24) == 0) continue;
    // The tools' lines fit the width it gives, not the tests' expectations.
    if (std::strncmp(*e, "COLUMNS=", 8) == 0) continue;
    env_strings.emplace_back(*e);
  }
  for (const std::string& e : environment)
    env_strings.push_back(e);
  // Pointers are taken only once the list of strings is complete, since adding to it could move
  // them.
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

  // A pipe, not a file, so that a file size limit given to the program does
  // not hold it; the few lines there fit while standard output is read.
  int error_fds[2];
  if (::pipe(error_fds) != 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::dup2(error_fds[1], 2);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::close(error_fds[0]);
    ::close(error_fds[1]);
    // One bit for each descriptor: 5 closes 0 and 2. This comes after the pipes are in place, so
    // it is the program's own streams that go.
    for (int fd = 0; fd <= 2; ++fd) {
      if ((limits.closed_descriptors & (1 << fd)) != 0) ::close(fd);
    }
    if (limits.output_reader_gone) {
      int gone[2];
      if (::pipe(gone) != 0) ::_exit(126);
      ::close(gone[0]);
      ::dup2(gone[1], 1);
      ::close(gone[1]);
    }
    // The test runner's own dispositions and mask are not the program's.
    sigset_t blocked;
    sigemptyset(&blocked);
    // Ignored signals and the mask outlast an exec, so both are set afresh. SIGPIPE is never
    // blocked, so that a write with no reader has its usual effect.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGIO}) {
      ::signal(s, SIG_DFL);
      if (limits.signals_blocked && s != SIGPIPE) sigaddset(&blocked, s);
    }
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    // A negative size means no limit. With SIGXFSZ ignored, a write beyond the limit fails with an
    // error instead of killing the program.
    if (limits.file_size >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(limits.file_size),
                         static_cast<rlim_t>(limits.file_size)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (limits.unprivileged && ::geteuid() == 0) {
      const gid_t nogroup = 65534;
      const uid_t nobody = 65534;
      // The user goes last: once root is given up, the groups can no longer be changed.
      if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0) {
        ::_exit(126);
      }
    }
    // Comes before the exec, so a relative `binary` is looked up from `directory`. Status 127
    // means that this or the exec failed, 126 that a limit could not be set up.
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  pid_ = pid;
  output_ = pipe_fds[0];
  ::close(error_fds[1]);
  errors_ = error_fds[0];
}

ProgramRun StartedProgram::finish() {
  // A second call, or one after a failed start, returns the stored result.
  if (pid_ <= 0) return run_;
  // Read before waiting: a program with more output than a pipe holds would block and never exit.
  run_.output = read_to_end(output_);
  run_.errors = read_to_end(errors_);
  int wstatus = 0;
  if (::waitpid(pid_, &wstatus, 0) == pid_) {
    if (WIFEXITED(wstatus)) run_.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) run_.signal = WTERMSIG(wstatus);
  }
  pid_ = -1;
  return run_;
}

ProgramRun run_program(const std::string& directory, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment, const std::string& binary,
                       const ProgramLimits& limits) {
  return StartedProgram(directory, args, environment, binary, limits).finish();
}

ProgramRun run_forked(const std::function<int()>& body) {
  ProgramRun run;
  int out[2], err[2];
  if (::pipe(out) != 0) return run;
  if (::pipe(err) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  // Text still buffered would be copied by the fork and turn up in the child's captured output as
  // well.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]})
      ::close(fd);
    const int status = body();
    // _exit() does not flush the streams, so what the body printed would be lost without this.
    std::fflush(nullptr);
    ::_exit(status);
  }
  ::close(out[1]);
  ::close(err[1]);
  run.output = read_to_end(out[0]);
  run.errors = read_to_end(err[0]);
  int wstatus = 0;
  // After a failed fork both reads end at once and the run keeps its initial status.
  if (child > 0 && ::waitpid(child, &wstatus, 0) == child) {
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
  }
  return run;
}

std::string native_line_ends(const std::string& text) {
  return text;
}

#endif
