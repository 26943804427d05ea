// DOS error facts shared by every host: the class, suggested action and locus
// that DOS gives each extended error code, and the code a function puts in AX.
#pragma once

#include <cstdint>

#include "dos/dos.h"

namespace dos {

// Extended error codes the stand-in reports.
inline constexpr std::uint16_t ERR_INVALID_FUNCTION = 1;
inline constexpr std::uint16_t ERR_FILE_NOT_FOUND = 2;
inline constexpr std::uint16_t ERR_PATH_NOT_FOUND = 3;
inline constexpr std::uint16_t ERR_TOO_MANY_OPEN_FILES = 4;
inline constexpr std::uint16_t ERR_ACCESS_DENIED = 5;
inline constexpr std::uint16_t ERR_INVALID_HANDLE = 6;
inline constexpr std::uint16_t ERR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint16_t ERR_INVALID_ACCESS = 12;
inline constexpr std::uint16_t ERR_NOT_SAME_DEVICE = 17;
inline constexpr std::uint16_t ERR_NO_MORE_FILES = 18;
inline constexpr std::uint16_t ERR_WRITE_FAULT = 29;
inline constexpr std::uint16_t ERR_READ_FAULT = 30;
inline constexpr std::uint16_t ERR_GENERAL_FAILURE = 31;
inline constexpr std::uint16_t ERR_SHARING_VIOLATION = 32;
inline constexpr std::uint16_t ERR_LOCK_VIOLATION = 33;
inline constexpr std::uint16_t ERR_SHARING_BUFFER_EXCEEDED = 36;
inline constexpr std::uint16_t ERR_HANDLE_DISK_FULL = 39;
inline constexpr std::uint16_t ERR_FILE_EXISTS = 80;
inline constexpr std::uint16_t ERR_CANNOT_MAKE = 82;
inline constexpr std::uint16_t ERR_FAIL_ON_INT24 = 83;

// The INT 21h functions whose AX error lists differ.
enum class Function : std::uint8_t {
  Create = 0x3C,
  Open = 0x3D,
  Close = 0x3E,
  Delete = 0x41,
  Read = 0x3F,
  Write = 0x40,
  Seek = 0x42,
  Ioctl = 0x44,  // also what the host could not make sure of for a handle
  Duplicate = 0x45,
  FindFirst = 0x4E,
  Rename = 0x56,  // also naming a file of the stand-in's own
  CreateTemporary = 0x5A,
  CreateNew = 0x5B,
  FileTime = 0x57,  // also the stamp of a file
  Lock = 0x5C,
  Commit = 0x68,  // also committing a directory
};

// The extended error DOS reports for `code`: class, action and locus from
// DOS's table. A code the table does not hold gets class 13 (unknown),
// action 4 (abort after clean-up), locus 1.
ExtendedError extended_error_for(std::uint16_t code);

// What AX holds when `function` fails with extended error `code`: the code
// itself when it is on that function's list, else the list's default.
std::uint16_t ax_error_for(Function function, std::uint16_t code);

// A few words for `code` ("File not found"), for a failure the host gave no
// words of its own for.
const char* dos_error_text(std::uint16_t code);

}  // namespace dos
