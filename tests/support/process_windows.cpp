#include "support/process.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// The directory of the running test executable, with its last separator.
std::string own_directory() {
  char buffer[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  std::string path(buffer, n);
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
    q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    q.push_back(c);
  }
  q.append(backslashes * 2, '\\');
  return q + "\"";
}

bool less_folded(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) <
           std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

ProgramRun run_program(const std::string& directory, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment, const std::string& binary,
                       const ProgramLimits& /*limits*/) {
  ProgramRun run;
  // A bare name is one of the programs built next to the tests.
  std::string program =
      binary.find_first_of("\\/:") == std::string::npos ? own_directory() + binary : binary;

  std::vector<std::string> settings;
  if (char* block = ::GetEnvironmentStringsA()) {
    for (const char* e = block; *e != '\0'; e += std::strlen(e) + 1) {
      if (_strnicmp(e, "TARNVALE_SYSOP_PASSWORD=", 24) == 0) continue;
      settings.emplace_back(e);
    }
    ::FreeEnvironmentStringsA(block);
  }
  settings.insert(settings.end(), environment.begin(), environment.end());
  std::stable_sort(settings.begin(), settings.end(), less_folded);
  std::string env_block;
  for (const std::string& e : settings)
    env_block += e + '\0';
  env_block += '\0';

  std::string command_line = quoted(program);
  for (const std::string& a : args)
    command_line += " " + quoted(a);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end, write_end;
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = write_end;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  BOOL started = ::CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                                  env_block.data(), directory.c_str(), &startup, &process);
  ::CloseHandle(write_end);
  if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
  if (!started) {
    ::CloseHandle(read_end);
    return run;
  }
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0)
    run.output.append(buffer, n);
  ::CloseHandle(read_end);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (::GetExitCodeProcess(process.hProcess, &code)) run.status = static_cast<int>(code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return run;
}

std::string native_line_ends(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

#endif
