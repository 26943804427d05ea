/*
 * Makes a uniquely named directory under the system's temporary path and removes it with its
 * contents on destruction. The file helpers resolve names inside it and work on raw bytes, so no
 * line ends are translated. Failures to create or write throw, while reading, listing and clean-up
 * let errors pass quietly. ScopedWorkingDirectory changes the directory of the whole process, not
 * of one thread.
 */
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: a name from the process id and a counter, made or retried.
  static unsigned counter = 0;
  // create_directory returns false for a name that exists, as it does on an error, so either leads
  // to another name until 1000 attempts have failed.
  for (int attempt = 0; path_.empty(); ++attempt) {
    if (attempt == 1000) throw std::runtime_error("cannot make a temporary directory");
    std::string name = "tarnvale-" + std::to_string(::GetCurrentProcessId()) + "-" +
                       std::to_string(::GetTickCount64()) + "-" + std::to_string(counter++);
    std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    std::error_code ec;
    if (std::filesystem::create_directory(p, ec)) path_ = p.string();
  }
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnvale-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's, so it needs a writable, zero-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back write permission first so that read-only parts can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // An entry gets its permissions before the iterator steps on, so a locked subdirectory is
    // opened up before it is entered.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

void TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  write(name, std::string(bytes.begin(), bytes.end()));
}

// A missing file and an empty one both give an empty string; TempDir::exists tells them apart.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string source_file(const std::string& name) {
  return read_file(std::string(TARNVALE_SOURCE_DIR) + "/" + name);
}

std::string TempDir::read(const std::string& name) const {
  return read_file(file(name));
}

bool TempDir::exists(const std::string& name) const {
  std::error_code ec;
  return std::filesystem::exists(file(name), ec);
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> all;
  std::error_code ec;
  // Subdirectories are listed by name but not entered. The sort is needed because the iteration
  // order is unspecified.
  for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
    all.push_back(entry.path().filename().string());
  std::sort(all.begin(), all.end());
  return all;
}

// If dir cannot be entered this throws, with the working directory unchanged.
ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& dir) {
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
}

// Declare the object after its TempDir, so that this runs first: Windows does not remove a
// directory that is still the current one.
ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}
