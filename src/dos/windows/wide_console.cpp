/*
 * Sends UTF-8 text to standard output, as UTF-16 through WriteConsoleW on a console and as bytes
 * through WriteFile elsewhere. Both ways go past the C runtime, so each write first flushes
 * stdout, or text still held there would come out after it. Only the byte path puts a CR before a
 * bare LF.
 */
#include "dos/wide_console.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace wide_console {

namespace {

HANDLE output() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool is_console(HANDLE h) {
  DWORD mode = 0;
  return GetConsoleMode(h, &mode) != 0;
}

// WriteFile, past the C runtime's text mode, so that a CR LF the caller wrote
// stays one.
bool write_all(HANDLE h, const char* bytes, std::size_t count) {
  while (count > 0) {
    const DWORD chunk = count > 0x10000 ? 0x10000 : static_cast<DWORD>(count);
    DWORD written = 0;
    // A write may take less than it was offered, so the loop moves on by `written`. Success with
    // nothing written counts as failure, or the loop would never end.
    if (!WriteFile(h, bytes, chunk, &written, nullptr) || written == 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

bool write_with_crlf(HANDLE h, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 32);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The five bytes a CR LF b LF leave as six: only the second LF lacks its CR.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out.push_back('\r');
    out.push_back(bytes[i]);
  }
  return write_all(h, out.data(), out.size());
}

}  // namespace

bool write(std::string_view utf8) {
  std::fflush(stdout);
  HANDLE h = output();
  if (!is_console(h)) return write_with_crlf(h, utf8);
  if (utf8.empty()) return true;
  // The first call only measures: with no room given it returns the number of UTF-16 units needed.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return write_with_crlf(h, utf8);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  const wchar_t* p = wide.data();
  std::size_t left = wide.size();
  while (left > 0) {
    const DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteConsoleW(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

bool write_bytes(std::string_view bytes) {
  std::fflush(stdout);
  return write_with_crlf(output(), bytes);
}

bool flush() {
  return std::fflush(stdout) == 0;
}

bool takes_colour() {
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
  constexpr DWORD ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;
#endif
  HANDLE h = output();
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode) == 0) return false;
  // The bit is added to the mode just read, so the other settings stay, and it remains set
  // afterwards.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace wide_console
