// Whether a test can look at a file that it holds open deny-all itself:
// Windows keeps every other open out, the test's own look included.
#ifdef _WIN32
inline constexpr bool kSeesHeldFiles = false;
#else
inline constexpr bool kSeesHeldFiles = true;
#endif

// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of the file at `path`, whole; nothing when it cannot be read.
std::string read_file(const std::string& path);
// The same for a file of the source tree, named from its top.
std::string source_file(const std::string& name);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The host path of `name` inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const;
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Every entry in the directory (hidden ones too), sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

// Runs the current test body with the process's working directory set to
// `dir`, restoring it afterwards.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& dir);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::string previous_;
};
