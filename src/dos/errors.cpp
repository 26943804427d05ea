/*
 * Answers three questions about a DOS error code from constant tables: its class, action and
 * locus, the value a given function puts in AX, and a short text. Each lookup is a linear scan
 * with a fallback, so no code is refused. The tables are independent: 20 has facts but no text.
 * HostServices::fail uses the first two together, so the extended error keeps the exact code while
 * AX may hold a coarser one.
 */
#include "dos/errors.h"

#include <algorithm>
#include <array>

namespace dos {

namespace {

struct ErrorFacts {
  std::uint16_t code;
  std::uint8_t error_class;
  std::uint8_t action;
  std::uint8_t locus;
};

// Locus "as the failing call set it" is given as 2 (block device): every call
// of this program concerns a disk file.
constexpr std::array<ErrorFacts, 33> FACTS{{
    {1, 7, 4, 2},   {2, 8, 3, 2},   {3, 8, 3, 2},   {4, 1, 4, 1},  {5, 3, 3, 2},   {6, 7, 4, 1},
    {8, 1, 4, 5},   {12, 7, 4, 1},  {15, 8, 3, 2},  {18, 8, 3, 2}, {19, 11, 7, 2}, {20, 4, 5, 1},
    {21, 5, 7, 2},  {22, 4, 5, 1},  {23, 11, 4, 2}, {24, 4, 5, 1}, {25, 5, 1, 2},  {26, 11, 7, 2},
    {27, 11, 4, 2}, {28, 2, 7, 4},  {29, 5, 4, 2},  {30, 5, 4, 2}, {31, 13, 4, 2}, {32, 10, 2, 2},
    {33, 10, 2, 2}, {34, 11, 7, 2}, {35, 7, 4, 1},  {36, 1, 4, 5}, {38, 1, 4, 1},  {39, 1, 4, 1},
    {80, 12, 3, 2}, {82, 1, 4, 2},  {83, 13, 4, 1},
}};

// The count must be 1 to 6, since the default is read at count - 1. Slots past it are zero-filled
// and are not part of the list.
struct FunctionList {
  Function function;
  std::uint8_t count;
  std::array<std::uint16_t, 6> codes;  // codes[count - 1] is the default
};

constexpr std::array<FunctionList, 15> LISTS{{
    {Function::Create, 4, {3, 2, 4, 5}},
    {Function::CreateNew, 5, {80, 3, 2, 4, 5}},
    {Function::CreateTemporary, 4, {3, 2, 4, 5}},
    {Function::Delete, 3, {2, 3, 5}},
    {Function::Rename, 5, {2, 3, 17, 80, 5}},
    {Function::Open, 6, {3, 2, 12, 4, 26, 5}},
    {Function::Close, 1, {6}},
    {Function::Read, 2, {6, 5}},
    {Function::Write, 2, {6, 5}},
    {Function::Seek, 2, {6, 1}},
    {Function::Duplicate, 2, {6, 4}},
    {Function::FindFirst, 3, {3, 2, 18}},
    {Function::FileTime, 2, {1, 6}},
    {Function::Lock, 4, {6, 1, 36, 33}},
    {Function::Commit, 1, {6}},
}};

struct ErrorText {
  std::uint16_t code;
  const char* text;
};

// The array size must match the rows: a spare row would be zero-filled, and code 0 would then give
// a null pointer.
constexpr std::array<ErrorText, 27> TEXTS{{
    {1, "Invalid function"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {8, "Not enough memory"},
    {12, "Invalid access code"},
    {17, "Not the same device"},
    {18, "No more files"},
    {19, "Disk write-protected"},
    {21, "Drive not ready"},
    {23, "Data error"},
    {25, "Seek error"},
    {27, "Sector not found"},
    {29, "Write fault"},
    {30, "Read fault"},
    {31, "General failure"},
    {32, "Sharing violation"},
    {33, "Lock violation"},
    {36, "Sharing buffer exceeded"},
    {39, "Disk full"},
    {40, "Unexpected end of file"},
    {41, "Device failure"},
    {80, "File exists"},
    {82, "Cannot make directory entry"},
    {83, "Device failure"},
}};

}  // namespace

// The result is a string literal, never null, and must not be freed.
const char* dos_error_text(std::uint16_t code) {
  for (const ErrorText& t : TEXTS) {
    if (t.code == code) return t.text;
  }
  return "Unknown error";
}

// Leaves the host's own error number to the caller, which sets it afterwards.
ExtendedError extended_error_for(std::uint16_t code) {
  for (const ErrorFacts& f : FACTS) {
    if (f.code == code) return {code, f.error_class, f.action, f.locus};
  }
  return {code, 13, 4, 1};
}

// A Read that fails with 33 gives 5: 33 is not in {6, 5}, and 5 stands last.
std::uint16_t ax_error_for(Function function, std::uint16_t code) {
  for (const FunctionList& list : LISTS) {
    if (list.function != function) continue;
    // Stopping at count keeps code 0 from matching the zero-filled slots.
    const auto* end = list.codes.begin() + list.count;
    if (std::find(list.codes.begin(), end, code) != end) return code;
    return list.codes[list.count - 1];
  }
  // A function without a list, such as Ioctl, reports the code unchanged.
  return code;
}

}  // namespace dos
