// The buffered stream inside every BufferedFile: one record per open file
// that gathers small reads and writes into DOS transfers of a whole buffer,
// keeps a logical position of its own and reads text lines.
#pragma once

#include <cstdint>
#include <cstring>

// The open-mode word of the buffered file classes. Only the access and
// sharing bits reach DOS.
inline constexpr std::uint16_t OPEN_READ = 0x0000;
inline constexpr std::uint16_t OPEN_WRITE = 0x0001;
inline constexpr std::uint16_t OPEN_READWRITE = 0x0002;
inline constexpr std::uint16_t OPEN_APPEND = 0x0004;
inline constexpr std::uint16_t OPEN_CREATE = 0x0008;
inline constexpr std::uint16_t OPEN_DENYALL = 0x0010;
inline constexpr std::uint16_t OPEN_DENYWRITE = 0x0020;
inline constexpr std::uint16_t OPEN_DENYREAD = 0x0030;
inline constexpr std::uint16_t OPEN_DENYNONE = 0x0040;
inline constexpr std::uint16_t OPEN_DUPLICATE = 0x0100;
inline constexpr std::uint16_t OPEN_MUSTEXIST = 0x0200;
// With OPEN_CREATE: a new file, never one that exists (5Bh).
inline constexpr std::uint16_t OPEN_NEW = 0x0400;
// A file of the layer's own beside the name, which goes away when closed
// unless it was named first.
inline constexpr std::uint16_t OPEN_TEMPORARY = 0x0800;

// The data pointer of the stream that holds each DOS handle 0 to 25.
inline constexpr int BUFFER_REGISTRY_SIZE = 26;
extern std::uint8_t* bufferRegistry[BUFFER_REGISTRY_SIZE];

struct FileBuffer {
  // Bits of `flags`.
  static constexpr std::uint8_t FLAG_ACCESS = 0x03;
  static constexpr std::uint8_t FLAG_DIRTY = 0x40;
  static constexpr std::uint8_t FLAG_EOF = 0x80;
  // Values of `lastOp`.
  static constexpr std::uint8_t OP_NONE = 0;
  static constexpr std::uint8_t OP_READ = 1;
  static constexpr std::uint8_t OP_WRITE = 2;

  std::int16_t handle = 0;       // open while greater than 0
  std::uint8_t* data = nullptr;  // the buffer, `capacity` bytes; null while closed
  std::uint16_t capacity = 0;
  std::uint16_t index = 0;        // the next byte to deliver or to write
  std::uint16_t count = 0;        // valid bytes (reading) or one past the furthest written
  std::uint8_t flags = 0;         // access, dirty, end of file
  std::int32_t position = 0;      // file offset of the next byte delivered or written
  std::uint8_t lastOp = OP_NONE;  // the kind of the last transfer

  // Sets the whole record to zeros.
  void clear();

  // Opens `name` by the mode word; with OPEN_DUPLICATE it takes a duplicate
  // of the handle the record holds. 0, or -1. A stream that holds a buffer
  // is open and is not opened again (-1).
  std::int16_t open(const char* name, std::uint16_t mode);
  // Writes what is dirty, closes the handle, releases the buffer. 0, or -1
  // when the write or the close failed.
  std::int16_t close();
  // A line ended by CR or CR LF, at most room - 1 characters and a NUL: 0
  // complete, 1 incomplete, -1 at the end of the file or on an error.
  std::int16_t readLine(char* dest, std::uint16_t room);
  // The same for lines ended by LF; a CR before it stays in the text.
  std::int16_t readLineLf(char* dest, std::uint16_t room);
  // A line of a text file as editors save it, on any system: ended by CR
  // LF, by CR or by LF, so every LF alone is a line of its own, an empty one
  // too. A UTF-8 byte order mark at the start of the file is passed over;
  // the data ends at a Ctrl-Z. Results as readLine's.
  std::int16_t readTextLine(char* dest, std::uint16_t room);
  // The bytes delivered (fewer at the end of the file), or -1.
  // The kind of the last transfer is set only on an open stream, and every
  // way of closing clears it: it alone tells that the stream is open. A
  // request for no bytes delivers none either way.
  std::int32_t read(void* dest, std::uint16_t wanted) {
    // Most reads of a record lie in what the buffer already holds.
    if (lastOp == OP_READ && wanted <= count - index) {
      copy_bytes(static_cast<std::uint8_t*>(dest), data + index, wanted);
      index = static_cast<std::uint16_t>(index + wanted);
      position += wanted;
      return wanted;
    }
    return readAcross(dest, wanted);
  }
  // Passes over `wanted` bytes as read would deliver them, with the same
  // transfers and the same result, without delivering them anywhere.
  std::int32_t skip(std::uint16_t wanted) {
    if (lastOp == OP_READ && wanted <= count - index) {
      index = static_cast<std::uint16_t>(index + wanted);
      position += wanted;
      return wanted;
    }
    return readAcross(nullptr, wanted);
  }
  std::int16_t writeString(const char* text);
  std::int16_t write(const void* source, std::uint16_t n) {
    // Most writes fit in the room the buffer has left.
    if (lastOp == OP_WRITE && n <= capacity - index) {
      copy_bytes(data + index, static_cast<const std::uint8_t*>(source), n);
      index = static_cast<std::uint16_t>(index + n);
      position += n;
      if (count < index) count = index;
      flags |= FLAG_DIRTY;
      return 0;
    }
    return writeAcross(source, n);
  }
  std::int16_t flush();
  // The new position, or -1; an unknown origin gives 0.
  std::int32_t seek(std::int32_t offset, std::uint8_t origin);
  // Ends the file at `offset`, or at the position for -1.
  std::int16_t truncate(std::int32_t offset);
  void rewind();
  std::int16_t setBufferSize(std::uint16_t newCapacity);
  // Fills the buffer for readLine; the bytes now in it, or -1.
  std::int32_t refill();

 private:
  bool isOpen() const { return handle > 0 && data != nullptr; }
  bool dirty() const { return (flags & FLAG_DIRTY) != 0; }
  bool atEnd() const { return (flags & FLAG_EOF) != 0; }
  bool writable() const { return (flags & FLAG_ACCESS) != 0; }
  // One buffer-full from DOS; `ctrlZ` cuts the data at a Ctrl-Z.
  std::int32_t fill(bool ctrlZ);
  // After the CR of a line: consumes the LF after it, looking into the next
  // block when the CR ended a full buffer. 0, or -1 on a read error.
  std::int16_t endLine();
  // The bytes that end a line for each of the line readers.
  enum class LineEnds : std::uint8_t { CR, LF, ANY };
  // The line reader of all three.
  std::int16_t readUntil(char* dest, std::uint16_t room, LineEnds ends);
  // Copies `n` buffered bytes to `out` and moves past them.
  void take(char* out, std::uint16_t n) {
    if (out != nullptr) std::memcpy(out, data + index, n);
    index = static_cast<std::uint16_t>(index + n);
    position += n;
  }
  // read and write when the buffer alone cannot serve them; a null `dest`
  // delivers nothing.
  std::int32_t readAcross(void* dest, std::uint16_t wanted);
  std::int16_t writeAcross(const void* source, std::uint16_t n);
  // A record's header and footer are often two bytes, which a call of memcpy
  // costs more to copy than this loop. Measured with callgrind as bench/run
  // does: 1188 instructions a record on the example layout (headers and
  // footers of two bytes) against 1201 with memcpy for every copy, and 1179
  // against 1170 on layout2 (six and ten), where the test of the count is all
  // it costs. A loop up to eight bytes took 1190 and 1191.
  static void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::uint16_t n) {
    if (n <= 4) {
      for (std::uint16_t i = 0; i < n; ++i)
        to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
  }
};
