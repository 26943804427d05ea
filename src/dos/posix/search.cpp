// The POSIX host: find-first, by the DOS rules over a host directory.
#include <dirent.h>
#include <time.h>

#include <cstdint>
#include <string>

#include "dos/directory_entry.h"
#include "dos/posix/paths.h"
#include "dos/posix/posix_services.h"
#include "dos/posix/system_calls.h"

namespace dos::posix {

namespace {

// The attribute byte DOS would show for a host entry.
std::uint8_t attribute_of(const std::string& name, const struct stat& st) {
  std::uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= ATTR_DIRECTORY;
  } else {
    attr |= ATTR_ARCHIVE;
  }
  // Looks at the owner's write bit alone, not at whether this process may write.
  if ((st.st_mode & S_IWUSR) == 0) attr |= ATTR_READONLY;
  if (name.size() > 1 && name[0] == '.' && name != "..") attr |= ATTR_HIDDEN;
  return attr;
}

}  // namespace

void PosixServices::fill_transfer_area(const std::string& name, const struct stat& st,
                                       std::uint8_t attr) {
  // Without a transfer area the search still succeeds; only its details are dropped.
  if (transfer_area_ == nullptr) return;
  struct tm t;
  time_t mtime = st.st_mtime;
  std::uint16_t dos_time = 0, dos_date = 0;
  // The year field has seven bits counted from 1980, so 80 to 207 is all it can hold; outside that
  // range both stamps stay 0.
  if (::localtime_r(&mtime, &t) != nullptr && t.tm_year >= 80 && t.tm_year <= 207) {
    // Seconds are stored halved: 13:45:30 gives 26624 + 1440 + 15 = 28079, and 13:45:31 gives the
    // same.
    dos_time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    dos_date =
        static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  }
  dos::fill_transfer_area(transfer_area_, name, attr, dos_time, dos_date,
                          st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size));
}

Reply PosixServices::find_first(const char* path, std::uint16_t attributes) {
  ResolvedPath r = resolve_path(path);
  if (r.error != 0) return fail_path(Function::FindFirst, r, r.error);
  SystemCalls& sys = system_calls();
  struct stat st;
  if (!has_wildcards(r.last)) {
    if (!r.twins.empty()) return fail_path(Function::FindFirst, r, ERR_FILE_NOT_FOUND);
    // stat follows links, so a dangling one that resolve_path counted as existing ends here.
    if (!r.exists || sys.stat(r.host.c_str(), &st) != 0) {
      return fail(Function::FindFirst, ERR_NO_MORE_FILES);
    }
    // Takes the host's spelling, not the caller's. Without a slash find_last_of gives npos, and
    // npos + 1 wraps to 0, which keeps the whole name.
    std::string name = r.host.substr(r.host.find_last_of('/') + 1);
    std::uint8_t attr = attribute_of(name, st);
    if (!attributes_match(attr, attributes)) return fail(Function::FindFirst, ERR_NO_MORE_FILES);
    fill_transfer_area(name, st, attr);
    return Reply{};
  }
  DIR* dir = sys.opendir(r.directory.empty() ? "." : r.directory.c_str());
  // Possible even after resolve_path succeeded, since a directory may be searchable but not
  // readable.
  if (dir == nullptr) return fail(Function::FindFirst, ERR_PATH_NOT_FOUND);
  bool any = false;
  std::string best;
  struct stat best_st;
  std::uint8_t best_attr = 0;
  while (const dirent* entry = sys.readdir(dir)) {
    // Copied because the entry may be overwritten by the next readdir and is gone after closedir.
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!wildcard_match(r.last, name)) continue;
    // One pass keeps the lowest name in byte order, whatever order readdir uses. Of b.c, c.c and
    // a.c, b.c is taken, c.c is passed over without a stat, and a.c replaces b.c. `best` changes
    // only after the stat and attribute tests below, so an unsuitable entry cannot hide a suitable
    // one.
    if (any && name >= best) continue;
    if (sys.stat(join_path(r.directory, name).c_str(), &st) != 0) continue;
    std::uint8_t attr = attribute_of(name, st);
    if (!attributes_match(attr, attributes)) continue;
    any = true;
    best = name;
    best_st = st;
    best_attr = attr;
  }
  sys.closedir(dir);
  // `best_st` is filled only when `any` is true, so this must come before its use.
  if (!any) return fail(Function::FindFirst, ERR_NO_MORE_FILES);
  fill_transfer_area(best, best_st, best_attr);
  return Reply{};
}

}  // namespace dos::posix
