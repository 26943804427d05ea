// The Windows host behind the DOS services.
//
// The open-mode byte becomes the system's own access and share mode, so a
// sharing conflict with any other program is the system's verdict. The share
// mode of a compatibility-mode open is deny-none: such opens coexist with each
// other and with deny-none opens, and a deny-all or deny-write holder still
// keeps them out.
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

bool is_separator(char c) {
  return c == '\\' || c == '/';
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
  if (p.empty() || is_separator(p.back()) || p.back() == ':') {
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
  HostFile(HANDLE handle, bool device) : handle_(handle), device_(device) {}
  ~HostFile() override { release(); }

  // Gives the locks back and closes the system handle; 0 or the system error.
  DWORD release() {
    if (device_ || handle_ == INVALID_HANDLE_VALUE) return 0;
    for (const Region& r : regions())
      ::UnlockFile(handle_, r.offset, 0, r.length, 0);
    HANDLE h = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return ::CloseHandle(h) ? 0 : ::GetLastError();
  }

  HANDLE handle() const { return handle_; }
  bool device() const { return device_; }

 private:
  HANDLE handle_;
  bool device_;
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

class WindowsServices final : public Services {
 public:
  WindowsServices();

  Reply create(const char* path, std::uint16_t attributes) override;
  Reply open(const char* path, std::uint8_t mode) override;
  Reply close(std::int16_t handle) override;
  Reply read(std::int16_t handle, void* buffer, std::uint16_t count) override;
  Reply write(std::int16_t handle, const void* buffer, std::uint16_t count) override;
  Reply seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) override;
  Reply duplicate(std::int16_t handle) override;
  void set_transfer_area(std::uint8_t* area) override { transfer_area_ = area; }
  Reply find_first(const char* path, std::uint16_t attributes) override;
  ExtendedError extended_error() override { return last_; }
  Reply lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length, bool unlock) override;
  Reply commit(std::int16_t handle) override;
  std::uint16_t version() override { return 5; }  // 5.00
  std::uint32_t tick_count() override {
    // 18.2 ticks a second: 182 ticks every 10 seconds.
    return static_cast<std::uint32_t>(::GetTickCount64() * 182u / 10000u);
  }
  void wait_hundredths(std::uint16_t n) override { ::Sleep(static_cast<DWORD>(n) * 10u); }

 private:
  Reply fail(Function function, std::uint16_t code) {
    last_ = extended_error_for(code);
    Reply r;
    r.carry = true;
    r.ax = ax_error_for(function, code);
    return r;
  }
  Reply fail_system(Function function, DWORD err) {
    return fail(function, dos_error_for(err, function));
  }
  static Reply done(std::uint32_t value) {
    Reply r;
    r.ax = static_cast<std::uint16_t>(value & 0xFFFF);
    r.value = value;
    return r;
  }
  HostFile* file(std::int16_t handle) const { return static_cast<HostFile*>(table_.find(handle)); }
  Reply add_file(Function function, const std::shared_ptr<HostFile>& f);

  HandleTable table_;
  std::uint8_t* transfer_area_ = nullptr;
  ExtendedError last_;
  OwnerOnly owner_only_;
};

WindowsServices::WindowsServices() {
  // 0 to 2 are the process's standard handles; AUX and PRN lead nowhere.
  const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (std::int16_t h = 0; h < HandleTable::FIRST_FILE; ++h) {
    HANDLE system = h <= 2 ? ::GetStdHandle(standard[h]) : INVALID_HANDLE_VALUE;
    auto device =
        std::make_shared<HostFile>(system == nullptr ? INVALID_HANDLE_VALUE : system, true);
    device->mode = h == 0 ? 0x00 : 0x01;
    table_.put(h, device);
  }
}

Reply WindowsServices::add_file(Function function, const std::shared_ptr<HostFile>& f) {
  std::int16_t handle = table_.add(f);
  if (handle < 0) return fail(function, ERR_TOO_MANY_OPEN_FILES);
  return done(static_cast<std::uint16_t>(handle));
}

Reply WindowsServices::create(const char* path, std::uint16_t attributes) {
  if (table_.full()) return fail(Function::Create, ERR_TOO_MANY_OPEN_FILES);
  // Read-only, hidden, system and archive may be asked for; nothing else.
  if ((attributes & ~0x27u) != 0) return fail(Function::Create, ERR_ACCESS_DENIED);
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

Reply WindowsServices::open(const char* path, std::uint8_t mode) {
  mode &= 0x7F;  // the private bit: system handles are never inherited
  const std::uint8_t access = mode & 0x0F;
  const std::uint8_t sharing = (mode >> 4) & 0x07;
  if (access > 2 || sharing > 4) return fail(Function::Open, ERR_INVALID_ACCESS);
  if (table_.full()) return fail(Function::Open, ERR_TOO_MANY_OPEN_FILES);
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
  f->mode = mode;
  return add_file(Function::Open, f);
}

Reply WindowsServices::close(std::int16_t handle) {
  std::shared_ptr<OpenFile> f = table_.remove(handle);
  if (!f) return fail(Function::Close, ERR_INVALID_HANDLE);
  // The last handle of an open file closes it, and its locks go with it.
  if (f.use_count() == 1) {
    if (DWORD err = static_cast<HostFile&>(*f).release(); err != 0) {
      return fail_system(Function::Close, err);
    }
  }
  return done(0);
}

Reply WindowsServices::read(std::int16_t handle, void* buffer, std::uint16_t count) {
  HostFile* f = file(handle);
  if (f == nullptr) return fail(Function::Read, ERR_INVALID_HANDLE);
  if (f->device()) {
    if (handle != 0 || count == 0 || f->handle() == INVALID_HANDLE_VALUE) return done(0);
    DWORD n = 0;
    if (!::ReadFile(f->handle(), buffer, count, &n, nullptr)) {
      DWORD err = ::GetLastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return done(0);
      return fail_system(Function::Read, err);
    }
    return done(n);
  }
  if (!f->may_read()) return fail(Function::Read, ERR_ACCESS_DENIED);
  if (f->position < 0) return fail(Function::Read, ERR_ACCESS_DENIED);
  if (count == 0) return done(0);
  // Checked here, not left to the system: wine does not hold reads and writes
  // to the locks.
  if (locked_elsewhere(*f, static_cast<std::uint64_t>(f->position), count)) {
    return fail(Function::Read, ERR_LOCK_VIOLATION);
  }
  // The file pointer never passes 2 GiB - 1.
  const std::int64_t room = INT32_MAX - f->position;
  DWORD wanted = count < room ? count : static_cast<DWORD>(room);
  DWORD total = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (total < wanted) {
    OVERLAPPED o = at_offset(f->position + total);
    DWORD n = 0;
    if (!::ReadFile(f->handle(), out + total, wanted - total, &n, &o)) {
      DWORD err = ::GetLastError();
      if (err == ERROR_HANDLE_EOF) break;
      if (total > 0) break;
      return fail_system(Function::Read, err);
    }
    if (n == 0) break;
    total += n;
  }
  f->position += total;
  return done(total);
}

Reply WindowsServices::write(std::int16_t handle, const void* buffer, std::uint16_t count) {
  HostFile* f = file(handle);
  if (f == nullptr) return fail(Function::Write, ERR_INVALID_HANDLE);
  if (f->device()) {
    if (handle == 0 || count == 0 || f->handle() == INVALID_HANDLE_VALUE) return done(count);
    std::fflush(stdout);  // what the console has buffered comes first
    DWORD total = 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    while (total < count) {
      DWORD n = 0;
      if (!::WriteFile(f->handle(), in + total, count - total, &n, nullptr) || n == 0) break;
      total += n;
    }
    return done(total);
  }
  if (!f->may_write()) return fail(Function::Write, ERR_ACCESS_DENIED);
  if (f->position < 0) return fail(Function::Write, ERR_ACCESS_DENIED);
  if (count == 0) {
    // A write of nothing sets the end of the file at the file pointer. DOS
    // checks the locks over the 64 KiB from there.
    if (locked_elsewhere(*f, static_cast<std::uint64_t>(f->position), 0xFFFF)) {
      return fail(Function::Write, ERR_LOCK_VIOLATION);
    }
    LARGE_INTEGER at;
    at.QuadPart = f->position;
    if (!::SetFilePointerEx(f->handle(), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(f->handle())) {
      DWORD err = ::GetLastError();
      // Like DOS, an extension that runs out of room is reported as done.
      if (err != ERROR_DISK_FULL && err != ERROR_HANDLE_DISK_FULL) {
        return fail_system(Function::Write, err);
      }
    }
    return done(0);
  }
  if (locked_elsewhere(*f, static_cast<std::uint64_t>(f->position), count)) {
    return fail(Function::Write, ERR_LOCK_VIOLATION);
  }
  const std::int64_t room = INT32_MAX - f->position;
  DWORD wanted = count < room ? count : static_cast<DWORD>(room);
  DWORD total = 0;
  const auto* in = static_cast<const unsigned char*>(buffer);
  while (total < wanted) {
    OVERLAPPED o = at_offset(f->position + total);
    DWORD n = 0;
    if (!::WriteFile(f->handle(), in + total, wanted - total, &n, &o)) {
      DWORD err = ::GetLastError();
      // A full disk gives a short write, as on DOS.
      if (total > 0 || err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL) break;
      return fail_system(Function::Write, err);
    }
    if (n == 0) break;
    total += n;
  }
  f->position += total;
  return done(total);
}

Reply WindowsServices::seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) {
  HostFile* f = file(handle);
  if (f == nullptr) return fail(Function::Seek, ERR_INVALID_HANDLE);
  if (origin > 2) return fail(Function::Seek, ERR_INVALID_FUNCTION);
  if (f->device()) return done(0);
  std::int64_t base = 0;
  if (origin == 1) {
    base = f->position;
  } else if (origin == 2) {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(f->handle(), &size)) return fail_system(Function::Seek, ::GetLastError());
    base = size.QuadPart;
  }
  // A place that does not fit in signed 32 bits is refused; one before the
  // start is taken, and the next transfer there fails.
  const std::int64_t target = base + offset;
  if (target > INT32_MAX || target < INT32_MIN) return fail(Function::Seek, ERR_INVALID_FUNCTION);
  f->position = target;
  return done(static_cast<std::uint32_t>(static_cast<std::int32_t>(target)));
}

Reply WindowsServices::duplicate(std::int16_t handle) {
  if (file(handle) == nullptr) return fail(Function::Duplicate, ERR_INVALID_HANDLE);
  std::int16_t copy = table_.duplicate(handle);
  if (copy < 0) return fail(Function::Duplicate, ERR_TOO_MANY_OPEN_FILES);
  return done(static_cast<std::uint16_t>(copy));
}

Reply WindowsServices::lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length,
                            bool unlock) {
  HostFile* f = file(handle);
  if (f == nullptr) return fail(Function::Lock, ERR_INVALID_HANDLE);
  if (f->device()) return fail(Function::Lock, ERR_INVALID_FUNCTION);
  if (unlock) {
    if (!f->remove_region(offset, length)) return fail(Function::Lock, ERR_LOCK_VIOLATION);
    ::UnlockFile(f->handle(), offset, 0, length, 0);
    return done(0);
  }
  if (std::uint16_t code = f->check_new_region(offset, length); code != 0) {
    return fail(Function::Lock, code);
  }
  OVERLAPPED o = at_offset(offset);
  if (!::LockFileEx(f->handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, length, 0,
                    &o)) {
    DWORD err = ::GetLastError();
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) {
      return fail(Function::Lock, ERR_LOCK_VIOLATION);
    }
    return fail_system(Function::Lock, err);
  }
  f->add_region(offset, length);
  return done(0);
}

Reply WindowsServices::commit(std::int16_t handle) {
  HostFile* f = file(handle);
  if (f == nullptr) return fail(Function::Commit, ERR_INVALID_HANDLE);
  if (f->device()) return done(0);
  // A handle without write access has nothing to flush.
  if (!::FlushFileBuffers(f->handle()) && ::GetLastError() != ERROR_ACCESS_DENIED) {
    return fail_system(Function::Commit, ::GetLastError());
  }
  return done(0);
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
    std::string all = s.directory.empty()                ? std::string("*")
                      : s.directory.back() == ':'        ? s.directory + "*"
                      : is_separator(s.directory.back()) ? s.directory + "*"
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
