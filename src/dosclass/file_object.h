// The file classes: one interface to a named file, a buffered file over the
// buffered stream and a direct file over bare DOS handles.
//
// Results are 0 for success and -1 for failure; the line readers give 0 for
// a complete line, 1 for an incomplete one and -1 at the end of the file.
// Byte counts asked for are 16-bit unsigned; the counts delivered by `read`,
// `readRetry` and `write` are 32-bit signed so that every count up to 65535
// (and -1) fits. Nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "dosclass/file_buffer.h"

class FileObject {
 public:
  static constexpr int NAME_SIZE = 257;

  FileObject() = default;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  virtual ~FileObject() = default;

  virtual std::int16_t readLine(char* dest, std::uint16_t room);
  virtual std::int16_t readLineLf(char* dest, std::uint16_t room);
  // Reads up to a NUL byte.
  virtual std::int16_t readString(char* dest, std::uint16_t room);
  virtual std::int16_t writeString(const char* text);
  virtual std::int16_t commit() = 0;
  virtual std::int16_t flush() = 0;
  virtual bool isOpen() const = 0;
  virtual std::int16_t lock(std::int32_t offset, std::int32_t length) = 0;
  virtual std::int16_t lockRetry(std::int32_t offset, std::int32_t length) = 0;
  virtual std::int32_t read(void* dest, std::uint16_t count) = 0;
  virtual std::int32_t readRetry(void* dest, std::uint16_t count) = 0;
  virtual std::int16_t rewind() = 0;
  virtual std::int32_t seek(std::int32_t offset, std::uint8_t origin) = 0;
  virtual std::int16_t setBufferSize(std::uint16_t capacity) = 0;
  virtual std::int32_t size() = 0;
  virtual std::int16_t truncate(std::int32_t offset) = 0;
  virtual std::int16_t unlock(std::int32_t offset, std::int32_t length) = 0;
  virtual std::int32_t write(const void* source, std::uint16_t count) = 0;
  virtual std::int16_t writeRetry(const void* source, std::uint16_t count) = 0;
  virtual std::int16_t openAppend(const char* fileName, std::uint16_t mode) = 0;
  virtual std::int16_t openAppendRetry(const char* fileName, std::uint16_t mode) = 0;
  virtual std::int16_t close() = 0;
  virtual std::int16_t create(const char* fileName, std::uint16_t mode,
                              std::uint16_t attributes) = 0;
  virtual std::int16_t createRetry(const char* fileName, std::uint16_t mode,
                                   std::uint16_t attributes) = 0;
  virtual std::int16_t open(const char* fileName, std::uint16_t mode) = 0;
  virtual std::int16_t openRetry(const char* fileName, std::uint16_t mode) = 0;

  // The result of `close` when open, else 0.
  std::int16_t closeIfOpen();
  // Closes the file, then takes the name (up to 256 characters; null gives
  // the empty name).
  void setName(const char* fileName);
  // Closes the file and gives the name for reading or replacing in place.
  char* nameBuffer();
  // Moves just past the next occurrence of `value`; at the end of the file
  // when there is none. 0, or -1.
  std::int16_t skipPast(std::uint8_t value);
  // writeString of each text up to the closing nullptr, stopping at the first
  // failure: writeStrings("a", "b", nullptr). The last result.
  template <typename... Texts>
  std::int16_t writeStrings(const char* first, Texts... rest) {
    return writeStringList({first, static_cast<const char*>(rest)...});
  }
  // Reads a line (room 1025) and parses it by the scanf format. The
  // readLine result when it is not 0, else 0.
  std::int16_t scanLine(const char* format, ...) __attribute__((format(scanf, 2, 3)));
  // Formats by the printf format (at most 1024 characters) and writes it.
  std::int16_t writeFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes `count` bytes of `value` with one `write`; its result, or -1.
  std::int32_t writeRepeated(std::uint8_t value, std::uint16_t count);

  char name[NAME_SIZE] = {};

 protected:
  // The line reader of the base: reads a block, cuts it after the
  // terminator (a NUL byte for the empty one) and seeks back over the rest.
  std::int16_t readTerminated(char* dest, std::uint16_t room, const char* terminator);
  // The length by seeking to the end and back.
  std::int32_t lengthBySeeking();

 private:
  std::int16_t writeStringList(std::initializer_list<const char*> texts);
};

// A file read and written through the buffered stream.
class BufferedFile : public FileObject {
 public:
  explicit BufferedFile(const char* fileName = nullptr);
  ~BufferedFile() override;

  std::int16_t readLine(char* dest, std::uint16_t room) override;
  std::int16_t readLineLf(char* dest, std::uint16_t room) override;
  // A line ended by CR LF, CR or LF, as FileBuffer::readTextLine.
  std::int16_t readTextLine(char* dest, std::uint16_t room) {
    return buffer_.readTextLine(dest, room);
  }
  std::int16_t writeString(const char* text) override;
  std::int16_t commit() override;
  std::int16_t flush() override;
  bool isOpen() const override;
  std::int16_t lock(std::int32_t offset, std::int32_t length) override;
  std::int16_t lockRetry(std::int32_t offset, std::int32_t length) override;
  std::int32_t read(void* dest, std::uint16_t count) override { return buffer_.read(dest, count); }
  // Passes over `count` bytes as read would deliver them.
  std::int32_t skip(std::uint16_t count) { return buffer_.skip(count); }
  std::int32_t readRetry(void* dest, std::uint16_t count) override;
  std::int16_t rewind() override;
  std::int32_t seek(std::int32_t offset, std::uint8_t origin) override;
  std::int16_t setBufferSize(std::uint16_t capacity) override;
  std::int32_t size() override;
  std::int16_t truncate(std::int32_t offset) override;
  std::int16_t unlock(std::int32_t offset, std::int32_t length) override;
  std::int32_t write(const void* source, std::uint16_t count) override {
    return buffer_.write(source, count);
  }
  std::int16_t writeRetry(const void* source, std::uint16_t count) override;
  std::int16_t openAppend(const char* fileName, std::uint16_t mode) override;
  std::int16_t openAppendRetry(const char* fileName, std::uint16_t mode) override;
  std::int16_t close() override;
  std::int16_t create(const char* fileName, std::uint16_t mode, std::uint16_t attributes) override;
  std::int16_t createRetry(const char* fileName, std::uint16_t mode,
                           std::uint16_t attributes) override;
  std::int16_t open(const char* fileName, std::uint16_t mode) override;
  std::int16_t openRetry(const char* fileName, std::uint16_t mode) override;

  // Closes this file, then opens a DOS duplicate of the other's handle with
  // a buffer of its own. 0, or -1.
  std::int16_t attach(BufferedFile& other);
  // Closes this file, then opens a file of the layer's own beside
  // `fileName` in `mode`: it has no name anyone could take for another file
  // and goes away when closed, unless nameNew gave it one first. 0, or -1.
  std::int16_t createTemporary(const char* fileName, std::uint16_t mode);
  // Gives the file of the layer's own the name `fileName`, never replacing
  // an entry that exists by then; after it the file can only be closed. What
  // the buffer holds is written first. 0, or -1.
  std::int16_t nameNew(const char* fileName);

  const FileBuffer& stream() const { return buffer_; }

 private:
  FileBuffer buffer_;
};

// A file over a bare DOS handle, every operation one DOS primitive. Its
// opening operations take the DOS open-mode byte.
class DirectFile : public FileObject {
 public:
  explicit DirectFile(const char* fileName = nullptr);
  ~DirectFile() override;

  std::int16_t commit() override;
  std::int16_t flush() override;
  bool isOpen() const override;
  std::int16_t lock(std::int32_t offset, std::int32_t length) override;
  std::int16_t lockRetry(std::int32_t offset, std::int32_t length) override;
  std::int32_t read(void* dest, std::uint16_t count) override;
  std::int32_t readRetry(void* dest, std::uint16_t count) override;
  std::int16_t rewind() override;
  std::int32_t seek(std::int32_t offset, std::uint8_t origin) override;
  std::int16_t setBufferSize(std::uint16_t capacity) override;
  std::int32_t size() override;
  std::int16_t truncate(std::int32_t offset) override;
  std::int16_t unlock(std::int32_t offset, std::int32_t length) override;
  std::int32_t write(const void* source, std::uint16_t count) override;
  std::int16_t writeRetry(const void* source, std::uint16_t count) override;
  std::int16_t openAppend(const char* fileName, std::uint16_t mode) override;
  std::int16_t openAppendRetry(const char* fileName, std::uint16_t mode) override;
  std::int16_t close() override;
  std::int16_t create(const char* fileName, std::uint16_t mode, std::uint16_t attributes) override;
  std::int16_t createRetry(const char* fileName, std::uint16_t mode,
                           std::uint16_t attributes) override;
  std::int16_t open(const char* fileName, std::uint16_t mode) override;
  std::int16_t openRetry(const char* fileName, std::uint16_t mode) override;

  // Closes this file, then takes a DOS duplicate of the other's handle.
  std::int16_t duplicate(const DirectFile& other);

  std::int16_t handle = -1;

 private:
  std::int16_t opened(std::int16_t newHandle);
};
