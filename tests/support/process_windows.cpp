/*
 * Starts a program with its output captured and collects how it ended. The constructor builds the
 * environment and command line, gives the child a pipe for standard output and a temporary file
 * for standard error, and keeps the handles; finish() empties the pipe, waits for the end, then
 * takes the exit code and the file. A null process_ means that nothing was started or that
 * finish() has already run, and every other method tests it first. run_program is the constructor
 * with finish() straight after it.
 */
#include "support/process.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace {

// The directory of the running test executable, with its last separator.
std::string own_directory() {
  char buffer[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  std::string path(buffer, n);
  // Without a separator, npos + 1 wraps to 0 and the result is empty.
  return path.substr(0, path.find_last_of("\\/") + 1);
}

// One argument quoted the way the C runtime splits a command line.
std::string quoted(const std::string& arg) {
  std::string q = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are plain to the C runtime unless a quote follows them, so they are held back
    // until the next character decides. One backslash before a quote becomes three: two for
    // itself, one to escape the quote.
    q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    q.push_back(c);
  }
  // The closing quote comes next, so a trailing backslash is doubled, or it would escape that
  // quote.
  q.append(backslashes * 2, '\\');
  return q + "\"";
}

bool less_folded(const std::wstring& a, const std::wstring& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](wchar_t x, wchar_t y) { return std::towupper(x) < std::towupper(y); });
}

// The tests write settings in UTF-8; the system keeps them in UTF-16.
std::wstring wide(const std::string& text) {
  // MultiByteToWideChar fails on a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  // This first call only measures; as the length is given, no terminating zero is counted.
  int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return w;
}

}  // namespace

StartedProgram::StartedProgram(const std::string& directory, const std::vector<std::string>& args,
                               const std::vector<std::string>& environment,
                               const std::string& binary, const ProgramLimits& limits) {
  // A bare name is one of the programs built next to the tests.
  std::string program =
      binary.find_first_of("\\/:") == std::string::npos ? own_directory() + binary : binary;

  std::vector<std::wstring> settings;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    // The block is a row of zero-ended strings closed by an empty one, hence the step of length +
    // 1.
    for (const wchar_t* e = block; *e != L'\0'; e += std::wcslen(e) + 1) {
      // The 24 characters include the equals sign, so a longer name with the same start is kept.
      if (_wcsnicmp(e, L"TARNVALE_SYSOP_PASSWORD=", 24) == 0) continue;
      // The tools' lines fit the width it gives, not the tests' expectations.
      if (_wcsnicmp(e, L"COLUMNS=", 8) == 0) continue;
      settings.emplace_back(e);
    }
    ::FreeEnvironmentStringsW(block);
  }
  // Added after the filter, so a test can still set either of the names dropped above.
  for (const std::string& e : environment)
    settings.push_back(wide(e));
  // Windows expects a block sorted by name without regard to case.
  std::stable_sort(settings.begin(), settings.end(), less_folded);
  std::wstring env_block;
  for (const std::wstring& e : settings)
    env_block += e + L'\0';
  env_block += L'\0';

  std::string command_line = quoted(program);
  for (const std::string& a : args)
    command_line += " " + quoted(a);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end, write_end;
  // On this early return process_ stays null, and finish() gives the default status of -1.
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) return;
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  // Standard error goes to a file, so that neither stream can block the other.
  char temp_dir[MAX_PATH], errors_path[MAX_PATH];
  ::GetTempPathA(sizeof temp_dir, temp_dir);
  ::GetTempFileNameA(temp_dir, "err", 0, errors_path);
  // CREATE_ALWAYS because GetTempFileNameA has already made the file; it is deleted when the last
  // handle to it closes, here and in the child.
  HANDLE errors = ::CreateFileA(errors_path, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = write_end;
  startup.hStdError = errors;
  PROCESS_INFORMATION process{};
  // The block is UTF-16 although CreateProcessA takes narrow paths, so the flag must say so. Of
  // the limits, only own_console is used here.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (limits.own_console ? CREATE_NEW_CONSOLE : 0);
  BOOL started = ::CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                  flags, env_block.data(), directory.c_str(), &startup, &process);
  ::CloseHandle(write_end);
  if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
  if (!started) {
    ::CloseHandle(read_end);
    if (errors != INVALID_HANDLE_VALUE) ::CloseHandle(errors);
    return;
  }
  ::CloseHandle(process.hThread);
  process_ = process.hProcess;
  id_ = process.dwProcessId;
  output_ = read_end;
  errors_ = errors == INVALID_HANDLE_VALUE ? nullptr : errors;
}

bool StartedProgram::interrupt() {
  if (process_ == nullptr) return false;
  // Ctrl-C reaches every process on a console: the test joins the program's
  // for the moment, and takes no notice of it itself.
  ::FreeConsole();
  if (!::AttachConsole(id_)) return false;
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  // Group 0 means every process on the console. The result says that the event was sent, not that
  // the program ended; the wait of up to 10 seconds comes before the test listens to Ctrl-C again.
  const BOOL given = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  ::WaitForSingleObject(static_cast<HANDLE>(process_), 10000);
  ::FreeConsole();
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  return given != FALSE;
}

void StartedProgram::terminate() {
  // The 9 becomes the exit code, so finish() reports it as the status.
  if (process_ != nullptr) ::TerminateProcess(static_cast<HANDLE>(process_), 9);
}

ProgramRun StartedProgram::finish() {
  // The destructor calls this again after a test has, and then gets the stored run.
  if (process_ == nullptr) return run_;
  char buffer[4096];
  DWORD n = 0;
  // The read fails once no write end is open, which is why the constructor closed its own. Reading
  // before waiting keeps a child with much output from blocking on a full pipe.
  while (::ReadFile(static_cast<HANDLE>(output_), buffer, sizeof buffer, &n, nullptr) && n > 0)
    run_.output.append(buffer, n);
  ::CloseHandle(static_cast<HANDLE>(output_));
  ::WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE);
  DWORD code = 0;
  if (::GetExitCodeProcess(static_cast<HANDLE>(process_), &code)) {
    run_.status = static_cast<int>(code);
  }
  // The child's inherited handle shares its file position with this one, so the position stands
  // after the last write and must go back to the start.
  if (errors_ != nullptr) {
    ::SetFilePointer(static_cast<HANDLE>(errors_), 0, nullptr, FILE_BEGIN);
    while (::ReadFile(static_cast<HANDLE>(errors_), buffer, sizeof buffer, &n, nullptr) && n > 0)
      run_.errors.append(buffer, n);
    ::CloseHandle(static_cast<HANDLE>(errors_));
  }
  ::CloseHandle(static_cast<HANDLE>(process_));
  process_ = nullptr;
  return run_;
}

ProgramRun run_program(const std::string& directory, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment, const std::string& binary,
                       const ProgramLimits& limits) {
  return StartedProgram(directory, args, environment, binary, limits).finish();
}

std::string native_line_ends(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Each "\n" gains a "\r" whatever stands before it: "a\r\n" becomes "a\r\r\n".
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

#endif
