// The Windows host behind the DOS services.
//
// The open-mode byte becomes the system's own access and share mode, so a
// sharing conflict with any other program is the system's verdict. The share
// mode of a compatibility-mode open is deny-none: such opens coexist with each
// other and with deny-none opens, and a deny-all or deny-write holder still
// keeps them out.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dos/directory_entry.h"
#include "dos/dos.h"
#include "dos/errors.h"
#include "dos/handle_table.h"
#include "dos/host_common.h"
#include "dos/windows/console_events.h"
#include "text/ascii.h"
#include "text/cp437.h"

namespace dos {

namespace {

// What DOS reports for a system error. The system's codes up to 83 are DOS's
// own and keep their meaning.
std::uint16_t dos_error_for(DWORD err, Function function) {
  switch (err) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return function == Function::Create ? ERR_CANNOT_MAKE : ERR_GENERAL_FAILURE;
    case ERROR_ALREADY_EXISTS:
      return ERR_FILE_EXISTS;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
      return ERR_PATH_NOT_FOUND;
    case ERROR_OUTOFMEMORY:
      return ERR_NOT_ENOUGH_MEMORY;
    case ERROR_NOT_LOCKED:
      return ERR_LOCK_VIOLATION;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return ERR_INVALID_FUNCTION;
    case ERROR_IO_DEVICE:
      // What a DOS program sees once the critical-error handling fails a call.
      return ERR_FAIL_ON_INT24;
    default:
      if (err >= 1 && err <= ERR_FAIL_ON_INT24) return static_cast<std::uint16_t>(err);
      return ERR_GENERAL_FAILURE;
  }
}

// A path split where its last component starts.
struct SplitPath {
  std::uint16_t error = 0;  // 3 when the path names nothing
  std::string directory;    // as given, without the last separator; may be empty
  std::string last;
};

// An empty path, one that ends in a separator and a bare drive ("C:") name
// nothing; wildcards may only stand in the last component.
SplitPath split_path(const char* path) {
  SplitPath s;
  std::string p = path;
  if (p.empty() || is_path_separator(p.back()) || p.back() == ':') {
    s.error = ERR_PATH_NOT_FOUND;
    return s;
  }
  std::size_t cut = p.find_last_of("\\/:");
  if (cut == std::string::npos) {
    s.last = p;
  } else {
    s.directory = p.substr(0, p[cut] == ':' ? cut + 1 : cut);
    if (s.directory.empty()) s.directory = p.substr(0, 1);  // the root
    s.last = p.substr(cut + 1);
  }
  if (has_wildcards(s.directory)) s.error = ERR_PATH_NOT_FOUND;
  return s;
}

DWORD share_mode_for(std::uint8_t sharing) {
  switch (sharing) {
    case 1:
      return 0;  // deny all
    case 2:
      return FILE_SHARE_READ;  // deny write
    case 3:
      return FILE_SHARE_WRITE;  // deny read
    default:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;  // deny none, compatibility
  }
}

// Deny-none and compatibility opens, which let others read as well.
bool sharing_lets_others_write(std::uint8_t sharing) {
  return share_mode_for(sharing) == (FILE_SHARE_READ | FILE_SHARE_WRITE);
}

// Whether another handle may write the file: an open that denies writers is
// refused while one exists. Only asked, and closed at once, so that others
// may go on opening the file for writing as the reader's own open lets them.
bool open_for_writing_elsewhere(const char* path) {
  HANDLE h = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Why `name` cannot be the name of a new file: 0, a stand-in's own reason
// (HOST_ERROR_...), or ERROR_FILENAME_EXCED_RANGE for one longer than the
// system takes.
std::int32_t refusal_of_name(const std::string& name) {
  if (has_wildcards(name)) return HOST_ERROR_WILDCARD;
  if (name.size() > 255) return ERROR_FILENAME_EXCED_RANGE;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"|", c) != nullptr) {
      return HOST_ERROR_NAME_CHARACTER;
    }
  }
  // The device names stand for the device whatever extension follows.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ')
    stem.pop_back();
  for (char& c : stem)
    c = ascii_upper(c);
  static const char* const DEVICES[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : DEVICES) {
    if (stem == device) return HOST_ERROR_DEVICE_NAME;
  }
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      stem[3] >= '1' && stem[3] <= '9') {
    return HOST_ERROR_DEVICE_NAME;
  }
  return 0;
}

// `prefix` and sixteen hex digits nobody can foresee, so nobody can plant
// the name to block the run.
bool random_name(const std::string& prefix, std::string& name) {
  static const char DIGITS[] = "0123456789abcdef";
  name = prefix;
  for (int i = 0; i < 2; ++i) {
    unsigned int value = 0;
    if (::rand_s(&value) != 0) return false;
    for (int shift = 28; shift >= 0; shift -= 4)
      name.push_back(DIGITS[(value >> shift) & 0x0F]);
  }
  return true;
}

// A security descriptor that lets the user running the program, and no one
// else, at a new file: a users file holds passwords in the clear.
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size / sizeof(std::uint64_t) + 1);
    BOOL got = ::GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    ::CloseHandle(token);
    if (!got) return;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
    acl_.resize(acl_size / sizeof(std::uint64_t) + 1);
    auto* acl = reinterpret_cast<ACL*>(acl_.data());
    if (!::InitializeAcl(acl, acl_size, ACL_REVISION) ||
        !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) {
      return;
    }
    // Not widened by what the directory passes on.
    ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    ready_ = true;
  }
  SECURITY_ATTRIBUTES* attributes() { return ready_ ? &attributes_ : nullptr; }

 private:
  std::vector<std::uint64_t> user_;
  std::vector<std::uint64_t> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ready_ = false;
};

// One open of a file, or one of the standard devices.
class HostFile final : public OpenFile {
 public:
  HostFile(HANDLE handle, bool device) : OpenFile(device), handle_(handle) {}
  ~HostFile() override { close_and_drop(); }

  // Gives the locks back and closes the system handle; 0 or the system error.
  DWORD release() {
    if (device() || handle_ == INVALID_HANDLE_VALUE) return 0;
    for (const Region& r : regions())
      ::UnlockFile(handle_, r.offset, 0, r.length, 0);
    HANDLE h = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return ::CloseHandle(h) ? 0 : ::GetLastError();
  }

  HANDLE handle() const { return handle_; }

  // Where the system handle's own file pointer stands, as the host moved it
  // last, or -1 when that is not known.
  std::int64_t system_position = 0;

  // The hidden name of a file of the stand-in's own; it goes with the file
  // when the file is closed unnamed.
  std::string hidden;

  // Closes the system handle and, for a file of its own never named,
  // removes it; 0 or the system error.
  DWORD close_and_drop() {
    DWORD err = release();
    if (own) ::DeleteFileA(hidden.c_str());
    own = false;
    return err;
  }

 private:
  HANDLE handle_;
};

OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return o;
}

// True when another open holds a lock on some of the bytes from `start` on;
// the regions `f` holds itself are left out of the question.
bool locked_elsewhere(const HostFile& f, std::uint64_t start, std::uint64_t length) {
  const std::uint64_t end = start + length;
  std::uint64_t from = start;
  while (from < end) {
    std::uint64_t to = end;
    bool own = false;
    for (const Region& r : f.regions()) {
      const std::uint64_t r_end = static_cast<std::uint64_t>(r.offset) + r.length;
      if (r.offset <= from && from < r_end) {
        from = r_end;
        own = true;
        break;
      }
      if (from < r.offset && r.offset < to) to = r.offset;
    }
    if (own) continue;
    // A shared lock is refused only where someone holds an exclusive one.
    OVERLAPPED o = at_offset(static_cast<std::int64_t>(from));
    const std::uint64_t n = to - from;
    if (!::LockFileEx(f.handle(), LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(n & 0xFFFFFFFFu),
                      static_cast<DWORD>(n >> 32), &o)) {
      return ::GetLastError() == ERROR_LOCK_VIOLATION;
    }
    o = at_offset(static_cast<std::int64_t>(from));
    ::UnlockFileEx(f.handle(), 0, static_cast<DWORD>(n & 0xFFFFFFFFu), static_cast<DWORD>(n >> 32),
                   &o);
    from = to;
  }
  return false;
}

// Whether the system itself refuses a transfer across another handle's
// region lock, as Windows does; wine does not, and there the host has to ask
// before every transfer. Tried once, on a scratch file of the process's own
// in the temporary folder; when the trial cannot be made, the host asks.
bool system_guards_locked_bytes() {
  static const bool guarded = [] {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(folder, L"tv", 0, name) == 0) {
      return false;
    }
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE holder = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (holder == INVALID_HANDLE_VALUE) {
      ::DeleteFileW(name);
      return false;
    }
    bool refused = false;
    HANDLE reader = ::CreateFileW(name, GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD n = 0;
    OVERLAPPED o = at_offset(0);
    if (reader != INVALID_HANDLE_VALUE && ::WriteFile(holder, "x", 1, &n, nullptr) && n == 1 &&
        ::LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
      char byte;
      o = at_offset(0);
      refused = !::ReadFile(reader, &byte, 1, &n, &o) && ::GetLastError() == ERROR_LOCK_VIOLATION;
      o = at_offset(0);
      ::UnlockFileEx(holder, 0, 1, 0, &o);
    }
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
    ::CloseHandle(holder);
    return refused;
  }();
  return guarded;
}

// No other handle can lock bytes of a file opened denying all others.
bool held_deny_all(const OpenFile& f) {
  return ((f.mode >> 4) & 0x07) == 1;
}

class WindowsServices final : public HostServices {
 public:
  WindowsServices();

  Reply create(const char* path, std::uint16_t attributes) override;
  Reply create_new(const char* path, std::uint16_t attributes) override;
  Reply remove(const char* path) override;
  Reply commit_directory(const char* path) override;
  Reply find_first(const char* path, std::uint16_t attributes) override;
  std::string host_error_text(std::int32_t host_error) override;
  std::uint32_t tick_count() override {
    // 18.2 ticks a second: 182 ticks every 10 seconds.
    return static_cast<std::uint32_t>(::GetTickCount64() * 182u / 10000u);
  }
  void wait_hundredths(std::uint16_t n) override { ::Sleep(static_cast<DWORD>(n) * 10u); }
  EnvironmentValue environment(const char* name, std::string& value) override;

 private:
  Reply open_file(const char* path, const Mode& mode) override;
  Reply make_temporary(const char* path, const Mode& mode) override;
  Reply give_name(OpenFile& f, const char* path) override;
  std::uint16_t release(OpenFile& f) override;
  std::uint16_t file_size(OpenFile& f, std::int64_t& size) override;
  std::uint16_t lock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) override;
  void unlock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) override;
  std::uint16_t flush(OpenFile& f) override;
  std::uint16_t file_stamp(OpenFile& f, FileStamp& stamp) override;
  std::int64_t transfer(OpenFile& f, unsigned char* data, std::size_t count, std::int64_t offset,
                        bool writing, std::int32_t& error) override;
  std::int32_t set_end(OpenFile& f, std::int64_t offset) override;
  bool locked_by_another(OpenFile& f, std::int64_t start, std::int64_t length) override;
  Reply device_transfer(OpenFile& f, std::int16_t handle, unsigned char* data, std::uint16_t count,
                        bool writing) override;
  std::uint16_t dos_error(std::int32_t host_error, Function function) const override {
    return dos_error_for(static_cast<DWORD>(host_error), function);
  }
  bool disk_full(std::int32_t host_error) const override {
    return host_error == ERROR_DISK_FULL || host_error == ERROR_HANDLE_DISK_FULL;
  }

  Reply fail_system(Function function, DWORD err) {
    return fail(function, dos_error_for(err, function), static_cast<std::int32_t>(err));
  }
  HostFile* file(std::int16_t handle) const { return static_cast<HostFile*>(table_.find(handle)); }

  OwnerOnly owner_only_;
};

EnvironmentValue WindowsServices::environment(const char* name, std::string& value) {
  // The system keeps the environment in UTF-16; the ANSI view would already
  // have lost what the console's code page lacks.
  std::wstring wide_name;
  for (const char* p = name; *p != '\0'; ++p)
    wide_name.push_back(static_cast<wchar_t>(*p));
  DWORD room = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (room == 0) return EnvironmentValue::Unset;
  std::wstring text(room, L'\0');
  ::SetLastError(ERROR_SUCCESS);
  DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), text.data(), room);
  if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return EnvironmentValue::Unset;
  if (length >= room) return EnvironmentValue::Unset;  // changed under us: as good as unset
  text.resize(length);
  std::u16string units(text.begin(), text.end());
  return cp437_from_utf16(units, value) == Cp437Text::CONVERTED ? EnvironmentValue::Set
                                                                : EnvironmentValue::Unmappable;
}

WindowsServices::WindowsServices() {
  // 0 to 2 are the process's standard handles; AUX and PRN lead nowhere.
  const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (std::int16_t h = 0; h < HandleTable::FIRST_FILE; ++h) {
    HANDLE system = h <= 2 ? ::GetStdHandle(standard[h]) : INVALID_HANDLE_VALUE;
    put_device(h,
               std::make_shared<HostFile>(system == nullptr ? INVALID_HANDLE_VALUE : system, true));
  }
}

Reply WindowsServices::create(const char* path, std::uint16_t attributes) {
  if (std::uint16_t code = create_refusal(attributes); code != 0) {
    return fail(Function::Create, code);
  }
  SplitPath s = split_path(path);
  if (s.error != 0) return fail(Function::Create, s.error);
  if (has_wildcards(s.last)) return fail(Function::Create, ERR_FILE_NOT_FOUND);
  DWORD wanted = attributes & 0x27u;
  const DWORD existing = ::GetFileAttributesA(path);
  if (existing != INVALID_FILE_ATTRIBUTES) {
    if ((existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      return fail(Function::Create, ERR_ACCESS_DENIED);
    }
    // The system refuses to replace a hidden or system file by a plain one;
    // DOS cuts it all the same.
    wanted |= existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  }
  // The new file is writable through this handle whatever it is marked.
  HANDLE h = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           owner_only_.attributes(), CREATE_ALWAYS,
                           wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail_system(Function::Create, ::GetLastError());
  // Wine drops the read-only attribute when it applies the access list.
  if ((wanted & FILE_ATTRIBUTE_READONLY) != 0) ::SetFileAttributesA(path, wanted);
  auto f = std::make_shared<HostFile>(h, false);
  f->mode = 0x02;  // compatibility mode, read and write
  return add_file(Function::Create, f);
}

Reply WindowsServices::open_file(const char* path, const Mode& m) {
  const std::uint8_t access = m.access;
  const std::uint8_t sharing = m.sharing;
  SplitPath s = split_path(path);
  if (s.error != 0) return fail(Function::Open, s.error);
  if (has_wildcards(s.last)) return fail(Function::Open, ERR_FILE_NOT_FOUND);
  const DWORD existing = ::GetFileAttributesA(path);
  if (existing != INVALID_FILE_ATTRIBUTES) {
    if ((existing & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(Function::Open, ERR_ACCESS_DENIED);
    // The read-only attribute refuses writers, whoever runs the program.
    if (access != 0 && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
      return fail(Function::Open, ERR_ACCESS_DENIED);
    }
  }
  const DWORD desired = access == 0   ? GENERIC_READ
                        : access == 1 ? GENERIC_WRITE
                                      : GENERIC_READ | GENERIC_WRITE;
  HANDLE h = ::CreateFileA(path, desired, share_mode_for(sharing), nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail_system(Function::Open, ::GetLastError());
  auto f = std::make_shared<HostFile>(h, false);
  f->mode = m.byte;
  f->shortfalls.writers_unseen =
      access == 0 && sharing_lets_others_write(sharing) && open_for_writing_elsewhere(path);
  return add_file(Function::Open, f);
}

// CREATE_NEW fails wherever an entry of the name exists, a link included,
// and opens no link it meets.
Reply WindowsServices::create_new(const char* path, std::uint16_t attributes) {
  if (std::uint16_t code = create_refusal(attributes); code != 0) {
    return fail(Function::CreateNew, code);
  }
  SplitPath s = split_path(path);
  if (s.error != 0) return fail(Function::CreateNew, s.error);
  if (has_wildcards(s.last)) return fail(Function::CreateNew, ERR_FILE_NOT_FOUND);
  const DWORD wanted = attributes & 0x27u;
  HANDLE h = ::CreateFileA(
      path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
      owner_only_.attributes(), CREATE_NEW,
      (wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted) | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = ::GetLastError();
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS || err == ERROR_ACCESS_DENIED) {
      if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        return fail(Function::CreateNew, ERR_FILE_EXISTS, static_cast<std::int32_t>(err));
      }
    }
    return fail_system(Function::CreateNew, err);
  }
  if ((wanted & FILE_ATTRIBUTE_READONLY) != 0) ::SetFileAttributesA(path, wanted);
  auto f = std::make_shared<HostFile>(h, false);
  f->mode = 0x02;  // compatibility mode, read and write
  return add_file(Function::CreateNew, f);
}

Reply WindowsServices::make_temporary(const char* path, const Mode& m) {
  const Function F = Function::CreateTemporary;
  SplitPath s = split_path(path);
  if (s.error != 0) return fail(F, s.error);
  // The name the file is to get is checked first, so that a name it can
  // never have fails here, before anything is written.
  if (std::int32_t why = refusal_of_name(s.last); why != 0) {
    return fail(F,
                why == ERROR_FILENAME_EXCED_RANGE ? ERR_PATH_NOT_FOUND
                : why == HOST_ERROR_WILDCARD      ? ERR_FILE_NOT_FOUND
                                                  : ERR_ACCESS_DENIED,
                why);
  }
  if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    return fail(F, ERR_FILE_EXISTS, ERROR_FILE_EXISTS);
  }
  std::string directory = s.directory;
  if (!directory.empty() && !is_path_separator(directory.back()) && directory.back() != ':') {
    directory += "\\";
  }
  const DWORD desired = (m.access == 1 ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE) | DELETE;
  for (int n = 0; n < 8; ++n) {
    std::string hidden;
    if (!random_name(directory + "~tarnvale-", hidden)) break;
    hidden += ".tmp";
    // Made and marked in one stretch that no console event cuts in two.
    windows::ConsoleEventsHeld held;
    HANDLE h =
        ::CreateFileA(hidden.c_str(), desired, share_mode_for(m.sharing), owner_only_.attributes(),
                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = ::GetLastError();
      if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
      return fail_system(F, err);
    }
    auto f = std::make_shared<HostFile>(h, false);
    f->mode = m.byte;
    f->own = true;
    f->hidden = hidden;
    // Should the process die before the naming, the system removes it.
    FILE_DISPOSITION_INFO goes{TRUE};
    if (!::SetFileInformationByHandle(h, FileDispositionInfo, &goes, sizeof goes)) {
      const DWORD err = ::GetLastError();
      f->close_and_drop();
      return fail_system(F, err);
    }
    return add_file(F, f);
  }
  return fail(F, ERR_CANNOT_MAKE, ERROR_FILE_EXISTS);
}

Reply WindowsServices::remove(const char* path) {
  SplitPath s = split_path(path);
  if (s.error != 0) return fail(Function::Delete, s.error);
  if (has_wildcards(s.last)) return fail(Function::Delete, ERR_FILE_NOT_FOUND);
  const DWORD existing = ::GetFileAttributesA(path);
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return fail(Function::Delete, ERR_ACCESS_DENIED);
  }
  if (!::DeleteFileA(path)) return fail_system(Function::Delete, ::GetLastError());
  return done(0);
}

// The system renames only closed files here: the file is closed first, and
// the rename itself is written through to the disk.
Reply WindowsServices::give_name(OpenFile& own_file, const char* path) {
  auto* f = static_cast<HostFile*>(&own_file);
  SplitPath s = split_path(path);
  if (s.error != 0) return fail(Function::Rename, s.error);
  if (has_wildcards(s.last)) return fail(Function::Rename, ERR_FILE_NOT_FOUND, HOST_ERROR_WILDCARD);
  // Kept from here on: the mark that had the system remove it is taken back.
  FILE_DISPOSITION_INFO stays{FALSE};
  if (!::SetFileInformationByHandle(f->handle(), FileDispositionInfo, &stays, sizeof stays)) {
    const DWORD err = ::GetLastError();
    f->close_and_drop();
    return fail_system(Function::Rename, err);
  }
  if (DWORD err = f->release(); err != 0) {
    f->close_and_drop();
    return fail_system(Function::Rename, err);
  }
  if (!::MoveFileExA(f->hidden.c_str(), path, MOVEFILE_WRITE_THROUGH)) {
    DWORD err = ::GetLastError();
    f->close_and_drop();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) {
      return fail(Function::Rename, ERR_FILE_EXISTS, static_cast<std::int32_t>(err));
    }
    return fail_system(Function::Rename, err);
  }
  f->own = false;
  // The name it had was hidden; the file it now is must not be.
  ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  return done(0);
}

// The rename was written through: the directory holds nothing more to commit.
Reply WindowsServices::commit_directory(const char* path) {
  SplitPath s = split_path(path);
  if (s.error != 0) return fail(Function::Commit, s.error);
  return done(0);
}

std::string WindowsServices::host_error_text(std::int32_t host_error) {
  if (std::string own = own_error_text(host_error); !own.empty()) return own;
  char text[512];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(host_error), 0, text, sizeof text, nullptr);
  std::string words(text, n);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  if (words.empty()) words = "system error " + std::to_string(host_error);
  return words;
}

std::uint16_t WindowsServices::release(OpenFile& f) {
  DWORD err = static_cast<HostFile&>(f).close_and_drop();
  host_error_ = static_cast<std::int32_t>(err);
  return err == 0 ? 0 : dos_error_for(err, Function::Close);
}

Reply WindowsServices::device_transfer(OpenFile& f, std::int16_t handle, unsigned char* data,
                                       std::uint16_t count, bool writing) {
  const HANDLE system = static_cast<HostFile&>(f).handle();
  // Only standard input reads; AUX and PRN take everything and keep nothing.
  if (!writing) {
    if (handle != 0 || count == 0 || system == INVALID_HANDLE_VALUE) return done(0);
    DWORD n = 0;
    if (!::ReadFile(system, data, count, &n, nullptr)) {
      DWORD err = ::GetLastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return done(0);
      return fail_system(Function::Read, err);
    }
    return done(n);
  }
  if (handle == 0 || count == 0 || system == INVALID_HANDLE_VALUE) return done(count);
  DWORD total = 0;
  while (total < count) {
    DWORD n = 0;
    if (!::WriteFile(system, data + total, count - total, &n, nullptr) || n == 0) break;
    total += n;
  }
  return done(total);
}

// At the handle's own file pointer, moved only where the transfer does not
// begin there: a transfer at an offset of its own (OVERLAPPED) costs wine a
// call of its server each, for the completion it would queue.
std::int64_t WindowsServices::transfer(OpenFile& f, unsigned char* data, std::size_t count,
                                       std::int64_t offset, bool writing, std::int32_t& error) {
  auto& h = static_cast<HostFile&>(f);
  const HANDLE system = h.handle();
  if (h.system_position != offset) {
    h.system_position = -1;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!::SetFilePointerEx(system, at, nullptr, FILE_BEGIN)) {
      error = static_cast<std::int32_t>(::GetLastError());
      return -1;
    }
    h.system_position = offset;
  }
  DWORD n = 0;
  const BOOL ok = writing ? ::WriteFile(system, data, static_cast<DWORD>(count), &n, nullptr)
                          : ::ReadFile(system, data, static_cast<DWORD>(count), &n, nullptr);
  if (ok) {
    h.system_position = offset + n;
    return n;
  }
  const DWORD err = ::GetLastError();
  h.system_position = -1;
  if (!writing && err == ERROR_HANDLE_EOF) return 0;
  error = static_cast<std::int32_t>(err);
  return -1;
}

std::int32_t WindowsServices::set_end(OpenFile& f, std::int64_t offset) {
  const HANDLE system = static_cast<HostFile&>(f).handle();
  // The system's own guard covers transfers, not the end: where it stands in
  // for the question before them, the end still asks.
  if (!held_deny_all(f) && system_guards_locked_bytes() &&
      locked_elsewhere(static_cast<HostFile&>(f), static_cast<std::uint64_t>(offset), 0xFFFF)) {
    return ERROR_LOCK_VIOLATION;
  }
  auto& h = static_cast<HostFile&>(f);
  h.system_position = -1;
  LARGE_INTEGER at;
  at.QuadPart = offset;
  if (!::SetFilePointerEx(system, at, nullptr, FILE_BEGIN)) {
    return static_cast<std::int32_t>(::GetLastError());
  }
  h.system_position = offset;
  return ::SetEndOfFile(system) ? 0 : static_cast<std::int32_t>(::GetLastError());
}

// Asked here where the system does not refuse a transfer across another
// handle's lock itself (wine does not), and not for a file held deny-all.
bool WindowsServices::locked_by_another(OpenFile& f, std::int64_t start, std::int64_t length) {
  if (held_deny_all(f) || system_guards_locked_bytes()) return false;
  return locked_elsewhere(static_cast<HostFile&>(f), static_cast<std::uint64_t>(start),
                          static_cast<std::uint64_t>(length));
}

std::uint16_t WindowsServices::file_size(OpenFile& f, std::int64_t& size) {
  LARGE_INTEGER n;
  if (!::GetFileSizeEx(static_cast<HostFile&>(f).handle(), &n)) {
    return dos_error_for(::GetLastError(), Function::Seek);
  }
  size = n.QuadPart;
  return 0;
}

std::uint16_t WindowsServices::lock_region(OpenFile& f, std::uint32_t offset,
                                           std::uint32_t length) {
  OVERLAPPED o = at_offset(offset);
  if (!::LockFileEx(static_cast<HostFile&>(f).handle(),
                    LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, length, 0, &o)) {
    DWORD err = ::GetLastError();
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return ERR_LOCK_VIOLATION;
    return dos_error_for(err, Function::Lock);
  }
  return 0;
}

void WindowsServices::unlock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) {
  ::UnlockFile(static_cast<HostFile&>(f).handle(), offset, 0, length, 0);
}

std::uint16_t WindowsServices::flush(OpenFile& f) {
  // A handle without write access has nothing to flush.
  if (!::FlushFileBuffers(static_cast<HostFile&>(f).handle()) &&
      ::GetLastError() != ERROR_ACCESS_DENIED) {
    host_error_ = static_cast<std::int32_t>(::GetLastError());
    return dos_error_for(::GetLastError(), Function::Commit);
  }
  return 0;
}

std::uint16_t WindowsServices::file_stamp(OpenFile& f, FileStamp& stamp) {
  const HANDLE system = static_cast<HostFile&>(f).handle();
  LARGE_INTEGER size;
  FILE_BASIC_INFO times{};
  if (!::GetFileSizeEx(system, &size) ||
      !::GetFileInformationByHandleEx(system, FileBasicInfo, &times, sizeof times)) {
    host_error_ = static_cast<std::int32_t>(::GetLastError());
    return dos_error_for(::GetLastError(), Function::FileTime);
  }
  stamp.size = size.QuadPart;
  stamp.modified = times.LastWriteTime.QuadPart;
  stamp.changed = times.ChangeTime.QuadPart;
  return 0;
}

struct Found {
  std::string name;
  std::uint8_t attribute = 0;
  FILETIME written{};
  std::uint64_t size = 0;
};

Found found_from(const WIN32_FIND_DATAA& d) {
  Found f;
  f.name = d.cFileName;
  f.attribute = static_cast<std::uint8_t>(d.dwFileAttributes & 0x37u);
  f.written = d.ftLastWriteTime;
  f.size = (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  return f;
}

Reply WindowsServices::find_first(const char* path, std::uint16_t attributes) {
  SplitPath s = split_path(path);
  if (s.error != 0) return fail(Function::FindFirst, s.error);
  WIN32_FIND_DATAA data;
  Found best;
  bool any = false;
  if (!has_wildcards(s.last)) {
    HANDLE search = ::FindFirstFileA(path, &data);
    if (search == INVALID_HANDLE_VALUE) return fail(Function::FindFirst, ERR_NO_MORE_FILES);
    ::FindClose(search);
    best = found_from(data);
    any = attributes_match(best.attribute, attributes);
  } else {
    // Every entry of the directory, matched by the DOS rules rather than the
    // system's, which would also match the short names.
    std::string all = s.directory.empty()                     ? std::string("*")
                      : s.directory.back() == ':'             ? s.directory + "*"
                      : is_path_separator(s.directory.back()) ? s.directory + "*"
                                                              : s.directory + "\\*";
    HANDLE search = ::FindFirstFileA(all.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
      DWORD err = ::GetLastError();
      if (err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES) {
        return fail(Function::FindFirst, ERR_NO_MORE_FILES);
      }
      return fail(Function::FindFirst, ERR_PATH_NOT_FOUND);
    }
    do {
      Found f = found_from(data);
      if (f.name == "." || f.name == "..") continue;
      if (!wildcard_match(s.last, f.name) || !attributes_match(f.attribute, attributes)) continue;
      if (any && f.name >= best.name) continue;
      best = f;
      any = true;
    } while (::FindNextFileA(search, &data));
    ::FindClose(search);
  }
  if (!any) return fail(Function::FindFirst, ERR_NO_MORE_FILES);
  WORD date = 0, time = 0;
  FILETIME local;
  if (!::FileTimeToLocalFileTime(&best.written, &local) ||
      !::FileTimeToDosDateTime(&local, &date, &time)) {
    date = 0;
    time = 0;
  }
  fill_transfer_area(transfer_area_, best.name, best.attribute, time, date, best.size);
  return Reply{};
}

}  // namespace

Services& host_services() {
  static WindowsServices host;
  return host;
}

}  // namespace dos
