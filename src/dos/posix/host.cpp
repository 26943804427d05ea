// The POSIX host behind the DOS services.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "dos/dos.h"
#include "dos/errors.h"
#include "dos/posix/paths.h"

namespace dos {

namespace {

void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

// The attribute byte DOS would show for a host entry.
std::uint8_t attribute_of(const std::string& name, const struct stat& st) {
  std::uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= ATTR_DIRECTORY;
  } else {
    attr |= ATTR_ARCHIVE;
  }
  if ((st.st_mode & S_IWUSR) == 0) attr |= ATTR_READONLY;
  if (name.size() > 1 && name[0] == '.' && name != "..") attr |= ATTR_HIDDEN;
  return attr;
}

// An entry is found when each of its hidden, system and directory bits is in
// the search mask; a volume label is never on the host.
bool attributes_match(std::uint8_t attr, std::uint16_t mask) {
  std::uint8_t special = attr & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY);
  return (special & ~mask) == 0;
}

class PosixServices final : public Services {
 public:
  Reply create(const char*, std::uint16_t) override { return fail(Function::Create, 1); }
  Reply open(const char*, std::uint8_t) override { return fail(Function::Open, 1); }
  Reply close(std::int16_t) override { return fail(Function::Close, 6); }
  Reply read(std::int16_t, void*, std::uint16_t) override { return fail(Function::Read, 6); }
  Reply write(std::int16_t, const void*, std::uint16_t) override {
    return fail(Function::Write, 6);
  }
  Reply seek(std::int16_t, std::int32_t, std::uint8_t) override {
    return fail(Function::Seek, 6);
  }
  Reply duplicate(std::int16_t) override { return fail(Function::Duplicate, 6); }
  void set_transfer_area(std::uint8_t* area) override { transfer_area_ = area; }
  Reply find_first(const char* path, std::uint16_t attributes) override;
  ExtendedError extended_error() override { return last_; }
  Reply lock(std::int16_t, std::uint32_t, std::uint32_t, bool) override {
    return fail(Function::Lock, 6);
  }
  Reply commit(std::int16_t) override { return fail(Function::Commit, 6); }
  std::uint16_t version() override { return 5; }
  std::uint32_t tick_count() override {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // 18.2 ticks a second: 182 ticks every 10 seconds.
    std::uint64_t tenths_of_ms = static_cast<std::uint64_t>(ts.tv_sec) * 10000u +
                                 static_cast<std::uint64_t>(ts.tv_nsec) / 100000u;
    return static_cast<std::uint32_t>(tenths_of_ms * 182u / 100000u);
  }
  void wait_hundredths(std::uint16_t n) override {
    struct timespec ts;
    ts.tv_sec = n / 100;
    ts.tv_nsec = static_cast<long>(n % 100) * 10000000L;
    while (::nanosleep(&ts, &ts) != 0) {
    }
  }

 private:
  Reply fail(Function function, std::uint16_t code) {
    last_ = extended_error_for(code);
    Reply r;
    r.carry = true;
    r.ax = ax_error_for(function, code);
    return r;
  }

  void fill_transfer_area(const std::string& name, const struct stat& st, std::uint8_t attr);

  std::uint8_t* transfer_area_ = nullptr;
  ExtendedError last_;
};

void PosixServices::fill_transfer_area(const std::string& name, const struct stat& st,
                                       std::uint8_t attr) {
  if (transfer_area_ == nullptr) return;
  std::uint8_t* dta = transfer_area_;
  std::memset(dta, 0, DTA_SIZE);
  dta[DTA_ATTRIBUTE] = attr;
  struct tm t;
  time_t mtime = st.st_mtime;
  std::uint16_t dos_time = 0, dos_date = 0;
  if (::localtime_r(&mtime, &t) != nullptr && t.tm_year >= 80 && t.tm_year <= 207) {
    dos_time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    dos_date = static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) |
                                          t.tm_mday);
  }
  put16(dta + DTA_TIME, dos_time);
  put16(dta + DTA_DATE, dos_date);
  std::uint64_t size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  put32(dta + DTA_FILE_SIZE, size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
  std::size_t n = name.size() < 12 ? name.size() : 12;
  std::memcpy(dta + DTA_NAME, name.data(), n);
}

Reply PosixServices::find_first(const char* path, std::uint16_t attributes) {
  posix::ResolvedPath r = posix::resolve_path(path);
  if (r.error != 0) return fail(Function::FindFirst, r.error);
  struct stat st;
  if (!posix::has_wildcards(r.last)) {
    if (!r.exists || ::stat(r.host.c_str(), &st) != 0) {
      return fail(Function::FindFirst, ERR_NO_MORE_FILES);
    }
    std::string name = r.host.substr(r.host.find_last_of('/') + 1);
    std::uint8_t attr = attribute_of(name, st);
    if (!attributes_match(attr, attributes)) return fail(Function::FindFirst, ERR_NO_MORE_FILES);
    fill_transfer_area(name, st, attr);
    return Reply{};
  }
  DIR* dir = ::opendir(r.directory.empty() ? "." : r.directory.c_str());
  if (dir == nullptr) return fail(Function::FindFirst, ERR_PATH_NOT_FOUND);
  bool any = false;
  std::string best;
  struct stat best_st;
  std::uint8_t best_attr = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!posix::wildcard_match(r.last, name)) continue;
    if (any && name >= best) continue;
    if (::stat(posix::join_path(r.directory, name).c_str(), &st) != 0) continue;
    std::uint8_t attr = attribute_of(name, st);
    if (!attributes_match(attr, attributes)) continue;
    any = true;
    best = name;
    best_st = st;
    best_attr = attr;
  }
  ::closedir(dir);
  if (!any) return fail(Function::FindFirst, ERR_NO_MORE_FILES);
  fill_transfer_area(best, best_st, best_attr);
  return Reply{};
}

}  // namespace

Services& host_services() {
  static PosixServices host;
  return host;
}

}  // namespace dos
