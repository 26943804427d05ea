#include "dos/posix/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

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

// The host name of `component` inside `directory`: the exact name when it
// exists, else the first name in byte order that differs from it only in case.
bool find_entry(const std::string& directory, const std::string& component, std::string& found) {
  SystemCalls& sys = system_calls();
  struct stat st;
  std::string exact = join_path(directory, component);
  if (sys.stat(exact.c_str(), &st) == 0) {
    found = component;
    return true;
  }
  DIR* dir = sys.opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (const dirent* entry = sys.readdir(dir)) {
    if (!equal_folded(component, entry->d_name)) continue;
    if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) {
      found = entry->d_name;
      any = true;
    }
  }
  sys.closedir(dir);
  return any;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return system_calls().stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string join_path(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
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
  components.push_back(current);

  std::string directory = is_path_separator(path[0]) ? "/" : "";
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const std::string& c = components[i];
    std::string found;
    if (c == "." || c == "..") {
      found = c;
    } else if (has_wildcards(c) || !find_entry(directory, c, found)) {
      r.error = 3;
      return r;
    }
    directory = join_path(directory, found);
    if (!is_directory(directory)) {
      r.error = 3;
      return r;
    }
  }
  if (!is_directory(directory)) {
    r.error = 3;
    return r;
  }
  r.directory = directory;
  r.last = components.back();
  r.host = join_path(directory, r.last);
  if (has_wildcards(r.last)) return r;
  std::string found;
  if (r.last == "." || r.last == "..") {
    r.exists = true;
  } else if (find_entry(directory, r.last, found)) {
    r.host = join_path(directory, found);
    r.exists = true;
  }
  return r;
}

}  // namespace dos::posix
