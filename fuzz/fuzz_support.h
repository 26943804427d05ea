// What the harnesses share: a directory of their own for the files they
// write, the console sent away, the retry waits recorded instead of slept.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/fault.h"

namespace fuzz {

// Stops the harness with a crash that libFuzzer reports and keeps.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) broken(what);
}

// Set up once per process.
class Environment {
 public:
  Environment() {
    // In memory where there is such a file system: a file rewritten for
    // every input would otherwise go to the disk each time.
    char pattern[] = "/dev/shm/tarnvale-fuzz-XXXXXX";
    char fallback[] = "/tmp/tarnvale-fuzz-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) {
      directory_ = pattern;
    } else if (::mkdtemp(fallback) != nullptr) {
      directory_ = fallback;
    } else {
      broken("mkdtemp");
    }
    // The program's console: a file that each run can read back.
    std::string console = directory_ + "/console";
    int fd = ::open(console.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) broken("console");
    std::fflush(stdout);
    ::dup2(fd, 1);
    ::close(fd);
    faults_.install();
  }
  ~Environment() {
    std::string command = "rm -rf '" + directory_ + "'";
    if (std::system(command.c_str()) != 0) {
      // Nothing to be done about a temporary directory left behind.
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  const std::string& directory() const { return directory_; }
  std::string file(const char* name) const { return directory_ + "/" + name; }

  // Replaces the file `name` with `bytes`.
  void write(const char* name, const std::uint8_t* bytes, std::size_t size) const {
    std::FILE* f = std::fopen(file(name).c_str(), "wb");
    if (f == nullptr) broken("write");
    if (size != 0 && std::fwrite(bytes, 1, size, f) != size) broken("write");
    std::fclose(f);
  }
  std::string read(const char* name) const {
    std::string bytes;
    std::FILE* f = std::fopen(file(name).c_str(), "rb");
    if (f == nullptr) return bytes;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
      bytes.append(block, n);
    std::fclose(f);
    return bytes;
  }

  // Empties the console before a run; what the run printed afterwards.
  void clear_console() {
    std::fflush(stdout);
    if (::ftruncate(1, 0) != 0 || ::lseek(1, 0, SEEK_SET) != 0) broken("console");
  }
  std::string console() {
    std::fflush(stdout);
    std::string text;
    char block[4096];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(1, block, sizeof block, at)) > 0; at += n)
      text.append(block, static_cast<std::size_t>(n));
    return text;
  }

  // Waits return at once and leave only a record.
  dos::FaultInjector& faults() { return faults_; }

 private:
  std::string directory_;
  dos::FaultInjector faults_;
};

inline Environment& environment() {
  static Environment env;
  return env;
}

// Reads little-endian numbers off the front of the input.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
  const std::uint8_t* rest() const { return data_; }
  std::size_t rest_size() const { return size_; }
  // Takes up to `n` bytes.
  std::size_t take(std::size_t n) {
    if (n > size_) n = size_;
    data_ += n;
    size_ -= n;
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace fuzz
