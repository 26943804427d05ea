// Where the bytes of a users file come from when a layout is proposed for
// it: the file itself, read where asked, or memory in the tests and the fuzz
// harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class SourceBytes {
 public:
  virtual ~SourceBytes() = default;
  virtual std::uint64_t size() const = 0;
  // Reads `count` bytes from `at`: false when they cannot all be read.
  virtual bool read(std::uint64_t at, std::uint8_t* into, std::size_t count) = 0;
};

class MemoryBytes : public SourceBytes {
 public:
  MemoryBytes(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t at, std::uint8_t* into, std::size_t count) override {
    if (at > size_ || count > size_ - at) return false;
    if (count != 0) std::memcpy(into, bytes_ + at, count);
    return true;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
};
