/*
 * Turns a DOS path into a host path one component at a time. resolve_path splits the text, looks
 * each name up by listing the directory reached so far, and appends the host's own spelling before
 * it goes a level down. An empty directory string stands for the current directory and becomes "."
 * only where a system call needs it. A missing last component leaves `error` at 0, unlike a
 * missing directory.
 */
#include "dos/posix/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/posix/system_calls.h"
#include "text/ascii.h"

namespace dos::posix {

namespace {

bool equal_folded(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// The host names of the entries of `directory` that `component` matches
// without regard to case, in byte order. A directory that may be searched
// but not listed shows only the exact name, if it is there.
std::vector<std::string> matching_entries(const std::string& directory,
                                          const std::string& component, ResolvedPath& r) {
  SystemCalls& sys = system_calls();
  std::vector<std::string> found;
  DIR* dir = sys.opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    struct stat st;
    if (errno != EACCES) {
      r.host_error = errno;
    } else if (sys.lstat(join_path(directory, component).c_str(), &st) == 0) {
      // lstat does not follow links, so a symbolic link whose target is gone still counts as an
      // entry, as it would in a listing.
      found.push_back(component);
    }
    return found;
  }
  while (const dirent* entry = sys.readdir(dir)) {
    if (equal_folded(component, entry->d_name)) found.emplace_back(entry->d_name);
  }
  sys.closedir(dir);
  // readdir promises no order; sorting keeps a report of twins the same from run to run.
  std::sort(found.begin(), found.end());
  return found;
}

bool is_directory(const std::string& path, ResolvedPath& r) {
  struct stat st;
  if (system_calls().stat(path.empty() ? "." : path.c_str(), &st) != 0) {
    // These two mean plain absence; anything else is kept for the caller to report.
    if (errno != ENOENT && errno != ENOTDIR) r.host_error = errno;
    return false;
  }
  return S_ISDIR(st.st_mode);
}

}  // namespace

std::string join_path(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  // Keeps the root from turning into "//name".
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

ResolvedPath resolve_path(const char* path) {
  ResolvedPath r;
  std::size_t length = std::strlen(path);
  if (length == 0 || is_path_separator(path[length - 1]) || (length >= 2 && path[1] == ':')) {
    r.error = 3;
    return r;
  }
  std::vector<std::string> components;
  std::string current;
  for (std::size_t i = 0; i < length; ++i) {
    if (is_path_separator(path[i])) {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current.push_back(path[i]);
    }
  }
  // Never empty: a path that ends in a separator was turned away above, so back() below is valid.
  components.push_back(current);

  std::string directory = is_path_separator(path[0]) ? "/" : "";
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const std::string& c = components[i];
    std::string found = c;
    // These go to the host unresolved, so ".." after a symbolic link leads to the parent of the
    // link's target.
    if (c != "." && c != "..") {
      std::vector<std::string> matches;
      // A wildcard here leaves `matches` empty and so fails like an unknown name.
      if (!has_wildcards(c)) matches = matching_entries(directory, c, r);
      if (matches.size() != 1) {
        if (matches.size() > 1) {
          r.twins = std::move(matches);
          r.twin_of = c;
        }
        r.error = 3;
        return r;
      }
      found = matches.front();
    }
    directory = join_path(directory, found);
    if (!is_directory(directory, r)) {
      r.error = 3;
      return r;
    }
  }
  // Needed when the path has a single component and the loop never ran.
  if (!is_directory(directory, r)) {
    r.error = 3;
    return r;
  }
  r.directory = directory;
  r.last = components.back();
  // The name as typed stands unless exactly one entry matches, so with "\SRC\New.c" and a host
  // directory "src" holding no such file, this stays "/src/New.c".
  r.host = join_path(directory, r.last);
  if (has_wildcards(r.last)) return r;
  if (r.last == "." || r.last == "..") {
    r.exists = true;
    return r;
  }
  // If the directory cannot be read, `host_error` may be set here while `error` stays 0.
  std::vector<std::string> matches = matching_entries(directory, r.last, r);
  if (matches.size() == 1) {
    r.host = join_path(directory, matches.front());
    r.exists = true;
  } else if (matches.size() > 1) {
    r.twins = std::move(matches);
  }
  return r;
}

}  // namespace dos::posix
