// Where the bytes of a users file come from when a layout is proposed for
// it: the file itself, read where asked, or memory in the tests and the fuzz
// harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dosclass/file_object.h"
#include "dosclass/primitives.h"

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

// The file itself through the file layer: read where asked, in pieces the
// layer takes.
class FileBytes : public SourceBytes {
 public:
  FileBytes(BufferedFile& file, std::uint64_t size) : file_(file), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t at, std::uint8_t* into, std::size_t count) override {
    if (at > size_ || count > size_ - at) return false;
    if (file_.seek(static_cast<std::int32_t>(at), SEEK_FROM_START) < 0) return false;
    while (count > 0) {
      const auto piece = static_cast<std::uint16_t>(count < 0x8000 ? count : 0x8000);
      if (file_.read(into, piece) != std::int32_t{piece}) return false;
      into += piece;
      count -= piece;
    }
    return true;
  }

 private:
  BufferedFile& file_;
  std::uint64_t size_;
};
