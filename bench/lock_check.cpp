// lock-check-cost [READS]
//
// What the Windows host's own check for other handles' region locks costs
// next to the transfer it guards, and whether this system holds transfers to
// those locks itself. The check is a shared LockFileEx that fails at once
// where another handle holds an exclusive lock, and the UnlockFileEx after
// it; it runs before every 2048-byte transfer of a file that other handles
// may share.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr DWORD BLOCK = 2048;
constexpr DWORD FILE_BLOCKS = 2048;  // a 4 MiB scratch file, read round and round

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

bool read_block(HANDLE h, std::uint64_t offset, unsigned char* buffer) {
  OVERLAPPED o = at(offset);
  DWORD n = 0;
  return ::ReadFile(h, buffer, BLOCK, &n, &o) && n == BLOCK;
}

bool locked_elsewhere(HANDLE h, std::uint64_t offset) {
  OVERLAPPED o = at(offset);
  if (!::LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY, 0, BLOCK, 0, &o)) {
    return ::GetLastError() == ERROR_LOCK_VIOLATION;
  }
  o = at(offset);
  ::UnlockFileEx(h, 0, BLOCK, 0, &o);
  return false;
}

// Nanoseconds per 2048-byte read, with or without the check before it.
double time_reads(HANDLE h, long reads, bool check) {
  std::vector<unsigned char> buffer(BLOCK);
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < reads; ++i) {
    std::uint64_t offset = static_cast<std::uint64_t>(i % FILE_BLOCKS) * BLOCK;
    if (check && locked_elsewhere(h, offset)) std::abort();
    if (!read_block(h, offset, buffer.data())) std::abort();
  }
  std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count() / static_cast<double>(reads);
}

}  // namespace

int main(int argc, char** argv) {
  long reads = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200000;
  if (reads <= 0) reads = 200000;
  const char* name = "lock-check-cost.tmp";
  HANDLE w = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (w == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot create %s\n", name);
    return 1;
  }
  std::vector<unsigned char> block(BLOCK, 0x5A);
  for (DWORD b = 0; b < FILE_BLOCKS; ++b) {
    DWORD n = 0;
    if (!::WriteFile(w, block.data(), BLOCK, &n, nullptr) || n != BLOCK) return 1;
  }
  HANDLE r =
      ::CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (r == INVALID_HANDLE_VALUE) return 1;

  // Does the system refuse a read across another handle's exclusive lock?
  OVERLAPPED o = at(BLOCK);
  if (!::LockFileEx(w, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) return 1;
  bool enforced = !read_block(r, BLOCK, block.data()) && ::GetLastError() == ERROR_LOCK_VIOLATION;
  bool seen = locked_elsewhere(r, BLOCK);
  o = at(BLOCK);
  ::UnlockFileEx(w, 0, 1, 0, &o);

  time_reads(r, reads / 10, true);  // warm-up
  double plain = time_reads(r, reads, false);
  double checked = time_reads(r, reads, true);
  double plain2 = time_reads(r, reads, false);
  double checked2 = time_reads(r, reads, true);
  plain = plain < plain2 ? plain : plain2;
  checked = checked < checked2 ? checked : checked2;

  // The same on a file that one handle holds denying all others.
  const char* sole_name = "lock-check-cost-sole.tmp";
  HANDLE sole = ::CreateFileA(sole_name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (sole == INVALID_HANDLE_VALUE) return 1;
  for (DWORD b = 0; b < FILE_BLOCKS; ++b) {
    DWORD n = 0;
    if (!::WriteFile(sole, block.data(), BLOCK, &n, nullptr) || n != BLOCK) return 1;
  }
  double sole_plain = time_reads(sole, reads, false);
  double sole_checked = time_reads(sole, reads, true);
  ::CloseHandle(sole);

  std::printf("system holds reads to other handles' locks: %s\n", enforced ? "yes" : "no");
  std::printf("the check sees another handle's lock:       %s\n", seen ? "yes" : "no");
  std::printf("2048-byte read alone:        %8.0f ns\n", plain);
  std::printf("2048-byte read with check:   %8.0f ns\n", checked);
  std::printf("the check:                   %8.0f ns a transfer (%+.0f %%)\n", checked - plain,
              100.0 * (checked - plain) / plain);
  std::printf("the check, file held deny-all: %7.0f ns a transfer\n", sole_checked - sole_plain);
  // The example layout: 516 source bytes and at most 400 destination bytes a
  // record, in 2048-byte transfers, each checked.
  double transfers = 1e6 * (516.0 + 400.0) / BLOCK;
  std::printf("for 1,000,000 records of the example layout (%.0f transfers): %.2f s\n", transfers,
              transfers * (checked - plain) / 1e9);
  ::CloseHandle(r);
  ::CloseHandle(w);
  return 0;
}
